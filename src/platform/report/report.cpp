/*
 * Turns a report definition of bands, items, groups and sub-details into pages of positioned
 * items, and sends those to a preview, printer, PDF or export filter. Bind connects items to value
 * slots filled from the data sources; the renderer then walks the records, refreshes the slots
 * after each move and prints bands from top to bottom, changing pages when a band does not fit.
 * Items read slots and not the sources, so group footers can be given the previous record's
 * values. Prepare keeps the finished pages for later output; without them the output methods
 * render straight to their target, page by page.
 */
#include "platform/report/report.h"

#include "platform/core/formats.h"
#include "platform/core/messages.h"
#include "platform/report/report_preview.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <bit>
#include <cmath>

// ---------------------------------------------------------------- fonts and values

namespace {
// "<family> <cpi>cpi": the family and the pitch; no pitch when the name has none.
std::pair<QString, int> splitPitch(const QString& name)
{
    // "Courier New 17cpi" splits into "Courier New" and 17. One or two digits are accepted, so
    // "120cpi" stays part of the family name.
    static const QRegularExpression re(QStringLiteral("^(.*\\S)\\s+(\\d{1,2})cpi$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(name.trimmed());
    if (!m.hasMatch())
        return {name, 0};
    return {m.captured(1), m.captured(2).toInt()};
}

// The stretch (percent) that makes a fixed-pitch family print `cpi` characters per inch
// at 10 points; never wider than asked.
int pitchStretch(const QString& family, int cpi)
{
    // Results are kept for the program's run, because measuring needs a font to be built and
    // loaded.
    static QHash<QString, int> known;
    const QString key = family + '|' + QString::number(cpi);
    auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    QImage probe(1, 1, QImage::Format_Mono);
    // The probe image has 600 dots per inch, so the measured widths are in 1/600 inch and can be
    // compared with 600 / cpi below.
    probe.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
    probe.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
    QFont f(family);
    f.setPointSize(10);
    f.setKerning(false);
    const double natural = QFontMetricsF(f, &probe).horizontalAdvance(QStringLiteral("0000000000")) / 10;
    int stretch = 100;
    // If ten-point digits are 50 pixels wide and 17 cpi is asked, a character may take 600 / 17 =
    // 35.3 pixels and the stretch is 70 percent. Rounding down keeps a line of characters from
    // growing past its pitch. A family that measures as zero keeps 100.
    if (natural > 0 && cpi > 0)
        stretch = std::clamp(int(std::floor(100.0 * (600.0 / cpi) / natural)), 1, 4000);
    known.insert(key, stretch);
    return stretch;
}
}  // namespace

QString QRPitchFontName(const QString& family, int cpi)
{
    return QStringLiteral("%1 %2cpi").arg(family).arg(cpi);
}

int QRFontNamePitch(const QString& name)
{
    return splitPitch(name).second;
}

QString QRFontFamily(const QString& name)
{
    // The pitch suffix goes first, so "Courier New 17cpi" is mapped like "Courier New". The
    // Liberation families have the same character widths as the fonts they replace, which keeps
    // line breaks and cuts where the forms expect them. Other names pass unchanged.
    const QString n = splitPitch(name).first.trimmed();
    if (n.isEmpty() || n.compare("Arial", Qt::CaseInsensitive) == 0
        || n.compare("Helvetica", Qt::CaseInsensitive) == 0
        || n.compare("MS Sans Serif", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    if (n.compare("Arial Narrow", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans Narrow");
    if (n.compare("Times New Roman", Qt::CaseInsensitive) == 0 || n.compare("Times", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (n.compare("Courier New", Qt::CaseInsensitive) == 0 || n.compare("Courier", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Mono");
    return n;
}

QFont QRMakeFont(const TQRFont& f)
{
    QFont font(QRFontFamily(f.Name));
    // A size of zero or less is not usable by QFont, so it becomes 10 points.
    font.setPointSizeF(f.Size > 0 ? f.Size : 10);
    font.setBold(f.Bold);
    font.setItalic(f.Italic);
    font.setUnderline(f.Underline);
    if (f.Pitch == 2) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
    }
    // The renderer adds up single character advances to measure a text; with kerning on, those
    // sums would differ from the printed width.
    font.setKerning(false);
    // The stretch is measured on the mapped family, the one that prints, and at 10 points; at
    // another size the characters per inch change in proportion.
    if (const int cpi = QRFontNamePitch(f.Name))
        font.setStretch(pitchStretch(font.family(), cpi));
    return font;
}

QString QRFormatValue(const QVariant& v, const QString& mask)
{
    if (v.isNull() || !v.isValid())
        return QString();
    // Masks act on numbers and dates; booleans, texts and other types ignore them. A moment
    // without a mask shows its date alone, so its time appears only through a mask. Integers with
    // a mask pass through double, which is exact up to 2^53.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return mask.isEmpty() ? FloatToStr(v.toDouble()) : FormatFloat(mask, v.toDouble());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return mask.isEmpty() ? v.toString() : FormatFloat(mask, v.toDouble());
    case QMetaType::QDate:
        return mask.isEmpty() ? DateToStr(v.toDate()) : FormatDateTime(mask, v.toDate());
    case QMetaType::QDateTime:
        return mask.isEmpty() ? DateToStr(v.toDateTime().date()) : FormatDateTime(mask, v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return v.toString();
    }
}

// ---------------------------------------------------------------- renderer

namespace {
constexpr double kReferenceDpi = 600.0;
// Tolerance in millimetres for added heights, so a band or line that exactly fills its room is not
// pushed out by rounding.
constexpr double kEps = 1e-6;
constexpr char16_t kLatinEnd = 0x250;  // characters measured once per font
constexpr double kFitSlack = 0.01;     // reference pixels a text may pass its field by
}  // namespace

// Holds the state of one run. The page number, font table and caches start empty and run() does
// not clear them, so a second run needs a new renderer. Positions and heights are in millimetres,
// text widths in pixels at 600 dpi.
class TQRRenderer {
public:
    explicit TQRRenderer(TQuickRep& r) : rep(r)
    {
        // texts are measured as on a 600 dpi printer
        reference.setDotsPerMeterX(int(kReferenceDpi / 0.0254 + 0.5));
        reference.setDotsPerMeterY(int(kReferenceDpi / 0.0254 + 0.5));
    }

    // Renders the report. With an output, every finished page goes to it and is dropped
    // (`total` is the page count printed by page-count items, known from an earlier run).
    std::shared_ptr<const TQRPages> run(TQRPageOutput* output = nullptr, int total = 0);
    int pageNumber() const { return pageNo; }
    int runSerial() const { return serial; }
    bool failed() const { return stopped; }
    TQuickRep& rep;

    // The image is stored once per item and run; repeated bands refer to it by index, so a logo on
    // a hundred pages is kept a single time.
    int pictureIndex(const QImage& image, TQRPrintable* item)
    {
        auto it = pictureCache.find(item);
        if (it != pictureCache.end())
            return it->second;
        out->Pictures.push_back(image);
        const int idx = int(out->Pictures.size()) - 1;
        pictureCache[item] = idx;
        return idx;
    }
    // Page items carry an index into the list of names instead of the text. Items of the same name
    // share an entry, and an unnamed item gets -1.
    int sourceIndex(TQRPrintable* item)
    {
        if (item->Name.isEmpty())
            return -1;
        auto it = sourceCache.find(item);
        if (it != sourceCache.end())
            return it->second;
        int idx = out->SourceNames.indexOf(item->Name);
        if (idx < 0) {
            out->SourceNames.append(item->Name);
            idx = out->SourceNames.size() - 1;
        }
        sourceCache[item] = idx;
        return idx;
    }

private:
    // What the measuring pass of printBand learns about an item and its placing pass needs. A
    // lineHeight above zero means the text went through layoutText, so the lines hold what is
    // printed; otherwise the text itself does.
    struct Prepared {
        TQRPrintable* item;
        bool print = true;
        QString text;
        QStringList lines;
        double lineHeight = 0;
        double height = 0;
        bool cut = false;  // cut at the field's edge
    };

    bool bind();
    void startPage(bool first);
    void endPage();
    void newPage() { endPage(); startPage(false); }
    void flushPage();
    void patchPage(TQRPage& pg, int total);
    bool printBand(TQRBand* band, bool isData = false, bool fixedPlace = false);
    void resetTotalsOf(TQRBand* band);
    void openSubDetails();
    void runSubDetail(TQRSubDetail& sd);
    void layoutText(Prepared& p, bool stretch);
    void fitText(Prepared& p);
    int fontIndex(TQRPrintable* item);
    bool fits(int font, const QString& text, double width);
    QString cut(int font, const QString& text, double width);
    QString fitLine(int font, const QString& line, double width, bool& wasCut);
    double advance(int font, QChar c);
    void swapSaved(TReportDataSource* ds);

    std::shared_ptr<TQRPages> out;
    TQRPage* page = nullptr;
    QSizeF paper;
    // Top of the next band, measured from the top of the paper.
    double y = 0;
    // Lowest place a body band may reach; the bottom margin and the page footer lie below it.
    double bodyBottom = 0;
    int pageNo = 0;
    // A page change needs this to be set. A band too tall for an empty page therefore prints there
    // and overruns, instead of starting new pages without end.
    bool bodyOnPage = false;
    // Differs from run to run, so values that items cached in an earlier run are recognised as
    // stale.
    int serial = 0;
    TQRPageOutput* output = nullptr;
    int knownTotal = 0;
    bool stopped = false;  // the output refused a page
    // Short texts as an item first produced them (a few hundred per item): repeats share them.
    std::unordered_map<TQRPrintable*, QHash<QString, QString>> texts;
    // For a data band, the aggregate expressions that take in a record when that band prints,
    // wherever in the report the expressions themselves stand.
    std::unordered_map<TQRBand*, std::vector<TQRExpr*>> totalsByMaster;
    std::vector<TQRExpr*> allExprs;
    // A printed text still holding the page-count mark: page counts from 0 and item is its index
    // in that page's Items.
    struct PagePatch { int page; size_t item; QString text; };
    std::vector<PagePatch> patches;
    QHash<QString, int> fontIds;
    std::vector<QFontMetricsF> metrics;
    // By font: the advances of the characters below U+0250 (Latin letters, figures, signs). The
    // font is set without kerning, so a text of them is as wide as the sum of their advances.
    std::vector<std::shared_ptr<const std::vector<float>>> advances;
    std::unordered_map<TQRPrintable*, int> pictureCache;
    std::unordered_map<TQRPrintable*, int> sourceCache;
    std::vector<Prepared> prepared;
    QImage reference{1, 1, QImage::Format_Mono};
};

bool TQRRenderer::bind()
{
    // Slots are dropped before compiling, because the expressions and database texts below
    // register theirs again and remember the new numbers. The first expression or item that fails
    // ends the run with its message in LastError.
    rep.m_slots.clear();
    allExprs.clear();
    totalsByMaster.clear();
    TQRBand* detail = rep.Band(rbDetail);
    for (auto& g : rep.m_groups) {
        QString err;
        if (!g->m_key.Compile(g->Expression, &rep, &err)) {
            rep.LastError = QStringLiteral("Grupare \"%1\": %2").arg(g->Expression, err);
            return false;
        }
    }
    for (auto& band : rep.m_bands) {
        for (auto& item : band->m_items) {
            QString err;
            if (!item->Bind(rep, &err)) {
                rep.LastError = QStringLiteral("%1: %2").arg(item->Name, err);
                return false;
            }
            if (auto* e = dynamic_cast<TQRExpr*>(item.get())) {
                allExprs.push_back(e);
                if (e->m_expr.HasAggregates()) {
                    TQRBand* master = e->Master;
                    // Without an explicit Master, an expression counts records of the sub-detail
                    // its band belongs to, or else of the main detail band.
                    if (!master)
                        master = band->m_subDetail ? band->m_subDetail->Detail : detail;
                    if (!e->Master) {
                        // totals of a sub-detail's fields count that sub-detail's records
                        TReportDataSource* only = nullptr;
                        bool single = true;
                        // Finds out whether the fields used come from one source. A summary band's
                        // total over a sub-detail's field then counts when that sub-detail prints,
                        // not once per master record. With fields of two sources the choice made
                        // above stands.
                        for (int slot : e->m_expr.FieldSlots()) {
                            TReportDataSource* ds = rep.m_slots[size_t(slot)].ds;
                            if (only && ds != only)
                                single = false;
                            only = ds;
                        }
                        if (only && single)
                            for (auto& sd : rep.m_subDetails)
                                if (sd->DataSet == only && sd->Detail)
                                    master = sd->Detail;
                    }
                    if (master)
                        totalsByMaster[master].push_back(e);
                }
            }
        }
    }
    return true;
}

int TQRRenderer::fontIndex(TQRPrintable* item)
{
    // An item without a font of its own follows the report's font. The remembered index holds for
    // this run and while the font is unchanged, so a handler that alters the font between records
    // causes a new lookup.
    const TQRFont& f = item->Font ? *item->Font : rep.Font;
    if (item->m_serial == serial && item->m_fontKey == f)
        return item->m_fontIndex;
    const QString key = QStringLiteral("%1|%2|%3|%4%5%6").arg(f.Name).arg(f.Size).arg(f.Pitch)
                            .arg(int(f.Bold)).arg(int(f.Italic)).arg(int(f.Underline));
    int idx = fontIds.value(key, -1);
    if (idx < 0) {
        // Fonts, metrics and advances grow together: the same index must mean the same font in the
        // three lists.
        out->Fonts.push_back(QRMakeFont(f));
        idx = int(out->Fonts.size()) - 1;
        fontIds.insert(key, idx);
        metrics.emplace_back(out->Fonts.back(), &reference);
        // measured once for the program's run: forms print the same few fonts over and over
        static QHash<QString, std::shared_ptr<const std::vector<float>>> measured;
        std::shared_ptr<const std::vector<float>>& adv = measured[key];
        if (!adv) {
            auto a = std::make_shared<std::vector<float>>(kLatinEnd, 0.f);
            // Characters below U+0020 keep a zero here; advance() and fits() measure those
            // directly and do not read their entries.
            for (char16_t c = 0x20; c < kLatinEnd; ++c)
                (*a)[c] = float(metrics.back().horizontalAdvance(QChar(c)));
            adv = std::move(a);
        }
        advances.push_back(adv);
    }
    item->m_serial = serial;
    item->m_fontKey = f;
    item->m_fontIndex = idx;
    return idx;
}

double TQRRenderer::advance(int font, QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x20 && u < kLatinEnd ? (*advances[size_t(font)])[u] : metrics[size_t(font)].horizontalAdvance(c);
}

bool TQRRenderer::fits(int font, const QString& text, double width)
{
    // the sum of the advances when every character has one measured; else the text measured
    const std::vector<float>& adv = *advances[size_t(font)];
    double w = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= kLatinEnd)
            return metrics[size_t(font)].horizontalAdvance(text) <= width + kFitSlack;
        w += adv[u];
    }
    // A sum that fits settles it cheaply. A sum that is too wide is checked against the width of
    // the whole text, so a text is refused only when both exceed the field.
    return w <= width + kFitSlack || metrics[size_t(font)].horizontalAdvance(text) <= width + kFitSlack;
}

// The longest beginning of the text that fits the width.
QString TQRRenderer::cut(int font, const QString& text, double width)
{
    // The first loop estimates the length from single advances: with characters 30 wide and a
    // field of 100, three fit. The result may be empty when the first character is already too
    // wide.
    qsizetype n = 0;
    double w = 0;
    for (; n < text.size(); ++n) {
        const double a = advance(font, text[n]);
        if (w + a > width + kFitSlack)
            break;
        w += a;
    }
    // Characters measured together can be wider than their sum, for example outside the Latin
    // table, so the estimate is shortened until the whole piece fits.
    while (n > 0 && metrics[size_t(font)].horizontalAdvance(text.left(n)) > width + kFitSlack)
        --n;
    // Half of a surrogate pair is not a character, so a cut between its halves moves back by one.
    if (n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

// A line as it fits the width: whole, without the blanks at its end (no ink), or cut at
// the field's edge (`cut` set).
QString TQRRenderer::fitLine(int font, const QString& line, double width, bool& wasCut)
{
    if (fits(font, line, width))
        return line;
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    if (end < line.size() && fits(font, line.left(end), width))
        return line.left(end);
    wasCut = true;
    return cut(font, line, width);
}

// A single-line text wider than its field is cut at the field's edge.
void TQRRenderer::fitText(Prepared& p)
{
    // Field widths are in millimetres: a 25.4 mm field gives 600 pixels.
    p.text = fitLine(fontIndex(p.item), p.text, p.item->Width * kReferenceDpi / 25.4, p.cut);
}

// Breaks a text into the lines to print and sets its height. With stretch the height follows the
// number of lines; without it the item's own height stands and lines that do not fit are dropped.
void TQRRenderer::layoutText(Prepared& p, bool stretch)
{
    TQRPrintable* item = p.item;
    const int font = fontIndex(item);
    const QFontMetricsF& fm = metrics[size_t(font)];
    const double pxPerMm = kReferenceDpi / 25.4;
    p.lineHeight = fm.lineSpacing() / pxPerMm;
    // Splitting an empty text would give one empty line; here it gives none, so a stretching item
    // without text takes no height.
    const QStringList raw = p.text.isEmpty() ? QStringList() : p.text.split('\n');
    const double maxW = item->Width * pxPerMm;
    if (item->WordWrap) {
        for (const QString& line : raw) {
            if (fits(font, line, maxW)) {
                p.lines.append(line);
                continue;
            }
            const QStringList words = line.split(' ');
            QString cur;
            for (QString w : words) {
                // Words are collected as long as the line with the next one still fits; otherwise
                // the line is closed and the word starts the next. In a field ten equal characters
                // wide, "ab abcdefghijklm" becomes "ab", "abcdefghij" and "klm".
                const QString trial = cur.isEmpty() ? w : cur + ' ' + w;
                if (fits(font, trial, maxW)) {
                    cur = trial;
                    continue;
                }
                if (!cur.isEmpty())
                    p.lines.append(cur);
                // a word longer than the line goes on over as many lines as it takes
                while (!w.isEmpty() && !fits(font, w, maxW)) {
                    QString part = cut(font, w, maxW);
                    // In a field narrower than one character the cut is empty; taking one unit
                    // anyway makes the word shorter, so the loop ends.
                    if (part.isEmpty())
                        part = w.left(1);
                    p.lines.append(part);
                    w.remove(0, part.size());
                }
                cur = w;
            }
            // The remainder of the word loop has not been stored yet; without this the last line
            // of the paragraph would be lost.
            p.lines.append(cur);
        }
    } else {
        for (const QString& line : raw)
            p.lines.append(fitLine(font, line, maxW, p.cut));
    }
    if (!stretch) {
        // a fixed frame keeps the lines that fit in it
        const int fit = p.lineHeight > 0 ? int(std::floor((item->Height + kEps) / p.lineHeight)) : 0;
        if (p.lines.size() > std::max(fit, 0))
            p.cut = true;
        while (p.lines.size() > std::max(fit, 0))
            p.lines.removeLast();
        p.height = item->Height;
    } else {
        p.height = p.lines.size() * p.lineHeight;
    }
}

// Exchanges the current values of one source with those saved before its last move. The sources
// cannot step back, so footers of a finished group read the earlier record this way; a second call
// restores the current values.
void TQRRenderer::swapSaved(TReportDataSource* ds)
{
    for (auto& s : rep.m_slots)
        if (s.ds == ds)
            std::swap(s.value, s.saved);
}

void TQRRenderer::resetTotalsOf(TQRBand* band)
{
    // The children of a band that does not print are skipped with it, so their totals are reset
    // here too. Otherwise amounts of a finished group would be carried into the next.
    for (TQRBand* b = band; b; b = b->m_child)
        for (auto& item : b->m_items)
            if (auto* e = dynamic_cast<TQRExpr*>(item.get()); e && e->ResetAfterPrint)
                e->m_expr.Reset();
}

void TQRRenderer::startPage(bool first)
{
    page = &out->AddPage();
    page->Number = ++pageNo;
    rep.m_pageNumber = pageNo;
    y = rep.Page.TopMargin;
    bodyOnPage = false;
    TQRBand* footer = rep.Band(rbPageFooter);
    const double footerH = footer && footer->Enabled ? footer->Height : 0;
    // The room for the footer is reserved before anything prints. On paper 297 mm high with a
    // bottom margin of 10 and a footer of 8, body bands may reach 279.
    bodyBottom = paper.height() - rep.Page.BottomMargin - footerH;
    // The order here is the order on paper: page header, title on the first page, then column
    // header. Bands the report does not have are null and printBand passes over them.
    if (!first || rep.PageHeaderOnFirstPage)
        printBand(rep.Band(rbPageHeader));
    if (first)
        printBand(rep.Band(rbTitle));
    printBand(rep.Band(rbColumnHeader));
}

void TQRRenderer::endPage()
{
    TQRBand* footer = rep.Band(rbPageFooter);
    if (footer && footer->Enabled) {
        y = paper.height() - rep.Page.BottomMargin - footer->Height;
        // Printed at its fixed place, since an ordinary page check could start another page from
        // within the ending of this one.
        printBand(footer, false, true);
    }
    if (page)
        page->Items.shrink_to_fit();
    if (output)
        flushPage();
}

void TQRRenderer::patchPage(TQRPage& pg, int total)
{
    const QString t = QString::number(total);
    // Page numbers start at 1 while patches count pages from 0. The marked text saved with the
    // patch is used, so the result does not depend on what the item holds.
    for (const PagePatch& p : patches)
        if (p.page == pg.Number - 1)
            pg.Items[p.item].text = QString(p.text).replace(QChar(0xE000), t);
}

// Hands the finished page to the output and lets go of it.
void TQRRenderer::flushPage()
{
    if (!page)
        return;
    // The count has to be written before the page leaves, as it is not kept afterwards. A page
    // refused by the output sets stopped: later pages are no longer offered but are still dropped.
    patchPage(*page, knownTotal);
    patches.clear();
    if (!stopped && !output->Page(*out, *page))
        stopped = true;
    out->DropPages();
    // The pointer referred to a page that has just been dropped; startPage sets it again.
    page = nullptr;
}

namespace {
// Items printing the page count, filled in when the last page is known.
bool pageCountItem(const TQRPrintable* item)
{
    const auto* sd = dynamic_cast<const TQRSysData*>(item);
    return sd && (sd->Data == qrsPageCount || sd->Data == qrsPageNumberOfCount);
}
}  // namespace

// Prints one band and its child bands in two passes: the first measures the items and finds the
// band's height, the second places them once the page is settled. With isData the record is added
// to the totals that count on this band; fixedPlace rules out a page change. Returns false for a
// band that is absent or not printed.
bool TQRRenderer::printBand(TQRBand* band, bool isData, bool fixedPlace)
{
    if (!band)
        return false;
    bool print = band->Enabled;
    // The handler can refuse the band for this record but is not asked about a disabled one.
    if (print && band->BeforePrint)
        band->BeforePrint(*band, print);
    if (!print) {
        resetTotalsOf(band);
        return false;
    }
    const bool body = band->BandType != rbPageHeader && band->BandType != rbColumnHeader
                      && band->BandType != rbTitle && band->BandType != rbPageFooter;
    // Ignored while the page has no body band yet, so a forced page does not leave an empty one
    // before it.
    if (band->ForceNewPage && bodyOnPage && !fixedPlace)
        newPage();

    // measure: texts now, except totals that must first count this record
    const size_t base = prepared.size();
    double h = band->Height;
    for (auto& up : band->m_items) {
        TQRPrintable* item = up.get();
        if (!item->Enabled)
            continue;
        Prepared p;
        p.item = item;
        if (item->IsText() && !item->Deferred()) {
            p.text = item->ProduceText(*this);
            if (item->BeforePrint)
                item->BeforePrint(*item, p.text, p.print);
            if (p.print && (item->AutoStretch || item->WordWrap || p.text.contains('\n'))) {
                // Wrapped or many-lined text goes through the same layout, but only AutoStretch
                // lets it grow; otherwise it keeps its frame.
                layoutText(p, item->AutoStretch);
            } else {
                p.height = item->Height;
                // A page-count text still holds a one-character mark here; fitting it now would
                // judge the wrong width and might cut the mark away.
                if (p.print && !pageCountItem(item))
                    fitText(p);
            }
            if (p.print && item->AutoStretch) {
                // The free space under the item is kept when it grows. In a band of 10 with an
                // item at 2 and 4 high, 4 remain below; a text 9 high makes the band 2 + 9 + 4 =
                // 15.
                const double below = std::max(0.0, band->Height - (item->Top + item->Height));
                h = std::max(h, item->Top + p.height + below);
            }
        } else if (!item->IsText()) {
            p.height = item->Height;
            if (item->BeforePrint) {
                // Shapes have no text, so the handler gets an empty one and can only decide
                // whether the item prints.
                QString dummy;
                item->BeforePrint(*item, dummy, p.print);
            }
        }
        prepared.push_back(std::move(p));
    }

    if (!fixedPlace && bodyOnPage && y + h > bodyBottom + kEps) {
        // the prepared list survives the page change: it is a stack
        newPage();
    }

    // Comes after the page change, so a footer closing the old page does not include a record
    // printed on the new one, and before the deferred items, so a running total in this band does
    // include it.
    if (isData) {
        auto it = totalsByMaster.find(band);
        if (it != totalsByMaster.end())
            for (TQRExpr* e : it->second)
                e->m_expr.Accumulate();
    }

    const double left = rep.Page.LeftMargin;
    for (size_t i = base; i < prepared.size(); ++i) {
        // A reference into the vector, valid because nothing in this loop prints another band;
        // child bands wait until the list has been shortened again.
        Prepared& p = prepared[i];
        TQRPrintable* item = p.item;
        if (item->IsText() && item->Deferred()) {
            p.text = item->ProduceText(*this);
            if (item->BeforePrint)
                item->BeforePrint(*item, p.text, p.print);
            p.height = item->Height;
            if (p.print && p.text.contains('\n'))
                layoutText(p, false);
            else if (p.print)
                fitText(p);
        }
        if (!p.print)
            continue;
        // The frame is placed on the page with the measured height, so a stretched text gets the
        // room its lines take.
        const QRectF place(left + item->Left, y + item->Top, item->Width, p.height);
        if (item->IsText()) {
            if (p.text.isEmpty() && p.lines.isEmpty())
                continue;
            TQRPageItem o;
            o.kind = TQRPageItem::Text;
            o.font = qint16(fontIndex(item));
            o.alignment = quint16(item->Alignment & Qt::AlignHorizontal_Mask);
            o.source = sourceIndex(item);
            o.color = item->Color.rgba();
            o.rect = place;
            o.cut = p.cut;
            if (p.lineHeight > 0) {
                // A text whose frame is lower than a line has text but no lines left, and prints
                // nothing.
                if (p.lines.isEmpty())
                    continue;
                o.text = p.lines.join('\n');
                o.lineHeight = float(p.lineHeight);
            } else {
                o.text = p.text;
            }
            // The index is taken before the item is appended and is therefore the place it will
            // have. The text is saved with its mark, to be filled in by patchPage or at the end of
            // run.
            if (pageCountItem(item))
                patches.push_back({pageNo - 1, page->Items.size(), o.text});
            else if (output) {
                // the page goes out at once: nothing to share
            } else if (o.text.size() <= 24) {
                // amounts, quantities, names printed again by the same item share one copy
                QHash<QString, QString>& seen = texts[item];
                auto t = seen.constFind(o.text);
                if (t != seen.constEnd())
                    o.text = *t;
                else if (seen.size() < 256)
                    seen.insert(o.text, o.text);
            } else {
                o.text.squeeze();
            }
            page->Items.push_back(std::move(o));
        } else {
            // A shape item may add several page items or none, so the ones from this index on are
            // given its source.
            const size_t first = page->Items.size();
            item->ProduceShapes(*this, place, y + h, page->Items);
            for (size_t k = first; k < page->Items.size(); ++k)
                page->Items[k].source = sourceIndex(item);
        }
    }
    prepared.resize(base);
    // Totals are cleared after their text has been placed, which makes a group footer start again
    // from nothing for the next group.
    for (auto& up : band->m_items)
        if (auto* e = dynamic_cast<TQRExpr*>(up.get()); e && e->ResetAfterPrint)
            e->m_expr.Reset();

    y += h;
    if (body)
        bodyOnPage = true;
    // The child follows at the new y and may go to the next page on its own. It is not printed as
    // data, or the record would be counted again for totals attached to it.
    if (band->m_child)
        printBand(band->m_child, false, fixedPlace);
    return true;
}

// Puts every sub-detail on the first record linked to the master's current record, so
// the bands printed before the sub-detail (title, group headers, detail) read it too.
void TQRRenderer::openSubDetails()
{
    // Has to run after the master has moved, because the records a linked sub-detail offers depend
    // on the master's current one.
    for (auto& sd : rep.m_subDetails)
        if (sd->DataSet) {
            sd->DataSet->First();
            rep.loadSlots(sd->DataSet);
        }
}

// Prints a sub-detail from the first record openSubDetails() put it on.
void TQRRenderer::runSubDetail(TQRSubDetail& sd)
{
    if (!sd.DataSet)
        return;
    // With PrintIfEmpty a sub-detail without records still prints its header and footer, but no
    // detail band.
    if (sd.DataSet->Eof() && !sd.PrintIfEmpty)
        return;
    printBand(sd.Header);
    while (!sd.DataSet->Eof()) {
        printBand(sd.Detail, true);
        // Saved before the move, since loadSlots puts nulls in the slots at the end. After records
        // with amounts 5 and 7 the slots are null and the saved value is 7; the swap below lets
        // the footer read 7.
        for (auto& s : rep.m_slots)
            if (s.ds == sd.DataSet)
                s.saved = s.value;
        sd.DataSet->Next();
        rep.loadSlots(sd.DataSet);
    }
    swapSaved(sd.DataSet);
    printBand(sd.Footer);
    swapSaved(sd.DataSet);
}

// Runs the report once. Null means that an expression or field could not be bound; an empty master
// without PrintIfEmpty gives a valid set with no pages. An output that refuses a page ends the
// record loop early and shows in failed().
std::shared_ptr<const TQRPages> TQRRenderer::run(TQRPageOutput* pageOutput, int total)
{
    output = pageOutput;
    knownTotal = total;
    static int serials = 0;
    serial = ++serials;
    rep.LastError.clear();
    // Called before bind, so fields, expressions and items the handler changes are the ones that
    // get connected.
    if (rep.BeforePrint)
        rep.BeforePrint(rep);
    if (!bind())
        return nullptr;
    // The totals live in the report's own items and would otherwise continue from the previous
    // run.
    for (TQRExpr* e : allExprs)
        e->m_expr.Reset();
    out = std::make_shared<TQRPages>();
    paper = rep.OrientedPaperSize();
    out->PaperSize = paper;
    // The moment is taken once, so date and time items agree on every page even when the run is
    // long.
    rep.m_runTime = rep.Now.isValid() ? rep.Now : QDateTime::currentDateTime();
    rep.m_detailNo = 0;

    TReportDataSource* master = rep.DataSet;
    if (master) {
        master->First();
        // Slots made during bind hold whatever record the source stood on then; they are loaded
        // again after the rewind.
        rep.loadSlots(master);
        if (master->Eof() && !rep.PrintIfEmpty)
            return out;
    }
    // Done before the first page starts, as its header and title may print fields of a sub-detail.
    if (!master || !master->Eof())
        openSubDetails();
    startPage(true);
    TQRBand* detail = rep.Band(rbDetail);
    // A report without a main source is treated as having one record: the detail band prints once,
    // then the sub-details.
    if (!master) {
        rep.m_detailNo = 1;
        printBand(detail, true);
        for (auto& sd : rep.m_subDetails)
            runSubDetail(*sd);
    } else if (!master->Eof()) {
        const size_t n = rep.m_groups.size();
        std::vector<QVariant> keys(n);
        bool firstRecord = true;
        while (!master->Eof() && !stopped) {
            std::vector<QVariant> now(n);
            // The keys are worked out from the record just loaded and compared with those of the
            // record before it.
            for (size_t i = 0; i < n; ++i)
                now[i] = rep.m_groups[i]->m_key.Evaluate();
            // The outermost group that has to restart; groups inside it restart as well. With
            // groups by country and city, a new city gives 1 and touches the city alone, while a
            // new country gives 0: the footers print city then country, the headers country then
            // city. The first record keeps 0 and prints the headers of both.
            size_t level = 0;
            if (!firstRecord) {
                level = n;
                // Two null keys count as equal, which keeps records without a value in one group.
                // Keys that cannot be compared count as a change.
                for (size_t i = 0; i < n; ++i)
                    if (QVariant::compare(now[i], keys[i]) != QPartialOrdering::Equivalent
                        && !(now[i].isNull() && keys[i].isNull())) {
                        level = i;
                        break;
                    }
                if (level < n) {
                    // The slots already hold the new record, but the footers belong to the old
                    // one. The swap is undone before the new headers print.
                    swapSaved(master);
                    for (size_t i = n; i-- > level;)
                        printBand(rep.m_groups[i]->Footer);
                    swapSaved(master);
                }
                // Stands after the footers, which may print sub-detail values of the old record,
                // and before the headers, which read those of the new one.
                openSubDetails();
            }
            for (size_t i = level; i < n; ++i)
                printBand(rep.m_groups[i]->Header);
            keys = std::move(now);
            ++rep.m_detailNo;
            printBand(detail, true);
            for (auto& sd : rep.m_subDetails)
                runSubDetail(*sd);
            // Kept before Next so that the footers of an ending group, found out only after the
            // move, can still read this record.
            for (auto& s : rep.m_slots)
                if (s.ds == master)
                    s.saved = s.value;
            master->Next();
            rep.loadSlots(master);
            firstRecord = false;
        }
        // the last groups end with the last record current
        swapSaved(master);
        for (size_t i = n; i-- > 0;)
            printBand(rep.m_groups[i]->Footer);
    }
    // After a walk through the master the last swap is left in place, so the summary and the final
    // page footer also read the last record instead of the nulls at the end.
    printBand(rep.Band(rbSummary));
    endPage();

    // With an output the counts were written as the pages went out. Here the pages have been kept,
    // and their number is known only now.
    if (!output) {
        const QString t = QString::number(out->PageCount());
        for (const PagePatch& p : patches)
            out->SetItemText(p.page, p.item, QString(p.text).replace(QChar(0xE000), t));
    }
    rep.m_pageNumber = 0;
    return out;
}

// ---------------------------------------------------------------- items

bool TQRDBText::Bind(TQuickRep& report, QString* error)
{
    // Cleared first, so a failed bind does not leave the slot number of an earlier run, which
    // would now mean another field.
    m_slot = -1;
    m_field = -1;
    if (!DataSet) {
        if (error)
            *error = QStringLiteral("no data source");
        return false;
    }
    const int field = DataSet->FieldIndex(DataField);
    if (field < 0) {
        if (error)
            *error = QStringLiteral("unknown field \"%1\"").arg(DataField);
        return false;
    }
    m_field = field;
    m_slot = report.slotFor(DataSet, field);
    return true;
}

QString TQRDBText::ProduceText(TQRRenderer& r)
{
    // the field's display mask is read now: a form may set it after the item was made
    const QVariant v = r.rep.SlotValue(m_slot);
    // The item's own mask goes before the one of the data source.
    const QString mask = Mask.isEmpty() ? DataSet->DisplayMask(m_field) : Mask;
    if (v.typeId() != QMetaType::Double)
        return QRFormatValue(v, mask);
    // Formatted numbers are remembered per item, but only for one run and one mask; a change of
    // either starts afresh.
    if (m_textsSerial != r.runSerial() || m_textsMask != mask) {
        m_texts.clear();
        m_textsMask = mask;
        m_textsSerial = r.runSerial();
    }
    // The bit pattern is the key, so 0.0 and -0.0 are kept apart and a NaN can be found again,
    // which comparing doubles would not allow.
    const quint64 bits = std::bit_cast<quint64>(v.toDouble());
    auto it = m_texts.constFind(bits);
    if (it != m_texts.constEnd())
        return *it;
    // Bounds the memory when a column has many different amounts: the 257th new one empties the
    // table.
    if (m_texts.size() >= 256)
        m_texts.clear();
    return *m_texts.insert(bits, QRFormatValue(v, mask));
}

bool TQRExpr::Bind(TQuickRep& report, QString* error)
{
    TQRFieldResolver& resolver = report;
    QString err;
    if (!m_expr.Compile(Expression, &resolver, &err)) {
        if (error)
            *error = QStringLiteral("\"%1\": %2").arg(Expression, err);
        return false;
    }
    return true;
}

QString TQRExpr::ProduceText(TQRRenderer&)
{
    return QRFormatValue(m_expr.Evaluate(), Mask);
}

QString TQRSysData::ProduceText(TQRRenderer& r)
{
    const QDateTime& now = r.rep.m_runTime;
    const TFormatSettings& fs = FormatSettings();
    switch (Data) {
    case qrsDate: return Text + DateToStr(now.date());
    case qrsTime: return Text + FormatDateTime(fs.LongTimeFormat, now);
    case qrsDateTime: return Text + DateToStr(now.date()) + ' ' + FormatDateTime(fs.LongTimeFormat, now);
    case qrsPageNumber: return Text + QString::number(r.pageNumber());
    // the page count is written in when the last page is known
    case qrsPageCount: return Text + QChar(0xE000);
    case qrsPageNumberOfCount:
        // The format "%1/%2" gives "3/" and the mark on page 3, and "3/12" once 12 pages are
        // known. The mark is a private-use character, which ordinary texts do not contain.
        return Text + QString(Format).replace("%1", QString::number(r.pageNumber())).replace("%2", QChar(0xE000));
    case qrsDetailNo: return Text + QString::number(r.rep.m_detailNo);
    case qrsReportTitle: return Text + r.rep.ReportTitle;
    }
    return Text;
}

void TQRShape::ProduceShapes(TQRRenderer&, const QRectF& place, double bandBottom, std::vector<TQRPageItem>& out)
{
    QRectF r = place;
    // The band's bottom is known only after its texts have stretched, so a frame or line can
    // follow them down. The limit prevents a negative height when the shape starts below it.
    if (StretchToBand)
        r.setBottom(std::max(r.top(), bandBottom));
    TQRPageItem o;
    o.color = Color.rgba();
    // Without a valid brush colour the fill is 0, which is fully transparent.
    o.brush = BrushColor.isValid() ? BrushColor.rgba() : 0;
    o.penWidth = float(PenWidth);
    auto line = [&](QPointF a, QPointF b) {
        TQRPageItem l = o;
        l.kind = TQRPageItem::Line;
        // For a line the rectangle is just its two end points, so a width or height of zero is
        // normal.
        l.rect = QRectF(a, b);
        out.push_back(l);
    };
    switch (Shape) {
    case qrsRectangle: o.kind = TQRPageItem::Rect; o.rect = r; out.push_back(o); break;
    case qrsCircle: o.kind = TQRPageItem::Ellipse; o.rect = r; out.push_back(o); break;
    case qrsHorLine: {
        const double yy = r.top() + r.height() / 2;
        line({r.left(), yy}, {r.right(), yy});
        break;
    }
    case qrsVertLine: {
        const double xx = r.left() + r.width() / 2;
        line({xx, r.top()}, {xx, r.bottom()});
        break;
    }
    case qrsTopAndBottom:
        line(r.topLeft(), r.topRight());
        line(r.bottomLeft(), r.bottomRight());
        break;
    case qrsRightAndLeft:
        line(r.topLeft(), r.bottomLeft());
        line(r.topRight(), r.bottomRight());
        break;
    }
}

bool TQRImage::LoadFromFile(const QString& fileName)
{
    QImageReader reader(fileName);
    // Applies the orientation stored in the file, so a photograph taken sideways comes out
    // upright.
    reader.setAutoTransform(true);
    QImage img = reader.read();
    // A file that cannot be read leaves the previous picture in place.
    if (img.isNull())
        return false;
    Picture = img;
    return true;
}

void TQRImage::ProduceShapes(TQRRenderer& r, const QRectF& place, double, std::vector<TQRPageItem>& out)
{
    if (Picture.isNull())
        return;
    TQRPageItem o;
    o.kind = TQRPageItem::Picture;
    o.picture = r.pictureIndex(Picture, this);
    QRectF rect = place;
    if (!Stretch && Picture.width() > 0 && Picture.height() > 0) {
        // The picture is fitted inside the frame and centred, keeping its proportions: 400 x 200
        // pixels in a frame of 30 x 30 mm print 30 x 15 mm, starting 7.5 mm below the top.
        const QSizeF fitted = QSizeF(Picture.size()).scaled(place.size(), Qt::KeepAspectRatio);
        rect = QRectF(place.left() + (place.width() - fitted.width()) / 2,
                      place.top() + (place.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    }
    o.rect = rect;
    out.push_back(o);
}

// ---------------------------------------------------------------- bands

TQRBand::TQRBand(TQuickRep* report, TQRBandType type, double height)
    : BandType(type), Height(height), m_report(report)
{
}

// Like the Add methods after it, sets what is particular to its kind and passes the item to place
// with its name and frame in millimetres. The returned pointer serves for further settings and
// does not give ownership.
TQRLabel* TQRBand::AddLabel(const QString& name, const QString& caption, double l, double t, double w, double h)
{
    auto item = std::make_unique<TQRLabel>();
    item->Caption = caption;
    return place(std::move(item), name, l, t, w, h);
}

TQRDBText* TQRBand::AddDBText(const QString& name, TReportDataSource* ds, const QString& field, double l,
                              double t, double w, double h, const QString& mask)
{
    auto item = std::make_unique<TQRDBText>();
    item->DataSet = ds;
    item->DataField = field;
    item->Mask = mask;
    return place(std::move(item), name, l, t, w, h);
}

TQRExpr* TQRBand::AddExpr(const QString& name, const QString& expression, double l, double t, double w,
                          double h, const QString& mask)
{
    auto item = std::make_unique<TQRExpr>();
    item->Expression = expression;
    item->Mask = mask;
    return place(std::move(item), name, l, t, w, h);
}

TQRSysData* TQRBand::AddSysData(const QString& name, TQRSysDataType data, double l, double t, double w, double h)
{
    auto item = std::make_unique<TQRSysData>();
    item->Data = data;
    return place(std::move(item), name, l, t, w, h);
}

TQRMemo* TQRBand::AddMemo(const QString& name, const QStringList& lines, double l, double t, double w, double h)
{
    auto item = std::make_unique<TQRMemo>();
    item->Lines = lines;
    return place(std::move(item), name, l, t, w, h);
}

TQRShape* TQRBand::AddShape(const QString& name, TQRShapeType shape, double l, double t, double w, double h)
{
    auto item = std::make_unique<TQRShape>();
    item->Shape = shape;
    return place(std::move(item), name, l, t, w, h);
}

TQRImage* TQRBand::AddImage(const QString& name, double l, double t, double w, double h)
{
    return place(std::make_unique<TQRImage>(), name, l, t, w, h);
}

TQRBand* TQRBand::AddChild(const QString& name, double height)
{
    // A band has one child. A second call returns the existing one and ignores the name and height
    // given; a longer chain is made by adding a child to the child.
    if (m_child)
        return m_child;
    auto band = std::make_unique<TQRBand>(m_report, rbChild, height);
    band->Name = name;
    // Taken over from the parent, so totals in the child band count the records of the same
    // sub-detail.
    band->m_subDetail = m_subDetail;
    m_child = band.get();
    m_report->m_bands.push_back(std::move(band));
    return m_child;
}

TQRPrintable* TQRBand::FindItem(const QString& name) const
{
    for (auto& i : m_items)
        if (i->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i.get();
    return nullptr;
}

// ---------------------------------------------------------------- report

TQuickRep::TQuickRep() = default;
TQuickRep::~TQuickRep() = default;

TQRBand* TQuickRep::AddBand(TQRBandType type, double height, const QString& name)
{
    // There is one band of a type here. Asking again returns the first, with its height and name
    // unchanged.
    if (auto it = m_fixedBands.find(type); it != m_fixedBands.end())
        return it->second;
    auto band = std::make_unique<TQRBand>(this, type, height);
    band->Name = name;
    TQRBand* b = band.get();
    m_bands.push_back(std::move(band));
    m_fixedBands[type] = b;
    return b;
}

TQRBand* TQuickRep::Band(TQRBandType type) const
{
    auto it = m_fixedBands.find(type);
    return it == m_fixedBands.end() ? nullptr : it->second;
}

// Groups nest in the order they are added, the first being the outermost. The header band is made
// in every case, a negative height counting as 0, while a negative footer height means no footer.
TQRGroup* TQuickRep::AddGroup(const QString& expression, double headerHeight, double footerHeight)
{
    auto g = std::make_unique<TQRGroup>();
    g->Expression = expression;
    auto h = std::make_unique<TQRBand>(this, rbGroupHeader, std::max(0.0, headerHeight));
    g->Header = h.get();
    m_bands.push_back(std::move(h));
    if (footerHeight >= 0) {
        auto f = std::make_unique<TQRBand>(this, rbGroupFooter, footerHeight);
        g->Footer = f.get();
        m_bands.push_back(std::move(f));
    }
    m_groups.push_back(std::move(g));
    return m_groups.back().get();
}

TQRSubDetail* TQuickRep::AddSubDetail(TReportDataSource* ds, double detailHeight, double headerHeight,
                                      double footerHeight)
{
    auto sd = std::make_unique<TQRSubDetail>();
    sd->DataSet = ds;
    auto make = [&](TQRBandType type, double h) {
        auto b = std::make_unique<TQRBand>(this, type, h);
        // This link tells bind which sub-detail's records a total in the band counts. The address
        // stays good when the owning pointer moves into the list below.
        b->m_subDetail = sd.get();
        TQRBand* p = b.get();
        m_bands.push_back(std::move(b));
        return p;
    };
    sd->Detail = make(rbSubDetail, detailHeight);
    if (headerHeight >= 0)
        sd->Header = make(rbGroupHeader, headerHeight);
    if (footerHeight >= 0)
        sd->Footer = make(rbGroupFooter, footerHeight);
    m_subDetails.push_back(std::move(sd));
    return m_subDetails.back().get();
}

// Makes a source known to field references although no band or text uses it. Null and sources
// already in the list are ignored.
void TQuickRep::AddDataSource(TReportDataSource* ds)
{
    if (ds && std::find(m_extraSources.begin(), m_extraSources.end(), ds) == m_extraSources.end())
        m_extraSources.push_back(ds);
}

TQRPrintable* TQuickRep::FindItem(const QString& name) const
{
    for (auto& b : m_bands)
        if (auto* i = b->FindItem(name))
            return i;
    return nullptr;
}

TQRBand* TQuickRep::FindBand(const QString& name) const
{
    for (auto& b : m_bands)
        if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
            return b.get();
    return nullptr;
}

QSizeF TQuickRep::OrientedPaperSize() const
{
    const QSizeF p = Page.PaperSize;
    // The orientation follows Landscape alone: 210 x 297 and 297 x 210 both give 297 x 210 when it
    // is set.
    const double a = std::min(p.width(), p.height()), b = std::max(p.width(), p.height());
    return Page.Landscape ? QSizeF(b, a) : QSizeF(a, b);
}

std::vector<TReportDataSource*> TQuickRep::sources() const
{
    std::vector<TReportDataSource*> s;
    auto add = [&](TReportDataSource* d) {
        if (d && std::find(s.begin(), s.end(), d) == s.end())
            s.push_back(d);
    };
    // The order matters, because an unqualified field name is taken from the first source that has
    // it: the main source, sub-details, added sources, then those of database texts.
    add(DataSet);
    for (auto& sd : m_subDetails)
        add(sd->DataSet);
    for (auto* d : m_extraSources)
        add(d);
    for (auto& b : m_bands)
        for (auto& i : b->m_items)
            if (auto* t = dynamic_cast<TQRDBText*>(i.get()))
                add(t->DataSet);
    return s;
}

int TQuickRep::slotFor(TReportDataSource* ds, int field)
{
    // Items that show the same field share a slot, so it is read once per record. The numbers stay
    // valid until bind clears the list, since slots are only appended.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].ds == ds && m_slots[i].field == field)
            return int(i);
    Slot s{ds, field, QVariant(), QVariant()};
    // The current value is read at once, so a field first asked for in the middle of a run does
    // not wait for the next move. At the end it stays null.
    if (!ds->Eof())
        s.value = ds->Value(field);
    m_slots.push_back(s);
    return int(m_slots.size()) - 1;
}

int TQuickRep::ResolveField(const QString& reference)
{
    const auto all = sources();
    const int dot = reference.indexOf('.');
    // In "Clients.Name" the part before the dot picks the source. If that source lacks the field
    // the answer is -1, without trying others; if no source has that name, the whole text is
    // looked up as a field name.
    if (dot > 0) {
        const QString dsName = reference.left(dot), field = reference.mid(dot + 1);
        for (auto* ds : all)
            if (ds->Name.compare(dsName, Qt::CaseInsensitive) == 0) {
                const int f = ds->FieldIndex(field);
                return f < 0 ? -1 : slotFor(ds, f);
            }
    }
    for (auto* ds : all) {
        const int f = ds->FieldIndex(reference);
        if (f >= 0)
            return slotFor(ds, f);
    }
    return -1;
}

QVariant TQuickRep::SlotValue(int slot) const
{
    // The -1 of an unknown field ends here as a null value.
    return slot >= 0 && slot < int(m_slots.size()) ? m_slots[slot].value : QVariant();
}

QVariant TQuickRep::FieldValue(const QString& reference)
{
    return SlotValue(ResolveField(reference));
}

void TQuickRep::loadSlots(TReportDataSource* ds)
{
    // Has to follow every move of the source, as items read the slots and not the record. At the
    // end the slots become null.
    const bool eof = ds->Eof();
    for (auto& s : m_slots)
        if (s.ds == ds)
            s.value = eof ? QVariant() : ds->Value(s.field);
}

std::shared_ptr<const TQRPages> TQuickRep::Prepare()
{
    TQRRenderer r(*this);
    // A failed run leaves no pages, so a later print does not use those of an earlier successful
    // one.
    m_pages = r.run();
    return m_pages;
}

bool TQuickRep::printsPageCount() const
{
    // Disabled items and bands are counted too, which at worst costs an extra counting run.
    for (const auto& band : m_bands)
        for (const auto& item : band->m_items)
            if (auto* sd = dynamic_cast<TQRSysData*>(item.get());
                sd && (sd->Data == qrsPageCount || sd->Data == qrsPageNumberOfCount))
                return true;
    return false;
}

namespace {
// Counts the pages of a run and keeps none.
class TPageCounter : public TQRPageOutput {
public:
    bool Begin(QSizeF) override { return true; }
    bool Page(const TQRPages&, const TQRPage&) override { ++count; return true; }
    bool End() override { return true; }
    int count = 0;
};
}  // namespace

bool TQuickRep::renderTo(TQRPageOutput& output)
{
    // Pages go out as they are finished. "Page X of Y" needs Y first: a run that only
    // counts the pages goes before.
    int total = 0;
    // The counting run goes through the whole report, handlers included, so a handler that behaves
    // differently the second time can make the printed total disagree with the real pages.
    if (printsPageCount()) {
        TPageCounter counter;
        TQRRenderer r(*this);
        if (!r.run(&counter))
            return false;
        total = counter.count;
    }
    // Opened after the counting run, so a report that cannot be bound there does not start the
    // output.
    if (!output.Begin(OrientedPaperSize())) {
        LastError = output.LastError;
        return false;
    }
    TQRRenderer r(*this);
    const bool ran = r.run(&output, total) != nullptr;
    // The message is taken before End, which could replace it; End is still called to close what
    // Begin opened.
    if (ran && r.failed()) {
        LastError = output.LastError;
        output.End();
        return false;
    }
    // End also runs when the report could not be bound. In that case LastError keeps the reason
    // from bind.
    if (!output.End()) {
        if (ran)
            LastError = output.LastError;
        return false;
    }
    return ran;
}

bool TQuickRep::Print()
{
    if (!Printer) {
        LastError = QStringLiteral("Nu este selectata nici o imprimanta.");
        return false;
    }
    // A refusal here returns false with an empty LastError, which lets a caller tell it from a
    // failure.
    if (PrepareOutput && !PrepareOutput()) {
        LastError.clear();
        return false;
    }
    // Pages already prepared are printed as they are, without reading the data again. Otherwise
    // the report is rendered directly to the printer and no pages are kept.
    if (!m_pages)
        return renderTo(*PrinterPageOutput(*Printer, PrinterSettings.FirstPage, PrinterSettings.LastPage,
                                           PrinterSettings.Copies));
    return PrintReportPages(*m_pages, *Printer, PrinterSettings.FirstPage, PrinterSettings.LastPage,
                            PrinterSettings.Copies, &LastError);
}

bool TQuickRep::SaveToPdf(const QString& fileName)
{
    // As in Print, prepared pages are written when present; data changed since Prepare does not
    // show in the file.
    if (!m_pages)
        return renderTo(*PdfPageOutput(fileName, PrinterSettings.FirstPage, PrinterSettings.LastPage));
    return WriteReportPdf(*m_pages, fileName, &LastError, PrinterSettings.FirstPage, PrinterSettings.LastPage);
}

bool TQuickRep::ExportToFilter(TQRExportFilter& filter, const QString& fileName)
{
    if (!m_pages)
        return renderTo(*FilterPageOutput(filter, fileName));
    return ExportReportPages(*m_pages, filter, fileName, &LastError);
}

namespace {
TQRPreviewHandler& previewHandler()
{
    // Created at first use, so a handler can be set while other static objects are still being
    // built.
    static TQRPreviewHandler h;
    return h;
}
}  // namespace

TQRPreviewHandler SetPreviewHandler(TQRPreviewHandler handler)
{
    // The previous handler is returned, so a caller can put it back later.
    TQRPreviewHandler old = std::move(previewHandler());
    previewHandler() = std::move(handler);
    return old;
}

void TQuickRep::Preview(QWidget* owner)
{
    // Renders anew even when pages are already there, so the preview shows current data, and those
    // pages serve a later print. An empty report is no failure and goes on to the preview.
    if (!Prepare()) {
        MessageDlg(LastError, mtError, mbOK);
        return;
    }
    if (previewHandler()) {
        previewHandler()(*this);
        return;
    }
    ShowReportPreview(*this, owner);
}
