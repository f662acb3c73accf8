// The print options of issue documents: presets, the rules of the kind boxes, and the files
// the dialog reads and writes (INVFOOT.TXT only when changed, the naming options and
// "NPR fara pret vanzare" in BNVDEF.INI, TRANSPORT.TXT); the window bound to its logic.
#include "printing/print_options.h"
#include "printing/print_options_form.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace {

using L = TPrintOptionsLogic;

// The paid amount matters only for the kind FCT here: none or 0.0 gives the plain invoice, while
// another amount, even the negative -3.0, gives the invoice with receipt. EXT, CF and the empty
// kind answer 0, so no box is preset, and for the first two a paid 5.0 does not change that.
TEST(PrintOptions, PresetByKindAndPaidAmount)
{
    struct Case {
        const char* Tip;
        std::optional<double> Paid;
        int Mask;
    } cases[] = {
        {"FCT", std::nullopt, PrintMask::Invoice}, {"FCT", 0.0, PrintMask::Invoice},
        {"FCT", 12.5, PrintMask::InvoiceWithReceipt}, {"FCT", -3.0, PrintMask::InvoiceWithReceipt},
        {"CHI", 10.0, PrintMask::Receipt},         {"AE", std::nullopt, PrintMask::DispatchNote},
        {"BMC", std::nullopt, PrintMask::Voucher}, {"EXT", 5.0, 0},
        {"CF", 5.0, 0},                            {"", std::nullopt, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(PresetPrintMask(c.Tip, c.Paid), c.Mask) << c.Tip;
}

// What the dialog opens with for every preset, with and without pre-printed stationery.
TEST(PrintOptions, OpensWithThePresetTicked)
{
    struct Case {
        int Preset;
        bool PrePrinted;
        // The comment switch handed to Open. It decides the tick only on plain paper with preset 1
        // or 2; on pre-printed stationery the same presets open ticked although false goes in.
        bool CommentIn;
        int Mask;
        bool CommentChecked, CommentEnabled, CommentLabel;
    } cases[] = {
        {1, false, true, 1, true, true, true},    {1, false, false, 1, false, true, true},
        {2, false, true, 2, true, true, true},    {4, false, true, 4, false, false, false},
        {8, false, true, 8, false, false, false}, {16, false, true, 16, false, false, false},
        {0, false, true, 0, false, false, false},
        // Pre-printed: the comment switch is set, the invoice with receipt becomes the invoice.
        {1, true, false, 1, true, true, true},    {2, true, false, 1, true, true, true},
        {4, true, false, 4, false, false, false}, {8, true, false, 8, false, true, false},
        {16, true, false, 16, false, true, false}, {0, true, false, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << c.Preset << (c.PrePrinted ? " pre-printed" : ""));
        // A fresh logic object for each case, so that no tick or enabled state carries over from
        // the preset before it.
        L l;
        l.Open(c.Preset, c.CommentIn, c.PrePrinted);
        EXPECT_EQ(l.Mask(), c.Mask);
        EXPECT_EQ(l.CommentChecked, c.CommentChecked);
        EXPECT_EQ(l.CommentEnabled, c.CommentEnabled);
        EXPECT_EQ(l.CommentLabelVisible, c.CommentLabel);
        EXPECT_EQ(l.InvoiceCaption, c.PrePrinted ? "&Factura pretiparita" : "&Factura");
        // On pre-printed stationery this box is disabled, not hidden.
        EXPECT_EQ(l.Enabled[L::InvoiceWithReceipt], !c.PrePrinted);
        // These two boxes stay hidden for every preset in the table, yet the mask is still the one
        // of the preset. A hidden box can therefore be the ticked one, and code that collects the
        // mask must not skip it.
        EXPECT_FALSE(l.Visible[L::DispatchNote]);
        EXPECT_FALSE(l.Visible[L::Voucher]);
    }
}

// Walks one logic object through clicks and reopenings. Ticking a box has to clear the one ticked
// before, and the comment box and its label follow the new choice at once.
TEST(PrintOptions, TheBoxesExcludeEachOtherTheHiddenOnesToo)
{
    // A dispatch note whose user ticks the invoice prints the invoice only.
    L l;
    // Open ticks the hidden dispatch note box. If the click on the invoice did not clear it, the
    // mask would hold more than the invoice, and the user would have no visible box to untick.
    l.Open(PrintMask::DispatchNote, false, false);
    l.Click(L::Invoice);
    EXPECT_EQ(l.Mask(), PrintMask::Invoice);
    EXPECT_TRUE(l.CommentEnabled);
    EXPECT_TRUE(l.CommentLabelVisible);

    l.Open(PrintMask::Voucher, false, false);
    l.Click(L::Receipt);
    EXPECT_EQ(l.Mask(), PrintMask::Receipt);

    l.Open(PrintMask::Invoice, true, false);
    l.Click(L::InvoiceWithReceipt);
    EXPECT_EQ(l.Mask(), PrintMask::InvoiceWithReceipt);
    l.Click(L::Receipt);  // the comment is not offered under a receipt
    EXPECT_EQ(l.Mask(), PrintMask::Receipt);
    EXPECT_FALSE(l.CommentEnabled);
    EXPECT_FALSE(l.CommentLabelVisible);
    l.Click(L::Invoice);
    EXPECT_EQ(l.Mask(), PrintMask::Invoice);
    EXPECT_TRUE(l.CommentEnabled);
    // A click on the ticked box toggles it off instead of keeping one box chosen, so a mask of 0
    // is a state that callers can meet.
    l.Click(L::Invoice);  // unticked: nothing to print, no comment offered
    EXPECT_EQ(l.Mask(), 0);
    EXPECT_FALSE(l.CommentEnabled);
    EXPECT_FALSE(l.CommentLabelVisible);

    // Hidden and disabled boxes do not take clicks.
    l.Open(PrintMask::Invoice, false, true);
    // The first click meets a hidden box and the second one that pre-printed stationery disables.
    // Both leave the invoice ticked, so a refused click must not clear the other boxes either.
    l.Click(L::DispatchNote);
    l.Click(L::InvoiceWithReceipt);
    EXPECT_EQ(l.Mask(), PrintMask::Invoice);
    // On pre-printed stationery the comment stays offered while the invoice is unticked.
    l.Click(L::Invoice);
    EXPECT_TRUE(l.CommentEnabled);
    // The label goes by the click here: unticking the invoice hides it, while opening pre-printed
    // stationery with preset 0 shows it, as the table of the test above has it.
    EXPECT_FALSE(l.CommentLabelVisible);
}

// Gives each test its own folder for the dialog's files and guards the global settings, because
// Accept writes the naming options into CurrentSettings as well as into BNVDEF.INI.
class PrintOptionsFiles : public testing::Test {
protected:
    TestDir Dir;
    // Copied when the fixture is built, which is before the test body runs and can change the
    // global.
    TSettings Saved = CurrentSettings;
    // GoogleTest calls this after a failed ASSERT too, so later tests do not inherit changed
    // naming options.
    void TearDown() override { CurrentSettings = Saved; }
};

// Compares both the bytes and the modification time around Accept, since a rewrite with equal
// bytes would show only in the time. Afterwards a changed footer must be written, and in UTF-8
// whatever the old encoding was.
TEST_F(PrintOptionsFiles, TheFooterFileIsUntouchedWhenUnchanged)
{
    // An old footer in the Central European code page.
    const QString footer = QString::fromUtf8("Marfa ramane proprietatea furnizorului pana la plata.\nMulțumim!");
    QStringEncoder cp1250("windows-1250");
    // This text has the t with cedilla, which windows-1250 can encode. The footer above uses the t
    // with comma below, which that code page lacks, so the two strings differ in one letter.
    const QByteArray old = cp1250.encode(QString::fromUtf8("Marfa ramane proprietatea furnizorului pana la plata.\nMulţumim!"));
    Dir.write("INVFOOT.TXT", old);
    // Ten days back, so that a rewrite during the test cannot land on the same second by chance.
    const QDateTime stamp = QDateTime::currentDateTime().addDays(-10);
    {
        QFile f(Dir.file("INVFOOT.TXT"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Qt sets the time through an open file, hence the ReadWrite open. The block closes the
        // file before Load reads it.
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    L l;
    l.Load(Dir.path());
    EXPECT_TRUE(l.Footer.startsWith("Marfa ramane"));
    EXPECT_TRUE(l.Accept(Dir.path()));
    EXPECT_EQ(Dir.read("INVFOOT.TXT"), old);
    // Compared in whole seconds, as a file system may store the time more coarsely than QDateTime
    // holds it.
    EXPECT_EQ(QFileInfo(Dir.file("INVFOOT.TXT")).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch());

    l.Footer = footer;
    EXPECT_TRUE(l.Accept(Dir.path()));
    EXPECT_EQ(Dir.read("INVFOOT.TXT"), footer.toUtf8());
    EXPECT_EQ(ReadInvoiceFooter(Dir.path()), footer);

    // No footer file and an empty memo: no file is made.
    TestDir empty;
    L e;
    e.Load(empty.path());
    EXPECT_TRUE(e.Accept(empty.path()));
    EXPECT_FALSE(QFileInfo::exists(empty.file("INVFOOT.TXT")));
}

// Follows the options from the files into the logic and back: Load reads them, the test alters
// them, and Accept must bring them to BNVDEF.INI, TRANSPORT.TXT and CurrentSettings together.
TEST_F(PrintOptionsFiles, NamingNoSalePriceAndTransportAreSavedOnPrint)
{
    TIniFile ini(Dir.file("BNVDEF.INI"));
    ini.WriteBool("Default", "Include DenGest", true);
    ini.WriteBool("Default", "NPR fara pret vanzare", true);
    ASSERT_TRUE(WriteTransport(Dir.path(), {true, "Ion Pop", "AX", "123", "B-10-XYZ", "12.03.2026"}));

    L l;
    l.Load(Dir.path());
    EXPECT_TRUE(l.Naming[L::WarehouseName]);
    EXPECT_TRUE(l.Naming[L::ProductName]);  // the default
    EXPECT_FALSE(l.Naming[L::GroupCode]);
    EXPECT_TRUE(l.NoSalePrice);
    EXPECT_TRUE(l.Transport.Include);
    EXPECT_EQ(l.Transport.Means, "B-10-XYZ");

    // Not printed, the stored texts still show and are saved again.
    ASSERT_TRUE(WriteTransport(Dir.path(), {false, "Ion Pop", "AX", "123", "B-10-XYZ", "12.03.2026"}));
    // A second object reads the rewritten file, while l keeps the values of its own earlier Load,
    // with Include still true.
    L off;
    off.Load(Dir.path());
    EXPECT_FALSE(off.Transport.Include);
    EXPECT_EQ(off.Transport.Name, "Ion Pop");

    l.Naming[L::GroupCode] = true;
    l.Naming[L::ProductName] = false;
    l.NoSalePrice = false;
    l.Transport.Include = false;
    l.Transport.Name = "Ana";
    EXPECT_TRUE(l.Accept(Dir.path()));
    EXPECT_TRUE(CurrentSettings.InvoiceNameGroupCode);
    EXPECT_FALSE(CurrentSettings.InvoiceNameProductName);
    const TIniFile after(Dir.file("BNVDEF.INI"));
    // The fallback is the opposite of the expected value here and in the checks below with true,
    // so a key that was never written fails the test instead of passing by default.
    EXPECT_TRUE(after.ReadBool("Default", "Include CodGr", false));
    EXPECT_FALSE(after.ReadBool("Default", "Include DenProd", true));
    EXPECT_FALSE(ReadNoSalePriceOption(Dir.path()));
    const TIniFile transport(Dir.file("TRANSPORT.TXT"));
    EXPECT_FALSE(transport.ReadBool("Expeditie", "Include", true));
    EXPECT_EQ(transport.ReadString("Expeditie", "Nume", ""), "Ana");
}

// A cancelled dialog must leave the caller's mask and switches alone and write no file, even
// though the logic object was edited before the answer came.
TEST_F(PrintOptionsFiles, ClosingTheDialogChangesNothing)
{
    Dir.write("INVFOOT.TXT", "vechi");
    // The runner takes the place of the window: it gets the opened logic, edits it as a user
    // would, and its return value is the answer, false for closing. The setter hands back the
    // previous runner, which has to be put back afterwards.
    auto old = SetPrintOptionsRunner([](L& l) {
        l.Footer = "nou";
        l.Click(L::Receipt);
        return false;
    });
    int mask = PrintMask::Invoice;
    TPrintSwitches switches{true, false, false};
    EXPECT_FALSE(ExecutePrintOptions(nullptr, Dir.path(), false, mask, switches));
    SetPrintOptionsRunner(old);
    EXPECT_EQ(mask, PrintMask::Invoice);
    EXPECT_TRUE(switches.Comment);
    EXPECT_EQ(Dir.read("INVFOOT.TXT"), "vechi");
    EXPECT_FALSE(QFileInfo::exists(Dir.file("BNVDEF.INI")));
    EXPECT_FALSE(QFileInfo::exists(Dir.file("TRANSPORT.TXT")));
}

TEST_F(PrintOptionsFiles, ConfirmedDialogAnswersTheMaskAndSwitches)
{
    auto old = SetPrintOptionsRunner([](L& l) {
        EXPECT_EQ(l.Mask(), PrintMask::Invoice);  // pre-printed: no invoice with receipt
        EXPECT_TRUE(l.CommentChecked);
        l.ExplanationChecked = true;
        return true;
    });
    // Goes in as the invoice with receipt and comes back as the invoice, because the third
    // argument says the paper is pre-printed.
    int mask = PrintMask::InvoiceWithReceipt;
    TPrintSwitches switches;
    EXPECT_TRUE(ExecutePrintOptions(nullptr, Dir.path(), true, mask, switches));
    SetPrintOptionsRunner(old);
    EXPECT_EQ(mask, PrintMask::Invoice);
    EXPECT_EQ(switches, (TPrintSwitches{true, true, false}));
}

// A failed write has to give false and an error naming the file, and must leave the old footer
// whole.
TEST_F(PrintOptionsFiles, AFooterThatCannotBeWrittenIsReported)
{
    Dir.write("INVFOOT.TXT", "vechi");
    L l;
    l.Load(Dir.path());
    // 400 ASCII letters take 400 bytes in UTF-8, well over the limit of 64 set below, while the
    // five bytes already in the file fit under it.
    l.Footer = QString(400, 'n');
    TScriptedAnswerer answers;
    {
        TFileSizeLimit full(64);  // the disk holds no file of the new footer's length
        ASSERT_TRUE(full.IsSet());
        EXPECT_FALSE(l.Accept(Dir.path()));
    }
    ASSERT_FALSE(l.Errors.isEmpty());
    EXPECT_TRUE(l.Errors.join("\n").contains("INVFOOT.TXT"));
    // The old text must survive, so the file may not be truncated before the new text is known to
    // be stored.
    EXPECT_EQ(Dir.read("INVFOOT.TXT"), "vechi");
}

// Tab goes on from the footer text to the naming boxes below it, as from every other field.
TEST_F(PrintOptionsFiles, TabLeavesTheFooterText)
{
    L l;
    // The folder has no footer file, so the memo starts empty. The check for an empty text after
    // the key press relies on that.
    l.Load(Dir.path());
    l.Open(PrintMask::Invoice, false, false);
    TFactPrnForm form(l);
    form.show();
    form.activateWindow();
    // Key focus moves reliably only in an active window, so the test stops here if the window
    // system does not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.Memo->setFocus();
    QTest::keyClick(form.Memo, Qt::Key_Tab);
    // A QPlainTextEdit takes Tab as a character by default; an empty text shows that the key moved
    // the focus and was not typed.
    EXPECT_TRUE(form.Memo->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form.Naming[0]);
}

// Checks both directions: box clicks reach the logic at once and its answer returns to the
// widgets, while the texts and remaining switches are read from the logic after Store.
TEST_F(PrintOptionsFiles, TheWindowBindsToItsLogic)
{
    Dir.write("INVFOOT.TXT", "subsol");
    L l;
    l.Load(Dir.path());
    l.Open(PrintMask::DispatchNote, false, false);
    TFactPrnForm form(l);
    EXPECT_EQ(form.windowTitle(), "Listeaza...");
    EXPECT_EQ(form.Memo->toPlainText(), "subsol");
    EXPECT_TRUE(form.Box[L::DispatchNote]->isChecked());
    // The form is never shown in this test, so isVisible would be false for all its boxes.
    // isHidden tells the boxes hidden on purpose from the others.
    EXPECT_TRUE(form.Box[L::DispatchNote]->isHidden());
    EXPECT_FALSE(form.CBComment->isEnabled());
    // click() behaves like the user's click and emits clicked, which setChecked does not, so it
    // exercises the path through the logic that unticks the hidden box.
    form.Box[L::Invoice]->click();
    EXPECT_FALSE(form.Box[L::DispatchNote]->isChecked());
    EXPECT_TRUE(form.CBComment->isEnabled());
    EXPECT_EQ(l.Mask(), PrintMask::Invoice);
    form.CBComment->click();
    form.ExplCB->setChecked(true);
    form.Memo->setPlainText("alt subsol");
    form.ETransp->setText("CJ-01-AAA");
    form.CBEXp->setChecked(true);
    form.Naming[3]->setChecked(true);  // "Cod gestiune"
    form.Store();
    EXPECT_TRUE(l.CommentChecked);
    EXPECT_TRUE(l.ExplanationChecked);
    EXPECT_EQ(l.Footer, "alt subsol");
    EXPECT_EQ(l.Transport.Means, "CJ-01-AAA");
    EXPECT_TRUE(l.Transport.Include);
    EXPECT_TRUE(l.Naming[L::WarehouseCode]);
}

}  // namespace
