#include "platform/report/report_pages.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

QStringList TQRPageItem::Lines() const
{
    if (lineHeight > 0)
        return text.split('\n');
    return {text};
}

QString TQRPages::SourceName(const TQRPageItem& item) const
{
    return item.source >= 0 && item.source < SourceNames.size() ? SourceNames[item.source] : QString();
}

QStringList TQRPages::Texts(int pageIndex) const
{
    QStringList out;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return out;
    for (const auto& it : Pages[pageIndex].Items)
        if (it.kind == TQRPageItem::Text)
            out += it.Lines();
    return out;
}

QString TQRPages::TextOf(int pageIndex, const QString& itemName) const
{
    const auto items = ItemsOf(pageIndex, itemName);
    for (const auto* it : items)
        if (it->kind == TQRPageItem::Text)
            return it->text;
    return QString();
}

QStringList TQRPages::AllTextsOf(const QString& itemName) const
{
    QStringList out;
    for (int p = 0; p < PageCount(); ++p)
        for (const auto* it : ItemsOf(p, itemName))
            if (it->kind == TQRPageItem::Text)
                out += it->text;
    return out;
}

std::vector<const TQRPageItem*> TQRPages::ItemsOf(int pageIndex, const QString& itemName) const
{
    std::vector<const TQRPageItem*> out;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return out;
    const int src = SourceNames.indexOf(itemName);
    if (src < 0)
        return out;
    for (const auto& it : Pages[pageIndex].Items)
        if (it.source == src)
            out.push_back(&it);
    return out;
}

void DrawReportPage(QPainter& painter, const TQRPages& pages, int pageIndex, double s, QPointF origin)
{
    if (pageIndex < 0 || pageIndex >= pages.PageCount())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    int currentFont = -2;
    auto place = [&](const QRectF& r) {
        return QRectF(origin.x() + r.left() * s, origin.y() + r.top() * s, r.width() * s, r.height() * s);
    };
    for (const TQRPageItem& it : pages.Pages[pageIndex].Items) {
        const QRectF r = place(it.rect);
        switch (it.kind) {
        case TQRPageItem::Text: {
            if (it.font != currentFont && it.font >= 0 && it.font < int(pages.Fonts.size())) {
                QFont f = pages.Fonts[it.font];
                // point size as wanted on paper, expressed in the device's own points
                f.setPointSizeF(f.pointSizeF() * (s * 25.4) / deviceDpi);
                painter.setFont(f);
                currentFont = it.font;
            }
            painter.setPen(QColor::fromRgba(it.color));
            const int flags = int(it.alignment) | Qt::AlignTop | Qt::TextDontClip;
            if (it.lineHeight > 0) {
                const QStringList lines = it.Lines();
                const double lh = it.lineHeight * s;
                for (int i = 0; i < lines.size(); ++i)
                    painter.drawText(QRectF(r.left(), r.top() + i * lh, r.width(), lh), flags, lines[i]);
            } else {
                painter.drawText(r, flags, it.text);
            }
            break;
        }
        case TQRPageItem::Line:
        case TQRPageItem::Rect:
        case TQRPageItem::Ellipse: {
            QPen pen(QColor::fromRgba(it.color));
            pen.setWidthF(std::max(0.0, double(it.penWidth) * s));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
            painter.setBrush(qAlpha(it.brush) ? QBrush(QColor::fromRgba(it.brush)) : QBrush(Qt::NoBrush));
            if (it.kind == TQRPageItem::Line)
                painter.drawLine(r.topLeft(), r.bottomRight());
            else if (it.kind == TQRPageItem::Rect)
                painter.drawRect(r);
            else
                painter.drawEllipse(r);
            break;
        }
        case TQRPageItem::Picture:
            if (it.picture >= 0 && it.picture < int(pages.Pictures.size()))
                painter.drawImage(r, pages.Pictures[it.picture]);
            break;
        }
    }
    painter.restore();
}

namespace {

QPageLayout layoutFor(const TQRPages& pages)
{
    const QSizeF p = pages.PaperSize;
    const bool landscape = p.width() > p.height();
    const QSizeF portrait(std::min(p.width(), p.height()), std::max(p.width(), p.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void pageRange(const TQRPages& pages, int& first, int& last)
{
    if (first < 1)
        first = 1;
    if (last < 1 || last > pages.PageCount())
        last = pages.PageCount();
}

}  // namespace

bool WriteReportPdf(const TQRPages& pages, const QString& fileName, QString* error, int first, int last)
{
    QPdfWriter writer(fileName);
    writer.setResolution(600);
    writer.setPageLayout(layoutFor(pages));
    writer.setCreator(QStringLiteral("Gestiunea prezentei"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("Fisierul \"%1\" nu poate fi scris.").arg(fileName);
        return false;
    }
    pageRange(pages, first, last);
    const double s = writer.resolution() / 25.4;
    for (int p = first; p <= last; ++p) {
        if (p > first)
            writer.newPage();
        DrawReportPage(painter, pages, p - 1, s);
    }
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("Fisierul \"%1\" nu poate fi scris.").arg(fileName);
        return false;
    }
    return true;
}

bool PrintReportPages(const TQRPages& pages, QPrinter& printer, int first, int last, int copies, QString* error)
{
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(pages));
    printer.setCopyCount(std::max(1, copies));
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Listarea nu a putut incepe pe imprimanta \"%1\".").arg(printer.printerName());
        return false;
    }
    pageRange(pages, first, last);
    const double s = printer.resolution() / 25.4;
    for (int p = first; p <= last; ++p) {
        if (p > first)
            printer.newPage();
        DrawReportPage(painter, pages, p - 1, s);
    }
    painter.end();
    return true;
}

namespace {
std::vector<TQRExportFilterFactory>& filterRegistry()
{
    static std::vector<TQRExportFilterFactory> r;
    return r;
}
}  // namespace

void RegisterExportFilter(TQRExportFilterFactory factory)
{
    auto& r = filterRegistry();
    if (factory && std::find(r.begin(), r.end(), factory) == r.end())
        r.push_back(factory);
}

const std::vector<TQRExportFilterFactory>& RegisteredExportFilters()
{
    return filterRegistry();
}

bool ExportReportPages(const TQRPages& pages, TQRExportFilter& filter, const QString& fileName, QString* error)
{
    if (!filter.Start(fileName, pages.PaperSize.width(), pages.PaperSize.height())) {
        if (error)
            *error = filter.LastError;
        return false;
    }
    for (const TQRPage& page : pages.Pages) {
        filter.NewPage();
        for (const TQRPageItem& it : page.Items) {
            if (it.kind != TQRPageItem::Text)
                continue;
            const QStringList lines = it.Lines();
            for (int i = 0; i < lines.size(); ++i)
                if (!lines[i].isEmpty())
                    filter.TextOut(it.rect.left(), it.rect.top() + i * it.lineHeight, lines[i]);
        }
        filter.EndPage();
    }
    if (!filter.Finish()) {
        if (error)
            *error = filter.LastError;
        return false;
    }
    return true;
}
