/*
 * Keeps the print settings, lets the user edit them in a dialog and applies them to a report. The
 * Print* globals are the shared state: they are read from and written to an ini section, and
 * TPrintDialogLogic edits copies of them that Accept() stores. ExecutePrintDialog() runs Open(),
 * then the window, then Accept() or Cancel(); ApplyPrintSettings() turns the globals into report
 * settings. Printer limits and paper come from CurrentPrintDevice(), either a wrapped QPrinter or
 * a device set by SetPrintDevice(). Open() may already correct some globals, and Cancel() does not
 * undo that.
 */
#include "controls/print_settings.h"

#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/report/report.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <memory>

QString PrintFontName;
int PrintFontSize = 10;
int PrintFontPitch = 0;
bool PrintPreview = false;
int PrintCopies = 1;
// First and last page both 0 mean all pages; Open() and Accept() translate between this form and
// the AllPages flag.
int PrintFirstPage = 0;
int PrintLastPage = 0;
int PrintOrientation = 0;
// An index into kPapers. 0 and 32 have no size of their own, so ApplyPrintSettings() then takes
// the device's paper.
int PrintPaperSize = 0;
int PrintTopMargin = 5, PrintLeftMargin = 5, PrintBottomMargin = 5, PrintRightMargin = 5;
// readLimits() refreshes this when the dialog opens and when the printer or orientation changes;
// ApplyPrintSettings() uses it as the lower bound of the report's margins.
TPrinterMargins PrinterMinMargins;

// Repeats the initial values of the globals above, so a changed default has to be changed in both
// places. The print device keeps its own state.
void ResetPrintSettings()
{
    PrintFontName.clear();
    PrintFontSize = 10;
    PrintFontPitch = 0;
    PrintPreview = false;
    PrintCopies = 1;
    PrintFirstPage = PrintLastPage = 0;
    PrintOrientation = 0;
    PrintPaperSize = 0;
    PrintTopMargin = PrintLeftMargin = PrintBottomMargin = PrintRightMargin = 5;
    PrinterMinMargins = TPrinterMargins();
}

// Saves the settings a caller may change for a while; the destructor puts them back. Preview,
// copies and page range are not saved, so changes to those outlive the scope.
TPrintPresetScope::TPrintPresetScope(bool margins)
    : m_fontName(PrintFontName), m_fontSize(PrintFontSize), m_fontPitch(PrintFontPitch),
      m_orientation(PrintOrientation), m_paperSize(PrintPaperSize), m_margins(margins), m_top(PrintTopMargin),
      m_left(PrintLeftMargin), m_bottom(PrintBottomMargin), m_right(PrintRightMargin)
{
}

TPrintPresetScope::~TPrintPresetScope()
{
    PrintFontName = m_fontName;
    PrintFontSize = m_fontSize;
    PrintFontPitch = m_fontPitch;
    PrintOrientation = m_orientation;
    PrintPaperSize = m_paperSize;
    // Margins are saved in either case but restored only on request; otherwise changes made within
    // the scope stay in force.
    if (m_margins) {
        PrintTopMargin = m_top;
        PrintLeftMargin = m_left;
        PrintBottomMargin = m_bottom;
        PrintRightMargin = m_right;
    }
}

// ---------------------------------------------------------------- paper sizes

