// Print settings: the dialog's logic over a stand-in printer, the program INI, and
// applying the settings to a report.
#include "controls/print_dialog.h"
#include "controls/print_settings.h"
#include "controls/program_utils.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/report/report.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

// Shows a QString as text in failure messages. It has to stay outside the anonymous namespace,
// since gtest finds it by looking in the namespace of QString itself, the global one.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// A printer with known margins, paper and fonts.
class FakeDevice : public TPrintDevice {
public:
    QString name = "Laser";
    QStringList names{"Laser", "Matriceala"};
    // Set to false, the device answers as a machine without a printer: no name, an empty list and
    // no capabilities.
    bool installed = true;
    double dpi = 600;
    double minLeft = 3.9, minTop = 3.2, minRight = 4.6, minBottom = 5.2;  // millimetres, portrait
    QSizeF paper{210, 297};
    int orientation = 0;
    int paperNumber = 9;
    std::vector<Font> fonts;
    // Counts successful selections only, so a test can tell a printer chosen once from one never
    // chosen.
    int selects = 0;
    QPrinter printer{QPrinter::HighResolution};

    FakeDevice() { printer.setOutputFormat(QPrinter::PdfFormat); }

    QString PrinterName() const override { return installed ? name : QString(); }
    QStringList PrinterNames() const override { return installed ? names : QStringList(); }
    bool SelectPrinter(const QString& n) override
    {
        if (!names.contains(n))
            return false;
        name = n;
        // Choosing a printer puts it back to portrait, so an orientation set before the choice is
        // lost.
        orientation = 0;
        ++selects;
        return true;
    }
    bool Capabilities(TPrinterCaps& c) const override
    {
        if (!installed)
            return false;
        const QSizeF p = PaperSizeMm();
        // Dots per millimetre, 600 / 25.4 = 23.6. The right and bottom margins are not handed to
        // the caller, which has to work them out: physical width less offset less printable width,
        // here 210 - 3.9 - 201.5 = 4.6 mm.
        const double k = dpi / 25.4;
        c.DpiX = c.DpiY = dpi;
        c.PhysicalWidth = p.width() * k;
        c.PhysicalHeight = p.height() * k;
        c.OffsetX = minLeft * k;
        c.OffsetY = minTop * k;
        c.PrintableWidth = (p.width() - minLeft - minRight) * k;
        c.PrintableHeight = (p.height() - minTop - minBottom) * k;
        return true;
    }
    int Orientation() const override { return orientation; }
    void SetOrientation(int o) override { orientation = o; }
    int PaperSizeNumber() const override { return paperNumber; }
    void SetPaperSizeNumber(int n) override
    {
        paperNumber = n;
        const TPaperSize& p = PaperSizeByNumber(n);
        paper = QSizeF(p.Width, p.Height);
    }
    // The paper is kept upright and turned only here, so switching the orientation back and forth
    // loses nothing.
    QSizeF PaperSizeMm() const override { return orientation ? paper.transposed() : paper; }
    int Resolution() const override { return int(dpi); }
    std::vector<Font> DeviceFonts() const override { return fonts; }
    bool SetupDialog(QWidget*) override { return true; }
    bool PrepareOutput(QWidget*) override { return true; }
    QPrinter* Printer() override { return &printer; }
};

class PrintSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are globals shared by the tests of the program, so they are cleared both
        // before and after.
        ResetPrintSettings();
        m_old = SetPrintDevice(&dev);
    }
    void TearDown() override
    {
        // The device in use is held as a pointer, so the former one goes back before dev is
        // destroyed with the fixture.
        SetPrintDevice(m_old);
        ResetPrintSettings();
    }
    FakeDevice dev;
    TPrintDevice* m_old = nullptr;
};

}  // namespace

