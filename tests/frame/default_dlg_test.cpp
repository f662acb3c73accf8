/*
 * Drives the options dialog through its own widgets and compares what it shows with the live
 * settings in memory and the bytes of BNVDEF.INI. The fixture loads a small known file before a
 * test starts, and open() gives the dialog a snapshot of the resulting settings, so edits stay in
 * that snapshot until OK validates, saves and applies them. Messages are collected by a scripted
 * answerer, which lets a test count them and read their text. A typical test edits widgets,
 * presses OK or Cancel, then checks memory, file and messages.
 */
#include "controls/program_utils.h"
#include "frame/default_dlg.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "frame/window_mnemonics.h"
#include "platform/core/formats.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>
#include <QTabBar>
#include <QTest>
#include <functional>
#include <QTimer>
#include <QToolButton>

namespace {

// The live settings, the program INI and WorkingDir are shared by the whole process, so they are
// set up before a test and put back after it; otherwise one test's edits would be the next one's
// starting values.
class DefaultDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(program.path());
        CreateExeIni();
        // Lots on, VAT 24, epsilon 0.001 and 3 decimals all differ from the defaults (off, 19,
        // 0.00001 and 2), so a dialog showing defaults instead of loaded values would be noticed.
        db.write("BNVDEF.INI", "[Default]\r\nCLot=1\r\nCfTVA=24\r\nEpsilon=0.001\r\nNr zecimale lei=3\r\n"
                               "[Series]\r\nSerFact=GP\r\nFactN1=100\r\n");
        // ShowDefaultsDialog() takes no folder and finds this database through WorkingDir; tests
        // using open() pass the folder themselves.
        WorkingDir = db.path();
        LoadDefaults(db.path());
        // Reference bytes for the tests in which nothing may be saved.
        fileBefore = db.read("BNVDEF.INI");
    }
    void TearDown() override
    {
        // TearDown() runs before the members are destroyed, so the program INI is released while
        // its temporary folder still exists.
        FreeExeIni();
        ApplySettings(TSettings{});
        WorkingDir.clear();
    }
    // A dialog over the live settings, shown so that focus moves as for a user.
    std::unique_ptr<TDefaultDlg> open(const QString& dir)
    {
        // Without a parent, the unique_ptr is the sole owner. The last argument is the folder OK
        // saves to, which a test can choose independently of the one the settings came from.
        auto dlg = std::make_unique<TDefaultDlg>(nullptr, CaptureSettings(), QStringList{"EUR", "USD", "RON"}, dir);
        dlg->show();
        // The focus checks need an active window, so activation is requested and waited for. A
        // timeout is recorded as a failure, but the dialog is still returned.
        QApplication::setActiveWindow(dlg.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }

    TestDir program, db;
    QByteArray fileBefore;
    // As a member it exists before SetUp() loads the file, so a warning raised by that load would
    // be counted too.
    TScriptedAnswerer answers;
};

}  // namespace