namespace {
// Paper-size numbers as the program has always stored them: position in this table.
constexpr TPaperSize kPapers[PaperSizeCount] = {
    {0, "Default", 0, 0},
    {1, "Letter", 215.9, 279.4},
    {2, "Letter small", 215.9, 279.4},
    {3, "Tabloid", 279.4, 431.8},
    {4, "Ledger", 279.4, 431.8},
    {5, "Legal", 215.9, 355.6},
    {6, "Statement", 139.7, 215.9},
    {7, "Executive", 184.15, 266.7},
    {8, "A3", 297, 420},
    {9, "A4", 210, 297},
    {10, "A4 small", 210, 297},
    {11, "A5", 148, 210},
    {12, "B4", 250, 354},
    {13, "B5", 182, 257},
    {14, "Folio", 215.9, 330.2},
    {15, "Quarto", 215, 275},
    {16, "10x14", 254, 355.6},
    {17, "11x17", 279.4, 431.8},
    {18, "Note", 215.9, 279.4},
    {19, "Envelope #9", 98.4, 225.4},
    {20, "Envelope #10", 104.8, 241.3},
    {21, "Envelope #11", 114.3, 263.5},
    {22, "Envelope #12", 120.65, 279.4},
    {23, "Envelope #14", 127, 292.1},
    {24, "C sheet", 431.8, 558.8},
    {25, "D sheet", 558.8, 863.6},
    {26, "E sheet", 863.6, 1117.6},
    {27, "Envelope DL", 110, 220},
    {28, "Envelope C5", 162, 229},
    {29, "Envelope C3", 324, 458},
    {30, "Envelope C4", 229, 324},
    {31, "Envelope C6", 114, 162},
    {32, "Custom", 0, 0},
};
}  // namespace

// Indexes the table directly, so each entry's Number must equal its position. A number outside the
// table gives the Default entry, whose zero width callers take as no size.
const TPaperSize& PaperSizeByNumber(int number)
{
    return number >= 0 && number < PaperSizeCount ? kPapers[number] : kPapers[0];
}

// Finds the first paper within 1 mm on both sides, whichever way round it lies: 297 by 210 is
// sorted to 210 by 297 and gives 9, A4. Papers of equal size can't be told apart, so A4 small also
// comes back as 9. The sorting relies on the table holding no width above its height. 0 means no
// match.
int PaperSizeNumberFor(QSizeF mm)
{
    const double w = std::min(mm.width(), mm.height()), h = std::max(mm.width(), mm.height());
    for (const TPaperSize& p : kPapers)
        if (p.Width > 0 && std::abs(p.Width - w) < 1.0 && std::abs(p.Height - h) < 1.0)
            return p.Number;
    return 0;
}

// ---------------------------------------------------------------- the Qt printer

namespace {

// Wraps a single QPrinter. m_real tells whether it drives a native printer or writes PDF; without
// a real printer the name is empty, Capabilities() fails and PrepareOutput() has to ask for a
// file.
class TQtPrintDevice : public TPrintDevice {
public:
    TQtPrintDevice() : m_printer(QPrinter::HighResolution)
    {
        const QPrinterInfo def = QPrinterInfo::defaultPrinter();
        if (!def.isNull()) {
            m_printer.setPrinterName(def.printerName());
            m_real = m_printer.isValid() && m_printer.outputFormat() == QPrinter::NativeFormat;
        }
        // PDF output on A4 stands in for a missing printer, so there is still a paper size to
        // bound the margins.
        if (!m_real) {
            m_printer.setOutputFormat(QPrinter::PdfFormat);
            m_printer.setPageSize(QPageSize(QPageSize::A4));
        }
    }

    QString PrinterName() const override { return m_real ? m_printer.printerName() : QString(); }
    QStringList PrinterNames() const override { return QPrinterInfo::availablePrinterNames(); }

    bool SelectPrinter(const QString& name) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            return false;
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(info.printerName());
        // The new printer starts with its own default paper, upright. Stored paper and orientation
        // must therefore be applied after the selection, as Open() does.
        m_printer.setPageSize(info.defaultPageSize());
        m_printer.setPageOrientation(QPageLayout::Portrait);
        m_real = m_printer.outputFormat() == QPrinter::NativeFormat;
        return true;
    }

