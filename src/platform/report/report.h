#pragma once
// Banded reports. A report (TQuickRep) is a set of bands - title, page header, column
// header, group headers and footers, detail, sub-details over linked sources, child
// bands, summary and page footer - holding printable items placed in millimetres:
// labels, data-bound texts, expressions with totals, system data, memos, shapes and
// pictures. Prepare() walks the data once and produces pages of positioned items
// (report_pages.h); the preview, the printer, PDF files and the export filters draw
// or read those pages.
//
// Walk order: page header (every page), title (first page), column header (every
// page); for each master record the group headers whose key changed (outer first),
// the detail band and each sub-detail (its header, one detail band per linked
// record, its footer); when a key changes, the footers of the groups that end
// (inner first, with the ended group's last record as the current values); at the
// end the summary; the page footer at the bottom of every page.
//
// Totals: an expression with SUM, COUNT, MAX, MIN or AVERAGE adds a record each time
// its master band prints: the band set in TQRExpr::Master, else the sub-detail's band
// when the expression sits on a sub-detail or reads only a sub-detail's fields, else
// the detail band; ResetAfterPrint starts it again after it printed, which makes
// group totals (on group footers) and page totals (on the page footer). All totals
// start from zero at every Prepare().

#include "platform/report/report_data.h"
#include "platform/report/report_expr.h"
#include "platform/report/report_pages.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPrinter;
class QWidget;
class TQuickRep;
class TQRBand;
class TQRRenderer;

enum TQRBandType {
    rbTitle, rbPageHeader, rbColumnHeader, rbGroupHeader, rbDetail, rbSubDetail,
    rbGroupFooter, rbSummary, rbPageFooter, rbChild
};

// Pitch: 0 default, 1 variable, 2 fixed.
struct TQRFont {
    QString Name = QStringLiteral("Arial");
    double Size = 10;
    int Pitch = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TQRFont&) const = default;
};

// The installed family that stands in for a font name (Arial -> Liberation Sans,
// Times New Roman -> Liberation Serif, Courier New -> Liberation Mono).
QString QRFontFamily(const QString& name);
QFont QRMakeFont(const TQRFont& font);

// A fixed-pitch family narrowed (or widened) to print `cpi` characters per inch at 10
// points, as a printer's own font of that pitch prints: "<family> <cpi>cpi". QRFontFamily
// and QRMakeFont read such a name (the family, condensed); 0 when the name has no pitch.
QString QRPitchFontName(const QString& family, int cpi);
int QRFontNamePitch(const QString& name);

// Text of a value under a display mask: numbers through FormatFloat, dates through
// FormatDateTime (short date format without a mask), texts unchanged, null empty.
QString QRFormatValue(const QVariant& value, const QString& mask);

class TQRPrintable {
public:
    virtual ~TQRPrintable() = default;

    QString Name;
    double Left = 0, Top = 0, Width = 20, Height = 5;  // millimetres, within the band
    bool Enabled = true;
    std::optional<TQRFont> Font;  // none: the report's font
    QColor Color = Qt::black;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // Grows downward to hold all its lines; the band grows with it.
    bool AutoStretch = false;
    // Breaks long lines at blanks to fit the width.
    bool WordWrap = false;
    // Runs before the item prints: may change the printed text or hide the item.
    std::function<void(TQRPrintable& item, QString& text, bool& print)> BeforePrint;

    TQRBand* Band() const { return m_band; }

protected:
    friend class TQRBand;
    friend class TQRRenderer;
    friend class TQuickRep;
    virtual bool IsText() const { return true; }
    // Text items: the text to print now.
    virtual QString ProduceText(TQRRenderer& r) { return QString(); }
    // Other items: the output items, given the item's place on the page.
    virtual void ProduceShapes(TQRRenderer& r, const QRectF& place, double bandBottom,
                               std::vector<TQRPageItem>& out) {}
    // Checks and binds the item before a run; false with a message.
    virtual bool Bind(TQuickRep& report, QString* error) { return true; }
    // Evaluated after the band's record was counted (totals).
    virtual bool Deferred() const { return false; }

