/*
 * Checks against a real database how a level's record in "Acces" becomes the state of the main
 * menu, and how a missing record, a lost table or the orders switch changes that state. The
 * fixture leaves "Acces" empty, and the first read of level 0 writes the administrator's record,
 * on which the later steps of a test rely. The remaining tests cover keyboard movement out of the
 * rights grid, removal of the private answer file and the version stamp, which has a fixture and
 * table of its own.
 */
#include "controls/program_utils.h"
#include "frame/main_form.h"
#include "frame/default_dlg.h"
#include "frame/defaults.h"
#include "frame/rights.h"
#include "frame/settings_state.h"
#include "frame/version_stamp.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"
#include <QCoreApplication>
#include <QFile>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include "platform/core/files.h"
#include "support/db_test.h"

namespace {
// Gives a test an empty "Acces" table with the level as key and one logical field for each entry
// of RightNames(), so the table follows that list when a right is added.
class RightsDbTest : public DbTest {
protected:
    // The administrator's record in a new table.
    void ReadRightsOf0()
    {
        // The record itself is dropped; the call is made for the row it writes when level 0 is
        // missing.
        TRightsRecord record;
        ASSERT_TRUE(ReadRights(Db(), 0, record));
    }
    void SetUp() override
    {
        // A skip in the base SetUp returns only from that function, so it is asked for again here
        // before a table is made.
        DbTest::SetUp();
        if (IsSkipped())
            return;
        QString fields = "Niv_acces S";
        for (const QString& n : RightNames())
            fields += ", " + n + " L";
        MakeTable("Acces", fields, "Niv_acces");
    }
};
}  // namespace

TEST_P(RightsDbTest, AnEmptyTableGetsTheAdministratorRecord)
{
    TRightsRecord record;
    ASSERT_TRUE(ReadRights(Db(), 0, record));
    EXPECT_EQ(record.size(), 46);
    for (const QString& n : RightNames())
        EXPECT_TRUE(record.value(n)) << n.toStdString();
    // The read reported success on an empty table because it wrote the row itself.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Acces\"").toInt(), 1);
    // Read again: no second record.
    ASSERT_TRUE(ReadRights(Db(), 0, record));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Acces\"").toInt(), 1);
}

TEST_P(RightsDbTest, ALevelWithoutARecordIsNotFound)
{
    TRightsRecord record;
    ASSERT_TRUE(ReadRights(Db(), 0, record));
    // Emptied so that the check after the failed read shows that nothing was filled in, not values
    // left from level 0.
    record.clear();
    EXPECT_FALSE(ReadRights(Db(), 2, record));
    EXPECT_TRUE(record.isEmpty());
    // Only two rights are given; the other fields stay null, which the read must turn into false.
    Db().Exec("INSERT INTO \"Acces\" (\"Niv_acces\", \"Doc_in\", \"Doc_out\") VALUES (?, ?, ?)", {2, true, false});
    ASSERT_TRUE(ReadRights(Db(), 2, record));
    EXPECT_TRUE(record.value("Doc_in"));
    EXPECT_FALSE(record.value("Doc_out"));
    EXPECT_FALSE(record.value("Retur"));  // blank counts as no right
}

TEST_P(RightsDbTest, TheMenuFollowsTheLoggedInLevel)
{
    SetProgramDir(m_dir->path());
    TScriptedAnswerer answers;
    TMainForm form;
    TSettings settings;
    settings.LotsEnabled = true;
    ApplyRights(form.MainMenu(), &Db(), 0, settings);
    EXPECT_TRUE(answers.messages.empty());
    EXPECT_TRUE(form.MainMenu().Visible("StockLotLei"));  // the settings given, not the live ones
    EXPECT_FALSE(form.MainMenu().Visible("StockLei"));
    EXPECT_TRUE(form.MainMenu().Enabled("DocOut1"));
    EXPECT_TRUE(form.MainMenu().Enabled("Rapoarte1"));

    // The same form had its items switched on for level 0 just above, so finding them off proves
    // that this call turned them off. The warning comes once, not once per rule.
    ApplyRights(form.MainMenu(), &Db(), 2, settings);  // no record for level 2
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kNoRightsRecordWarning));
    for (const TRightRule& r : RightRules()) {
        // A rule governs either the enabled or the visible state of its item, so only that
        // property is asked for.
        const bool on = r.property == TRightProperty::Enabled ? form.MainMenu().Enabled(r.item) : form.MainMenu().Visible(r.item);
        EXPECT_FALSE(on) << r.item;
    }
}

