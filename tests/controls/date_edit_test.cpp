/*
 * Checks how dates are written and read as text, then drives the date edit and its calendar dialog
 * with simulated keys and clicks. The control tests share one window, where edit is under test and
 * other is a plain line edit that takes the focus when edit is left. Typed text passes through
 * three stages: the mask, the reading of the value, and the commit on leaving, which either
 * announces the date or refuses it with a message. Refusals are read back from answers. A handler
 * for a modal dialog has to be registered before the call that opens it, because that call returns
 * only after the dialog closes.
 */
#include "controls/date_calendar.h"
#include "controls/date_edit.h"
#include "controls/entry_keys.h"
#include "platform/core/messages.h"
#include "widget_helpers.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class DateEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&window);
        edit = new TDateEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        InstallEntryKeys(edit);
        // A fatal failure in SetUp keeps the test body from running. The focus checks need this,
        // since hasFocus() is true only in an active window.
        ASSERT_TRUE(ShowActive(&window));
        edit->setFocus();
    }

    // Replaces the whole text by typed digits, as a user does after entering.
    void Type(const QString& digits)
    {
        // With everything selected, the first digit replaces the old date. The mask steps over its
        // separators, so "05032026" becomes 05.03.2026.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, digits);
    }

    // Members are destroyed in reverse order, so formats and answers outlive the window and the
    // edits in it. The window deletes its children; the raw pointers own nothing.
    RomanianFormats formats;
    TScriptedAnswerer answers;
    QWidget window;
    QVBoxLayout* layout = nullptr;
    TDateEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

}  // namespace

TEST(DateEditText, ReadsDayMonthYearIgnoringMaskBlanks)
{
    RomanianFormats formats;
    SetDateEditShortFormat();
    struct Case { const char* text; QDate expected; };
    // A blank beside a digit is dropped, so "5_.3_.2026" reads as day 5, month 3.
    const Case accepted[] = {
        {"05.03.2026", QDate(2026, 3, 5)},
        {"5_.3_.2026", QDate(2026, 3, 5)},
        {"29.02.2024", QDate(2024, 2, 29)},
        {"31.12.1999", QDate(1999, 12, 31)},
    };
    for (const Case& c : accepted) {
        QDate d;
        EXPECT_TRUE(DateFromEditText(c.text, d)) << c.text;
        EXPECT_EQ(d, c.expected) << c.text;
    }
    // Besides days that do not exist (2025 is not a leap year), a year with fewer than four digits
    // is refused: "05.03.26" is not taken as 2026.
    const char* refused[] = {"31.02.2026", "29.02.2025", "00.03.2026", "05.13.2026",
                             "__.__.____", "05.03.____", "", "ab.cd.efgh",
                             "05.03.202_", "05.03.20__", "05.03.2___", "05.03.26"};
    for (const char* text : refused) {
        // Starting from a valid date shows that a refusal leaves the output argument untouched.
        QDate d(2000, 1, 1);
        EXPECT_FALSE(DateFromEditText(text, d)) << text;
        EXPECT_EQ(d, QDate(2000, 1, 1)) << text;
    }
}

TEST(DateEditText, ShowsTwoDigitDayAndMonthWithTheDateSeparator)
{
    RomanianFormats formats;
    EXPECT_EQ(DateEditText(QDate(2026, 3, 5)), "05.03.2026");
    EXPECT_EQ(DateEditText(QDate()), "");
    // In a Qt mask 0 accepts a digit but does not require one, the backslash makes the separator
    // literal, and the character after the semicolon is shown for blanks.
    EXPECT_EQ(DateEditMask(), "00\\.00\\.0000;_");
    FormatSettings().DateSeparator = '/';
    EXPECT_EQ(DateEditText(QDate(2026, 3, 5)), "05/03/2026");
}

TEST_F(DateEditTest, CreationLeavesTheProgramsDateFormatAndShowsToday)
{
    FormatSettings().ShortDateFormat = "d.m.yyyy";
    TDateEdit another;
    EXPECT_EQ(FormatSettings().ShortDateFormat, "d.m.yyyy");
    // The day and month without leading zeros prove that the program's own format is still in
    // effect after another edit was created.
    EXPECT_EQ(DateToStr(QDate(2026, 3, 5)), "5.3.2026");
    EXPECT_EQ(edit->Value(), QDate::currentDate());
    EXPECT_EQ(edit->displayText(), FormatDateTime("dd.mm.yyyy", QDate::currentDate()));
}