TEST_F(DefaultDlgTest, ShowsTheLiveValuesOnTheCalculationPage)
{
    auto dlg = open(db.path());
    EXPECT_EQ(dlg->windowTitle(), "Optiuni");
    // The loop below indexes seven titles, so any other count ends the test here.
    ASSERT_EQ(dlg->Pages->count(), 7);
    // This order defines the page numbers used in the other tests: 0 default values, 1 series, 2
    // calculation, 3 VAT rates.
    const QStringList titles{"&Valori implicite", "&Serii de acte", "&Optiuni de &calcul", "Coeficienti &TVA",
                             "&Formulare pretiparita", "&Jurnale TVA", "&Acces"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dlg->Pages->tabText(i), titles[i]);
    EXPECT_EQ(dlg->Pages->currentIndex(), 2);
    EXPECT_TRUE(dlg->LotCheckBox->isChecked());
    EXPECT_EQ(dlg->CfTVA->value(), 24);
    EXPECT_EQ(dlg->EpsLabel->text(), "0.001");
    // The file has no such key, so this is the default. The same goes for the currency and the VAT
    // account below.
    EXPECT_EQ(dlg->EpsLabel1->text(), "0.01");
    EXPECT_EQ(dlg->NrZecLeiEd->text(), "3");
    EXPECT_EQ(dlg->FactSerEdit->text(), "GP");
    EXPECT_EQ(dlg->FactNoFrom->value(), 100);
    // USD is second in the list given to the dialog, so the box has to select the live currency
    // and not rest on its first entry.
    EXPECT_EQ(dlg->ComboBox1->currentText(), "USD");
    EXPECT_TRUE(dlg->RadioPeriod->isChecked());
    EXPECT_EQ(dlg->ExampleLabel->text(), "12,345.67");
    EXPECT_EQ(dlg->EditTVA_I->text(), "4426");
    EXPECT_EQ(dlg->EditFurn->maxLength(), 12);
    // No layout editor is part of the program yet: its buttons do nothing.
    EXPECT_FALSE(dlg->FacturiBtn->isEnabled());
    EXPECT_FALSE(dlg->AvizeBtn->isEnabled());
    // The edited copy equals the live settings until the user changes something.
    EXPECT_EQ(dlg->Edited(), CaptureSettings());
}

TEST_F(DefaultDlgTest, BadNumbersAreRefusedNamingTheirFieldAndNothingIsSaved)
{
    // One bad edit, the page the dialog must turn to, and the exact message it must give.
    struct Case {
        std::function<void(TDefaultDlg&)> edit;
        int page;
        QString message;
    };
    // The rows are bad in different ways: 12 to 5 is a reversed range, 250 exceeds 100, a lone
    // minus and abc are no numbers, 12,5 has a fraction in a whole-number field, and 11 is one
    // above the limit of 10.
    const std::vector<Case> cases = {
        {[](TDefaultDlg& d) { d.FactNoFrom->setText("12"); d.FactNoTo->setText("5"); }, 1, BadSeriesRangeMessage("Facturi")},
        {[](TDefaultDlg& d) { d.CfTVA->setText("250"); }, 3, BadNumberMessage("Cota TVA implicita (%)", 0, 100, 2)},
        {[](TDefaultDlg& d) { d.TVA11Edit->setText("-"); }, 3, BadNumberMessage("Jurnale TVA - cota redusa (%)", 0, 100, 2)},
        {[](TDefaultDlg& d) { d.ChNrEdit->setText("12,5"); }, 1, BadNumberMessage("Primul numar de chitanta", 0, 999999999999.0, 0)},
        {[](TDefaultDlg& d) { d.EpsLabel->setText("abc"); }, 2, BadNumberMessage("Stoc zero (epsilon)", 0, 1, 10)},
        {[](TDefaultDlg& d) { d.NrZecLeiEd->setText("11"); }, 2, BadNumberMessage("Nr. zecimale lei", 2, 10, 0)},
    };
    for (const Case& c : cases) {
        // A new dialog for each row, so that the bad value of one row is not still there to be
        // reported in the next.
        auto dlg = open(db.path());
        // The answerer outlives the dialogs; without this the count below would include the
        // previous row's message.
        answers.messages.clear();
        c.edit(*dlg);
        dlg->OKBtnClick();
        EXPECT_NE(dlg->result(), QDialog::Accepted) << c.message.toStdString();
        ASSERT_EQ(answers.messages.size(), 1u) << c.message.toStdString();
        EXPECT_EQ(answers.messages[0].text, c.message);
        EXPECT_EQ(dlg->Pages->currentIndex(), c.page) << c.message.toStdString();
        EXPECT_EQ(db.read("BNVDEF.INI"), fileBefore);
    }
    // Typed values are taken as typed.
    auto dlg = open(db.path());
    // A comma is accepted as decimal mark although a point is in force: 0,05 must arrive as 0.05.
    dlg->EpsLabel->setText("0,05");
    dlg->NrZecLeiEd->setText("4");
    dlg->CfTVA->setText("19");
    dlg->OKBtnClick();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << answers.Texts().join('|').toStdString();
    EXPECT_EQ(StockEpsilon, 0.05);
    EXPECT_EQ(LeiDecimals, 4);
    EXPECT_EQ(DefaultVatRate, 19);
}

