/*
 * Exercises the choice of a single date or of a period: the check of a period's order, the default
 * period, and two modal dialogs with the functions that run them. A modal call returns only once
 * its dialog closes, so a test first gives WhenModal the steps to perform inside and then makes
 * the call. After it the test checks the result and the caller's dates, which change only on
 * confirmation. Warnings go to the scripted answerer, where the tests read their texts.
 */
#include "controls/date_dialogs.h"
#include "controls/date_edit.h"
#include "platform/core/messages.h"
#include "widget_helpers.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(CheckInterval, FirstDateAfterLastIsRefusedWithBothDates)
{
    RomanianFormats formats;
    QString message;
    EXPECT_FALSE(CheckInterval(QDate(2026, 3, 10), QDate(2026, 3, 5), &message));
    // The end of the period is written first, so the text states what is wrong: the end lies
    // before the start.
    EXPECT_EQ(message, "Intervalul de timp nu este corect! 05.03.2026 < 10.03.2026");
    // Written day.month.year whatever the program's date separator.
    FormatSettings().DateSeparator = '/';
    EXPECT_FALSE(CheckInterval(QDate(2027, 1, 1), QDate(2026, 12, 31), &message));
    EXPECT_EQ(message, "Intervalul de timp nu este corect! 31.12.2026 < 01.01.2027");

    // Cleared first, to show that an accepted period writes no message. Equal dates are a correct
    // period of one day.
    message.clear();
    EXPECT_TRUE(CheckInterval(QDate(2026, 3, 5), QDate(2026, 3, 5), &message));
    EXPECT_TRUE(CheckInterval(QDate(2026, 3, 5), QDate(2026, 3, 10), &message));
    EXPECT_TRUE(message.isEmpty());
}

TEST(DefaultReportPeriod, IsTheLastThirtyDays)
{
    QDate first, last;
    DefaultReportPeriod(QDate(2026, 3, 15), first, last);
    // Thirty days back from 15 March: 15 days reach 28 February, as 2026 is no leap year, and 15
    // more reach the 13th.
    EXPECT_EQ(first, QDate(2026, 2, 13));
    EXPECT_EQ(last, QDate(2026, 3, 15));
    // The message pointer may be left out.
    EXPECT_TRUE(CheckInterval(first, last));
}

namespace {

class DateDialogsTest : public ::testing::Test {
protected:
    // The dialogs are driven through keyboard focus, so their owner has to be an active window
    // first.
    void SetUp() override { ASSERT_TRUE(ShowActive(&owner)); }

    RomanianFormats formats;
    TScriptedAnswerer answers;
    QWidget owner;
};

}  // namespace

TEST_F(DateDialogsTest, SelectDateTextsAndButtons)
{
    TSelDateDlg dlg(&owner);
    EXPECT_EQ(dlg.windowTitle(), "Selectie");
    EXPECT_EQ(dlg.Label1->text(), "&Specificati data:");
    EXPECT_EQ(dlg.Label1->buddy(), dlg.DateEdit);
    EXPECT_EQ(dlg.OKBtn->text(), "&Deschide");
    EXPECT_EQ(dlg.OKBtn->toolTip(), "Sunt de acord");
    EXPECT_EQ(dlg.CancelBtn->text(), "&Inchide");
    EXPECT_EQ(dlg.CancelBtn->toolTip(), "Renunt");
    EXPECT_EQ(dlg.DateEdit->objectName(), "DateEdit");
}

TEST_F(DateDialogsTest, SelectDateTypedAndConfirmedWithEnter)
{
    QDate date(2026, 1, 1);
    // The steps have to be in place before SelectDate is called. They capture locals by reference,
    // which is sound because those locals outlive the call.
    WhenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TSelDateDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->focusWidget(), dlg->DateEdit);
        EXPECT_EQ(dlg->DateEdit->displayText(), "01.01.2026");
        EXPECT_EQ(dlg->DateEdit->selectedText(), "01.01.2026");
        // The digits alone are typed: the edit supplies the points, and the selected old date is
        // replaced.
        TypeInto(dlg, "05032026");
        KeyInto(dlg, Qt::Key_Return);
    });
    EXPECT_TRUE(SelectDate(&owner, date));
    EXPECT_EQ(date, QDate(2026, 3, 5));
    EXPECT_TRUE(answers.messages.empty());
    // The dialog stays with its owner.
    EXPECT_EQ(owner.findChildren<TSelDateDlg*>().size(), 1);
}

