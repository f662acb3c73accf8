/*
 * Runs the firm data dialog and the settings dialog against a database with the full schema and
 * checks what reaches the tables, the global settings and BNVDEF.INI. The two dialogs share a
 * rule: nothing takes effect until the user confirms, and a refused or failed confirmation leaves
 * the dialog open and the global values as they were. The rights are also tested below the dialog,
 * through TRightsEditing, whose changes stay in memory until Save. Message boxes are answered by
 * the fixture's recorder, so a test can check both their texts and their absence.
 */
#include "controls/program_utils.h"
#include "frame/app_exception.h"
#include "frame/default_dlg.h"
#include "frame/firm_data.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// A fresh firm database with the whole schema; the program's settings point at it.
class SettingsDbTest : public SchemaDbTest {
protected:
    // A skip or a fatal failure in the base SetUp returns only from that function, so both are
    // asked for before anything uses the directory. The global ::WorkingDir is then set from the
    // fixture's member of the same name, since the program reads the global one.
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetProgramDir(m_dir->path());
        CreateExeIni();
        ::WorkingDir = WorkingDir;
        ApplySettings(TSettings{});
    }
    // Takes the global state down before the base class ends the database, so the next test starts
    // with default settings and no working directory.
    void TearDown() override
    {
        FreeExeIni();
        ApplySettings(TSettings{});
        ::WorkingDir.clear();
        SchemaDbTest::TearDown();
    }
    // No separator is added, so WorkingDir must already end with one. Tests also use the file's
    // absence as proof that nothing was saved.
    QString bnvdef() const { return WorkingDir + "BNVDEF.INI"; }
    // A table name cannot be bound as a parameter, so it is put into the text; pass only fixed
    // names.
    int Count(const char* table) { return Scalar(QString("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt(); }
    // The fiscal code follows from the number, so firm 2 gets "RO2" and a test can tell which
    // record a field shows.
    void AddFirm(int cod, const QString& name)
    {
        Db().Exec("INSERT INTO \"Firmdata\" (\"Cod\", \"Denumire\", \"Cod fiscal\") VALUES (?, ?, ?)",
                  {cod, name, QString("RO%1").arg(cod)});
    }
    // The rights table as the program makes it, plus a level 1 without "Retur".
    void TwoLevels()
    {
        // Reading level 0 from the empty table writes the administrator's record, which becomes
        // the first of the two levels.
        TRightsRecord r;
        ASSERT_TRUE(ReadRights(Db(), 0, r));
        // The row is made with its key alone and then filled field by field; the bound value n !=
        // "Retur" is false for that one right and true for the others.
        Db().Exec("INSERT INTO \"Acces\" (\"Niv_acces\") VALUES (?)", {1});
        for (const QString& n : RightNames())
            Db().Exec(QString("UPDATE \"Acces\" SET \"%1\" = ? WHERE \"Niv_acces\" = ?").arg(n), {n != "Retur", 1});
    }
    template <class Dlg>
    void show(Dlg& dlg)
    {
        // Key presses and focus checks need an active window, so the helper waits until the dialog
        // has become one.
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    TScriptedAnswerer answers;
};

}  // namespace

// ---- firm data -------------------------------------------------------------------------

TEST_P(SettingsDbTest, EmptyFirmTableNeedsAnOrderNumber)
{
    FirmNo = 0;
    TFirmDataDlg dlg(nullptr, Db(), WorkingDir);
    show(dlg);
    EXPECT_EQ(dlg.windowTitle(), "Datele unitatii");
    EXPECT_EQ(dlg.Pages->tabText(0), "&Editeaza");
    EXPECT_EQ(dlg.Editing().Table().State(), dsInsert);   // a new, empty record to type into
    dlg.Edit("Denumire")->setFocus();
    QTest::keyClicks(dlg.Edit("Denumire"), "Gradinita Voinicelul");
    // "Cod" is still blank, so the click must be refused before anything is stored, and the focus
    // moves to the field that needs filling.
    dlg.ValideazaClick();
    EXPECT_EQ(answers.Texts(), QStringList{"Specificati un numar de ordine!"});
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Edit("Cod"));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Count("Firmdata"), 0);
    EXPECT_EQ(FirmNo, 0);
    EXPECT_FALSE(QFile::exists(bnvdef()));
    EXPECT_EQ(dlg.Edit("Denumire")->text(), "Gradinita Voinicelul");   // nothing typed is lost

    // Fields are wide enough for a name, an address or an IBAN.
    const int chars = dlg.Edit("Denumire")->fontMetrics().averageCharWidth();
    EXPECT_GE(dlg.Edit("Denumire")->width(), 50 * chars);
    // The longest IBAN has 34 characters.
    EXPECT_GE(dlg.Edit("Cont")->width(), 34 * chars);

    // The number was the only thing missing: the same record, with the name typed before the
    // refusal, can now be stored.
    QTest::keyClicks(dlg.Edit("Cod"), "1");
    dlg.ValideazaClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Scalar("SELECT \"Denumire\" FROM \"Firmdata\" WHERE \"Cod\" = ?", {1}).toString(), "Gradinita Voinicelul");
    EXPECT_EQ(FirmNo, 1);
    EXPECT_EQ(TIniFile(bnvdef()).ReadString("Default", "FirmNo", ""), "1");
}

