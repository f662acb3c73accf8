/*
 * Keeps the pages of a report run in memory or in a temporary file, and draws or exports them.
 * AddPage moves the previous page to the file once enough pages are held, and Page brings it back
 * through a small read cache, applying texts changed since. WritePages drives the outputs: Begin
 * first, then the pages in order, then End if nothing failed. The PDF and printer outputs share
 * one drawing routine and one text cache across their pages, while the filter output passes on
 * texts alone. Positions stay in millimetres until a scale turns them into device pixels.
 */
#include "platform/report/report_pages.h"

#include "platform/core/heap.h"

#include <QDataStream>
#include <QTextLayout>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryFile>

#include <algorithm>
#include <deque>

// The line height decides, not the text: "a\nb" with lineHeight 4 gives two lines, but with
// lineHeight 0 it comes back as one string with the '\n' still inside.
QStringList TQRPageItem::Lines() const
{
    if (lineHeight > 0)
        return text.split('\n');
    return {text};
}

namespace {

constexpr int kDefaultPagesKeptInMemory = 64;
int g_pagesKeptInMemory = kDefaultPagesKeptInMemory;

// Page number, item count, then the items field by field. unpackPage reads the same fields in the
// same order and widths, so a field added to TQRPageItem must go into both or it is lost or shifts
// all that follow.
QByteArray packPage(const TQRPage& page)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(page.Number) << quint32(page.Items.size());
    for (const TQRPageItem& it : page.Items)
        out << quint8(it.kind) << it.rect.x << it.rect.y << it.rect.w << it.rect.h << quint32(it.color)
            << quint32(it.brush) << it.penWidth << it.lineHeight << it.source << it.picture << it.font
            << it.alignment << it.penStyle << it.cut << it.text;
    return bytes;
}

// True when the stream stayed readable and gave as many items as its header announced. On false
// the page may hold part of its items, so the caller clears them.
bool unpackPage(const QByteArray& bytes, TQRPage& page)
{
    QDataStream in(bytes);
    qint32 number = 0;
    quint32 count = 0;
    in >> number >> count;
    page.Number = number;
    page.Items.clear();
    page.Items.reserve(count);
    // The status is tested before each item, so bytes that end early stop the loop instead of
    // adding blank items up to the count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        TQRPageItem it;
        quint8 kind = 0;
        quint32 color = 0, brush = 0;
        in >> kind >> it.rect.x >> it.rect.y >> it.rect.w >> it.rect.h >> color >> brush >> it.penWidth
            >> it.lineHeight >> it.source >> it.picture >> it.font >> it.alignment >> it.penStyle >> it.cut >> it.text;
        it.kind = TQRPageItem::Kind(kind);
        it.color = color;
        it.brush = brush;
        page.Items.push_back(std::move(it));
    }
    return in.status() == QDataStream::Ok && page.Items.size() == count;
}

}  // namespace

TQRPages::TQRPages() = default;
TQRPages::~TQRPages() = default;

// The limit is shared by all TQRPages objects and is read at the next AddPage. Pages already in
// the file are not brought back by raising it.
void TQRPages::SetPagesKeptInMemory(int pages)
{
    g_pagesKeptInMemory = pages > 0 ? pages : kDefaultPagesKeptInMemory;
}

// A slot without a page is one that was written out. Copies in the read cache do not change the
// count, and a page whose writing failed is not counted.
int TQRPages::PagesOnDisk() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return !s.page; }));
}

// The returned page lives on the heap, so growth of the slot list does not move it, but a later
// AddPage may spill it and end the reference. Fill a page completely before starting the next.
TQRPage& TQRPages::AddPage()
{
    // With a limit of 64, adding page 66 finds 65 slots and writes out page 65. Pages 1 to 64 are
    // therefore the ones that stay, along with the page being filled.
    if (!m_slots.empty() && int(m_slots.size()) > g_pagesKeptInMemory)
        spill(m_slots.back());
    Slot slot;
    slot.page = std::make_unique<TQRPage>();
    slot.page->Number = int(m_slots.size()) + 1;
    m_slots.push_back(std::move(slot));
    return *m_slots.back().page;
}

