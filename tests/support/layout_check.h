#pragma once
// Checks a rendered page as a reader sees it: each text's ink (its width in its font, placed
// by its alignment inside its box) must not touch another text, must not cross the edge of
// a frame or a ruled line, and every item must lie within the printable area of the paper.
// A text cut at its field's edge is a fault too where nothing but the field's width cut it:
// a caption, or a figure.
#include "platform/report/report_pages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace LayoutCheck {

// The ink of one text item in millimetres (no ink for an empty text), measured as the
// report measures its texts (a 600 dpi printer).
inline QRectF Ink(const TQRPages& pages, const TQRPageItem& it)
{
    static QImage device = [] {
        QImage d(1, 1, QImage::Format_RGB32);
        d.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
        d.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
        return d;
    }();
    QFont font = it.font >= 0 && it.font < int(pages.Fonts.size()) ? pages.Fonts[size_t(it.font)] : QFont();
    const QFontMetricsF fm(font, &device);
    const double mm = 25.4 / 600.0;
    double width = 0;
    int lines = 0;
    for (const QString& line : it.Lines()) {
        width = std::max(width, fm.horizontalAdvance(line) * mm);
        ++lines;
    }
    if (width <= 0) return {};
    const QRectF box = it.rect;
    double left = box.left();
    if (it.alignment & Qt::AlignRight)
        left = box.right() - width;
    else if (it.alignment & Qt::AlignHCenter)
        left = box.left() + (box.width() - width) / 2;
    const double height = it.lineHeight > 0 ? it.lineHeight * (lines - 1) + fm.height() * mm : fm.height() * mm;
    // the glyphs proper sit inside the line: a little air above and below is not ink
    return QRectF(left, box.top() + 0.15 * fm.height() * mm, width, height - 0.3 * fm.height() * mm);
}

// A text that is a figure: an amount, a quantity, a number or a date.
inline bool IsFigure(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?[0-9][0-9.,/:\\s]*%?\\s*$"));
    return re.match(text).hasMatch();
}

// What decides whether a cut text is a fault: `dataText(item)` answers whether the text came
// from the data (a field, or a label built around a value too long for any line); only
// captions and figures must never be cut.
using TDataText = std::function<bool(const TQRPages& pages, const TQRPageItem& item)>;

// What is wrong with page `index`: overlapping texts, texts crossing a frame's edge or a
// ruled line, items outside `printable` (millimetres, with a little slack), texts cut at
// their field's edge that must not be.
inline QStringList Faults(const TQRPages& pages, int index, const QRectF& printableArea,
                          const TDataText& dataText = {})
{
    const TQRPage& page = pages.Page(index);
    QStringList faults;
    auto name = [&](const TQRPageItem& it) {
        return pages.SourceName(it) + " '" + it.text.left(30) + "'";
    };
    const QRectF printable = printableArea.adjusted(-0.5, -0.5, 0.5, 0.5);
    auto place = [&](const QRectF& r) {
        return QStringLiteral(" at %1..%2 x %3..%4 mm, the area %5..%6 x %7..%8")
            .arg(r.left(), 0, 'f', 1).arg(r.right(), 0, 'f', 1).arg(r.top(), 0, 'f', 1).arg(r.bottom(), 0, 'f', 1)
            .arg(printableArea.left(), 0, 'f', 1).arg(printableArea.right(), 0, 'f', 1)
            .arg(printableArea.top(), 0, 'f', 1).arg(printableArea.bottom(), 0, 'f', 1);
    };
    std::vector<std::pair<const TQRPageItem*, QRectF>> texts;
    std::vector<QRectF> frames;
    std::vector<QLineF> rules;
    for (const TQRPageItem& it : page.Items) {
        if (it.kind == TQRPageItem::Text) {
            const QRectF ink = Ink(pages, it);
            if (it.cut && (IsFigure(it.text) || !dataText || !dataText(pages, it)))
                faults << "cut at its field's edge: " + name(it);
            if (ink.isEmpty()) continue;
            texts.emplace_back(&it, ink);
            if (!printable.contains(ink.topLeft()) || !printable.contains(ink.bottomRight())) faults << "outside the page: " + name(it) + place(ink);
        } else {
            const QRectF r = QRectF(it.rect).normalized();
            if (!printable.contains(r.topLeft()) || !printable.contains(r.bottomRight())) faults << "shape outside the page: " + pages.SourceName(it) + place(r);
            if (it.kind == TQRPageItem::Rect && it.penWidth > 0) frames.push_back(r);
            if (it.kind == TQRPageItem::Line && it.penWidth > 0)
                rules.emplace_back(QRectF(it.rect).topLeft(), QRectF(it.rect).bottomRight());
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const QRectF& ink = texts[i].second;
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (ink.intersects(texts[j].second))
                faults << "over each other: " + name(*texts[i].first) + " and " + name(*texts[j].first);
        for (const QRectF& f : frames)
            if (ink.intersects(f) && !f.contains(ink) && !ink.contains(f))
                faults << "across a frame: " + name(*texts[i].first);
        for (const QLineF& l : rules) {
            // ruled lines run across or down the page: one crossing the ink's inside is a fault
            const double x0 = std::min(l.x1(), l.x2()), x1 = std::max(l.x1(), l.x2());
            const double y0 = std::min(l.y1(), l.y2()), y1 = std::max(l.y1(), l.y2());
            if (x0 < ink.right() && x1 > ink.left() && y0 < ink.bottom() && y1 > ink.top())
                faults << "across a ruled line: " + name(*texts[i].first);
        }
    }
    return faults;
}

// The same within the paper less `margin` on every side, every cut text taken as data.
inline QStringList Faults(const TQRPages& pages, int index, double margin = 10)
{
    const QRectF printable(margin, margin, pages.PaperSize.width() - 2 * margin,
                           pages.PaperSize.height() - 2 * margin);
    return Faults(pages, index, printable, [](const TQRPages&, const TQRPageItem&) { return true; });
}

}  // namespace LayoutCheck