TEST_P(SettingsDbTest, ValideazaChoosesTheCurrentRecord)
{
    AddFirm(1, "Sediul");
    AddFirm(2, "Filiala Cluj");
    AddFirm(3, "Filiala Iasi");
    // Puts another key into the file beforehand, so the test can show that saving FirmNo rewrites
    // only its own entry.
    TIniFile(bnvdef()).WriteString("Default", "CLot", "1");
    FirmNo = 1;
    TFirmDataDlg dlg(nullptr, Db(), WorkingDir);
    show(dlg);
    EXPECT_EQ(dlg.Edit("Denumire")->text(), "Sediul");
    dlg.NextClick();
    EXPECT_EQ(dlg.Edit("Denumire")->text(), "Filiala Cluj");
    EXPECT_EQ(dlg.Edit("Cod fiscal")->text(), "RO2");
    dlg.ValideazaClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(FirmNo, 2);
    TIniFile file(bnvdef());
    EXPECT_EQ(file.ReadString("Default", "FirmNo", ""), "2");
    EXPECT_EQ(file.ReadString("Default", "CLot", ""), "1");   // nothing else touched
    // Accepting also closes the dialog's table, so no record stays open after the choice.
    EXPECT_FALSE(dlg.Editing().Table().Active());
}

TEST_P(SettingsDbTest, FirmDialogOpensOnTheFirmInUse)
{
    AddFirm(1, "Sediul");
    AddFirm(3, "Filiala Iasi");
    struct Case { int firmNo; const char* shown; };
    // Firm 9 does not exist, so the dialog falls back to the first record instead of opening
    // empty.
    for (const Case& c : {Case{3, "Filiala Iasi"}, Case{1, "Sediul"}, Case{9, "Sediul"}}) {
        FirmNo = c.firmNo;
        TFirmDataDlg dlg(nullptr, Db(), WorkingDir);
        EXPECT_EQ(dlg.Edit("Denumire")->text(), c.shown) << c.firmNo;
    }
}