TEST_F(PrintSettingsTest, PrinterMarginsInWholeMillimetres)
{
    TPrinterMargins m;
    ASSERT_TRUE(GetPrinterMargins(m));
    // each unprintable margin + 0.5, then rounded: 3.9 -> 4, 3.2 -> 4, 4.6 -> 5, 5.2 -> 6
    EXPECT_EQ(m.Left, 4);
    EXPECT_EQ(m.Top, 4);
    EXPECT_EQ(m.Right, 5);
    EXPECT_EQ(m.Bottom, 6);
    EXPECT_EQ(m.PaperWidth, 210);
    EXPECT_EQ(m.PaperHeight, 297);
    // The same m is passed again: a failed call must also clear the margins found before.
    dev.installed = false;
    EXPECT_FALSE(GetPrinterMargins(m));
    EXPECT_EQ(m.Left, 0);
}

TEST_F(PrintSettingsTest, PaperSizeNumbersComeFromOneTable)
{
    EXPECT_STREQ(PaperSizeByNumber(9).Name, "A4");
    EXPECT_EQ(PaperSizeNumberFor({210, 297}), 9);
    // Sizes match either way up, and a size not in the table gives 0. An unknown number falls back
    // to the table's entry for 0.
    EXPECT_EQ(PaperSizeNumberFor({297, 210}), 9);
    EXPECT_EQ(PaperSizeNumberFor({148, 210}), 11);
    EXPECT_EQ(PaperSizeNumberFor({215.9, 279.4}), 1);
    EXPECT_EQ(PaperSizeNumberFor({100, 100}), 0);
    EXPECT_STREQ(PaperSizeByNumber(99).Name, PaperSizeByNumber(0).Name);
}

TEST_F(PrintSettingsTest, SavedMarginBelowThePrinterMinimumOpensAtTheMinimum)
{
    PrintLeftMargin = 2;
    PrintRightMargin = 400;  // wider than the paper
    TPrintDialogLogic d(dev);
    d.Open();
    // The saved 2 is raised to the printer's 4; 400 is brought to the minimum of 5, not to the
    // widest margin that fits. The top's 5 is above its minimum of 4 and stays.
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 4);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Right], 5);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Top], 5);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Bottom], 6);
    // Open also writes the corrected value back to the global setting.
    EXPECT_EQ(PrintLeftMargin, 4);
    EXPECT_EQ(d.MarginMax[TPrintDialogLogic::Left], 210);
    EXPECT_EQ(d.MarginMax[TPrintDialogLogic::Top], 297);
}

TEST_F(PrintSettingsTest, AMarginAndItsOppositeStayWithinThePaper)
{
    TPrintDialogLogic d(dev);
    d.Open();
    d.SetMargin(TPrintDialogLogic::Left, 100);
    d.SetMargin(TPrintDialogLogic::Right, 150);
    // The room kept for printing is 10 mm: 210 - 100 - 10 = 100 across and, further down, 297 - 6
    // - 10 = 281. The margin being set gives way, and its opposite stays.
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Right], 100);  // 210 less the left's 100 and room to print
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 100);
    d.SetMargin(TPrintDialogLogic::Top, 300);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Top], 281);  // 297 less the bottom's 6 and room to print
    // landscape swaps the limits
    d.SetPortrait(false);
    EXPECT_EQ(dev.orientation, 1);
    EXPECT_EQ(d.MarginMax[TPrintDialogLogic::Left], 297);
}

TEST_F(PrintSettingsTest, MarginsThatFillThePageAreRefused)
{
    TPrintDialogLogic d(dev);
    d.Open();
    // Margins read from the settings file, past the dialog's own limits.
    d.Margin[TPrintDialogLogic::Left] = 110;
    d.Margin[TPrintDialogLogic::Right] = 100;
    TScriptedAnswerer answers;
    EXPECT_FALSE(d.ConfirmPrint());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kMarginsFillThePage));
    // After a refusal LastChanged points at a margin to correct, here the left one.
    EXPECT_EQ(d.LastChanged, TPrintDialogLogic::Left);
    d.SetMargin(TPrintDialogLogic::Left, 20);
    EXPECT_TRUE(d.ConfirmPrint());
}

