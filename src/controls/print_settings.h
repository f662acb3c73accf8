#pragma once
// Print settings shared by every print: the program-wide variables, their place in
// the program INI file ([PrinterSettings]), the print settings dialog and the step
// that applies the settings to a report and previews or prints it.
//
// Every print runs:  if (ExecutePrintDialog(owner)) ApplyPrintSettings(report, owner);
// A launcher may set PrintFontName, PrintFontSize, PrintFontPitch, PrintOrientation
// and PrintPaperSize before the dialog to suit its report.

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPrinter;
class QWidget;
class TIniFile;
class TQuickRep;

// ---- program-wide settings
constexpr int kFontNameLength = 30;
extern QString PrintFontName;     // at most kFontNameLength characters; empty: a fixed-pitch printer font
extern int PrintFontSize;         // points
extern int PrintFontPitch;        // 0 default, 1 variable, 2 fixed
extern bool PrintPreview;
extern int PrintCopies;
extern int PrintFirstPage;        // first and last 0: all pages
extern int PrintLastPage;
extern int PrintOrientation;      // 0 portrait, 1 landscape
extern int PrintPaperSize;        // paper-size number (9 = A4); 0: the printer's own paper
extern int PrintTopMargin, PrintLeftMargin, PrintBottomMargin, PrintRightMargin;  // millimetres

// The printer's unprintable margins found by the last dialog (millimetres).
struct TPrinterMargins {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int PaperWidth = 0, PaperHeight = 0;
};
extern TPrinterMargins PrinterMinMargins;

// Back to the values the program starts with (tests).
void ResetPrintSettings();

// What a launcher presets for its own report (font, size, pitch, orientation, paper) holds
// for that print only: the scope puts back, when it ends, the values it found, so the next
// print comes out as it would have without this one. The margins, copies and preview stay
// as the user left them, unless the launcher presets the margins too (`margins`).
class TPrintPresetScope {
public:
    explicit TPrintPresetScope(bool margins = false);
    ~TPrintPresetScope();
    TPrintPresetScope(const TPrintPresetScope&) = delete;
    TPrintPresetScope& operator=(const TPrintPresetScope&) = delete;

private:
    QString m_fontName;
    int m_fontSize, m_fontPitch, m_orientation, m_paperSize;
    bool m_margins;
    int m_top, m_left, m_bottom, m_right;
};

// ---- paper sizes: the one table of paper-size numbers (position = number)
struct TPaperSize {
    int Number;
    const char* Name;
    double Width, Height;  // millimetres, portrait; 0 for "default" and "custom"
};
constexpr int PaperSizeCount = 33;
const TPaperSize& PaperSizeByNumber(int number);  // an unknown number gives entry 0
// The number of a paper of this size (portrait or landscape), 0 when none matches.
int PaperSizeNumberFor(QSizeF millimetres);

// ---- the printer
struct TPrinterCaps {
    double DpiX = 0, DpiY = 0;
    double PhysicalWidth = 0, PhysicalHeight = 0;    // device pixels
    double OffsetX = 0, OffsetY = 0;                 // unprintable left and top, device pixels
    double PrintableWidth = 0, PrintableHeight = 0;  // device pixels
};

// The program's current printer. The Qt implementation is used unless a test
// installs another.
class TPrintDevice {
public:
    virtual ~TPrintDevice() = default;
    virtual QString PrinterName() const = 0;  // empty when no printer is installed
    virtual QStringList PrinterNames() const = 0;
    // Selects a printer and resets it to its defaults; false when there is none of that name.
    virtual bool SelectPrinter(const QString& name) = 0;
    // The device capabilities; false when they cannot be read (no printer installed).
    virtual bool Capabilities(TPrinterCaps& caps) const = 0;
    virtual int Orientation() const = 0;  // 0 portrait, 1 landscape
    virtual void SetOrientation(int orientation) = 0;
    virtual int PaperSizeNumber() const = 0;  // 0 when the paper is not in the table
    virtual void SetPaperSizeNumber(int number) = 0;
    virtual QSizeF PaperSizeMm() const = 0;   // the paper as oriented
    virtual int Resolution() const = 0;       // device pixels per inch
    // Fonts of the printer with their average character width in device pixels.
    struct Font { QString Name; double AverageWidth; };
    virtual std::vector<Font> DeviceFonts() const = 0;
    // The printer setup dialog; false when cancelled.
    virtual bool SetupDialog(QWidget* owner) = 0;
    // Gets the printer ready for a print job (without a printer: asks for a PDF
    // file); false when the user cancelled.
    virtual bool PrepareOutput(QWidget* owner) = 0;
    virtual QPrinter* Printer() = 0;
};