// "Se lucreaza cu modulul de comenzi" shows or hides the order items as soon as the
// settings are confirmed; the rights themselves stay as read at the opening.
TEST_P(RightsDbTest, TheOrdersSwitchChangesTheMenuAtOnce)
{
    SetProgramDir(m_dir->path());
    MakeTable("Valuta", "Moneda A3, Denumire A20", "Moneda");  // the dialog lists the currencies
    // In a test body the plain name WorkingDir is the fixture's member, which hides the global
    // one. The program reads the global, so it is set from the member before the defaults are
    // loaded and cleared at the end.
    CreateExeIni();
    ::WorkingDir = WorkingDir;
    LoadDefaults(WorkingDir);
    TScriptedAnswerer answers;
    {
        // The inner block ends the form's life while the ini object and the global directory still
        // exist; both are taken down only after it.
        TMainForm form;
        form.ApplyLoggedInRights(true);
        const QStringList orders{"Comenzi", "ComenziEmise1", "Neonorate", "Centralizator"};
        for (const QString& item : orders)
            ASSERT_FALSE(form.MainMenu().Visible(item)) << item.toStdString();
        // a right taken away meanwhile counts from the next opening on
        Db().Exec("UPDATE \"Acces\" SET \"Centralizator\" = ? WHERE \"Niv_acces\" = 0", {false});
        // The handler blocks while its modal dialog is open, so the click is queued first: the
        // zero timer fires inside the dialog's own event loop, sets the box and presses OK. If
        // another window is modal, the timer does nothing.
        auto confirm = [&](bool orders) {
            QTimer::singleShot(0, [orders] {
                if (auto* dlg = qobject_cast<TDefaultDlg*>(QApplication::activeModalWidget())) {
                    dlg->ComenziCheckBox->setChecked(orders);
                    dlg->OKBtn->click();
                }
            });
            ASSERT_TRUE(form.RunHandler("Valoriimplicite1Click"));
        };
        confirm(true);
        EXPECT_TRUE(CurrentSettings.OrdersEnabled);
        // "Centralizator" is expected too, although its field is now false in the table: the menu
        // still works from the record read by ApplyLoggedInRights.
        for (const QString& item : orders)
            EXPECT_TRUE(form.MainMenu().Visible(item)) << item.toStdString();
        confirm(false);
        for (const QString& item : orders)
            EXPECT_FALSE(form.MainMenu().Visible(item)) << item.toStdString();
        EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join(" | ").toStdString();
    }
    // The settings are global, so defaults are put back for the tests that run after this one.
    ApplySettings(TSettings{});
    ::WorkingDir.clear();
    FreeExeIni();
}