TEST_F(PrintSettingsTest, CancelPutsTheOrientationBack)
{
    PrintOrientation = 0;
    ASSERT_TRUE(dev.orientation == 0);
    // SetPortrait turns the device at once, before the user has accepted anything, so cancelling
    // has to turn it back and not merely drop the dialog's values. The runner is global, hence the
    // old one is kept and restored.
    auto old = SetPrintDialogRunner([](TPrintDialogLogic& d) {
        d.SetPortrait(false);
        return false;
    });
    EXPECT_FALSE(ExecutePrintDialog(nullptr));
    SetPrintDialogRunner(old);
    EXPECT_EQ(dev.orientation, 0);
    EXPECT_EQ(PrintOrientation, 0);
}

TEST_F(PrintSettingsTest, PagesCopiesAndAcceptedValues)
{
    PrintFontName = "Courier New";
    auto old = SetPrintDialogRunner([](TPrintDialogLogic& d) {
        EXPECT_TRUE(d.AllPages);
        d.SetAllPages(false);
        d.SetLastPage(2);
        d.SetFirstPage(5);  // raises the last page with it
        EXPECT_EQ(d.LastPage, 5);
        EXPECT_EQ(d.LastPageMin, 5);
        d.SetLastPage(3);   // cannot go below the first page
        EXPECT_EQ(d.LastPage, 5);
        d.SetLastPage(12);
        d.SetCopies(0);
        EXPECT_EQ(d.Copies, 1);
        d.SetCopies(3);
        d.SetPreview(true);
        // The size is cut from 60 to 48, while the name of 40 letters is kept.
        d.SetFont(QString(40, 'F'), 60, 2);
        d.SetPortrait(false);
        return d.ConfirmPrint();
    });
    ASSERT_TRUE(ExecutePrintDialog(nullptr));
    EXPECT_EQ(PrintFirstPage, 5);
    EXPECT_EQ(PrintLastPage, 12);
    EXPECT_EQ(PrintCopies, 3);
    EXPECT_TRUE(PrintPreview);
    EXPECT_EQ(PrintFontName, QString(40, 'F'));  // font names stay whole
    EXPECT_EQ(PrintFontSize, 48);
    EXPECT_EQ(PrintFontPitch, 2);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PrintPaperSize, 9);
    // "Listeaza tot" gives 0 and 0: all pages
    SetPrintDialogRunner([](TPrintDialogLogic& d) {
        // The page range of the first run is still in the globals, so the dialog opens with
        // partial printing and page 5.
        EXPECT_FALSE(d.AllPages);
        EXPECT_EQ(d.FirstPage, 5);
        d.SetAllPages(true);
        return true;
    });
    ASSERT_TRUE(ExecutePrintDialog(nullptr));
    SetPrintDialogRunner(old);
    EXPECT_EQ(PrintFirstPage, 0);
    EXPECT_EQ(PrintLastPage, 0);
}

TEST_F(PrintSettingsTest, EmptyFontNameTakesTheNearestFixedPitchPrinterFont)
{
    // 600 dpi at 17 characters per inch: 35.3 pixels a character
    dev.fonts = {{"Lat", 50}, {"Aproape", 36}, {"LaFel", 34.5}, {"Departe", 20}};
    TPrintDialogLogic d(dev);
    d.Open();
    // 600 / 17 = 35.29, so 36 is off by 0.71 and 34.5 by 0.79; the nearest wins, whether wider or
    // narrower. The proposal also sets size 10 and pitch 2.
    EXPECT_EQ(PrintFontName, "Aproape");
    EXPECT_EQ(PrintFontSize, 10);
    EXPECT_EQ(PrintFontPitch, 2);
    EXPECT_EQ(d.FontLabel(), "Aproape   10");
    // Two fonts fit equally well and the first in the list is taken; with no fonts at all the
    // answer is an empty name.
    dev.fonts = {{"Primul", 40}, {"Exact", 600.0 / 17}, {"Dupa", 600.0 / 17}};
    EXPECT_EQ(FindPrinterFontForPitch(17), "Exact");
    dev.fonts.clear();
    EXPECT_EQ(FindPrinterFontForPitch(17), "");
}