TEST_F(DateDialogsTest, SelectDateRefusesADateThatDoesNotExistAndCancelLeavesTheDate)
{
    QDate date(2026, 1, 1);
    WhenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TSelDateDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // 2026 is not a leap year, so 29 February does not exist.
        TypeInto(dlg, "29022026");
        KeyInto(dlg, Qt::Key_Return);
        EXPECT_EQ(answers.Texts(), QStringList{"'29.02.2026' nu este o data valida!"});
        EXPECT_TRUE(dlg->isVisible());
        // The button meets the same check as Enter: a second message, and the dialog stays open
        // until Escape.
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        EXPECT_EQ(answers.messages.size(), 2u);
        EXPECT_TRUE(dlg->isVisible());
        KeyInto(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(SelectDate(&owner, date));
    EXPECT_EQ(date, QDate(2026, 1, 1));
}

TEST_F(DateDialogsTest, IntervalTextsAndFocus)
{
    TIntervalDlg dlg(&owner);
    EXPECT_EQ(dlg.windowTitle(), "Setati intervalul dorit:");
    EXPECT_EQ(dlg.Label1->text(), "&De la data de :");
    EXPECT_EQ(dlg.Label2->text(), QString::fromUtf8("&pana în data:"));
    EXPECT_EQ(dlg.Label1->buddy(), dlg.FirstDateEdit);
    EXPECT_EQ(dlg.Label2->buddy(), dlg.LastDateEdit);
    EXPECT_EQ(dlg.OKBtn->text(), "&Deschide");
    EXPECT_EQ(dlg.CancelBtn->text(), "&Inchide");
    // For a window, focusWidget names the child that will get the focus on activation, so the
    // dialog need not be shown here.
    EXPECT_EQ(dlg.focusWidget(), dlg.FirstDateEdit);
}

TEST_F(DateDialogsTest, IntervalKeyboardPathRefusesAnEndBeforeTheStart)
{
    QDate first(2026, 1, 1), last(2026, 1, 31);
    const QString warning = "Intervalul de timp nu este corect! 05.03.2026 < 10.03.2026";
    WhenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TIntervalDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        ASSERT_EQ(dlg->focusWidget(), dlg->FirstDateEdit);
        EXPECT_EQ(dlg->FirstDateEdit->displayText(), "01.01.2026");
        EXPECT_EQ(dlg->LastDateEdit->displayText(), "31.01.2026");
        TypeInto(dlg, "10032026");
        // In the first edit Enter moves on to the second one instead of confirming, and selects
        // its date so that typing replaces it.
        KeyInto(dlg, Qt::Key_Return);
        ASSERT_EQ(dlg->focusWidget(), dlg->LastDateEdit);
        EXPECT_EQ(dlg->LastDateEdit->selectedText(), "31.01.2026");
        TypeInto(dlg, "05032026");
        EXPECT_EQ(dlg->LastDateEdit->displayText(), "05.03.2026");
        // In the last edit Enter confirms; 5 March lies before the start of 10 March, so it is
        // refused.
        KeyInto(dlg, Qt::Key_Return);
        EXPECT_EQ(answers.Texts(), QStringList{warning});
        // The condition guards the index: without exactly one message the comparison gets mtCustom
        // and fails instead of reading a missing element.
        EXPECT_EQ(answers.messages.size() == 1 ? answers.messages[0].type : mtCustom, mtWarning);
        EXPECT_TRUE(dlg->isVisible());
        // The button checks the same way.
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
        EXPECT_EQ(answers.Texts(), (QStringList{warning, warning}));
        EXPECT_TRUE(dlg->isVisible());
        // Corrected: the same day as the start is a correct period.
        dlg->LastDateEdit->setFocus();
        // Selected by hand, so that the eight digits replace the refused date.
        dlg->LastDateEdit->selectAll();
        TypeInto(dlg, "10032026");
        KeyInto(dlg, Qt::Key_Return);
    });
    EXPECT_TRUE(AskInterval(&owner, first, last));
    EXPECT_EQ(first, QDate(2026, 3, 10));
    EXPECT_EQ(last, QDate(2026, 3, 10));
    // Still the two earlier warnings: the corrected period was accepted without a third.
    EXPECT_EQ(answers.messages.size(), 2u);
    EXPECT_EQ(owner.findChildren<TIntervalDlg*>().size(), 1);
}

TEST_F(DateDialogsTest, IntervalWrongDateStaysInItsEdit)
{
    QDate first(2026, 1, 1), last(2026, 1, 31);
    WhenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TIntervalDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // There is no day 32, so Enter has to warn and keep the focus here instead of moving to
        // the second edit.
        TypeInto(dlg, "32012026");
        KeyInto(dlg, Qt::Key_Return);
        EXPECT_EQ(answers.Texts(), QStringList{"'32.01.2026' nu este o data valida!"});
        EXPECT_EQ(dlg->focusWidget(), dlg->FirstDateEdit);
        KeyInto(dlg, Qt::Key_Escape);
    });
    EXPECT_FALSE(AskInterval(&owner, first, last));
    EXPECT_EQ(first, QDate(2026, 1, 1));
    EXPECT_EQ(last, QDate(2026, 1, 31));
}

TEST_F(DateDialogsTest, IntervalCancelLeavesBothDates)
{
    QDate first(2026, 1, 1), last(2026, 1, 31);
    WhenModal([&](QDialog* d) {
        auto* dlg = qobject_cast<TIntervalDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // A valid new start is typed and passed with Enter, so cancelling has something to
        // discard. The caller's dates must still be the old ones.
        TypeInto(dlg, "10012026");
        KeyInto(dlg, Qt::Key_Return);
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    });
    EXPECT_FALSE(AskInterval(&owner, first, last));
    EXPECT_EQ(first, QDate(2026, 1, 1));
    EXPECT_EQ(last, QDate(2026, 1, 31));
    EXPECT_TRUE(answers.messages.empty());
}

TEST_F(DateDialogsTest, WithoutAnOwnerTheDialogIsFreed)
{
    QDate first(2026, 1, 1), last(2026, 1, 31);
    // A QPointer becomes null when its object is destroyed, so it can tell after the call whether
    // the dialog was deleted.
    QPointer<QDialog> seen;
    WhenModal([&](QDialog* d) {
        seen = d;
        d->reject();
    });
    EXPECT_FALSE(AskInterval(nullptr, first, last));
    EXPECT_TRUE(seen.isNull());
}