// Writes a finished page to the file and lets go of it; on any failure it stays.
void TQRPages::spill(Slot& slot)
{
    // After one failure no further page is tried, so the later ones simply stay in memory.
    if (!slot.page || m_fileFailed)
        return;
    // The file is created with the first page that needs it, so short reports make none.
    // QTemporaryFile deletes it when the object is destroyed.
    if (!m_file) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/qrpages-XXXXXX"));
        if (!file->open()) {
            m_fileFailed = true;
            return;
        }
        m_file = std::move(file);
    }
    const QByteArray bytes = packPage(*slot.page);
    // Page() moves the file position when it reads, so the write must seek to the end again or it
    // would overwrite stored pages.
    const qint64 at = m_file->size();
    if (!m_file->seek(at) || m_file->write(bytes) != bytes.size()) {
        m_fileFailed = true;
        return;
    }
    // The page is released last, once its bytes are written and its place is noted. A null page is
    // what tells the other methods to look in the file.
    slot.offset = at;
    slot.size = qint32(bytes.size());
    slot.page.reset();
}

// Looks in the slot, then in the read cache, then in the file. An index out of range gives a
// shared empty page with number 0, so callers get a valid reference in every case.
const TQRPage& TQRPages::Page(int index) const
{
    static const TQRPage empty;
    if (index < 0 || index >= PageCount())
        return empty;
    const Slot& slot = m_slots[size_t(index)];
    if (slot.page)
        return *slot.page;
    for (auto it = m_read.begin(); it != m_read.end(); ++it)
        if (it->first == index) {
            // Moves the hit to the end, as the most recent: with pages 3, 7, 9, 12 cached, reading
            // 7 leaves 3, 9, 12, 7. The pointers move but the pages do not, so references stay
            // valid.
            if (it + 1 != m_read.end())
                std::rotate(it, it + 1, m_read.end());
            return *m_read.back().second;
        }
    auto page = std::make_unique<TQRPage>();
    // Set before reading, so a page whose bytes cannot be fetched still shows its number, with no
    // items.
    page->Number = index + 1;
    if (m_file && m_file->seek(slot.offset)) {
        const QByteArray bytes = m_file->read(slot.size);
        if (bytes.size() != slot.size || !unpackPage(bytes, *page))
            page->Items.clear();
    }
    // Texts set after the page was written are applied in the order they came, so the last one for
    // an item wins. The index check also covers a page left empty by a failed read.
    for (const auto& [item, text] : slot.texts)
        if (item < page->Items.size())
            page->Items[item].text = text;
    // The front entry is the one unused for longest. Erasing it destroys that page and ends
    // references to it.
    if (int(m_read.size()) >= kReadCache)
        m_read.erase(m_read.begin());
    m_read.emplace_back(index, std::move(page));
    return *m_read.back().second;
}

// A page in memory is changed directly. For one in the file the new text is noted in its slot and
// the stored bytes stay as they are.
void TQRPages::SetItemText(int page, size_t item, const QString& text)
{
    if (page < 0 || page >= PageCount())
        return;
    Slot& slot = m_slots[size_t(page)];
    if (slot.page) {
        if (item < slot.page->Items.size())
            slot.page->Items[item].text = text;
        return;
    }
    slot.texts.emplace_back(quint32(item), text);
    // The cached copy still has the old text. Dropping it makes the next Page() call build the
    // page again, and also ends any reference to that copy.
    std::erase_if(m_read, [page](const auto& r) { return r.first == page; });
}

// Fonts, pictures and source names stay, since pages added later still refer to them by index.
// Numbering starts again at 1, because AddPage derives it from the slot count.
void TQRPages::DropPages()
{
    m_slots.clear();
    m_read.clear();
    m_file.reset();
}

QString TQRPages::SourceName(const TQRPageItem& item) const
{
    return item.source >= 0 && item.source < SourceNames.size() ? SourceNames[item.source] : QString();
}