TEST_F(PrintSettingsTest, MarginsTooSmallAreOfferedForAdjustment)
{
    TScriptedAnswerer answers;
    TPrintDialogLogic d(dev);
    d.Open();
    // SetMargin lets a margin below the printer's minimum through; it is ConfirmPrint that
    // questions it.
    d.SetMargin(TPrintDialogLogic::Left, 1);
    d.SetMargin(TPrintDialogLogic::Top, 2);
    answers.Queue(mrNo);
    EXPECT_TRUE(d.ConfirmPrint());  // No: printed with the margins as typed
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text,
              "Cel putin o margine este prea mica pentru a intra în zona imprimabila!\r"
              "Doriti ajustarea marginilor respective?");
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(answers.messages[0].buttons, mbYesNo);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 1);
    // Answering No settled only that one print, so the next ConfirmPrint asks again.
    answers.Queue(mrYes);
    EXPECT_FALSE(d.ConfirmPrint());  // Yes: adjusted, the dialog stays open
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 4);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Top], 4);
    // Both margins were raised; the left one is marked, though the top was typed last.
    EXPECT_EQ(d.LastChanged, TPrintDialogLogic::Left);
    EXPECT_TRUE(d.ConfirmPrint());
    EXPECT_EQ(answers.messages.size(), 2u);
}

TEST_F(PrintSettingsTest, AdjustingMarginsThatFillThePaperFallsBackToTheMinima)
{
    TScriptedAnswerer answers;
    TPrintDialogLogic d(dev);
    d.Open();
    d.Margin[TPrintDialogLogic::Left] = 2;
    // 2 + 206 leaves 2 mm, so the margins do not yet fill the sheet and the question is asked.
    // Raising the left to 4 gives 4 + 206 = 210, the whole width, and then both go to their
    // minima.
    d.Margin[TPrintDialogLogic::Right] = 206;
    answers.Queue(mrYes);
    EXPECT_FALSE(d.ConfirmPrint());
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 4);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Right], 5);
}

TEST_F(PrintSettingsTest, WithoutAPrinterTheDialogStillWorks)
{
    dev.installed = false;
    PrintLeftMargin = 1;
    TScriptedAnswerer answers;
    TPrintDialogLogic d(dev);
    d.Open();
    // No minima are known, so a margin of 1 passes without a question. The upper limits still
    // hold, taken from the paper: 210 - 1 - 10 = 199.
    EXPECT_FALSE(d.MarginsChecked);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Left], 1);
    EXPECT_EQ(d.MarginMax[TPrintDialogLogic::Left], 210);
    d.SetMargin(TPrintDialogLogic::Right, 250);
    EXPECT_EQ(d.Margin[TPrintDialogLogic::Right], 199);  // room to print stays
    EXPECT_TRUE(d.ConfirmPrint());
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_EQ(PrinterMinMargins.Left, 0);
}

TEST_F(PrintSettingsTest, SettingsSurviveTheProgramIni)
{
    TestDir dir;
    // The folder must be set before CreateExeIni, which opens the program's INI there.
    SetProgramDir(dir.path());
    CreateExeIni();
    PrintFontName = "Times New Roman";
    PrintFontSize = 8;
    PrintFontPitch = 1;
    PrintOrientation = 1;
    PrintPaperSize = 11;
    PrintTopMargin = 7;
    PrintLeftMargin = 12;
    PrintBottomMargin = 9;
    PrintRightMargin = 15;
    PrintPreview = true;
    PrintCopies = 4;
    dev.name = "Matriceala";
    WritePrintSettings(ExeIni());
    const QString file = ExeIni()->FileName();
    FreeExeIni();

    TIniFile check(file);
    EXPECT_EQ(check.ReadString("PrinterSettings", "FontName", ""), "Times New Roman");
    EXPECT_EQ(check.ReadString("PrinterSettings", "Printer", ""), "Matriceala");
    for (const char* key : {"FontSize", "FontPitch", "PageOrientation", "PaperSize", "TopMargin", "LeftMargin",
                            "BottomMargin", "RightMargin"})
        EXPECT_TRUE(check.ValueExists("PrinterSettings", key)) << key;
    EXPECT_FALSE(check.ValueExists("PrinterSettings", "Copies"));

    // Clears the globals and goes back to the other printer, so that what is checked below can
    // have come only from the file.
    ResetPrintSettings();
    dev.name = "Laser";
    CreateExeIni();
    ReadPrintSettings(ExeIni());
    FreeExeIni();
    EXPECT_EQ(PrintFontName, "Times New Roman");
    EXPECT_EQ(PrintFontSize, 8);
    EXPECT_EQ(PrintFontPitch, 1);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PrintPaperSize, 11);
    EXPECT_EQ(PrintTopMargin, 7);
    EXPECT_EQ(PrintLeftMargin, 12);
    EXPECT_EQ(PrintBottomMargin, 9);
    EXPECT_EQ(PrintRightMargin, 15);
    EXPECT_FALSE(PrintPreview);  // not saved
    EXPECT_EQ(PrintCopies, 1);
    EXPECT_EQ(dev.name, "Matriceala");
    EXPECT_EQ(dev.selects, 1);
    ReadPrintSettings(nullptr);  // no INI object: nothing happens
    EXPECT_EQ(PrintFontSize, 8);
}