TEST_P(SettingsDbTest, ClosingWithoutValideazaChangesNothing)
{
    AddFirm(1, "Sediul");
    AddFirm(2, "Filiala Cluj");
    FirmNo = 1;
    {
        TFirmDataDlg dlg(nullptr, Db(), WorkingDir);
        show(dlg);
        dlg.NextClick();
        dlg.Edit("Denumire")->setFocus();
        // Selecting the old text makes the typing replace it; the first key puts the table into
        // edit state, and that pending edit is what closing must drop.
        dlg.Edit("Denumire")->selectAll();
        QTest::keyClicks(dlg.Edit("Denumire"), "Alt nume");
        EXPECT_EQ(dlg.Editing().Table().State(), dsEdit);
        dlg.close();   // the window's close box
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    // FirmNo stays 1 although the dialog had already moved on to firm 2: moving through the
    // records chooses nothing.
    EXPECT_EQ(FirmNo, 1);
    EXPECT_FALSE(QFile::exists(bnvdef()));
    EXPECT_EQ(Scalar("SELECT \"Denumire\" FROM \"Firmdata\" WHERE \"Cod\" = ?", {2}).toString(), "Filiala Cluj");
    EXPECT_TRUE(answers.messages.empty());
}

TEST_P(SettingsDbTest, FirmRecordsAreAddedAndDeletedFromTheKeyboard)
{
    AddFirm(1, "Sediul");
    FirmNo = 1;
    TFirmDataDlg dlg(nullptr, Db(), WorkingDir);
    show(dlg);
    dlg.Edit("Denumire")->setFocus();
    QTest::keyClick(dlg.Edit("Denumire"), Qt::Key_Insert);
    EXPECT_EQ(dlg.Editing().Table().State(), dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), dlg.Edit("Cod"));
    EXPECT_TRUE(dlg.Edit("Denumire")->text().isEmpty());
    // Leaving the new record without a number is refused.
    QTest::keyClicks(dlg.Edit("Denumire"), "Punct de lucru");
    // Moving to another record first tries to store the current one, so PageUp meets the same
    // check as the confirm button, and the refusal keeps the dialog on the new record.
    QTest::keyClick(dlg.Edit("Denumire"), Qt::Key_PageUp);
    EXPECT_EQ(answers.Texts(), QStringList{"Specificati un numar de ordine!"});
    EXPECT_EQ(dlg.Editing().Table().State(), dsInsert);
    // The same number twice: the duplicate warning, nothing written.
    QTest::keyClicks(dlg.Edit("Cod"), "1");
    QTest::keyClick(dlg.Edit("Cod"), Qt::Key_PageUp);
    ASSERT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(answers.messages[1].text, QString::fromUtf8(kDuplicateRecordWarning));
    EXPECT_EQ(Count("Firmdata"), 1);
    // Typing 4 over the taken number 1 makes the record valid. PageUp now stores it, raising the
    // count from 1 to 2, and then goes on to firm 1, which the next step deletes.
    dlg.Edit("Cod")->selectAll();
    QTest::keyClicks(dlg.Edit("Cod"), "4");
    QTest::keyClick(dlg.Edit("Cod"), Qt::Key_PageUp);
    EXPECT_EQ(Count("Firmdata"), 2);
    EXPECT_EQ(dlg.Edit("Cod")->text(), "1");
    // Ctrl+Delete deletes the current record.
    QTest::keyClick(dlg.Edit("Cod"), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Count("Firmdata"), 1);
    EXPECT_EQ(dlg.Edit("Cod")->text(), "4");
}

TEST_P(SettingsDbTest, AFailedFirmNoSaveKeepsTheDialogAndTheFirm)
{
    AddFirm(1, "Sediul");
    AddFirm(2, "Filiala");
    FirmNo = 1;
    // On Linux no new file can be created in this directory, not even by root, so writing the ini
    // file fails.
    TFirmDataDlg dlg(nullptr, Db(), "/proc/self/");
    show(dlg);
    dlg.NextClick();
    dlg.ValideazaClick();
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].type, mtError);
    EXPECT_TRUE(answers.messages[0].text.startsWith("Eroare la salvarea fisierului"));
    // The global number must change only after the file is written; otherwise the running program
    // and the next start would use different firms.
    EXPECT_EQ(FirmNo, 1);
}

TEST_P(SettingsDbTest, UnitateaMenuItemRunsTheFirmDialog)
{
    AddFirm(1, "Sediul");
    AddFirm(2, "Filiala");
    FirmNo = 1;
    // ShowFirmData blocks in its modal dialog, so the clicks are queued beforehand and run inside
    // the dialog's event loop.
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<TFirmDataDlg*>(QApplication::activeModalWidget())) {
            dlg->NextClick();
            dlg->ValideazaClick();
        }
    });
    ShowFirmData(nullptr);
    EXPECT_EQ(FirmNo, 2);
    EXPECT_EQ(TIniFile(bnvdef()).ReadString("Default", "FirmNo", ""), "2");
}

