/*
 * Builds the real main window on a temporary program folder and drives it through its menu,
 * buttons, timers and child windows. The window reads its settings while it is constructed and
 * saves them when it is destroyed, so the tests write the INI before creating a form and use inner
 * blocks where they need to see what shutdown wrote. Menu items and speed buttons share handlers
 * wired by name, and errors from these come out as messages, which the scripted answerer collects
 * instead of opening boxes. The user level and the working folder are globals that carry over
 * between tests unless they are reset. The tests of AppException and of the menu table need no
 * form.
 */
#include "controls/program_utils.h"
#include "controls/refresh_dialog.h"
#include "frame/app_exception.h"
#include "frame/main_form.h"
#include "frame/private_dir.h"
#include "frame/report_choices.h"
#include "frame/settings_state.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QImage>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QMdiSubWindow>
#include <QMap>
#include <QSet>
#include <stdexcept>

namespace {
// Every test gets its own program folder, so the program INI and BNV_PRIV are fresh.
class MainFormTest : public ::testing::Test {
protected:
    // The program folder has to be set before a form or ExeIniFileName is used, as the INI is
    // looked for there. Level 0 is the administrator; it is reset because some tests change it.
    void SetUp() override
    {
        SetProgramDir(dir.path());
        CurrentUserLevel = 0;
    }
    // Only the bare file name is taken, because dir.write puts it under the temporary folder. Call
    // it before the form is created; a running form is not told of the change.
    void writeIni(const QByteArray& text) { dir.write(QFileInfo(ExeIniFileName()).fileName(), text); }
    // Gives the raw text, so a test can tell that a key is absent, which a read with a default
    // would hide.
    QString iniText() { return QString::fromUtf8(dir.read(QFileInfo(ExeIniFileName()).fileName())); }

    TestDir dir;
    TScriptedAnswerer answers;
};
}  // namespace

TEST_F(MainFormTest, CreatesTheFrameWithoutADatabase)
{
    TMainForm form;
    EXPECT_EQ(form.windowTitle(), "Gestiunea prezentei");
    // An empty working folder is the state without a database.
    EXPECT_TRUE(WorkingDir.isEmpty());
    const QStringList captions{"Prezenta", "Incasari", "Catalog", "Locatii", "Parinti/Apartinatori", "Solduri", "Gestiuni/Grupe"};
    // Speed buttons are numbered from 1, the caption list from 0.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_EQ(form.SpeedButton(i)->text(), captions[i - 1]);
        // No database: the buttons are off with the menu items they mirror.
        EXPECT_FALSE(form.SpeedButton(i)->isEnabled()) << i;
    }
    // Button 2 mirrors DocOut1 and is on only while that item is both enabled and visible:
    // enabling turns it on, and hiding the still enabled item turns it off again.
    form.MainMenu().SetEnabled("DocOut1", true);
    EXPECT_TRUE(form.SpeedButton(2)->isEnabled());
    form.MainMenu().SetVisible("DocOut1", false);
    EXPECT_FALSE(form.SpeedButton(2)->isEnabled());
    EXPECT_EQ(PrivateDir, dir.path() + "BNV_PRIV/");
    EXPECT_TRUE(QFileInfo(PrivateDir).isDir());
    // The report period starts out as 30 days from its first date to its last.
    EXPECT_EQ(form.ReportChoices.FromDate.daysTo(form.ReportChoices.ToDate), 30);
    EXPECT_TRUE(form.MdiArea()->Picture().isNull());
    EXPECT_FALSE(form.MainMenu().Enabled("Inchidetot1"));
    // The version check runs once, three seconds after start.
    EXPECT_TRUE(form.Timer2()->isSingleShot());
    EXPECT_EQ(form.Timer2()->interval(), 3000);
    EXPECT_TRUE(form.Timer2()->isActive());
    PostStatusText("Lucrez");
    EXPECT_EQ(form.StatusLine()->text(), "Lucrez");
    // The hint of the control under the mouse, in any window, shows in the status line.
    QWidget elsewhere;
    elsewhere.setToolTip("Sunt de acord");
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // The events are sent directly, so no mouse is needed. The widget has no parent, which shows
    // that hints are picked up outside the main window too.
    QApplication::sendEvent(&elsewhere, &enter);
    EXPECT_EQ(form.StatusLine()->text(), "Sunt de acord");
    QApplication::sendEvent(&elsewhere, &leave);
    EXPECT_EQ(form.StatusLine()->text(), "");
    QApplication::sendEvent(form.SpeedButton(2), &enter);
    EXPECT_EQ(form.StatusLine()->text(), "Incasari");
    // Items whose windows are not there yet do nothing and do not crash.
    form.SpeedButton(1)->click();
    form.MenuItem("Balanta1")->trigger();
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(MainFormTest, RefreshIntervalComesFromTheProgramIni)
{
    // The INI holds seconds and the timer milliseconds: 5 becomes 5000. A missing key means 30
    // seconds, and 0 leaves the timer stopped. Section and key names are found in any case.
    struct Case { QByteArray ini; int interval; bool active; };
    const Case cases[] = {
        {"", 30000, true},
        {"[Options]\nRefresh=0\n", 0, false},
        {"[OPTIONS]\nrefresh=5\n", 5000, true},
    };
    for (const Case& c : cases) {
        // Written before the form exists, since the interval is set in construction; each form is
        // gone before the next case writes its file.
        writeIni(c.ini);
        TMainForm form;
        EXPECT_EQ(form.Timer1()->interval(), c.interval) << c.ini.constData();
        EXPECT_EQ(form.Timer1()->isActive(), c.active) << c.ini.constData();
    }
}