TEST_F(PrintSettingsTest, ReadingKeepsWhatIsMissingAndRefusesNonsense)
{
    TestDir dir;
    // Each number is outside its range and falls to its default: pitch 7 to 0, orientation 3 to 0,
    // paper 250 to 0, top margin -4 to 0, font size 0 to 10. The left margin has no key and keeps
    // the 11 set before reading.
    dir.write("p.ini", "[PrinterSettings]\r\nPrinter=Disparuta\r\nFontPitch=7\r\nPageOrientation=3\r\n"
                       "PaperSize=250\r\nTopMargin=-4\r\nFontSize=0\r\n");
    PrintLeftMargin = 11;
    TIniFile ini(dir.file("p.ini"));
    ReadPrintSettings(&ini);
    EXPECT_EQ(dev.name, "Laser");  // a printer that no longer exists leaves the current one
    EXPECT_EQ(dev.selects, 0);
    EXPECT_EQ(PrintFontPitch, 0);
    EXPECT_EQ(PrintOrientation, 0);
    EXPECT_EQ(PrintPaperSize, 0);
    EXPECT_EQ(PrintTopMargin, 0);
    EXPECT_EQ(PrintFontSize, 10);
    EXPECT_EQ(PrintLeftMargin, 11);
}

TEST_F(PrintSettingsTest, ApplyingTheSettingsToAReport)
{
    TMemoryDataSource ds("Q", {"V"});
    for (int i = 0; i < 3; ++i)
        ds.Append({double(i + 1)});
    TQuickRep rep;
    rep.DataSet = &ds;
    rep.AddBand(rbDetail, 5)->AddDBText("V", &ds, "V", 0, 0, 20, 5);
    rep.AddBand(rbSummary, 5)->AddExpr("S", "SUM(V)", 0, 0, 20, 5, "0.00");

    // a launcher's choice: Arial 8, A4 landscape; margins below the printer's minimum rise to it
    PrintFontName = "Arial";
    PrintFontSize = 8;
    PrintPaperSize = 9;
    PrintOrientation = 1;
    PrintLeftMargin = 1;
    PrintTopMargin = 20;
    PrintPreview = true;
    // Set by hand, as no dialog is opened here to find them. The left margin of 1 is raised to 4,
    // the top of 20 stays.
    PrinterMinMargins = TPrinterMargins{4, 4, 4, 6, 210, 297};
    std::shared_ptr<const TQRPages> shown;
    // The handler takes the place of the preview window and keeps the pages, which are shared and
    // stay readable after it returns.
    auto oldPreview = SetPreviewHandler([&](TQuickRep& r) { shown = r.Pages(); });
    EXPECT_TRUE(ApplyPrintSettings(rep));
    ASSERT_TRUE(shown);
    EXPECT_EQ(rep.Font.Name, "Arial");
    EXPECT_EQ(rep.Font.Size, 8);
    EXPECT_EQ(rep.Page.LeftMargin, 4);
    EXPECT_EQ(rep.Page.TopMargin, 20);
    EXPECT_EQ(shown->PaperSize, QSizeF(297, 210));
    EXPECT_EQ(shown->AllTextsOf("S"), QStringList{"6.00"});
    EXPECT_EQ(rep.Printer, &dev.printer);

    // printing goes to the printer with the same totals
    TestDir dir;
    dev.printer.setOutputFileName(dir.file("tiparit.pdf"));
    PrintPreview = false;
    PrintCopies = 2;
    EXPECT_TRUE(ApplyPrintSettings(rep));
    SetPreviewHandler(oldPreview);
    EXPECT_EQ(rep.PrinterSettings.Copies, 2);
    // Still 6.00 and not 12.00: totals start from nothing when the same report is prepared a
    // second time.
    EXPECT_EQ(rep.Pages()->AllTextsOf("S"), QStringList{"6.00"});
    EXPECT_TRUE(dir.read("tiparit.pdf").startsWith("%PDF"));
}