    TQRBand* m_band = nullptr;
    int m_fontIndex = -1;
    TQRFont m_fontKey;
    int m_serial = -1;
};

class TQRLabel : public TQRPrintable {
public:
    QString Caption;
protected:
    QString ProduceText(TQRRenderer&) override { return Caption; }
};

class TQRDBText : public TQRPrintable {
public:
    TReportDataSource* DataSet = nullptr;
    QString DataField;
    QString Mask;  // display mask; empty: the field's own display mask
protected:
    QString ProduceText(TQRRenderer& r) override;
    bool Bind(TQuickRep& report, QString* error) override;
private:
    int m_slot = -1;
    int m_field = -1;
    // Numbers as formatted in this run under m_textsMask (amounts and quantities repeat
    // down a column), by their bits.
    QHash<quint64, QString> m_texts;
    QString m_textsMask;
    int m_textsSerial = -1;
};

class TQRExpr : public TQRPrintable {
public:
    QString Expression;
    QString Mask;
    bool ResetAfterPrint = false;
    // The band whose printed records the totals count; by default the detail band, or
    // the sub-detail's band for items on a sub-detail or reading only its fields.
    TQRBand* Master = nullptr;
    // The value now (valid while the report runs, e.g. in before-print hooks).
    QVariant Value() const { return m_expr.Evaluate(); }
    void Reset() { m_expr.Reset(); }
protected:
    friend class TQRRenderer;
    QString ProduceText(TQRRenderer& r) override;
    bool Bind(TQuickRep& report, QString* error) override;
    bool Deferred() const override { return m_expr.HasAggregates(); }
    TQRExpression m_expr;
};

enum TQRSysDataType { qrsDate, qrsTime, qrsDateTime, qrsPageNumber, qrsPageCount,
                      qrsPageNumberOfCount, qrsDetailNo, qrsReportTitle };

class TQRSysData : public TQRPrintable {
public:
    TQRSysDataType Data = qrsDate;
    QString Text;  // printed before the value
    // qrsPageNumberOfCount: %1 the page number, %2 the page count.
    QString Format = QStringLiteral("%1 / %2");
protected:
    QString ProduceText(TQRRenderer& r) override;
};

class TQRMemo : public TQRPrintable {
public:
    TQRMemo() { WordWrap = true; }
    QStringList Lines;
protected:
    QString ProduceText(TQRRenderer&) override { return Lines.join('\n'); }
};

enum TQRShapeType { qrsRectangle, qrsCircle, qrsHorLine, qrsVertLine, qrsTopAndBottom, qrsRightAndLeft };

class TQRShape : public TQRPrintable {
public:
    TQRShapeType Shape = qrsRectangle;
    double PenWidth = 0.2;        // millimetres; 0 draws no outline
    QColor BrushColor;            // invalid: not filled
    bool StretchToBand = false;   // the height reaches the bottom of the band as printed
protected:
    bool IsText() const override { return false; }
    void ProduceShapes(TQRRenderer& r, const QRectF& place, double bandBottom,
                       std::vector<TQRPageItem>& out) override;
};

class TQRImage : public TQRPrintable {
public:
    QImage Picture;
    bool Stretch = false;  // fill the frame; otherwise keep the proportions, centred
    // Loads a picture file (JPEG, PNG, BMP); false when it cannot be read.
    bool LoadFromFile(const QString& fileName);
protected:
    bool IsText() const override { return false; }
    void ProduceShapes(TQRRenderer& r, const QRectF& place, double bandBottom,
                       std::vector<TQRPageItem>& out) override;
};

class TQRGroup;
class TQRSubDetail;

class TQRBand {
public:
    TQRBand(TQuickRep* report, TQRBandType type, double height);