// Empty texts are kept as empty entries, so the list matches the text items of the page in order.
QStringList TQRPages::Texts(int pageIndex) const
{
    QStringList out;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return out;
    for (const auto& it : Page(pageIndex).Items)
        if (it.kind == TQRPageItem::Text)
            out += it.Lines();
    return out;
}

// Gives the item's text whole, with any '\n' inside, unlike Texts(), which splits it.
QString TQRPages::TextOf(int pageIndex, const QString& itemName) const
{
    const auto items = ItemsOf(pageIndex, itemName);
    for (const auto* it : items)
        if (it->kind == TQRPageItem::Text)
            return it->text;
    return QString();
}

// Walks all pages, so a long report is read back from the file one page after another. The texts
// are copied out before the next page can push the current one from the cache.
QStringList TQRPages::AllTextsOf(const QString& itemName) const
{
    QStringList out;
    for (int p = 0; p < PageCount(); ++p)
        for (const auto* it : ItemsOf(p, itemName))
            if (it->kind == TQRPageItem::Text)
                out += it->text;
    return out;
}

// The pointers lead into the page itself and last as long as a reference from Page(): for a page
// read back from the file, until it leaves the read cache.
std::vector<const TQRPageItem*> TQRPages::ItemsOf(int pageIndex, const QString& itemName) const
{
    std::vector<const TQRPageItem*> out;
    if (pageIndex < 0 || pageIndex >= PageCount())
        return out;
    const int src = SourceNames.indexOf(itemName);
    if (src < 0)
        return out;
    for (const auto& it : Page(pageIndex).Items)
        if (it.source == src)
            out.push_back(&it);
    return out;
}

void DrawReportPage(QPainter& painter, const TQRPages& pages, int pageIndex, double s, QPointF origin)
{
    if (pageIndex < 0 || pageIndex >= pages.PageCount())
        return;
    DrawReportPage(painter, pages, pages.Page(pageIndex), s, origin);
}

// Keeps one set of texts per distinct font, as the same text has other glyphs in another font.
// m_current may point into the deque because adding at its end does not move existing elements.
void TQRTextCache::SetFont(const QFont& deviceFont)
{
    for (Font& f : m_fonts)
        if (f.font == deviceFont) {
            m_current = &f;
            return;
        }
    Font f;
    f.font = deviceFont;
    f.plain = !deviceFont.underline() && !deviceFont.strikeOut() && !deviceFont.overline();
    m_fonts.push_back(std::move(f));
    m_current = &m_fonts.back();
}

// The layout starts at 0,0 and does not depend on the field, so one result serves fields of any
// width and position. Draw() adds the offset and the alignment.
TQRTextCache::Laid TQRTextCache::layout(const QPainter& painter, const QFont& font, const QString& text)
{
    // as drawText lays out one line: left-aligned in a line wide enough for any text
    QTextLayout tl(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(painter.layoutDirection());
    tl.setTextOption(option);
    tl.beginLayout();
    QTextLine line = tl.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    tl.endLayout();
    return {tl.glyphRuns(), line.horizontalAdvance(), true};
}

// For a text that qualifies, the first call notes it and returns false, the second lays it out and
// draws it, and later ones draw from the stored glyphs.
bool TQRTextCache::Draw(QPainter& painter, const QRectF& r, int align, const QString& text)
{
    if (!m_current || !m_current->plain || text.size() > kLongest || (align & Qt::AlignJustify))
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c == u'&' || c.unicode() == 0x9c)
            return false;
    auto it = m_current->texts.find(text);
    if (it == m_current->texts.end()) {
        // seen once: drawn as usual; laid out only when it comes again
        if (m_count >= kMaxTexts) {
            // m_count runs over all fonts together, so all their texts go at once. The font
            // entries stay, which keeps m_current valid.
            for (Font& f : m_fonts)
                f.texts.clear();
            m_count = 0;
        }
        m_current->texts.insert(text, Laid());
        ++m_count;
        return false;
    }
    if (!it->laid)
        *it = layout(painter, m_current->font, text);
    // With the left edge at 100, width 50 and advance 30, a right-aligned text starts at 120 and a
    // centred one at 110. An advance of 60 starts at 90, sticking out to the left.
    qreal x = r.left();
    if (align & Qt::AlignRight)
        x += r.width() - it->advance;
    else if (align & Qt::AlignHCenter)
        x += (r.width() - it->advance) / 2;
    for (const QGlyphRun& run : it->runs)
        painter.drawGlyphRun(QPointF(x, r.top()), run);
    return true;
}