TEST_F(PrintSettingsTest, TheWindowFollowsTheLogic)
{
    TPrintDialogLogic logic(dev);
    logic.Open();
    TQRPrnDlg dlg(logic);
    EXPECT_EQ(dlg.windowTitle(), "Setari pentru listarea rapoarte");
    EXPECT_EQ(dlg.Notebook->currentIndex(), 0);
    EXPECT_TRUE(dlg.CBAll->isChecked());
    EXPECT_FALSE(dlg.EdFirst->isEnabled());
    dlg.CBPartial->setChecked(true);
    EXPECT_TRUE(dlg.EdFirst->isEnabled());
    EXPECT_FALSE(logic.AllPages);
    // The window hands each change to the logic and shows what comes back: raising the first page
    // to 7 takes the last page along, and the right margin of 150 returns as 100.
    dlg.EdFirst->setValue(7);
    EXPECT_EQ(dlg.EdLast->value(), 7);
    dlg.EdMargin[TPrintDialogLogic::Left]->setValue(100);
    dlg.EdMargin[TPrintDialogLogic::Right]->setValue(150);
    EXPECT_EQ(dlg.EdMargin[TPrintDialogLogic::Right]->value(), 100);
    EXPECT_GT(dlg.ImgOrientation->pixmap().height(), dlg.ImgOrientation->pixmap().width());
    dlg.CBLandscape->setChecked(true);
    EXPECT_EQ(dev.orientation, 1);
    // the pictures follow the orientation
    EXPECT_GT(dlg.ImgOrientation->pixmap().width(), dlg.ImgOrientation->pixmap().height());
    EXPECT_GT(dlg.ImgMargins->pixmap().width(), dlg.ImgMargins->pixmap().height());
    dlg.EdMargin[TPrintDialogLogic::Top]->setValue(1);
    TScriptedAnswerer answers;
    answers.Queue(mrYes);
    dlg.PrintClicked();
    EXPECT_EQ(answers.messages.size(), 1u);
    // After the adjustment the window turns to its second tab and the spin box takes the logic's
    // new value.
    EXPECT_EQ(dlg.Notebook->currentIndex(), 1);
    EXPECT_EQ(dlg.EdMargin[TPrintDialogLogic::Top]->value(), 4);
    EXPECT_EQ(dlg.result(), 0);  // still open
}

TEST(PrintSettingsQt, WithNoPrinterInstalledTheQtPrinterServesPreviewAndPdf)
{
    ResetPrintSettings();
    // The program's own device, with no fake put in, so what it offers depends on the machine; the
    // test is skipped where a printer exists.
    TPrintDevice& dev = CurrentPrintDevice();
    if (!dev.PrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed here";
    TPrinterMargins m;
    EXPECT_FALSE(GetPrinterMargins(m));
    EXPECT_EQ(dev.PrinterName(), "");
    EXPECT_EQ(dev.PaperSizeNumber(), 9);
    // a fixed-pitch font stands in for the printer's own
    EXPECT_FALSE(FindPrinterFontForPitch(17).isEmpty());
    auto old = SetPrintDialogRunner([](TPrintDialogLogic& d) {
        EXPECT_FALSE(d.MarginsChecked);
        d.SetPortrait(false);
        return d.ConfirmPrint();
    });
    EXPECT_TRUE(ExecutePrintDialog(nullptr));
    SetPrintDialogRunner(old);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PrintPaperSize, 9);
    EXPECT_EQ(dev.PaperSizeMm().toSize(), QSize(297, 210));
    dev.SetOrientation(0);
    ResetPrintSettings();
}