TEST_F(DateEditTest, SetValueShowsTheDate)
{
    edit->SetValue(QDate(2026, 11, 7));
    EXPECT_EQ(edit->displayText(), "07.11.2026");
    EXPECT_EQ(edit->Value(), QDate(2026, 11, 7));
}

TEST_F(DateEditTest, TypedDateIsTakenWhenLeaving)
{
    // Both spies are attached before SetValue, so the counts show that a change by the program
    // emits ValueChanged but not ValueEdited.
    QSignalSpy edited(edit, &TDateEdit::ValueEdited);
    QSignalSpy changed(edit, &TDateEdit::ValueChanged);
    edit->SetValue(QDate(2026, 1, 1));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(edited.count(), 0);  // set by the program, not by the user
    Type("05032026");
    // Reading the value reads what is typed; the change is announced when leaving.
    EXPECT_EQ(edit->Value(), QDate(2026, 3, 5));
    EXPECT_EQ(edited.count(), 0);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(edit->Value(), QDate(2026, 3, 5));
    EXPECT_TRUE(answers.messages.empty());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][0].toDate(), QDate(2026, 3, 5));
}

TEST_F(DateEditTest, DateThatDoesNotExistIsRefusedWhicheverWayTheUserLeaves)
{
    struct Way { const char* name; std::function<void()> leave; };
    const Way ways[] = {
        {"Tab", [&] { QTest::keyClick(edit, Qt::Key_Tab); }},
        {"Enter", [&] { QTest::keyClick(edit, Qt::Key_Return); }},
        {"Down", [&] { QTest::keyClick(edit, Qt::Key_Down); }},
        {"mouse", [&] { QTest::mouseClick(other, Qt::LeftButton); }},
    };
    for (const Way& way : ways) {
        answers.messages.clear();
        edit->SetValue(QDate(2026, 1, 1));
        // Created after SetValue and anew for each way, so it counts only what the typing and
        // leaving cause.
        QSignalSpy edited(edit, &TDateEdit::ValueEdited);
        Type("31022026");
        way.leave();
        // Lets queued events run before the focus is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(edited.count(), 0) << way.name;
        EXPECT_EQ(answers.Texts(), QStringList{"'31.02.2026' nu este o data valida!"}) << way.name;
        // EXPECT does not stop the test, so the index is guarded; with no message, or several,
        // mtCustom makes the comparison fail.
        EXPECT_EQ(answers.messages.size() == 1 ? answers.messages[0].type : mtCustom, mtError) << way.name;
        EXPECT_TRUE(edit->hasFocus()) << way.name;
        // While the text is not a date, Value() gives the last accepted one, here 1 January.
        EXPECT_EQ(edit->Value(), QDate(2026, 1, 1)) << way.name;
        // The refused text is selected whole, so the user can type the correction straight over
        // it.
        EXPECT_EQ(edit->selectedText(), edit->displayText()) << way.name;
        // Corrected, it can be left.
        Type("28022026");
        way.leave();
        QCoreApplication::processEvents();
        EXPECT_TRUE(other->hasFocus()) << way.name;
        EXPECT_EQ(edit->Value(), QDate(2026, 2, 28)) << way.name;
        // Still the one message from the refusal: the corrected date adds none.
        EXPECT_EQ(answers.messages.size(), 1u) << way.name;
    }
}

TEST_F(DateEditTest, BlankDateCannotBeLeft)
{
    edit->SetValue(QDate(2026, 1, 1));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->displayText(), "__.__.____");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(edit->hasFocus());
    // The message quotes the text as displayed, mask blanks included.
    EXPECT_EQ(answers.Texts(), QStringList{"'__.__.____' nu este o data valida!"});
    EXPECT_EQ(edit->Value(), QDate(2026, 1, 1));
}

TEST_F(DateEditTest, MinimumHeightFollowsTheFonts)
{
    const int system = QFontMetrics(QApplication::font()).height();
    QFont big = edit->font();
    // A font sized in pixels reports a point size of -1, so the unit actually in use is the one
    // scaled.
    if (big.pointSize() > 0)
        big.setPointSize(big.pointSize() * 3);
    else
        big.setPixelSize(big.pixelSize() * 3);
    edit->setFont(big);
    const int font = QFontMetrics(big).height();
    ASSERT_GT(font, system);
    // The quarter is of the smaller (the program's) font height.
    EXPECT_EQ(edit->minimumHeight(), 4 + system / 4 + font + 2);
}

