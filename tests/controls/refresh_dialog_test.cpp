/*
 * Drives the refresh interval dialog with keys and clicks, and checks the value handed back and
 * the one stored in the ini file. The call that asks is modal and blocks, so a timer is started
 * before it; the timer fires inside the dialog's event loop, finds the dialog as the active modal
 * widget and has to end it, or the test would hang. The interval travels by reference: it goes in
 * as the value shown, comes out as the value confirmed, and stays as it was on cancel.
 */
#include "controls/refresh_dialog.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Runs `drive` on the refresh dialog once it is shown modally. The timer belongs to
// the caller's scope, so nothing is left queued for a later test.
bool runDialog(quint16& seconds, const std::function<void(TRefreshDlg*)>& drive)
{
    QTimer timer;
    timer.setSingleShot(true);
    // Tells a dialog that never came up from one that was cancelled, as the result alone could be
    // false in both cases.
    bool reached = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TRefreshDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        reached = true;
        drive(dlg);
    });
    timer.start(0);
    const bool ok = AskRefreshInterval(nullptr, seconds);
    EXPECT_TRUE(reached);
    return ok;
}

void typeValue(TRefreshDlg* dlg, const QString& keys)
{
    dlg->SpinEdit1->setFocus();
    // The old value is selected so that the keys replace it; otherwise 45 would be mixed with the
    // digits of the 30 already shown.
    dlg->SpinEdit1->selectAll();
    QTest::keyClicks(dlg->SpinEdit1, keys);
}

}  // namespace

TEST(RefreshDialog, TypedValuesWithinTheLimits)
{
    TScriptedAnswerer answers;
    struct Case {
        QString typed;
        quint16 expected;
    };
    // Keys are refused one by one, and the finished entry is not clamped. Typing 5000 reaches 500,
    // the last zero would pass the limit of 1000 and is dropped, so 500 is the result and not
    // 1000.
    const Case cases[] = {
        {"1000", 1000},  // the upper limit is accepted
        {"1001", 100},   // the last digit cannot be entered
        {"5000", 500},
        {"0", 0},        // zero turns the automatic refresh off
        {"-5", 5},       // no sign
        {"45", 45},
    };
    for (const Case& c : cases) {
        // Each case starts again from 30. The text is read before typing, which proves that the
        // dialog opens with the caller's value.
        quint16 seconds = 30;
        QString shown;
        const bool ok = runDialog(seconds, [&](TRefreshDlg* dlg) {
            shown = dlg->SpinEdit1->text();
            typeValue(dlg, c.typed);
            QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        });
        EXPECT_TRUE(ok) << c.typed.toStdString();
        EXPECT_EQ(shown, "30");
        EXPECT_EQ(seconds, c.expected) << c.typed.toStdString();
    }
    // Refused keys are dropped silently, without a message to the user.
    EXPECT_TRUE(answers.messages.empty());
}

TEST(RefreshDialog, EnterConfirmsAndCancelLeavesTheValue)
{
    quint16 seconds = 30;
    EXPECT_TRUE(runDialog(seconds, [](TRefreshDlg* dlg) {
        typeValue(dlg, "120");
        // The key goes to the spin box, not to the button, so this also checks that the edit field
        // lets Enter through to confirm the dialog.
        QTest::keyClick(dlg->SpinEdit1, Qt::Key_Return);
    }));
    EXPECT_EQ(seconds, 120);

    EXPECT_FALSE(runDialog(seconds, [](TRefreshDlg* dlg) {
        typeValue(dlg, "7");
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    }));
    // The 7 was typed but never confirmed, so the 120 from the first run must still stand.
    EXPECT_EQ(seconds, 120);

    EXPECT_FALSE(runDialog(seconds, [](TRefreshDlg* dlg) {
        typeValue(dlg, "8");
        QTest::keyClick(dlg, Qt::Key_Escape);
    }));
    EXPECT_EQ(seconds, 120);
}

TEST(RefreshDialog, TextsAndLimits)
{
    // The dialog is only built, not shown, so no timer is needed here.
    TRefreshDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Interval de actualizare");
    EXPECT_EQ(dlg.SpinEdit1->minimum(), 0);
    EXPECT_EQ(dlg.SpinEdit1->maximum(), 1000);
    QStringList texts;
    for (QLabel* l : dlg.findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("Specificati intervalul de timp la care se actualizeaza modificarile din baza de date:"));
    EXPECT_TRUE(texts.contains("secunde;"));
    EXPECT_TRUE(texts.contains("zero secunde dezactiveaza actualizarea automata."));
    EXPECT_EQ(dlg.OKBtn->text(), "OK");
    EXPECT_EQ(dlg.CancelBtn->text(), "Renunta");
}

TEST(RefreshDialog, ProgramIniSetting)
{
    TestDir dir;
    struct Case {
        QByteArray content;
        quint16 expected;
    };
    // Missing or non-numeric values give 30, while numbers are brought into the range 0 to 1000.
    // The 70000 does not fit in a quint16 and would wrap to 4464 if it were narrowed before the
    // limit is applied. Section and key names are found in any case.
    const Case cases[] = {
        {"", 30},
        {"[Options]\nRefresh=5\n", 5},
        {"[options]\nrefresh=0\n", 0},
        {"[Options]\nRefresh=abc\n", 30},
        {"[Options]\nRefresh=-4\n", 0},
        {"[Options]\nRefresh=70000\n", 1000},
    };
    for (const Case& c : cases) {
        dir.write("PREZENTA.INI", c.content);
        TIniFile ini(dir.file("PREZENTA.INI"));
        EXPECT_EQ(ReadRefreshInterval(ini), c.expected) << c.content.toStdString();
    }

    // The comment line and the Toolbar key are there to show that saving changes the Refresh value
    // and leaves the rest of the file as it was.
    dir.write("PREZENTA.INI", "; setari\n[Options]\nRefresh=30\nToolbar=1\n");
    TIniFile ini(dir.file("PREZENTA.INI"));
    quint16 seconds = ReadRefreshInterval(ini);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<TRefreshDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        typeValue(dlg, "90");
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    timer.start(0);
    EXPECT_TRUE(ChangeRefreshInterval(nullptr, ini, seconds));
    EXPECT_EQ(seconds, 90);
    // Carriage returns are removed so that the comparison holds for either style of line ending.
    EXPECT_EQ(dir.read("PREZENTA.INI").replace("\r", ""), QByteArray("; setari\n[Options]\nRefresh=90\nToolbar=1\n"));

    // The same timer is used again. If the first handler stayed connected it would run as well,
    // type 90 and press OK, and the dialog would not be cancelled.
    QObject::disconnect(&timer, nullptr, nullptr, nullptr);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<TRefreshDlg*>(QApplication::activeModalWidget()))
            dlg->reject();
    });
    timer.start(0);
    EXPECT_FALSE(ChangeRefreshInterval(nullptr, ini, seconds));
    EXPECT_EQ(seconds, 90);
    // A new TIniFile reads the setting back from disk, and the default of -1 would reveal a
    // missing key.
    EXPECT_EQ(TIniFile(dir.file("PREZENTA.INI")).ReadInteger("Options", "Refresh", -1), 90);
}
