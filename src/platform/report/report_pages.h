#pragma once
// The output of one report run: pages of positioned items, in millimetres from the
// top-left corner of the paper. The preview, the printer, PDF files and the export
// filters all read these pages; tests read them as data.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class QFile;

class QPainter;
class QPrinter;

// A rectangle in millimetres held in single precision (a page holds thousands of them;
// a micrometre is far below what paper shows), read as a QRectF.
struct TQRRect {
    float x = 0, y = 0, w = 0, h = 0;
    TQRRect() = default;
    TQRRect(const QRectF& r) : x(float(r.x())), y(float(r.y())), w(float(r.width())), h(float(r.height())) {}
    operator QRectF() const { return QRectF(x, y, w, h); }
    double left() const { return x; }
    double top() const { return y; }
    double width() const { return w; }
    double height() const { return h; }
    double right() const { return double(x) + double(w); }
    double bottom() const { return double(y) + double(h); }
    QPointF topLeft() const { return QPointF(x, y); }
    QPointF bottomRight() const { return QPointF(right(), bottom()); }
};

struct TQRPageItem {
    enum Kind : quint8 { Text, Line, Rect, Ellipse, Picture };
    QString text;
    TQRRect rect;             // millimetres; a line runs from topLeft to bottomRight
    QRgb color = 0xff000000;  // text or pen colour
    QRgb brush = 0;           // fill of shapes; 0 (transparent) = none
    float penWidth = 0.2f;    // millimetres
    float lineHeight = 0;     // > 0: `text` holds lines separated by '\n', this far apart
    qint32 source = -1;       // index into TQRPages::SourceNames: the report item's name
    qint32 picture = -1;      // index into TQRPages::Pictures
    qint16 font = -1;         // index into TQRPages::Fonts (texts)
    quint16 alignment = 0;    // Qt::Alignment, horizontal part (texts)
    quint8 penStyle = 1;      // Qt::PenStyle of lines and outlines (solid)
    Kind kind = Text;
    bool cut = false;         // texts: the item's text was longer than its field and cut at its edge

    QStringList Lines() const;  // the text's lines (one for a single-line text)
};

struct TQRPage {
    int Number = 0;  // from 1
    std::vector<TQRPageItem> Items;
};

// The pages of one run. A long report keeps only its first pages in memory: every later
// page goes, once finished, to a temporary file and is read back when it is shown again
// (the last few read stay in memory). A page that cannot be written stays in memory.
class TQRPages {
public:
    TQRPages();
    ~TQRPages();
    TQRPages(const TQRPages&) = delete;
    TQRPages& operator=(const TQRPages&) = delete;

    QSizeF PaperSize{210, 297};  // millimetres, as oriented
    std::vector<QFont> Fonts;
    std::vector<QImage> Pictures;
    QStringList SourceNames;

    int PageCount() const { return int(m_slots.size()); }
    // One page (0-based). A reference to a page read back from the file holds until
    // `kReadCache` other such pages have been read.
    const TQRPage& Page(int index) const;
    static constexpr int kReadCache = 4;

    // Starts a new last page; the page before it is finished.
    TQRPage& AddPage();
    // Sets the text of one item of a finished page (the page count, known at the end).
    void SetItemText(int page, size_t item, const QString& text);
    // Lets go of every page (pages handed to an output one at a time).
    void DropPages();
    // How many pages stay in memory before later ones go to the file (tests and
    // benchmarks lower or raise it; 0 restores the default).
    static void SetPagesKeptInMemory(int pages);
    // Pages that went to the file.
    int PagesOnDisk() const;

    // The name of the report item an output item came from (empty when none).
    QString SourceName(const TQRPageItem& item) const;
    // The texts of a page in output order (lines of multi-line texts separately).
    QStringList Texts(int pageIndex) const;
    // The first text on a page produced by the named report item ("" when none).
    QString TextOf(int pageIndex, const QString& itemName) const;
    // Every text the named item produced, page by page.
    QStringList AllTextsOf(const QString& itemName) const;
    // The page items produced by the named item on one page.
    std::vector<const TQRPageItem*> ItemsOf(int pageIndex, const QString& itemName) const;

private:
    struct Slot {
        std::unique_ptr<TQRPage> page;  // in memory, or null when on disk
        qint64 offset = -1;
        qint32 size = 0;
        std::vector<std::pair<quint32, QString>> texts;  // set after it went to disk
    };
    void spill(Slot& slot);
    std::vector<Slot> m_slots;
    std::unique_ptr<QFile> m_file;
    bool m_fileFailed = false;
    mutable std::vector<std::pair<int, std::unique_ptr<TQRPage>>> m_read;  // most recent last
};