TEST_F(DateEditTest, PartlyTypedDayIsCompletedOnLeaving)
{
    edit->SetValue(QDate(2026, 1, 1));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, "5");
    // Positions 0-1 hold the day, 3-4 the month and 6-9 the year. Moving the cursor past a blank
    // leaves the second place of the day and month empty.
    edit->setCursorPosition(3);
    QTest::keyClicks(edit, "3");
    edit->setCursorPosition(6);
    QTest::keyClicks(edit, "2026");
    EXPECT_EQ(edit->displayText(), "5_.3_.2026");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Value(), QDate(2026, 3, 5));
    EXPECT_EQ(edit->displayText(), "05.03.2026");
}

TEST_F(DateEditTest, EnteringByKeyboardSelectsAll)
{
    other->setFocus();
    // edit was created before other, so going backwards from other lands on it.
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), edit->displayText());
}

TEST_F(DateEditTest, CtrlEnterOpensTheCalendarOnTheTypedDate)
{
    Type("31012026");
    QDate seen;
    // Registered first, because the Ctrl+Enter below blocks until the dialog is closed.
    WhenModal([&](QDialog* d) {
        auto* form = qobject_cast<TBrDateForm*>(d);
        ASSERT_NE(form, nullptr);
        seen = form->Date();
        // The keys are handled by the view inside QCalendarWidget, so they go to its focus widget
        // when it has one.
        QTest::keyClick(form->Calendar->focusWidget() ? form->Calendar->focusWidget() : form->Calendar, Qt::Key_PageDown);
        QTest::mouseClick(form->OKBtn, Qt::LeftButton);
    });
    QSignalSpy edited(edit, &TDateEdit::ValueEdited);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(seen, QDate(2026, 1, 31));
    ASSERT_EQ(edited.count(), 2);  // the typed date, then the chosen one
    // One month after 31 January is clamped to 28 February, the last day of that month in 2026.
    EXPECT_EQ(edited[1][0].toDate(), QDate(2026, 2, 28));
    EXPECT_EQ(edit->Value(), QDate(2026, 2, 28));
    EXPECT_EQ(edit->displayText(), "28.02.2026");
}

TEST_F(DateEditTest, CalendarCancelledLeavesTheDate)
{
    edit->SetValue(QDate(2026, 6, 15));
    WhenModal([&](QDialog* d) {
        auto* form = qobject_cast<TBrDateForm*>(d);
        ASSERT_NE(form, nullptr);
        // Moves the calendar away from 15 June, so the test would notice if Cancel wrote the date
        // back.
        QTest::keyClick(form, Qt::Key_PageUp);
        QTest::mouseClick(form->CancelBtn, Qt::LeftButton);
    });
    QTest::mouseClick(edit->Button(), Qt::LeftButton);
    EXPECT_EQ(edit->Value(), QDate(2026, 6, 15));
    EXPECT_EQ(edit->displayText(), "15.06.2026");
}

TEST_F(DateEditTest, CalendarDoesNotOpenOnAWrongDate)
{
    edit->SetValue(QDate(2026, 6, 15));
    Type("32062026");
    bool opened = false;
    // If a dialog did open, its event loop would fire this timer, which records the fact and
    // closes it so that the test cannot hang. As a local, the timer is stopped when the test ends,
    // before it could touch opened.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    guard.start(0);
    edit->OpenCalendar();
    EXPECT_FALSE(opened);
    EXPECT_EQ(answers.Texts(), QStringList{"'32.06.2026' nu este o data valida!"});
    EXPECT_EQ(edit->Value(), QDate(2026, 6, 15));
}

TEST_F(DateEditTest, ReadOnlyEditDoesNotOpenTheCalendar)
{
    edit->setReadOnly(true);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            d->reject();
        }
    });
    edit->OpenCalendar();
    // Runs the zero timer now if no event loop has done so, while opened still exists.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

TEST_F(DateEditTest, PasteOnlyWhileTheEditorIsEnabled)
{
    edit->SetValue(QDate(2026, 1, 1));
    QGuiApplication::clipboard()->setText("05032026");
    edit->SetEditorEnabled(false);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->displayText(), "01.01.2026");
    edit->SetEditorEnabled(true);
    edit->selectAll();
    // The pasted digits carry no separators; the mask spreads them out as typing does.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->displayText(), "05.03.2026");
}