// ---- settings dialog: currencies and rights --------------------------------------------

TEST_P(SettingsDbTest, CurrencyCodesComeFromTheCurrencyTable)
{
    // Inserted in reverse alphabetical order, so the expected list proves that the codes are
    // sorted.
    for (const char* code : {"USD", "EUR", "CHF"})
        Db().Exec("INSERT INTO \"Valuta\" (\"Moneda\", \"Denumire\") VALUES (?, ?)", {code, code});
    EXPECT_EQ(ReadCurrencyCodes(Db()), (QStringList{"CHF", "EUR", "USD"}));
    TDefaultDlg dlg(nullptr, CaptureSettings(), ReadCurrencyCodes(Db()), WorkingDir, &Db());
    ASSERT_EQ(dlg.ComboBox1->count(), 3);
    EXPECT_EQ(dlg.ComboBox1->itemText(0), "CHF");
    // USD is the last item, so the selection cannot simply be the first entry of the list.
    EXPECT_EQ(dlg.ComboBox1->currentText(), "USD");
}

TEST_P(SettingsDbTest, RightsAreEditedOnACopyAndSavedOnOk)
{
    TwoLevels();
    // Grid column 0 holds the level, so a right's column is its index in RightNames() plus 1; the
    // 46 rights and the level make 47 columns.
    const int retur = int(RightNames().indexOf("Retur")) + 1;
    const int docIn = int(RightNames().indexOf("Doc_in")) + 1;
    {
        TDefaultDlg dlg(nullptr, CaptureSettings(), {}, WorkingDir, &Db());
        ASSERT_NE(dlg.AccesGrid, nullptr);
        EXPECT_EQ(dlg.AccesGrid->horizontalHeaderItem(0)->text(), "Nivel de acces");
        EXPECT_EQ(dlg.AccesGrid->columnCount(), 47);
        ASSERT_EQ(dlg.AccesGrid->rowCount(), 2);
        EXPECT_EQ(dlg.AccesGrid->item(1, 0)->text(), "1");
        EXPECT_EQ(dlg.AccesGrid->item(1, retur)->text(), "Nu");
        EXPECT_EQ(dlg.AccesGrid->item(1, docIn)->text(), "Da");
        dlg.AccesGrid->item(1, docIn)->setText("Nu");
        dlg.reject();
    }
    // The dialog was left by reject, so the "Nu" typed into its copy must not have reached the
    // table.
    EXPECT_TRUE(Scalar("SELECT \"Doc_in\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {1}).toBool());
    EXPECT_FALSE(QFile::exists(bnvdef()));

    // A new dialog loads the rights again, so the change dropped above has to be made once more.
    TDefaultDlg dlg(nullptr, CaptureSettings(), {}, WorkingDir, &Db());
    dlg.AccesGrid->item(1, docIn)->setText("Nu");
    dlg.AccesGrid->item(1, retur)->setText("Da");
    dlg.InsertRightsRow();
    dlg.AccesGrid->item(2, 0)->setText("2");
    // A blank cell would count as incomplete, so columns 1 to 46 are all filled, with "Da" only
    // for "Doc_in".
    for (int c = 1; c < 47; ++c)
        dlg.AccesGrid->item(2, c)->setText(c == docIn ? "Da" : "Nu");
    dlg.OKBtnClick();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << answers.Texts().join('|').toStdString();
    EXPECT_FALSE(Scalar("SELECT \"Doc_in\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {1}).toBool());
    EXPECT_TRUE(Scalar("SELECT \"Retur\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {1}).toBool());
    EXPECT_TRUE(Scalar("SELECT \"Doc_in\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {2}).toBool());
    EXPECT_FALSE(Scalar("SELECT \"Retur\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {2}).toBool());
    EXPECT_EQ(Count("Acces"), 3);
    EXPECT_TRUE(QFile::exists(bnvdef()));
}

TEST_P(SettingsDbTest, AnIncompleteRightsRecordKeepsTheDialogOpen)
{
    TwoLevels();
    TDefaultDlg dlg(nullptr, CaptureSettings(), {}, WorkingDir, &Db());
    // An unrelated setting is changed as well, to show that a refused rights record holds back the
    // whole confirmation: LotsEnabled and the ini file must stay untouched.
    dlg.LotCheckBox->setChecked(true);
    dlg.InsertRightsRow();
    dlg.AccesGrid->item(2, 0)->setText("2");
    dlg.AccesGrid->item(2, 1)->setText("Da");   // the other rights left blank
    dlg.OKBtnClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(answers.Texts(), QStringList{"Completeaza toate cimpurile din inregistrare"});
    // The refusal leads the user to the place: page 6 comes to the front and the unfinished row 2
    // becomes current.
    EXPECT_EQ(dlg.Pages->currentIndex(), 6);
    EXPECT_EQ(dlg.AccesGrid->currentRow(), 2);
    EXPECT_EQ(Count("Acces"), 2);
    EXPECT_FALSE(LotsEnabled);
    EXPECT_FALSE(QFile::exists(bnvdef()));

    // A blank level is incomplete too.
    TRightsEditing editing(Db());
    editing.Load();
    const int row = editing.Append();
    // With the rights complete, the missing SetLevel is the only reason for the refusal. SetRight
    // counts rights from 0, unlike the grid's columns.
    for (int i = 0; i < RightNames().size(); ++i)
        editing.SetRight(row, i, true);
    EXPECT_EQ(editing.FirstIncompleteRow(), row);
    EXPECT_FALSE(editing.Save());
    EXPECT_EQ(Count("Acces"), 2);
}

TEST_P(SettingsDbTest, ALevelGivenTwiceWritesNothing)
{
    TwoLevels();
    TRightsEditing editing(Db());
    editing.Load();
    editing.SetRight(0, 0, false);        // a change that must not be written alone
    const int row = editing.Append();
    // Level 1 already belongs to a loaded row. Save must find the duplicate and leave the table as
    // it was, including the valid change made to row 0.
    editing.SetLevel(row, 1);
    for (int i = 0; i < RightNames().size(); ++i)
        editing.SetRight(row, i, false);
    EXPECT_FALSE(editing.Save());
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kDuplicateRecordWarning));
    EXPECT_EQ(Count("Acces"), 2);
    EXPECT_TRUE(Scalar("SELECT \"Doc_in\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {0}).toBool());
}

TEST_P(SettingsDbTest, LevelsCanBeExchangedAndDeleted)
{
    TwoLevels();
    TRightsEditing editing(Db());
    editing.Load();
    // Between these two calls both rows hold level 1. That is allowed in memory, and Save has to
    // store the exchange without one row colliding with the level the other still has in the
    // table.
    editing.SetLevel(0, 1);
    editing.SetLevel(1, 0);
    ASSERT_TRUE(editing.Save());
    // Level 1 now has every right, level 0 lacks "Retur".
    EXPECT_TRUE(Scalar("SELECT \"Retur\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {1}).toBool());
    EXPECT_FALSE(Scalar("SELECT \"Retur\" FROM \"Acces\" WHERE \"Niv_acces\" = ?", {0}).toBool());
    // After the save, 1 stands for the record of level 1, which was row 0 before the exchange, and
    // level 0 is what remains. Row numbers from before a Save must not be used again.
    editing.Delete(1);
    ASSERT_TRUE(editing.Save());
    EXPECT_EQ(Count("Acces"), 1);
    EXPECT_EQ(Scalar("SELECT \"Niv_acces\" FROM \"Acces\"").toInt(), 0);
    EXPECT_TRUE(answers.messages.empty());
}

INSTANTIATE_DB_TEST(SettingsDbTest);