namespace {
// A child window that counts the refresh ticks it is given. It has to be a widget to be put in the
// MDI area and a timer target to be ticked.
class TickCounter : public QWidget, public IRefreshTimerTarget {
public:
    int ticks = 0;
    void RefreshTimerTick() override { ++ticks; }
};
}  // namespace

TEST_F(MainFormTest, WindowItemsAndRefreshFollowTheChildWindows)
{
    TMainForm form;
    auto* child = new TickCounter;
    QMdiSubWindow* sub = form.MdiArea()->addSubWindow(child);
    sub->show();
    form.MdiArea()->setActiveSubWindow(sub);
    // The window items are brought up to date by this call, so it is made after each change to the
    // child windows and before the items are checked.
    form.UpdateMenuItems();
    EXPECT_TRUE(form.MainMenu().Enabled("Inchidetot1"));
    EXPECT_TRUE(form.MainMenu().Enabled("Cascada1"));
    form.BroadcastRefresh();
    form.BroadcastRefresh();
    // Read before the windows are closed, while the child is certain to exist.
    EXPECT_EQ(child->ticks, 2);
    form.MenuItem("Inchidetot1")->trigger();
    // Lets the closing finish before the window list and the menu items are looked at.
    QCoreApplication::processEvents();
    form.UpdateMenuItems();
    EXPECT_TRUE(form.MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(form.MainMenu().Enabled("Domino1"));
}

namespace {
// A child whose tick fails with a database error made of a user text and a technical detail; the
// message shows the detail on a second line in angle brackets.
class FailingTick : public QWidget, public IRefreshTimerTarget {
public:
    void RefreshTimerTick() override { throw EDBEngineError("Eroare de acces la baza de date!", "database is locked"); }
};
}  // namespace

TEST_F(MainFormTest, HandlerErrorsStopAtTheHandlerBoundary)
{
    // Menu items, buttons and the refresh timer show what goes wrong and throw nothing
    // through Qt: the next child still gets its tick.
    TMainForm form;
    form.SetHandler("Catalogclienti1Click", [] { throw EKeyViolation("Inserare", "UNIQUE constraint failed"); });
    form.MainMenu().SetEnabled("Catalogclienti1", true);
    EXPECT_NO_THROW(form.MenuItem("Catalogclienti1")->trigger());
    // Button 5 leads to the same handler as the menu item, so the same exception is met on both
    // ways in.
    form.SpeedButton(5)->setEnabled(true);
    EXPECT_NO_THROW(form.SpeedButton(5)->click());
    auto* failing = new FailingTick;
    auto* counter = new TickCounter;
    // The failing child is added ahead of the counter, so the counter's tick shows that the round
    // went on after the error.
    form.MdiArea()->addSubWindow(failing)->show();
    form.MdiArea()->addSubWindow(counter)->show();
    // Fires the timer's signal at once instead of waiting for the interval.
    EXPECT_NO_THROW(QMetaObject::invokeMethod(form.Timer1(), "timeout"));
    EXPECT_EQ(counter->ticks, 1);
    // One duplicate warning comes from the menu item, one from the button, and then the database
    // error from the tick.
    EXPECT_EQ(answers.Texts(), (QStringList{QString::fromUtf8(kDuplicateRecordWarning), QString::fromUtf8(kDuplicateRecordWarning),
                                            "Eroare de acces la baza de date!\n<database is locked>"}));
}

TEST_F(MainFormTest, EveryHandlerNameTheFrameWiresIsCalledByAnItem)
{
    TMainForm form;
    EXPECT_EQ(form.UnknownHandlerNames(), QStringList{});
    for (const TMenuItemDef& d : MainMenuItems()) {
        const QString handler = QString::fromUtf8(d.handler);
        // Holds both ways: a submenu names no handler, and an item that is not a submenu must name
        // one.
        EXPECT_EQ(handler.isEmpty(), bool(d.flags & mfSubmenu)) << d.name;
        if (!handler.isEmpty())
            EXPECT_TRUE(form.CalledHandlerNames().contains(handler)) << d.name;
    }
    // The report items' table names menu handlers.
    for (const TReportHandlerDef& def : ReportHandlers())
        EXPECT_TRUE(form.CalledHandlerNames().contains(QString::fromUtf8(def.handler))) << def.handler;

    // A misspelt name is caught; the item it was meant for stays unwired.
    form.SetHandler("Catalogclienti1Clik", [] {});
    EXPECT_EQ(form.UnknownHandlerNames(), QStringList{"Catalogclienti1Clik"});
    // RunHandler returns false when nothing is wired under the name.
    EXPECT_FALSE(form.RunHandler("Catalogclienti1Click"));
}

TEST_F(MainFormTest, ShutDownSavesSwitchesOnlyForTheAdministrator)
{
    {
        CurrentUserLevel = 2;
        TMainForm form;
        // setChecked changes the state without running the item's click handler, which is enough
        // to give the shutdown a changed switch it must not save at this level.
        form.MenuItem("ToolVisible")->setChecked(false);
    }
    EXPECT_FALSE(iniText().contains("Toolbar"));
    EXPECT_TRUE(iniText().contains("[PrinterSettings]"));  // every level keeps its print settings
    {
        CurrentUserLevel = 0;
        TMainForm form;
        form.MenuItem("ToolVisible")->trigger();  // unchecks and hides the button bar
        // The form is never shown, so the button bar is asked whether it would be visible within
        // it.
        EXPECT_FALSE(form.SpeedButton(1)->parentWidget()->isVisibleTo(&form));
    }
    TIniFile ini(ExeIniFileName());
    // The default is true, so false can only come from a stored value; the same goes for the next
    // key.
    EXPECT_FALSE(ini.ReadBool("Options", "Toolbar", true));
    EXPECT_FALSE(ini.ReadBool("Options", "Germana", true));
    // The program INI object does not outlive the form.
    EXPECT_EQ(ExeIni(), nullptr);
}

TEST_F(MainFormTest, StoredToolbarAndGermanSwitchesAreNotReadBack)
{
    // Both values are the opposite of the state at start, so reading either of them back would
    // fail a check below.
    writeIni("[Options]\nToolbar=0\nGermana=1\n");
    TMainForm form;
    EXPECT_TRUE(form.MenuItem("ToolVisible")->isChecked());
    EXPECT_TRUE(form.SpeedButton(1)->parentWidget()->isVisibleTo(&form));
    EXPECT_FALSE(form.MenuItem("RapoarteinGermana1")->isChecked());
}

TEST_F(MainFormTest, TheFrameWiresItsOwnMenuItems)
{
    // The items whose windows and dialogs belong to the frame itself; the others are
    // wired by the areas that own their windows.
    TMainForm form;
    // These names must be wired by construction alone; the test sets no handler itself.
    for (const char* handler : {"Bazadedate1Click", "Datedefirma1Click", "Users1Click", "Valoriimplicite1Click",
                                "Intervaldeactualizare1Click", "StergeCFGClick", "Exit1Click", "Inchide1Click",
                                "CloseAll1Click", "Cascada1Click", "Domino1Click", "ToolVisibleClick",
                                "Directordecontrolinretea1Click"})
        EXPECT_TRUE(form.HasHandler(handler)) << handler;
}

TEST_F(MainFormTest, LayoutFilesMoveOnceAndCanBeDeleted)
{
    // Both files lie in the program folder before the first start, but only docout.cfg is moved to
    // the private folder.
    dir.write("docout.cfg", "old layout");
    dir.write("offerc.cfg", "not moved at start");
    {
        TMainForm form;
    }
    EXPECT_TRUE(QFileInfo::exists(PrivateDir + "docout.cfg"));
    EXPECT_FALSE(QFileInfo::exists(dir.file("docout.cfg")));
    EXPECT_TRUE(QFileInfo::exists(dir.file("offerc.cfg")));

    // Put there after the first start has already made its move, so the second form has to leave
    // it alone.
    dir.write("stocks.cfg", "second start: stays");
    TMainForm form;
    EXPECT_TRUE(QFileInfo::exists(dir.file("stocks.cfg")));
    EXPECT_FALSE(QFileInfo::exists(PrivateDir + "stocks.cfg"));

    // Placed by hand, so the delete command is tried on a file that was moved and on one that was
    // not.
    dir.write("BNV_PRIV/offerc.cfg", "x");
    form.MenuItem("StergeCFG")->trigger();
    EXPECT_FALSE(QFileInfo::exists(PrivateDir + "docout.cfg"));
    EXPECT_FALSE(QFileInfo::exists(PrivateDir + "offerc.cfg"));
    EXPECT_TRUE(answers.Saw("S-a setat configuratia implicita pentru tabelele din dialoguri"));
}

TEST_F(MainFormTest, BackgroundPictureLoadsOrSaysWhy)
{
    QImage tile(8, 6, QImage::Format_RGB32);
    tile.fill(Qt::darkCyan);
    for (const char* name : {"fundal.png", "fundal.jpg", "fundal.bmp"}) {
        // The format follows from the file extension. The test stops if a picture cannot be saved,
        // because loading it would then prove nothing.
        ASSERT_TRUE(tile.save(dir.file(name))) << name;
        writeIni("[Options]\nImageBackground=" + dir.file(name).toUtf8() + "\n");
        TMainForm form;
        // The size is compared and not the colour, as JPEG does not keep pixels exactly.
        EXPECT_EQ(form.MdiArea()->Picture().size(), QSize(8, 6)) << name;
        EXPECT_TRUE(answers.messages.empty()) << name;
    }
    dir.write("stricat.jpg", "this is not a picture");
    writeIni("[Options]\nImageBackground=" + dir.file("stricat.jpg").toUtf8() + "\n");
    TMainForm form;
    EXPECT_TRUE(form.MdiArea()->Picture().isNull());
    // The good pictures left no messages, so the single one here belongs to the damaged file.
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_TRUE(answers.messages[0].text.contains("stricat.jpg"));
}

// A plain message (and a message of no type) is titled with the program's name.
TEST_F(MainFormTest, PlainMessagesCarryTheProgramsName)
{
    TMainForm form;
    // The scripted answerer is taken out for this test and kept, so that it can be put back at the
    // end.
    TMessageAnswerer* answerer = SetMessageAnswerer(nullptr);  // the real boxes
    QStringList titles;
    // Must be called before each message, because a real box blocks until it is closed and the
    // timer can only run inside the box's own event loop.
    auto closeNext = [&] {
        QTimer::singleShot(0, [&] {
            // Waits up to 200 times 10 ms, about two seconds, for the box to become active.
            for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
                QTest::qWait(10);
            if (QWidget* box = QApplication::activeModalWidget()) {
                titles << box->windowTitle();
                // Closing the box is what lets the blocked message call return.
                box->close();
            }
        });
    };
    closeNext();
    ShowMessage("S-a setat configuratia implicita pentru tabelele din dialoguri");
    closeNext();
    MessageDlg("Mesaj", mtCustom, mbOK);
    SetMessageAnswerer(answerer);
    EXPECT_EQ(titles, (QStringList{"Gestiunea prezentei", "Gestiunea prezentei"}));
}

TEST(AppException, DuplicateKeysGetTheWarningOthersTheirText)
{
    TScriptedAnswerer answers;
    AppException(std::make_exception_ptr(EKeyViolation("Inserare", "UNIQUE constraint failed: Stoc.Cod")));
    // An abort is silent: four exceptions go in and three messages come out, so the database error
    // is message 1 and the plain exception message 2.
    AppException(std::make_exception_ptr(EAbort()));
    AppException(std::make_exception_ptr(EDBEngineError("Eroare de acces la baza de date!", "disk I/O error")));
    AppException(std::make_exception_ptr(std::runtime_error("Disc plin")));
    ASSERT_EQ(answers.messages.size(), 3u);
    EXPECT_EQ(answers.messages[0].text, QString::fromUtf8(kDuplicateRecordWarning));
    EXPECT_EQ(answers.messages[0].type, mtWarning);
    EXPECT_EQ(answers.messages[1].text, "Eroare de acces la baza de date!\n<disk I/O error>");
    EXPECT_EQ(answers.messages[2].text, "Disc plin");
}

TEST(MainMenuTable, EveryMenuShownAtStartHasOneUniqueAcceleratorPerItem)
{
    // Takes the letter after the first ampersand in lower case, so "&A" and "p&a" count as the
    // same key. Without an ampersand, or with one at the very end, the result is a null character.
    auto accelerator = [](const QString& caption) -> QChar {
        const int i = caption.indexOf('&');
        return i >= 0 && i + 1 < caption.size() ? caption[i + 1].toLower() : QChar();
    };
    // Letters are collected per parent menu; the same letter in two different menus is no clash.
    QMap<QString, QSet<QChar>> taken;
    for (const TMenuItemDef& d : MainMenuItems()) {
        const QString caption = QString::fromUtf8(d.caption);
        const QChar a = accelerator(caption);
        const QString menu = QString::fromUtf8(d.parent);
        if (a.isNull()) {
            // Only items hidden at start may go without, where a menu has more items than letters.
            EXPECT_TRUE(d.flags & mfHidden) << d.name;
            continue;
        }
        EXPECT_FALSE(taken[menu].contains(a)) << d.name << " repeats &" << QString(a).toStdString();
        taken[menu].insert(a);
    }
}

TEST_F(MainFormTest, ArchiveAndRestoreAreRefusedWhileAnyChildWindowExists)
{
    TMainForm form;
    // Makes it look as if a database is open, so that the child window is the reason for the
    // refusal. It is a global and is cleared at the end.
    WorkingDir = dir.path();
    QMdiSubWindow* sub = form.MdiArea()->addSubWindow(new QWidget);
    sub->show();
    // a window that is there but not active still refuses
    form.MdiArea()->setActiveSubWindow(nullptr);
    // Declared outside the loop because the queued watchers hold a reference to it and may run
    // only after the loop has ended.
    int dialogs = 0;
    for (const char* handler : {"ArhivareExtClick", "RestaurareExtClick"}) {
        answers.messages.clear();
        // If a handler did open a dialog, this would run inside it, count it and reject it, so the
        // test would fail instead of hanging.
        QTimer::singleShot(0, [&dialogs] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                d->reject();
            }
        });
        // True only says that a handler is wired and was called; the refusal shows in the message.
        ASSERT_TRUE(form.RunHandler(handler));
        EXPECT_EQ(answers.Texts(), QStringList{QString::fromUtf8(
                                       "Incheiati operatiunile de editare si închideti toate ferestrele deschise "
                                       "înainte de  a efectua o operatiune de arhivare!")})
            << handler;
    }
    QCoreApplication::processEvents();  // the watchers run out here
    EXPECT_EQ(dialogs, 0) << "refused before any dialog";
    WorkingDir.clear();
}