TEST_F(DefaultDlgTest, AltCOpensTheCalculationPageAndAllTabsFit)
{
    auto dlg = open(db.path());
    // Starting from page 0 means that only the key can lead to page 2. That page's title marks two
    // letters, and the C is the one tested.
    dlg->Pages->setCurrentIndex(0);
    dlg->show();
    QTest::keyClick(dlg.get(), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(dlg->Pages->currentIndex(), 2);
    // At its smallest width the dialog must still have room for the whole tab bar.
    EXPECT_GE(dlg->minimumSizeHint().width(), dlg->Pages->tabBar()->sizeHint().width());
    EXPECT_LE(dlg->CfTVA->sizeHint().height(), dlg->EditFurn->sizeHint().height());
}

// On every page each Alt+<key> has one owner (a page tab, a button or a field's label), so
// the key acts instead of only moving the focus between two.
TEST_F(DefaultDlgTest, EveryKeyOfEveryPageHasOneOwner)
{
    SetLayoutEditorLauncher([](QWidget*, const QString&) {});  // the layout buttons usable
    auto dlg = open(db.path());
    // The launcher is process-wide, so it is withdrawn at once; other tests expect the layout
    // buttons to be disabled.
    SetLayoutEditorLauncher(nullptr);
    QStringList clashes;
    for (int page = 0; page < dlg->Pages->count(); ++page) {
        dlg->Pages->setCurrentIndex(page);
        // Handles the events of the page change first, so that owners are looked up among the
        // widgets of the new page.
        QApplication::processEvents();
        // Qt's key codes for A to Z and 0 to 9 equal the character codes, which is what makes the
        // cast below valid.
        for (const QChar c : QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
            const QKeySequence key(QKeyCombination(Qt::AltModifier, Qt::Key(c.unicode())));
            const QList<QWidget*> owners = MnemonicOwners(dlg.get(), key);
            // A key without an owner is fine. Clashes are gathered so that one failure lists them
            // all.
            if (owners.size() > 1)
                clashes << QString("%1 on %2").arg(key.toString(), dlg->Pages->tabText(page));
        }
    }
    EXPECT_TRUE(clashes.isEmpty()) << clashes.join(", ").toStdString();
}

TEST_F(DefaultDlgTest, CancelLeavesEverythingAsItWas)
{
    const TSettings live = CurrentSettings;
    const QChar decimal = FormatSettings().DecimalSeparator;
    auto dlg = open(db.path());
    dlg->LotCheckBox->setChecked(false);
    dlg->CfTVA->setValue(5);
    dlg->EditFurn->setText("402");
    dlg->RadioComa->click();
    // One step is a factor of ten: 0.001 becomes 0.01, shown below as 0,01 because the comma was
    // chosen just before.
    dlg->EpsilonUpBtn->click();
    dlg->Epsilon1DownBtn->click();
    dlg->UpDownLeiUp->click();
    dlg->UpDownValutaUp->click();
    dlg->VersCB->setChecked(false);
    // The separator radio shows its example without changing the program's separators.
    EXPECT_EQ(dlg->ExampleLabel->text(), "12.345,67");
    EXPECT_EQ(dlg->EpsLabel->text(), "0,01");
    EXPECT_EQ(FormatSettings().DecimalSeparator, decimal);
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(CurrentSettings, live);
    EXPECT_EQ(FormatSettings().DecimalSeparator, decimal);
    EXPECT_EQ(db.read("BNVDEF.INI"), fileBefore);
    // The key was absent from the program INI, and cancelling may not create it.
    EXPECT_FALSE(ExeIni()->ValueExists("Options", "Check for new version"));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(DefaultDlgTest, OkSavesAndAppliesWhatWasEdited)
{
    auto dlg = open(db.path());
    dlg->LotCheckBox->setChecked(false);
    dlg->ComenziCheckBox->setChecked(true);
    dlg->CfTVA->setValue(9.5);
    dlg->TVA11Edit->setValue(5);
    dlg->EditMf->setText("371.01");
    // Four parts would be refused in a checked account field; here they must be saved as typed.
    dlg->EditAcc->setText("446.1.2.3");   // not checked
    dlg->ComboBox1->setCurrentText("EUR");
    dlg->MSCombo->setCurrentText("CJ");
    dlg->FactNoTo->setValue(500);
    dlg->RadioComa->click();
    dlg->RBGetPercent->click();
    dlg->Grila->click();
    // Three steps down from 0.001: 0.0001, 0.00001, 0.000001.
    for (int i = 0; i < 3; ++i)
        dlg->EpsilonDownBtn->click();
    // Decimals run from 2 to 10, so ten steps reach the upper limit from any start and the surplus
    // ones must be ignored.
    for (int i = 0; i < 10; ++i)
        dlg->UpDownValutaUp->click();
    dlg->BackupCB->setChecked(false);
    dlg->EditIncludeJurnVanz->setText("FCT;CF");
    dlg->OKBtnClick();
    ASSERT_EQ(dlg->result(), QDialog::Accepted) << answers.Texts().join('|').toStdString();

    EXPECT_FALSE(LotsEnabled);
    EXPECT_TRUE(OrdersEnabled);
    EXPECT_EQ(DefaultVatRate, 10);       // rounded on OK, as in the file
    EXPECT_EQ(VatRateReduced, 5);
    EXPECT_EQ(DefaultAccountGoods, "371.01");
    EXPECT_EQ(DefaultAccountExcise, "446.1.2.3");
    EXPECT_EQ(RefCurrency, "EUR");
    EXPECT_EQ(CountyInitials, "CJ");
    EXPECT_EQ(InvoiceLastNumber, 500);
    EXPECT_TRUE(SalePriceFromMarkup);
    EXPECT_TRUE(DiscountFromGrid);
    EXPECT_EQ(StockEpsilon, 0.000001);
    EXPECT_EQ(CurrencyDecimals, 10);
    EXPECT_FALSE(DailyBackupEnabled);
    EXPECT_EQ(SalesJournalTypes, "FCT;CF");
    EXPECT_EQ(FormatSettings().DecimalSeparator, ',');
    EXPECT_EQ(FormatSettings().ThousandSeparator, '.');

    TIniFile file(db.file("BNVDEF.INI"));
    EXPECT_EQ(file.ReadString("Default", "CfTVA", ""), "10");
    // Written with a point although the comma is in force by now, so the file does not depend on
    // the separator.
    EXPECT_EQ(file.ReadString("Default", "Epsilon", ""), "0.000001");
    EXPECT_EQ(file.ReadString("Default", "Decimal separator", ""), "Coma");
    // This switch is kept in the program INI, not in the database's file.
    EXPECT_EQ(ExeIni()->ReadString("Options", "Backup BD zilnic", ""), "0");
    // Memory and file agree.
    const TSettings live = CurrentSettings;
    // The reload replaces the live settings with the file's. A rate left at 9.5 in memory but
    // written as 10 would show here.
    LoadDefaults(db.path());
    EXPECT_EQ(CurrentSettings, live);
}

TEST_F(DefaultDlgTest, OkRefusesABadAccountAndStaysOnIt)
{
    const TSettings live = CurrentSettings;
    auto dlg = open(db.path());
    dlg->EditCh->setText("607.1.1.1");
    dlg->EditMf->setText("37100000000");   // 11 characters before the point
    dlg->EditTVA_E->setText("4427.1");
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // A dialog that was not closed reports Rejected as well, so only its visibility shows that OK
    // left it open.
    EXPECT_TRUE(dlg->isVisible());
    // Two accounts are bad but one message appears: checking stops at the first.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, "Specificati contul in format (9)999.(9)99.(9)99 !");
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(dlg->Pages->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), dlg->EditMf);   // goods is checked before expense
    EXPECT_EQ(dlg->EditMf->selectedText(), "37100000000");
    EXPECT_EQ(CurrentSettings, live);
    EXPECT_EQ(db.read("BNVDEF.INI"), fileBefore);

    dlg->EditMf->setText("371");
    dlg->OKBtnClick();
    // The expense account was bad all along and is reached only now that goods passes.
    EXPECT_EQ(QApplication::focusWidget(), dlg->EditCh);
    dlg->EditCh->setText("607");
    dlg->OKBtnClick();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(DefaultAccountVatOut, "4427.1");
}

TEST_F(DefaultDlgTest, LeavingABadAccountPutsTheFocusBack)
{
    auto dlg = open(db.path());
    dlg->Pages->setCurrentIndex(0);
    dlg->EditFurn->setFocus();
    QTest::keyClicks(dlg->EditFurn, ".1.2.3");
    dlg->EditCln->setFocus();
    // Runs the event loop, so that a message or focus change queued on leaving the field has
    // happened before the checks.
    QTest::qWait(20);
    ASSERT_EQ(answers.Texts(), QStringList{"Specificati contul in format (9)999.(9)99.(9)99 !"});
    EXPECT_EQ(QApplication::focusWidget(), dlg->EditFurn);
    EXPECT_EQ(dlg->EditFurn->selectedText(), "401.1.2.3");

    // A good code passes; the three other accounts are not checked.
    dlg->EditFurn->setText("401.1");
    dlg->EditAcc->setFocus();
    dlg->EditAcc->setText("x.y.z.w");
    dlg->EditAd->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(answers.messages.size(), 1u);

    // Leaving for Cancel is not checked.
    dlg->EditCln->setFocus();
    // Four parts again: moving on to another field would bring the message, but Cancel must close
    // without one.
    dlg->EditCln->setText("4.1.1.1");
    QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
}

TEST_F(DefaultDlgTest, SpinButtonsKeepTheirLimits)
{
    auto dlg = open(db.path());
    // Three steps lead from 0.001 to the limit of 1; the other seven must change nothing.
    for (int i = 0; i < 10; ++i)
        dlg->EpsilonUpBtn->click();
    EXPECT_EQ(dlg->EpsLabel->text(), "1");
    // This epsilon has a higher limit: five steps lead from 0.01 to 1000.
    for (int i = 0; i < 10; ++i)
        dlg->Epsilon1UpBtn->click();
    EXPECT_EQ(dlg->EpsLabel1->text(), "1000");
    // Ten steps lead from 1 to the lower limit, which must be shown in plain decimals and not as
    // 1e-10.
    for (int i = 0; i < 20; ++i)
        dlg->EpsilonDownBtn->click();
    EXPECT_EQ(dlg->EpsLabel->text(), "0.0000000001");
    for (int i = 0; i < 5; ++i)
        dlg->UpDownLeiDown->click();
    EXPECT_EQ(dlg->NrZecLeiEd->text(), "2");
    for (int i = 0; i < 12; ++i)
        dlg->UpDownLeiUp->click();
    EXPECT_EQ(dlg->NrZecLeiEd->text(), "10");
    const TSettings edited = dlg->Edited();
    // An exact comparison: ten steps by a factor of ten may leave no rounding error behind.
    EXPECT_EQ(edited.StockEpsilon, 1e-10);
    EXPECT_EQ(edited.MoneyEpsilon, 1000);
    EXPECT_EQ(edited.LeiDecimals, 10);
    EXPECT_EQ(StockEpsilon, 0.001);   // the live value is untouched
}

TEST_F(DefaultDlgTest, AFailedSaveKeepsTheDialogAndTheLiveValues)
{
    const TSettings live = CurrentSettings;
    // A folder nobody can create BNVDEF.INI in, even as root.
    auto dlg = open("/proc/self/");
    dlg->LotCheckBox->setChecked(false);
    dlg->RadioComa->click();
    dlg->OKBtnClick();
    // Still open after OK, so the user can try again or cancel.
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].type, mtError);
    EXPECT_TRUE(answers.messages[0].text.startsWith("Eroare la salvarea fisierului /proc/self/BNVDEF.INI!"));
    // Saving comes before applying; in the other order the changed lots switch would already be
    // live here.
    EXPECT_EQ(CurrentSettings, live);
    EXPECT_EQ(FormatSettings().DecimalSeparator, '.');
    EXPECT_FALSE(dlg->LotCheckBox->isChecked());   // the user's edits are still there
}