TPrintDevice& CurrentPrintDevice();
// Installs another device (tests); nullptr restores the Qt printer. Returns the previous one.
TPrintDevice* SetPrintDevice(TPrintDevice* device);

// ---- the routines
// The printer's unprintable margins and paper size in whole millimetres; false (all
// zero) when the printer's capabilities cannot be read.
bool GetPrinterMargins(TPrinterMargins& margins);
// The printer font whose character width is nearest to the given characters per inch.
QString FindPrinterFontForPitch(int charactersPerInch);
// The pitches a printer's own fixed-pitch fonts come in; where the printer has none, the
// installed fixed-pitch families stand in for them at each of these pitches.
inline constexpr int kPrinterFontPitches[] = {10, 12, 15, 17, 20};
void ReadPrintSettings(TIniFile* ini);
void WritePrintSettings(TIniFile* ini);

// Millimetres a margin and its opposite leave free to print in.
constexpr int kMinPrintableMm = 10;
inline const char* kMarginsFillThePage = "Marginile nu lasa loc de tiparit pe pagina! Micsorati marginile.";

// The dialog's logic, apart from its window.
class TPrintDialogLogic {
public:
    enum Side { Top, Left, Bottom, Right };
    explicit TPrintDialogLogic(TPrintDevice& device);

    // Loads the settings into the dialog (font, orientation, paper, margins).
    void Open();
    // "&Printeaza": false keeps the dialog open (margins adjusted after the question).
    bool ConfirmPrint();
    // Stores the dialog's values into the settings.
    void Accept();
    // "&Inchide": the printer's orientation goes back to the settings'.
    void Cancel();

    void SetFont(const QString& name, int size, int pitch);
    void SetAllPages(bool all);
    void SetFirstPage(int page);
    void SetLastPage(int page);
    void SetCopies(int copies);
    void SetPreview(bool preview) { Preview = preview; }
    void SetPortrait(bool portrait);
    void SetMargin(Side side, int millimetres);
    // After the printer setup dialog: printer label, limits and orientation again.
    void PrinterChanged();

    QString FontName;
    int FontSize = 10;
    int FontPitch = 0;
    bool Preview = false;
    int Copies = 1;
    bool AllPages = true;
    int FirstPage = 1;
    int LastPage = 1;
    int LastPageMin = 0;
    bool Portrait = true;
    int Margin[4] = {5, 5, 5, 5};
    int MarginMax[4] = {0, 0, 0, 0};
    int MarginMin[4] = {0, 0, 0, 0};
    bool MarginsChecked = false;  // the printer's minimum margins are known
    Side LastChanged = Top;
    QString PrinterLabel;
    QString FontLabel() const;

private:
    void readLimits();
    TPrintDevice& m_device;
};

// Tests: runs the dialog's logic instead of showing the window; answers whether
// "&Printeaza" was pressed (the runner calls ConfirmPrint itself).
using TPrintDialogRunner = std::function<bool(TPrintDialogLogic& dialog)>;
TPrintDialogRunner SetPrintDialogRunner(TPrintDialogRunner runner);

// The print settings dialog; true when the user pressed "&Printeaza".
bool ExecutePrintDialog(QWidget* owner);
// Copies the settings onto the report, then previews or prints it. False when
// printing failed or was cancelled (the error has been shown).
bool ApplyPrintSettings(TQuickRep& report, QWidget* owner = nullptr);
