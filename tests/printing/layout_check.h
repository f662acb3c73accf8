#pragma once
// Checks a rendered page as a reader sees it: each text's ink (its width in its font, placed
// by its alignment inside its box) must not touch another text, must not cross the edge of
// a frame, and every item must lie within the printable area of the paper.
#include "platform/report/report_pages.h"

#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include <algorithm>

namespace LayoutCheck {

// The ink of one text item in millimetres (no ink for an empty text).
inline QRectF Ink(const TQRPages& pages, const TQRPageItem& it)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(2835);  // 72 dots per inch: a point is a dot
    device.setDotsPerMeterY(2835);
    QFont font = it.font >= 0 && it.font < int(pages.Fonts.size()) ? pages.Fonts[size_t(it.font)] : QFont();
    const QFontMetricsF fm(font, &device);
    const double mm = 25.4 / 72.0;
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

// What is wrong with page `index`: overlapping texts, texts crossing a frame's edge, items
// outside the printable area (the paper less `margin` on every side, with a little slack).
inline QStringList Faults(const TQRPages& pages, int index, double margin = 10)
{
    const TQRPage& page = pages.Page(index);
    QStringList faults;
    auto name = [&](const TQRPageItem& it) {
        return pages.SourceName(it) + " '" + it.text.left(30) + "'";
    };
    const QRectF printable(margin - 0.5, margin - 0.5, pages.PaperSize.width() - 2 * margin + 1,
                           pages.PaperSize.height() - 2 * margin + 1);
    std::vector<std::pair<const TQRPageItem*, QRectF>> texts;
    std::vector<QRectF> frames;
    for (const TQRPageItem& it : page.Items) {
        if (it.kind == TQRPageItem::Text) {
            const QRectF ink = Ink(pages, it);
            if (ink.isEmpty()) continue;
            texts.emplace_back(&it, ink);
            if (!printable.contains(ink)) faults << "outside the page: " + name(it);
        } else {
            const QRectF r = QRectF(it.rect).normalized();
            if (!printable.contains(r)) faults << "shape outside the page: " + pages.SourceName(it);
            if (it.kind == TQRPageItem::Rect) frames.push_back(r);
        }
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j)
            if (texts[i].second.intersects(texts[j].second))
                faults << "over each other: " + name(*texts[i].first) + " and " + name(*texts[j].first);
        for (const QRectF& f : frames) {
            const QRectF& ink = texts[i].second;
            if (ink.intersects(f) && !f.contains(ink) && !ink.contains(f))
                faults << "across a frame: " + name(*texts[i].first);
        }
    }
    return faults;
}

}  // namespace LayoutCheck