TEST_F(DefaultDlgTest, ShowDefaultsDialogAnswersWhetherConfirmed)
{
    // ShowDefaultsDialog() blocks in its own event loop, so the click is queued beforehand and
    // fires inside that loop. The button is found by object name, and its name is captured as a
    // pointer, which must outlive this call as a literal does.
    auto pressLater = [](const char* button) {
        QTimer::singleShot(0, [button] {
            if (auto* dlg = qobject_cast<TDefaultDlg*>(QApplication::activeModalWidget()))
                dlg->findChild<QPushButton*>(button)->click();
        });
    };
    pressLater("CancelBtn");
    EXPECT_FALSE(ShowDefaultsDialog(nullptr));
    pressLater("OKBtn");
    EXPECT_TRUE(ShowDefaultsDialog(nullptr));
    // Confirming unchanged settings writes them all.
    TIniFile file(db.file("BNVDEF.INI"));
    EXPECT_EQ(file.ReadString("Default", "CLot", ""), "1");
    // The fixture's file lacks this key, so finding it shows that unedited settings are written
    // too.
    EXPECT_EQ(file.ReadString("Default", "SellPrice", ""), "Fetch");
}

TEST_F(DefaultDlgTest, LayoutEditorButtonsUseTheInstalledEditor)
{
    QStringList opened;
    SetLayoutEditorLauncher([&](QWidget*, const QString& file) { opened << file; });
    {
        auto dlg = open(db.path());
        // click() does nothing on a disabled button, so the test ends here if the launcher was not
        // picked up.
        ASSERT_TRUE(dlg->FacturiBtn->isEnabled());
        dlg->FacturiBtn->click();
        dlg->AvizeBtn->click();
    }
    SetLayoutEditorLauncher(nullptr);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(opened, (QStringList{"Factura.INI", "Aviz.INI"}));
}

TEST_F(DefaultDlgTest, MenuItemOpensTheDialogOnlyWithoutChildWindows)
{
    TMainForm form;
    WorkingDir = db.path();
    // Queued before the handler runs, because the handler returns only after the modal dialog has
    // closed.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TDefaultDlg*>(QApplication::activeModalWidget()))
            dlg->CancelBtn->click();
    });
    ASSERT_TRUE(form.RunHandler("Valoriimplicite1Click"));
    EXPECT_TRUE(answers.messages.empty());

    // One child window is enough for the refusal. No click is queued this time, so a dialog opened
    // by mistake would block the test.
    form.MdiArea()->addSubWindow(new QWidget)->show();
    form.RunHandler("Valoriimplicite1Click");
    EXPECT_EQ(answers.Texts(), QStringList{"Inchideti toate ferestrele!"});
}