// Ctrl+Tab and Ctrl+Shift+Tab leave the "&Acces" page also from inside its grid's cell
// editor, which would take them for its own cells.
TEST_P(RightsDbTest, CtrlTabLeavesTheRightsPage)
{
    TScriptedAnswerer answers;
    // Writes the administrator's row, so that the grid has a row 0 to edit.
    ReadRightsOf0();
    TDefaultDlg dlg(nullptr, CaptureSettings(), {}, WorkingDir, &Db());
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    const int acces = dlg.Pages->indexOf(dlg.AccesGrid->parentWidget());
    ASSERT_GE(acces, 0);
    const int n = dlg.Pages->count();
    // Movement wraps round at both ends. With 7 pages and the rights on page 6, forward gives (6 +
    // 1) % 7 = 0 and back gives (6 + 7 - 1) % 7 = 5; adding n keeps the value from going negative
    // on page 0.
    for (const auto& [mods, expected] : {std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), (acces + 1) % n},
                                         std::pair{Qt::ControlModifier | Qt::ShiftModifier, (acces + n - 1) % n}}) {
        dlg.Pages->setCurrentIndex(acces);
        dlg.AccesGrid->setFocus();
        dlg.AccesGrid->setCurrentCell(0, 1);
        dlg.AccesGrid->editItem(dlg.AccesGrid->item(0, 1));
        QApplication::processEvents();
        // The open cell editor holds the focus, not the grid, so the key must be sent to it to
        // test the case that matters.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(dlg.AccesGrid->isAncestorOf(editor));
        // Qt reports Tab with Shift held as Key_Backtab, so the backward case sends that key.
        QTest::keyClick(editor, mods & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        EXPECT_EQ(dlg.Pages->currentIndex(), expected) << int(mods);
        // The focus must have left the editor as well; otherwise typing would still go to the page
        // just left.
        EXPECT_TRUE(dlg.Pages->currentWidget()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == dlg.Pages->tabBar());
    }
    dlg.reject();
}

TEST_P(RightsDbTest, RightsThatCannotBeReadLeaveEveryGovernedItemOff)
{
    SetProgramDir(m_dir->path());
    TScriptedAnswerer answers;
    TMainForm form;
    // Switches the items on first, so the checks below show that the failed read turned them off
    // before the exception got out.
    ApplyRights(form.MainMenu(), &Db(), 0, TSettings{});
    ASSERT_TRUE(form.MainMenu().Enabled("DocOut1"));
    Db().DropTable("Acces");
    EXPECT_THROW(ApplyRights(form.MainMenu(), &Db(), 0, TSettings{}), EDatabaseError);
    for (const TRightRule& r : RightRules()) {
        const bool on = r.property == TRightProperty::Enabled ? form.MainMenu().Enabled(r.item) : form.MainMenu().Visible(r.item);
        EXPECT_FALSE(on) << r.item;
    }
    EXPECT_FALSE(form.MainMenu().Enabled("Rapoarte1"));
    EXPECT_FALSE(form.SpeedButton(2)->isEnabled());
}

TEST_P(RightsDbTest, ClosingTheMainWindowRemovesThePrivateAnswerFile)
{
    SetProgramDir(m_dir->path());
    TScriptedAnswerer answers;
    // The file name carries the process id, so programs sharing the directory do not use the same
    // file.
    const QString own = IncludeTrailingPathDelimiter(Priv().Directory()) +
                        QString("answ_%1.sqlite").arg(QCoreApplication::applicationPid());
    {
        TMainForm form;
        // The working directories as the program holds them once a database is open.
        Session().ConnectDirectories(WorkingDir, PrivateDir, true);
        if (!IsPg())
            EXPECT_TRUE(QFile::exists(own));
    }
    // Only the end of the form's life lies between the two checks, so that is what must delete the
    // file.
    EXPECT_FALSE(QFile::exists(own));
}

INSTANTIATE_DB_TEST(RightsDbTest);

// Does without the rights fixture because it needs only its own "Versiune" table.
class VersionStampTest : public DbTest {};

TEST_P(VersionStampTest, WrittenOnlyWhenMissingOrDifferent)
{
    MakeTable("Versiune", "Ver A10", "");
    const QString v = ReadFileVersion();
    EXPECT_EQ(v.split('.').size(), 4);
    // The result tells whether something was written, so the three calls cover insert, no change
    // and overwrite, and the count below shows that the overwrite added no second record.
    EXPECT_TRUE(StampVersion(Db(), v));        // empty table: one record
    EXPECT_FALSE(StampVersion(Db(), v));       // the same version: not written
    EXPECT_TRUE(StampVersion(Db(), "2.9.0.0"));  // another: overwritten
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Versiune\"").toInt(), 1);
    EXPECT_EQ(Scalar("SELECT \"Ver\" FROM \"Versiune\"").toString(), "2.9.0.0");
}

INSTANTIATE_DB_TEST(VersionStampTest);