// Texts laid out once and drawn again from their glyphs. An output that draws many pages
// onto one device prints the same labels, amounts and units over and over: shaping them
// for every item costs more than drawing them. A text is laid out the second time it
// comes (most texts printed once stay so). Only plain single-line texts qualify (no
// control characters, no '&', no underlined or struck-out font); anything else goes
// through drawText. The glyphs land where drawText puts them: the baseline one ascent
// below the top, moved right or centred by the line's advance. One cache serves one
// painter on one device.
class TQRTextCache {
public:
    // The painter's font as resolved for its device (after setFont).
    void SetFont(const QFont& deviceFont);
    // Draws the text as drawText(r, Qt::AlignTop | align | Qt::TextDontClip, text) does;
    // false, drawing nothing, when the text does not qualify.
    bool Draw(QPainter& painter, const QRectF& r, int align, const QString& text);

private:
    static constexpr int kLongest = 64;     // longer texts seldom print twice
    static constexpr int kMaxTexts = 8192;  // then it starts again
    struct Laid {
        QList<QGlyphRun> runs;
        qreal advance = 0;
        bool laid = false;  // false: seen once, drawn through drawText
    };
    struct Font {
        QFont font;
        bool plain = true;
        QHash<QString, Laid> texts;
    };
    static Laid layout(const QPainter& painter, const QFont& font, const QString& text);
    std::deque<Font> m_fonts;
    Font* m_current = nullptr;
    int m_count = 0;
};

// Draws one page onto a painter whose device has the paper's size; `origin` (device
// pixels) and `scale` (device pixels per millimetre) place it.
void DrawReportPage(QPainter& painter, const TQRPages& pages, int pageIndex, double pixelsPerMm,
                    QPointF origin = {});
// The same for a page held apart from `pages` (fonts and pictures come from `pages`);
// with `texts`, the texts it has laid out before are drawn from their glyphs.
void DrawReportPage(QPainter& painter, const TQRPages& pages, const TQRPage& page, double pixelsPerMm,
                    QPointF origin = {}, TQRTextCache* texts = nullptr);

class TQRExportFilter;

// Where pages go one at a time: printing, PDF files and export filters. A report printed
// or saved without a preview hands each page over as soon as it is finished and keeps
// none of them; kept pages go through the same outputs.
class TQRPageOutput {
public:
    virtual ~TQRPageOutput() = default;
    // Opens the output for paper of this size (millimetres); false with LastError.
    virtual bool Begin(QSizeF paper) = 0;
    // One finished page (fonts and pictures in `pages`); false with LastError stops.
    virtual bool Page(const TQRPages& pages, const TQRPage& page) = 0;
    // Closes the output; false with LastError when what was written is not complete.
    virtual bool End() = 0;
    QString LastError;
};

// Pages `first`..`last` (1-based, 0 = to the end) into a PDF file.
std::unique_ptr<TQRPageOutput> PdfPageOutput(const QString& fileName, int first = 0, int last = 0);
// Pages `first`..`last` on a printer, `copies` times.
std::unique_ptr<TQRPageOutput> PrinterPageOutput(QPrinter& printer, int first = 0, int last = 0, int copies = 1);
// Every page's texts through an export filter into a file.
std::unique_ptr<TQRPageOutput> FilterPageOutput(TQRExportFilter& filter, const QString& fileName);
// Sends kept pages through an output; false with its message in `error`.
bool WritePages(const TQRPages& pages, TQRPageOutput& output, QString* error = nullptr);

// Writes pages `first`..`last` (1-based, 0 = to the end) to a PDF file; false with
// a message in `error` when the file cannot be written.
bool WriteReportPdf(const TQRPages& pages, const QString& fileName, QString* error = nullptr,
                    int first = 0, int last = 0);

// Prints the pages (the printer's page range and copies are applied by the caller
// through `first`, `last` and `copies`). False when the printer could not start.
bool PrintReportPages(const TQRPages& pages, QPrinter& printer, int first = 0, int last = 0,
                      int copies = 1, QString* error = nullptr);

// Export filters: the preview hands every printed text to a filter, page by page.
class TQRExportFilter {
public:
    virtual ~TQRExportFilter() = default;
    virtual QString Description() const = 0;
    virtual QString FileExtension() const = 0;
    virtual QString FileType() const = 0;
    // Creates the output file; false with `LastError` set when it cannot.
    virtual bool Start(const QString& fileName, double paperWidth, double paperHeight) = 0;
    virtual void NewPage() = 0;
    // One printed text, at its position in millimetres.
    virtual void TextOut(double x, double y, const QString& text) = 0;
    virtual void EndPage() = 0;
    // Writes what is left and closes the file; false with `LastError` when writing failed.
    virtual bool Finish() = 0;

    QString LastError;
};

using TQRExportFilterFactory = std::unique_ptr<TQRExportFilter> (*)();
// Filters offered by every preview's save dialog (registered once, at start).
void RegisterExportFilter(TQRExportFilterFactory factory);
const std::vector<TQRExportFilterFactory>& RegisteredExportFilters();

// Runs a filter over the pages; false with the filter's message when it failed.
bool ExportReportPages(const TQRPages& pages, TQRExportFilter& filter, const QString& fileName,
                       QString* error = nullptr);