    TQRBandType BandType;
    QString Name;
    double Height;  // millimetres; 0 prints nothing unless an item stretches
    bool Enabled = true;
    bool ForceNewPage = false;  // start a new page before it (unless the page is still empty)
    // Runs before the band prints; print = false leaves it out (with its child).
    std::function<void(TQRBand& band, bool& print)> BeforePrint;

    TQRLabel* AddLabel(const QString& name, const QString& caption, double left, double top,
                       double width, double height);
    TQRDBText* AddDBText(const QString& name, TReportDataSource* ds, const QString& field,
                         double left, double top, double width, double height,
                         const QString& mask = QString());
    TQRExpr* AddExpr(const QString& name, const QString& expression, double left, double top,
                     double width, double height, const QString& mask = QString());
    TQRSysData* AddSysData(const QString& name, TQRSysDataType data, double left, double top,
                           double width, double height);
    TQRMemo* AddMemo(const QString& name, const QStringList& lines, double left, double top,
                     double width, double height);
    TQRShape* AddShape(const QString& name, TQRShapeType shape, double left, double top,
                       double width, double height);
    TQRImage* AddImage(const QString& name, double left, double top, double width, double height);
    // Any printable (custom items derive from TQRPrintable).
    template <class T> T* Add(std::unique_ptr<T> item)
    {
        T* p = item.get();
        p->m_band = this;
        m_items.push_back(std::move(item));
        return p;
    }

    // A band printed right after this one whenever this one prints.
    TQRBand* AddChild(const QString& name, double height);
    TQRBand* Child() const { return m_child; }

    const std::vector<std::unique_ptr<TQRPrintable>>& Items() const { return m_items; }
    TQRPrintable* FindItem(const QString& name) const;
    TQuickRep* Report() const { return m_report; }
    TQRSubDetail* SubDetail() const { return m_subDetail; }

private:
    friend class TQuickRep;
    friend class TQRRenderer;
    template <class T> T* place(std::unique_ptr<T> item, const QString& name, double l, double t,
                                double w, double h)
    {
        item->Name = name;
        item->Left = l; item->Top = t; item->Width = w; item->Height = h;
        return Add(std::move(item));
    }
    TQuickRep* m_report;
    TQRBand* m_child = nullptr;
    TQRSubDetail* m_subDetail = nullptr;
    std::vector<std::unique_ptr<TQRPrintable>> m_items;
};

class TQRGroup {
public:
    QString Expression;  // the group's key, e.g. "Q.Cod_gestiune"
    TQRBand* Header = nullptr;
    TQRBand* Footer = nullptr;  // nullptr: no footer
private:
    friend class TQuickRep;
    friend class TQRRenderer;
    TQRExpression m_key;
};

class TQRSubDetail {
public:
    TReportDataSource* DataSet = nullptr;  // re-opened (First) for every master record
    TQRBand* Header = nullptr;
    TQRBand* Detail = nullptr;
    TQRBand* Footer = nullptr;
    bool PrintIfEmpty = false;  // header and footer also for a master without records
};

struct TQRPageSettings {
    QSizeF PaperSize{210, 297};  // millimetres, portrait
    int PaperSizeNumber = 9;     // the program's paper-size number (see print settings)
    bool Landscape = false;
    double TopMargin = 10, BottomMargin = 10, LeftMargin = 10, RightMargin = 10;
};

struct TQRPrinterSettings {
    int Copies = 1;
    int FirstPage = 0;  // 0 and 0: every page
    int LastPage = 0;
};

class TQuickRep : private TQRFieldResolver {
public:
    TQuickRep();
    ~TQuickRep() override;
    TQuickRep(const TQuickRep&) = delete;
    TQuickRep& operator=(const TQuickRep&) = delete;