// With no printer fonts (a printer of this machine), the font proposed to a user with no
// saved font prints 17 characters per inch at 10 points: an installed fixed-pitch family
// narrowed to that pitch, named so that it is the same font when read back.
TEST(PrintSettingsQt, TheProposedFontPrintsSeventeenCharactersPerInch)
{
    ResetPrintSettings();
    TPrintDialogLogic d(CurrentPrintDevice());
    d.Open();
    ASSERT_FALSE(PrintFontName.isEmpty());
    EXPECT_EQ(PrintFontSize, 10);
    EXPECT_EQ(PrintFontPitch, 2);
    EXPECT_LE(PrintFontName.size(), kFontNameLength);
    const QFont font = QRMakeFont(TQRFont{PrintFontName, double(PrintFontSize), PrintFontPitch});
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << PrintFontName.toStdString();
    QImage probe(1, 1, QImage::Format_Mono);
    // 600 dots per inch as dots per metre: 600 / 0.0254 = 23622. The image exists only to give the
    // font metrics this resolution.
    probe.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
    probe.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
    // Seventeen characters at 17 per inch come to one inch. The limits below allow up to three
    // hundredths less, but nothing wider.
    const double inches = QFontMetricsF(font, &probe).horizontalAdvance(QString("0123456789ABCDEFG")) / 600;
    EXPECT_GT(inches, 0.97) << PrintFontName.toStdString();
    EXPECT_LE(inches, 1.0) << PrintFontName.toStdString();
    // the name gives the same font again
    EXPECT_EQ(QRMakeFont(TQRFont{PrintFontName, 10, 2}), font);
    ResetPrintSettings();
}

TEST(PrintSettingsFonts, APitchInTheNameNarrowsItsFamily)
{
    EXPECT_EQ(QRPitchFontName("Liberation Mono", 17), "Liberation Mono 17cpi");
    EXPECT_EQ(QRFontNamePitch("Liberation Mono 17cpi"), 17);
    EXPECT_EQ(QRFontNamePitch("Liberation Mono"), 0);
    EXPECT_EQ(QRFontFamily("Liberation Mono 17cpi"), "Liberation Mono");
    EXPECT_EQ(QRFontFamily("Courier New 17cpi"), "Liberation Mono");
    EXPECT_EQ(QRMakeFont(TQRFont{"Liberation Mono", 10, 2}).stretch(), 0);  // as the family is
    // Liberation Mono at 10 points has 12 characters per inch, so 17 asks for about 12 / 17 = 71
    // percent of the normal width and 10 for about 120 percent.
    const QFont narrow = QRMakeFont(TQRFont{"Liberation Mono 17cpi", 10, 2});
    const QFont wide = QRMakeFont(TQRFont{"Liberation Mono 10cpi", 10, 2});
    EXPECT_LT(narrow.stretch(), 100);
    EXPECT_GT(wide.stretch(), 100);
}

// A launcher's presets hold for its own print; the user's margins stay as left.
TEST(PrintSettingsPresets, PresetsGoBackWhenTheirPrintEnds)
{
    ResetPrintSettings();
    PrintFontName = "Liberation Mono 17cpi";
    PrintOrientation = 0;
    {
        // Notes the presets on entry and puts them back at the closing brace, so it needs a name:
        // an unnamed object would end at once. What returns is the state before the block, not the
        // reset defaults, as the font name shows; the left margin is not put back.
        const TPrintPresetScope presets;
        PrintFontName = "Arial";
        PrintFontSize = 8;
        PrintFontPitch = 1;
        PrintOrientation = 1;
        PrintPaperSize = 9;
        PrintLeftMargin = 12;  // as the user typed it in the dialog
    }
    EXPECT_EQ(PrintFontName, "Liberation Mono 17cpi");
    EXPECT_EQ(PrintFontSize, 10);
    EXPECT_EQ(PrintFontPitch, 0);
    EXPECT_EQ(PrintOrientation, 0);
    EXPECT_EQ(PrintPaperSize, 0);
    EXPECT_EQ(PrintLeftMargin, 12);
    ResetPrintSettings();
}