// Scales the items from millimetres by `s`, shifts them by `origin` and draws them in list order,
// so later items cover earlier ones. The painter's state is saved and restored around it.
void DrawReportPage(QPainter& painter, const TQRPages& pages, const TQRPage& page, double s, QPointF origin,
                    TQRTextCache* cache)
{
    painter.save();
    // The cache may still hold the last font of the previous page, while the painter is back at
    // its starting font. Items without a font of their own need the two to agree.
    if (cache)
        cache->SetFont(painter.font());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Matches neither a real index nor the -1 of items without a font, so the first text with a
    // valid font sets it.
    int currentFont = -2;
    QRgb textColor = 0;
    bool textPen = false;  // the pen is a text pen of textColor
    auto place = [&](const QRectF& r) {
        return QRectF(origin.x() + r.left() * s, origin.y() + r.top() * s, r.width() * s, r.height() * s);
    };
    // The cache takes just the horizontal alignment. When it declines it has drawn nothing, so
    // drawText can follow without drawing twice.
    auto text = [&](const QRectF& r, int flags, const QString& t) {
        if (!cache || !cache->Draw(painter, r, flags & Qt::AlignHorizontal_Mask, t))
            painter.drawText(r, flags, t);
    };
    for (const TQRPageItem& it : page.Items) {
        const QRectF r = place(it.rect);
        switch (it.kind) {
        case TQRPageItem::Text: {
            if (it.font != currentFont && it.font >= 0 && it.font < int(pages.Fonts.size())) {
                // s * 25.4 is the wanted pixels per inch. At s = 4 on a 96 dpi device, a 10 point
                // font becomes 10 * 101.6 / 96, about 10.6 points, which keeps its size in step
                // with the scaled positions.
                QFont f = pages.Fonts[it.font];
                // point size as wanted on paper, expressed in the device's own points
                f.setPointSizeF(f.pointSizeF() * (s * 25.4) / deviceDpi);
                painter.setFont(f);
                // Read back from the painter after setFont, as the cache needs the font resolved
                // for this device.
                if (cache)
                    cache->SetFont(painter.font());
                currentFont = it.font;
            }
            // Runs of texts in one colour set the pen once. Shapes replace the pen and clear
            // textPen, so the next text sets it again even if its colour is unchanged.
            if (!textPen || textColor != it.color) {
                painter.setPen(QColor::fromRgba(it.color));
                textColor = it.color;
                textPen = true;
            }
            const int flags = int(it.alignment) | Qt::AlignTop | Qt::TextDontClip;
            if (it.lineHeight > 0) {
                const QStringList lines = it.Lines();
                // Line tops are computed from the first one: top 10 mm, lineHeight 5 mm and s = 4
                // put the third line at 40 + 2 * 20 = 80 pixels.
                const double lh = it.lineHeight * s;
                for (int i = 0; i < lines.size(); ++i)
                    text(QRectF(r.left(), r.top() + i * lh, r.width(), lh), flags, lines[i]);
            } else {
                text(r, flags, it.text);
            }
            break;
        }
        case TQRPageItem::Line:
        case TQRPageItem::Rect:
        case TQRPageItem::Ellipse: {
            QPen pen(QColor::fromRgba(it.color));
            pen.setWidthF(std::max(0.0, double(it.penWidth) * s));
            pen.setCapStyle(Qt::FlatCap);
            pen.setStyle(Qt::PenStyle(it.penStyle));
            // Qt draws a pen of width 0 as a one-pixel line, so an item without pen width needs
            // NoPen to have no outline.
            painter.setPen(it.penWidth > 0 ? pen : QPen(Qt::NoPen));
            textPen = false;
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

// QPageSize describes the upright sheet and the orientation turns it: 297 x 210 becomes 210 x 297
// with Landscape. Margins are zero because item positions count from the corner of the paper.
QPageLayout layoutFor(QSizeF p)
{
    const bool landscape = p.width() > p.height();
    const QSizeF portrait(std::min(p.width(), p.height()), std::max(p.width(), p.height()));
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

namespace {

// Pages drawn onto a paint device page by page (a PDF writer or a printer).
class TPaintedOutput : public TQRPageOutput {
public:
    TPaintedOutput(int first, int last) : m_first(std::max(first, 1)), m_last(last) { KeepFreedHeap(); }
    // Counts the pages it receives, whatever their Number says. Pages outside the range are
    // skipped with true, as false would stop the whole run.
    bool Page(const TQRPages& pages, const TQRPage& page) override
    {
        ++m_number;
        if (m_number < m_first || (m_last > 0 && m_number > m_last))
            return true;
        // Begin has already opened the first sheet, so a new one is started just between drawn
        // pages. For the range 3 to 4, page 3 goes on the open sheet and page 4 starts the next.
        if (m_drawn++ > 0)
            newPage();
        DrawReportPage(m_painter, pages, page, m_scale, {}, &m_texts);
        return true;
    }

protected:
    virtual void newPage() = 0;
    QPainter m_painter;
    // Kept for the whole output, so a label laid out on one page is drawn from its glyphs on the
    // following ones.
    TQRTextCache m_texts;
    double m_scale = 1;
    int m_first, m_last;
    int m_number = 0;
    int m_drawn = 0;
};

class TPdfOutput : public TPaintedOutput {
public:
    TPdfOutput(const QString& fileName, int first, int last) : TPaintedOutput(first, last), m_writer(fileName), m_file(fileName) {}
    bool Begin(QSizeF paper) override
    {
        // Resolution and layout come before the painter begins, so the first page already has
        // them. The scale is then 600 / 25.4, about 23.6 pixels per millimetre.
        m_writer.setResolution(600);
        m_writer.setPageLayout(layoutFor(paper));
        m_writer.setCreator(QStringLiteral("Gestiunea prezentei"));
        if (!m_painter.begin(&m_writer)) {
            LastError = QStringLiteral("Fisierul \"%1\" nu poate fi scris.").arg(m_file);
            return false;
        }
        m_scale = m_writer.resolution() / 25.4;
        return true;
    }
    bool End() override
    {
        if (!m_painter.end()) {
            LastError = QStringLiteral("Fisierul \"%1\" nu poate fi scris.").arg(m_file);
            return false;
        }
        return true;
    }

private:
    void newPage() override { m_writer.newPage(); }
    QPdfWriter m_writer;
    QString m_file;
};

class TPrinterOutput : public TPaintedOutput {
public:
    // Holds a reference to the printer, which must outlive this output.
    TPrinterOutput(QPrinter& printer, int first, int last, int copies)
        : TPaintedOutput(first, last), m_printer(printer), m_copies(copies) {}
    bool Begin(QSizeF paper) override
    {
        m_printer.setFullPage(true);
        m_printer.setPageLayout(layoutFor(paper));
        // A copy count below 1 is raised to 1.
        m_printer.setCopyCount(std::max(1, m_copies));
        if (!m_painter.begin(&m_printer)) {
            LastError = QStringLiteral("Listarea nu a putut incepe pe imprimanta \"%1\".").arg(m_printer.printerName());
            return false;
        }
        m_scale = m_printer.resolution() / 25.4;
        return true;
    }
    bool End() override
    {
        m_painter.end();
        return true;
    }

private:
    void newPage() override { m_printer.newPage(); }
    QPrinter& m_printer;
    int m_copies;
};

class TFilterOutput : public TQRPageOutput {
public:
    TFilterOutput(TQRExportFilter& filter, const QString& fileName) : m_filter(filter), m_file(fileName) {}
    bool Begin(QSizeF paper) override
    {
        if (m_filter.Start(m_file, paper.width(), paper.height()))
            return true;
        LastError = m_filter.LastError;
        return false;
    }
    // Shapes and pictures are passed over. Texts go out in item order with their positions in
    // millimetres, between NewPage and EndPage.
    bool Page(const TQRPages&, const TQRPage& page) override
    {
        m_filter.NewPage();
        for (const TQRPageItem& it : page.Items) {
            if (it.kind != TQRPageItem::Text)
                continue;
            if (it.lineHeight <= 0) {
                if (!it.text.isEmpty())
                    m_filter.TextOut(it.rect.left(), it.rect.top(), it.text);
                continue;
            }
            // Empty lines are not sent but still count for the position: "A", "", "B" at top 20
            // with lineHeight 4 go out at 20 and 28.
            const QStringList lines = it.Lines();
            for (int i = 0; i < lines.size(); ++i)
                if (!lines[i].isEmpty())
                    m_filter.TextOut(it.rect.left(), it.rect.top() + i * it.lineHeight, lines[i]);
        }
        m_filter.EndPage();
        return true;
    }
    bool End() override
    {
        if (m_filter.Finish())
            return true;
        // Copied because WritePages takes its message from the output and does not know the
        // filter.
        LastError = m_filter.LastError;
        return false;
    }

private:
    TQRExportFilter& m_filter;
    QString m_file;
};

}  // namespace

std::unique_ptr<TQRPageOutput> PdfPageOutput(const QString& fileName, int first, int last)
{
    return std::make_unique<TPdfOutput>(fileName, first, last);
}

std::unique_ptr<TQRPageOutput> PrinterPageOutput(QPrinter& printer, int first, int last, int copies)
{
    return std::make_unique<TPrinterOutput>(printer, first, last, copies);
}

std::unique_ptr<TQRPageOutput> FilterPageOutput(TQRExportFilter& filter, const QString& fileName)
{
    return std::make_unique<TFilterOutput>(filter, fileName);
}

// A failed Begin or Page ends the run without calling End. Each page is used before the next is
// fetched, so the read cache is enough even for a long report. `error` is left alone on success.
bool WritePages(const TQRPages& pages, TQRPageOutput& output, QString* error)
{
    bool ok = output.Begin(pages.PaperSize);
    for (int p = 0; ok && p < pages.PageCount(); ++p)
        ok = output.Page(pages, pages.Page(p));
    if (ok)
        ok = output.End();
    if (!ok && error)
        *error = output.LastError;
    return ok;
}

bool WriteReportPdf(const TQRPages& pages, const QString& fileName, QString* error, int first, int last)
{
    // The temporary output lives until the end of this statement, so it outlasts the whole
    // WritePages call.
    return WritePages(pages, *PdfPageOutput(fileName, first, last), error);
}

bool PrintReportPages(const TQRPages& pages, QPrinter& printer, int first, int last, int copies, QString* error)
{
    return WritePages(pages, *PrinterPageOutput(printer, first, last, copies), error);
}

namespace {
// Created on first use, so a filter can be registered during static initialisation, whatever the
// order of the source files.
std::vector<TQRExportFilterFactory>& filterRegistry()
{
    static std::vector<TQRExportFilterFactory> r;
    return r;
}
}  // namespace

// A null factory or one already listed is ignored, so registering twice does not offer a filter
// twice. The order of registration is kept.
void RegisterExportFilter(TQRExportFilterFactory factory)
{
    auto& r = filterRegistry();
    if (factory && std::find(r.begin(), r.end(), factory) == r.end())
        r.push_back(factory);
}

// Refers to the live list: a later registration shows up in it and may invalidate iterators held
// over it.
const std::vector<TQRExportFilterFactory>& RegisteredExportFilters()
{
    return filterRegistry();
}

bool ExportReportPages(const TQRPages& pages, TQRExportFilter& filter, const QString& fileName, QString* error)
{
    return WritePages(pages, *FilterPageOutput(filter, fileName), error);
}