    QString Name;
    QString ReportTitle;
    TReportDataSource* DataSet = nullptr;  // master records; none: the detail prints once
    TQRFont Font;
    TQRPageSettings Page;
    TQRPrinterSettings PrinterSettings;
    QPrinter* Printer = nullptr;   // where Print() and the preview's print button go
    // Runs before output goes to Printer (e.g. asks for a PDF file when there is no
    // printer); false cancels the print.
    std::function<bool()> PrepareOutput;
    bool PrintIfEmpty = true;      // print title and summary when there are no records
    bool PageHeaderOnFirstPage = true;
    QDateTime Now;                 // printed by date and time items; the clock when invalid
    std::function<void(TQuickRep&)> BeforePrint;  // runs at the start of every Prepare

    // The title, page header, column header, detail, summary and page footer bands
    // (one of each; asking again gives the same band).
    TQRBand* AddBand(TQRBandType type, double height, const QString& name = QString());
    TQRBand* Band(TQRBandType type) const;
    // Groups nest in the order they are added (the first is the outermost).
    TQRGroup* AddGroup(const QString& expression, double headerHeight, double footerHeight = -1);
    // A sub-detail printed under every detail record; header and footer are optional.
    TQRSubDetail* AddSubDetail(TReportDataSource* ds, double detailHeight, double headerHeight = -1,
                               double footerHeight = -1);
    // Sources named in expressions besides DataSet and the sub-details' sources.
    void AddDataSource(TReportDataSource* ds);

    const std::vector<std::unique_ptr<TQRGroup>>& Groups() const { return m_groups; }
    const std::vector<std::unique_ptr<TQRSubDetail>>& SubDetails() const { return m_subDetails; }
    TQRPrintable* FindItem(const QString& name) const;
    TQRBand* FindBand(const QString& name) const;

    // Runs the report; the pages, or nullptr with LastError set (an expression or a
    // field that does not exist).
    std::shared_ptr<const TQRPages> Prepare();
    std::shared_ptr<const TQRPages> Pages() const { return m_pages; }
    QString LastError;

    // While the report runs: the page being filled and a field's current value.
    int PageNumber() const { return m_pageNumber; }
    QVariant FieldValue(const QString& reference);

    // Prints on Printer, with PrinterSettings: the pages of the last Prepare, or, when none
    // were prepared, page by page as the report runs (no page is kept). False (LastError)
    // when it could not.
    bool Print();
    // Shows the preview window (or hands the report to the preview handler).
    void Preview(QWidget* owner = nullptr);
    // The same for a PDF file and for an export filter.
    bool SaveToPdf(const QString& fileName);
    bool ExportToFilter(TQRExportFilter& filter, const QString& fileName);

    // The paper as oriented, in millimetres.
    QSizeF OrientedPaperSize() const;

private:
    friend class TQRRenderer;
    friend class TQRDBText;
    friend class TQRExpr;
    friend class TQRSysData;
    friend class TQRBand;
    int ResolveField(const QString& reference) override;
    QVariant SlotValue(int slot) const override;
    int slotFor(TReportDataSource* ds, int field);
    void loadSlots(TReportDataSource* ds);
    std::vector<TReportDataSource*> sources() const;
    bool printsPageCount() const;
    bool renderTo(TQRPageOutput& output);

    struct Slot {
        TReportDataSource* ds;
        int field;
        QVariant value;
        QVariant saved;
    };
    std::vector<Slot> m_slots;
    std::vector<std::unique_ptr<TQRBand>> m_bands;
    std::unordered_map<int, TQRBand*> m_fixedBands;
    std::vector<std::unique_ptr<TQRGroup>> m_groups;
    std::vector<std::unique_ptr<TQRSubDetail>> m_subDetails;
    std::vector<TReportDataSource*> m_extraSources;
    std::shared_ptr<const TQRPages> m_pages;
    int m_pageNumber = 0;
    int m_detailNo = 0;
    QDateTime m_runTime;
};

// Tests and headless runs: what Preview() does instead of showing the window.
using TQRPreviewHandler = std::function<void(TQuickRep& report)>;
TQRPreviewHandler SetPreviewHandler(TQRPreviewHandler handler);