TEST(BrDateForm, PagesByMonthAndTitlesWithTheProgramsMonthNames)
{
    RomanianFormats formats;
    TBrDateForm form;
    EXPECT_EQ(form.windowTitle(), "Selecteaza data");
    EXPECT_EQ(form.CancelBtn->text(), "&Renunta");
    EXPECT_EQ(form.Calendar->firstDayOfWeek(), Qt::Monday);
    // Starts on day 31 to show the clamping: 30 April, then 30 March and 28 February going back.
    // The original day is not remembered, so the next month is 28 March.
    form.SetDate(QDate(2026, 3, 31));
    EXPECT_EQ(form.TitleLabel->text(), "Martie, 2026");
    ASSERT_TRUE(ShowActive(&form));
    QWidget* grid = form.Calendar->focusWidget() ? form.Calendar->focusWidget() : form.Calendar;
    QTest::keyClick(grid, Qt::Key_PageDown);
    EXPECT_EQ(form.Date(), QDate(2026, 4, 30));
    EXPECT_EQ(form.TitleLabel->text(), "Aprilie, 2026");
    QTest::keyClick(grid, Qt::Key_PageUp);
    QTest::keyClick(grid, Qt::Key_PageUp);
    EXPECT_EQ(form.Date(), QDate(2026, 2, 28));
    EXPECT_EQ(form.TitleLabel->text(), "Februarie, 2026");
    QTest::mouseClick(form.NextMonthBtn, Qt::LeftButton);
    EXPECT_EQ(form.Date(), QDate(2026, 3, 28));
    // PgDn also works with the focus on a button.
    QTest::keyClick(form.OKBtn, Qt::Key_PageDown);
    EXPECT_EQ(form.Date(), QDate(2026, 4, 28));
    form.hide();
}

TEST(PickDateFromCalendar, OkWritesTheDateCancelLeavesIt)
{
    RomanianFormats formats;
    QWidget owner;
    QDate date(2026, 5, 10);
    WhenModal([](QDialog* d) {
        auto* form = qobject_cast<TBrDateForm*>(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Date(), QDate(2026, 5, 10));
        form->Calendar->setSelectedDate(QDate(2026, 5, 20));
        // Enter on a day is OK, as a double-click is.
        QWidget* grid = form->Calendar->focusWidget() ? form->Calendar->focusWidget() : form->Calendar;
        QTest::keyClick(grid, Qt::Key_Return);
    });
    EXPECT_TRUE(PickDateFromCalendar(&owner, date));
    EXPECT_EQ(date, QDate(2026, 5, 20));

    WhenModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    // date still holds the 20th from the accepted dialog above, and cancelling must not change it.
    EXPECT_FALSE(PickDateFromCalendar(&owner, date));
    EXPECT_EQ(date, QDate(2026, 5, 20));

    // No date yet: the calendar starts on today.
    QDate none;
    WhenModal([](QDialog* d) {
        EXPECT_EQ(qobject_cast<TBrDateForm*>(d)->Date(), QDate::currentDate());
        d->reject();
    });
    EXPECT_FALSE(PickDateFromCalendar(&owner, none));
    // Showing today is only a starting point: after a cancel the caller's date is still null.
    EXPECT_FALSE(none.isValid());
    // The window is not kept.
    EXPECT_TRUE(owner.findChildren<TBrDateForm*>().isEmpty());
}

TEST_F(DateEditTest, TwoWrongDatesDoNotPassTheRefusalBackAndForth)
{
    auto* second = new TDateEdit(&window);
    layout->addWidget(second);
    // A child added to a window that is already visible stays hidden until it is shown.
    second->show();
    // setText bypasses SetValue, so the second edit holds a wrong date without anyone having typed
    // it.
    second->setText("30.02.2026");  // wrong, put there by the program
    Type("31022026");
    // The click takes the focus from edit, which refuses and takes it back. second then loses the
    // focus with its own wrong date and must not answer with a refusal of its own.
    QTest::mouseClick(second, Qt::LeftButton);
    // Several rounds give a repeated exchange of focus the chance to show up as extra messages.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(answers.Texts(), QStringList{"'31.02.2026' nu este o data valida!"});
    EXPECT_TRUE(edit->hasFocus());
}