    bool Capabilities(TPrinterCaps& caps) const override
    {
        if (!m_real)
            return false;
        QPageLayout layout = m_printer.pageLayout();
        // The copy of the layout is switched to points so that minimumMargins() matches
        // fullRectPoints(). A point is 1/72 inch: at 600 dpi a width of 595 points becomes 595 /
        // 72 * 600, about 4958 dots.
        layout.setUnits(QPageLayout::Point);
        const QRectF full = layout.fullRectPoints();
        const QMarginsF min = layout.minimumMargins();
        const double dpi = m_printer.resolution();
        caps.DpiX = caps.DpiY = dpi;
        caps.PhysicalWidth = full.width() / 72.0 * dpi;
        caps.PhysicalHeight = full.height() / 72.0 * dpi;
        caps.OffsetX = min.left() / 72.0 * dpi;
        caps.OffsetY = min.top() / 72.0 * dpi;
        caps.PrintableWidth = (full.width() - min.left() - min.right()) / 72.0 * dpi;
        caps.PrintableHeight = (full.height() - min.top() - min.bottom()) / 72.0 * dpi;
        return true;
    }

    int Orientation() const override { return m_printer.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0; }
    void SetOrientation(int o) override
    {
        m_printer.setPageOrientation(o == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    int PaperSizeNumber() const override
    {
        return PaperSizeNumberFor(m_printer.pageLayout().pageSize().size(QPageSize::Millimeter));
    }
    void SetPaperSizeNumber(int number) override
    {
        const TPaperSize& p = PaperSizeByNumber(number);
        // Entries without a size leave the current paper alone. FuzzyMatch lets a table size that
        // differs slightly from Qt's own still resolve to the standard paper.
        if (p.Width > 0)
            m_printer.setPageSize(QPageSize(QSizeF(p.Width, p.Height), QPageSize::Millimeter,
                                            QString::fromLatin1(p.Name), QPageSize::FuzzyMatch));
    }
    // fullRect() follows the orientation, so A4 in landscape gives 297 by 210, while
    // PaperSizeNumber() works from the upright sheet.
    QSizeF PaperSizeMm() const override { return m_printer.pageLayout().fullRect(QPageLayout::Millimeter).size(); }
    int Resolution() const override { return m_printer.resolution(); }

    std::vector<Font> DeviceFonts() const override
    {
        // Printers here have no fonts of their own: the installed fixed-pitch families stand in
        // for them, each as it is and narrowed or widened to the pitches a printer's fonts come
        // in, measured at 10 points on the printer's resolution.
        std::vector<Font> fonts;
        // Font metrics depend on the resolution of a paint device, so a one-pixel image is given
        // the printer's. 600 dpi is 600 / 0.0254 + 0.5, cut to 23622 dots per metre.
        QImage probe(1, 1, QImage::Format_Mono);
        const int dpm = int(m_printer.resolution() / 0.0254 + 0.5);
        probe.setDotsPerMeterX(dpm);
        probe.setDotsPerMeterY(dpm);
        auto add = [&](const QString& name) {
            const QFont f = QRMakeFont(TQRFont{name, 10, 2});
            fonts.push_back({name, QFontMetricsF(f, &probe).averageCharWidth()});
        };
        for (const QString& family : QFontDatabase::families()) {
            if (!QFontDatabase::isFixedPitch(family))
                continue;
            add(family);
            for (int cpi : kPrinterFontPitches)
                if (const QString name = QRPitchFontName(family, cpi); name.size() <= kFontNameLength)
                    add(name);
        }
        return fonts;
    }

    bool SetupDialog(QWidget* owner) override
    {
        if (!QPrinterInfo::availablePrinterNames().isEmpty()) {
            QPrintDialog dlg(&m_printer, owner);
            if (dlg.exec() != QDialog::Accepted)
                return false;
            // The print dialog can switch between native and PDF output, so the mode is read again
            // once it is accepted.
            m_real = m_printer.outputFormat() == QPrinter::NativeFormat;
            return true;
        }
        QPageSetupDialog dlg(&m_printer, owner);
        return dlg.exec() == QDialog::Accepted;
    }

    bool PrepareOutput(QWidget* owner) override
    {
        // A real printer needs no file. Otherwise an abandoned file dialog returns false, and a
        // missing extension is added: "raport" becomes "raport.pdf", while "raport.PDF" stays as
        // it is.
        if (m_real)
            return true;
        const QString file = QFileDialog::getSaveFileName(owner, QStringLiteral("Salveaza ca PDF"), QString(),
                                                          QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return false;
        m_printer.setOutputFileName(file.endsWith(".pdf", Qt::CaseInsensitive) ? file : file + ".pdf");
        return true;
    }

    QPrinter* Printer() override { return &m_printer; }

private:
    QPrinter m_printer;
    bool m_real = false;
};

// Not owned here: whoever sets a device must keep it alive while it is current. Null selects the
// Qt printer.
TPrintDevice* g_device = nullptr;
// The Qt printer lives within the application: made at first use, gone when the
// application object goes (a QPrinter must not outlive it).
std::unique_ptr<TQtPrintDevice> g_qtDevice;

void dropQtDevice()
{
    g_qtDevice.reset();
}

}  // namespace

TPrintDevice& CurrentPrintDevice()
{
    if (g_device)
        return *g_device;
    if (!g_qtDevice) {
        g_qtDevice = std::make_unique<TQtPrintDevice>();
        // Registered together with each new device. Once the routine has run, a later call finds
        // no device and makes and registers another.
        qAddPostRoutine(dropQtDevice);
    }
    return *g_qtDevice;
}

// Returns the previous device so that a caller can put it back afterwards; null goes back to the
// Qt printer.
TPrintDevice* SetPrintDevice(TPrintDevice* device)
{
    TPrintDevice* old = g_device;
    g_device = device;
    return old;
}

// ---------------------------------------------------------------- routines

namespace {
// Whole millimetres, halves to the even neighbour.
int roundMm(double v)
{
    return int(std::nearbyint(v));
}
}  // namespace

bool GetPrinterMargins(TPrinterMargins& m)
{
    // The result is cleared first, so a failure leaves default values instead of old ones. A
    // resolution of zero counts as a failure because it is divided by below.
    m = TPrinterMargins();
    TPrinterCaps c;
    if (!CurrentPrintDevice().Capabilities(c) || c.DpiX <= 0 || c.DpiY <= 0)
        return false;
    // The added half rounds fractions up, so the margin doesn't reach into the strip the printer
    // can't print: 100 dots at 600 dpi are 4.23 mm, and 4.73 rounds to 5. With halves going to the
    // even neighbour, an exact 4 stays 4 and an exact 5 becomes 6.
    m.Left = roundMm(c.OffsetX / c.DpiX * 25.4 + 0.5);
    m.Top = roundMm(c.OffsetY / c.DpiY * 25.4 + 0.5);
    m.Right = roundMm((c.PhysicalWidth - c.OffsetX - c.PrintableWidth) / c.DpiX * 25.4 + 0.5);
    m.Bottom = roundMm((c.PhysicalHeight - c.OffsetY - c.PrintableHeight) / c.DpiY * 25.4 + 0.5);
    m.PaperWidth = roundMm(c.PhysicalWidth / c.DpiX * 25.4);
    m.PaperHeight = roundMm(c.PhysicalHeight / c.DpiY * 25.4);
    return true;
}

QString FindPrinterFontForPitch(int cpi)
{
    if (cpi <= 0)
        return QString();
    TPrintDevice& dev = CurrentPrintDevice();
    // The width of one character in device dots, the unit DeviceFonts() measures in: 600 dpi at 17
    // characters per inch gives about 35.3. The font nearest to it wins, the first one on a tie,
    // and the result is empty when the device lists no fonts.
    const double target = double(dev.Resolution()) / cpi;
    QString best;
    double bestDiff = 0;
    for (const auto& f : dev.DeviceFonts()) {
        const double diff = std::abs(f.AverageWidth - target);
        if (best.isEmpty() || diff < bestDiff) {
            best = f.Name;
            bestDiff = diff;
        }
        if (diff == 0)
            break;
    }
    return best;
}

namespace {
const QString kSection = QStringLiteral("PrinterSettings");
}

void ReadPrintSettings(TIniFile* ini)
{
    if (!ini)
        return;
    PrintFontName = ini->ReadString(kSection, "FontName", QString());  // whole: a cut name is another font
    PrintFontSize = ini->ReadInteger(kSection, "FontSize", 10);
    if (PrintFontSize <= 0)
        PrintFontSize = 10;
    const QString printer = ini->ReadString(kSection, "Printer", QString());
    TPrintDevice& dev = CurrentPrintDevice();
    // The printer already in use is not selected again, since TQtPrintDevice::SelectPrinter()
    // would reset its paper and orientation.
    if (!printer.isEmpty() && printer != dev.PrinterName())
        dev.SelectPrinter(printer);  // a printer that no longer exists leaves the current one
    PrintFontPitch = ini->ReadInteger(kSection, "FontPitch", 0);
    if (PrintFontPitch < 0 || PrintFontPitch > 2)
        PrintFontPitch = 0;
    PrintOrientation = ini->ReadInteger(kSection, "PageOrientation", 0) == 1 ? 1 : 0;
    PrintPaperSize = ini->ReadInteger(kSection, "PaperSize", 0);
    if (PrintPaperSize < 0 || PrintPaperSize >= PaperSizeCount)
        PrintPaperSize = 0;
    // A missing margin keeps its current value, unlike the settings above, which fall back to
    // fixed defaults. Negative values become 0; the upper bound is left to Open(), which knows the
    // paper.
    PrintTopMargin = std::max(0, ini->ReadInteger(kSection, "TopMargin", PrintTopMargin));
    PrintLeftMargin = std::max(0, ini->ReadInteger(kSection, "LeftMargin", PrintLeftMargin));
    PrintBottomMargin = std::max(0, ini->ReadInteger(kSection, "BottomMargin", PrintBottomMargin));
    PrintRightMargin = std::max(0, ini->ReadInteger(kSection, "RightMargin", PrintRightMargin));
}

void WritePrintSettings(TIniFile* ini)
{
    if (!ini)
        return;
    ini->BeginUpdate();
    ini->WriteString(kSection, "FontName", PrintFontName);
    ini->WriteInteger(kSection, "FontSize", PrintFontSize);
    // The name comes from the device, not from a global. It is empty in PDF mode, and
    // ReadPrintSettings() then leaves the device as it is.
    ini->WriteString(kSection, "Printer", CurrentPrintDevice().PrinterName());
    ini->WriteInteger(kSection, "FontPitch", PrintFontPitch);
    ini->WriteInteger(kSection, "PageOrientation", PrintOrientation);
    ini->WriteInteger(kSection, "PaperSize", PrintPaperSize);
    ini->WriteInteger(kSection, "TopMargin", PrintTopMargin);
    ini->WriteInteger(kSection, "LeftMargin", PrintLeftMargin);
    ini->WriteInteger(kSection, "BottomMargin", PrintBottomMargin);
    ini->WriteInteger(kSection, "RightMargin", PrintRightMargin);
    ini->EndUpdate();
}

// ---------------------------------------------------------------- dialog logic

TPrintDialogLogic::TPrintDialogLogic(TPrintDevice& device) : m_device(device) {}

QString TPrintDialogLogic::FontLabel() const
{
    return FontName + "   " + QString::number(FontSize);
}

// Has to run after each change of printer, paper or orientation, since turning the page swaps the
// two maxima. GetPrinterMargins() asks CurrentPrintDevice() while the fallback asks m_device, so
// the logic must be built on the current device, as ExecutePrintDialog() does.
void TPrintDialogLogic::readLimits()
{
    TPrinterMargins m;
    MarginsChecked = GetPrinterMargins(m);
    if (MarginsChecked) {
        PrinterMinMargins = m;
    } else {
        // no printer: the paper's size still bounds the margins, none is too small
        PrinterMinMargins = TPrinterMargins();
        const QSizeF p = m_device.PaperSizeMm();
        m.PaperWidth = roundMm(p.width());
        m.PaperHeight = roundMm(p.height());
    }
    MarginMin[Top] = m.Top;
    MarginMin[Left] = m.Left;
    MarginMin[Bottom] = m.Bottom;
    MarginMin[Right] = m.Right;
    MarginMax[Top] = MarginMax[Bottom] = m.PaperHeight;
    MarginMax[Left] = MarginMax[Right] = m.PaperWidth;
}

void TPrintDialogLogic::Open()
{
    Preview = PrintPreview;
    // With no font chosen yet, the device's font nearest to 17 characters per inch becomes the
    // setting. The name stays empty if the device has no fonts, and the search is repeated at the
    // next opening.
    if (PrintFontName.isEmpty()) {
        PrintFontName = FindPrinterFontForPitch(17);
        PrintFontSize = 10;
        PrintFontPitch = 2;
    }
    FontName = PrintFontName;
    FontSize = PrintFontSize;
    FontPitch = PrintFontPitch;
    PrinterLabel = m_device.PrinterName();
    // Orientation and paper go to the device before readLimits(), which measures the page as it is
    // then set up.
    m_device.SetOrientation(PrintOrientation);
    Portrait = PrintOrientation == 0;
    if (PrintPaperSize >= 1 && PrintPaperSize <= 31)
        m_device.SetPaperSizeNumber(PrintPaperSize);
    readLimits();
    int* vars[4] = {&PrintTopMargin, &PrintLeftMargin, &PrintBottomMargin, &PrintRightMargin};
    for (int s = 0; s < 4; ++s) {
        // A margin out of bounds on either side goes to the minimum: with limits of 4 and 210,
        // both 2 and 300 become 4. The pointer corrects the global as well as the dialog's copy.
        // Without printer limits the stored values are taken unchanged.
        if (MarginsChecked && (*vars[s] < MarginMin[s] || *vars[s] > MarginMax[s]))
            *vars[s] = MarginMin[s];
        Margin[s] = *vars[s];
    }
    Copies = std::clamp(PrintCopies, 1, 1000);
    AllPages = PrintFirstPage == 0 && PrintLastPage == 0;
    FirstPage = AllPages ? 1 : std::clamp(PrintFirstPage, 1, 9999);
    LastPageMin = FirstPage;
    // Clamping from FirstPage keeps the range in order: stored pages 5 and 0 open as 5 to 5.
    LastPage = AllPages ? FirstPage : std::clamp(PrintLastPage, FirstPage, 9999);
}

void TPrintDialogLogic::SetFont(const QString& name, int size, int pitch)
{
    FontName = name;
    FontSize = std::clamp(size, 5, 48);
    FontPitch = std::clamp(pitch, 0, 2);
}

// The page numbers are kept, so switching back to a partial print finds them again; Accept()
// ignores them while AllPages is set.
void TPrintDialogLogic::SetAllPages(bool all)
{
    AllPages = all;
}

void TPrintDialogLogic::SetFirstPage(int page)
{
    FirstPage = std::clamp(page, 1, 9999);
    LastPageMin = FirstPage;
    if (LastPage < FirstPage)
        LastPage = FirstPage;
}

void TPrintDialogLogic::SetLastPage(int page)
{
    LastPage = std::clamp(page, LastPageMin, 9999);
}

void TPrintDialogLogic::SetCopies(int copies)
{
    Copies = std::clamp(copies, 1, 1000);
}

void TPrintDialogLogic::SetPortrait(bool portrait)
{
    if (portrait == Portrait)
        return;
    m_device.SetOrientation(portrait ? 0 : 1);
    Portrait = portrait;
    // The margins themselves are not touched here. Those that no longer suit the turned page are
    // caught by ConfirmPrint().
    readLimits();
}

void TPrintDialogLogic::SetMargin(Side side, int mm)
{
    // Sides are numbered top, left, bottom, right, so the opposite is two further on: left is 1
    // and gives 3, right.
    const int opposite = (side + 2) % 4;
    // A margin and its opposite leave room to print in.
    const int room = std::max(0, MarginMax[side] - kMinPrintableMm);
    int v = std::clamp(mm, 0, room);
    // The margin being edited gives way, not its opposite. With a room of 200 and a right margin
    // of 30, asking for 180 on the left gives 170. If the opposite margin alone exceeds the room,
    // the result is 0.
    if (v + Margin[opposite] > room)
        v = std::max(0, room - Margin[opposite]);
    Margin[side] = v;
    LastChanged = side;
}

void TPrintDialogLogic::PrinterChanged()
{
    PrinterLabel = m_device.PrinterName();
    // The setup dialog may have turned the page, so the orientation is taken from the device here,
    // whereas Open() imposes the stored one.
    Portrait = m_device.Orientation() == 0;
    readLimits();
}

bool TPrintDialogLogic::ConfirmPrint()
{
    if (MarginsChecked) {
        bool small = false;
        for (int s = 0; s < 4; ++s)
            small = small || Margin[s] < MarginMin[s];
        // Yes raises the short margins and returns false, so the window stays open and shows them.
        // No goes on to the check below with the margins as entered.
        if (small && MessageDlg(QStringLiteral("Cel putin o margine este prea mica pentru a intra în zona imprimabila!\r"
                                               "Doriti ajustarea marginilor respective?"),
                                mtWarning, mbYesNo) == mrYes) {
            for (int s = 0; s < 4; ++s)
                if (Margin[s] < MarginMin[s]) {
                    Margin[s] = MarginMin[s];
                    LastChanged = Side(s);
                }
            // Raising one margin can use up the page, and then both go to their minimum. On paper
            // 100 mm wide with minimums of 5, margins of 2 and 96 become 5 and 96, which is over
            // 100, so both end as 5.
            if (Margin[Left] + Margin[Right] >= MarginMax[Left]) {
                Margin[Left] = MarginMin[Left];
                Margin[Right] = MarginMin[Right];
            }
            if (Margin[Top] + Margin[Bottom] >= MarginMax[Top]) {
                Margin[Top] = MarginMin[Top];
                Margin[Bottom] = MarginMin[Bottom];
            }
            return false;
        }
    }
    // Margins that leave no room to print in are never taken.
    const bool wide = Margin[Left] + Margin[Right] > MarginMax[Left] - kMinPrintableMm;
    const bool tall = Margin[Top] + Margin[Bottom] > MarginMax[Top] - kMinPrintableMm;
    if (wide || tall) {
        MessageDlg(QString::fromUtf8(kMarginsFillThePage), mtError, mbOK);
        // The window focuses the box of this side; left is chosen when both directions are too
        // tight.
        LastChanged = wide ? Left : Top;
        return false;
    }
    return true;
}

void TPrintDialogLogic::Accept()
{
    PrintFontName = FontName;
    PrintFontSize = FontSize;
    PrintFontPitch = FontPitch;
    PrintPreview = Preview;
    PrintCopies = Copies;
    if (AllPages) {
        PrintFirstPage = PrintLastPage = 0;
    } else {
        PrintFirstPage = FirstPage;
        PrintLastPage = LastPage;
    }
    // The paper is read back from the device because the printer's own dialog may have changed it.
    // A size that is not in the table is stored as 0.
    PrintPaperSize = m_device.PaperSizeNumber();
    PrintOrientation = Portrait ? 0 : 1;
    PrintTopMargin = Margin[Top];
    PrintLeftMargin = Margin[Left];
    PrintBottomMargin = Margin[Bottom];
    PrintRightMargin = Margin[Right];
}

void TPrintDialogLogic::Cancel()
{
    // PrintOrientation still holds the value from before the dialog, so this undoes a turn made by
    // SetPortrait(). A printer or paper chosen in the setup dialog stays.
    m_device.SetOrientation(PrintOrientation);
}

// ---------------------------------------------------------------- running it

namespace {
TPrintDialogRunner& dialogRunner()
{
    // A local static is built at first use, so a runner can be installed even during the static
    // initialisation of another file.
    static TPrintDialogRunner r;
    return r;
}
}  // namespace

// Replaces the dialog window with a function, and hands back the former runner so it can be
// restored. An empty runner brings the window back.
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner)
{
    TPrintDialogRunner old = std::move(dialogRunner());
    dialogRunner() = std::move(runner);
    return old;
}

bool ShowPrintDialogWindow(TPrintDialogLogic& logic, QWidget* owner);  // print_dialog.cpp

bool ExecutePrintDialog(QWidget* owner)
{
    TPrintDialogLogic logic(CurrentPrintDevice());
    logic.Open();
    // A runner gets the opened logic, works through its setters and returns true to have the
    // choices stored.
    const bool ok = dialogRunner() ? dialogRunner()(logic) : ShowPrintDialogWindow(logic, owner);
    if (ok)
        logic.Accept();
    else
        logic.Cancel();
    return ok;
}

// Returns true after a preview or a successful print, and false when preparing or printing fails.
bool ApplyPrintSettings(TQuickRep& report, QWidget* owner)
{
    TPrintDevice& dev = CurrentPrintDevice();
    if (!PrintFontName.isEmpty())
        report.Font.Name = PrintFontName;
    report.Font.Size = PrintFontSize;
    report.Font.Pitch = PrintFontPitch;
    report.Printer = dev.Printer();
    report.PrinterSettings.Copies = PrintCopies;
    report.PrinterSettings.FirstPage = PrintFirstPage;
    report.PrinterSettings.LastPage = PrintLastPage;
    // The report calls this later, so the device and the owner must still exist by then. In PDF
    // mode this is where the file name is asked for.
    report.PrepareOutput = [&dev, owner] { return dev.PrepareOutput(owner); };
    if (PrintPaperSize >= 1 && PrintPaperSize <= 31) {
        if (PrintPaperSize != report.Page.PaperSizeNumber) {
            const TPaperSize& p = PaperSizeByNumber(PrintPaperSize);
            report.Page.PaperSize = QSizeF(p.Width, p.Height);
            report.Page.PaperSizeNumber = PrintPaperSize;
        }
    } else {
        const QSizeF p = dev.PaperSizeMm();
        if (p.width() > 0 && p.height() > 0) {
            // The page keeps its size upright and the orientation as a separate flag, so the
            // shorter side becomes the width: 297 by 210 is stored as 210 by 297.
            report.Page.PaperSize = QSizeF(std::min(p.width(), p.height()), std::max(p.width(), p.height()));
            report.Page.PaperSizeNumber = PaperSizeNumberFor(p);
        }
    }
    const bool landscape = PrintOrientation == 1;
    if (report.Page.Landscape != landscape)
        report.Page.Landscape = landscape;
    // The printer's minimum wins even if the user declined the adjustment in ConfirmPrint(): a
    // stored 3 with a minimum of 5 gives 5. The stored setting stays 3.
    report.Page.TopMargin = std::max(PrintTopMargin, PrinterMinMargins.Top);
    report.Page.LeftMargin = std::max(PrintLeftMargin, PrinterMinMargins.Left);
    report.Page.BottomMargin = std::max(PrintBottomMargin, PrinterMinMargins.Bottom);
    report.Page.RightMargin = std::max(PrintRightMargin, PrinterMinMargins.Right);
    if (PrintPreview) {
        report.Preview(owner);
        return true;
    }
    if (!report.Prepare()) {
        MessageDlg(report.LastError, mtError, mbOK);
        return false;
    }
    if (!report.Print()) {
        // An empty LastError gives no message, but the caller still gets false.
        if (!report.LastError.isEmpty())
            MessageDlg(report.LastError, mtError, mbOK);
        return false;
    }
    return true;
}
