/*
 * Exercises a number edit that shows a formatted text while unfocused and a plain number while
 * focused, and the function that reads a number from text. The fixture sets the edit beside an
 * ordinary QLineEdit, so Enter and Leave can move the focus with real key presses, and most tests
 * type between the two. The expected texts use a comma for decimals and a period for thousands,
 * except where a test sets the separators itself. Beeps and messages are collected by the scripted
 * answerer and checked at the end.
 */
#include "controls/currency_edit.h"
#include "platform/core/messages.h"
#include "widget_helpers.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class CurrencyEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TCurrencyEdit(&window);
        other = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->SetDisplayFormat("#,##0.00");
        edit->SetValue(1234.5);
        // The key presses below move the focus, which needs an active window.
        ASSERT_TRUE(ShowActive(&window));
        // Leaves the currency edit unfocused, so each test starts from its formatted text.
        other->setFocus();
    }

    // Tab order follows the order of creation, edit and then other, so Shift+Tab leads back into
    // the currency edit and Tab leads out of it.
    void Enter() { QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier); }
    void Leave() { QTest::keyClick(edit, Qt::Key_Tab); }

    // Members are built in this order and destroyed in reverse, so the formats and the answerer
    // are there before the window and outlast it. The window owns both edits as its children.
    RomanianFormats formats;
    TScriptedAnswerer answers;
    QWidget window;
    TCurrencyEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

}  // namespace

TEST(CurrencyText, ReadsNumbersEmptyAndLoneMinus)
{
    RomanianFormats formats;
    struct Case { const char* text; double expected; };
    // A comma and a period both mark the decimals, whichever the program uses; a sign and
    // a mark with no digit yet are 0 (typing "-0,5" passes through them).
    const Case accepted[] = {
        {"", 0},       {"-", 0},        {" ", 0},          {"12,5", 12.5},   {"-3", -3},     {" 7 ", 7},
        {"0,001", 0.001}, {"12,", 12},  {"12.5", 12.5},    {"1.234", 1.234}, {"-99,99", -99.99}, {"-99.99", -99.99},
        {"-,", 0},     {"-.", 0},       {",", 0},          {"-,5", -0.5},    {".5", 0.5},    {"-99.", -99},
    };
    // The two separators swap roles, and each text must read the same both times. "1.234" is
    // therefore 1.234, not 1234, even while the period separates thousands.
    for (const char sep : {',', '.'}) {
        FormatSettings().DecimalSeparator = sep;
        FormatSettings().ThousandSeparator = sep == ',' ? '.' : ',';
        for (const Case& c : accepted) {
            // None of the accepted texts gives 99, so a result that was never written is noticed.
            double v = 99;
            EXPECT_TRUE(CurrencyFromText(c.text, v)) << c.text << " with " << sep;
            EXPECT_DOUBLE_EQ(v, c.expected) << c.text << " with " << sep;
        }
        // Thousands separators are for showing only: a text with both marks, or one twice, is no number.
        const char* refused[] = {"abc", "12a", "--", "1,2,3", "1.234,5", "1,234.5", "1.2.3", "-,-", "+-1"};
        for (const char* text : refused) {
            // A refusal has to leave the caller's variable as it was.
            double v = 99;
            EXPECT_FALSE(CurrencyFromText(text, v)) << text << " with " << sep;
            EXPECT_DOUBLE_EQ(v, 99) << text;
        }
    }
}

// Typed key by key, with either separator set: the value is what was typed, sign
// included, and no beep.
TEST_F(CurrencyEditTest, EitherDecimalMarkTypedKeepsTheSignUnderEitherSetting)
{
    for (const char sep : {',', '.'}) {
        FormatSettings().DecimalSeparator = sep;
        FormatSettings().ThousandSeparator = sep == ',' ? '.' : ',';
        for (const char* typed : {"-99,99", "-99.99", "-,5", "-.5"}) {
            Enter();
            QTest::keyClick(edit, Qt::Key_Delete);  // the whole text is selected
            QTest::keyClicks(edit, typed);
            // The mark stays as typed while the edit has the focus, even when the setting names
            // the other one.
            EXPECT_EQ(edit->text(), typed) << typed << " with " << sep;
            Leave();
            const double expected = QString(typed).replace(',', '.').toDouble();
            EXPECT_DOUBLE_EQ(edit->Value(), expected) << typed << " with " << sep;
        }
    }
    EXPECT_EQ(answers.beeps, 0);
}

TEST_F(CurrencyEditTest, ShowsTheDisplayFormatUnfocusedAndThePlainNumberFocused)
{
    EXPECT_EQ(edit->text(), "1.234,50");
    EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
    Enter();
    ASSERT_TRUE(edit->hasFocus());
    // Grouping and the trailing zero are gone, and the text is selected so that typing replaces
    // it.
    EXPECT_EQ(edit->text(), "1234,5");
    EXPECT_EQ(edit->selectedText(), "1234,5");
    Leave();
    // Entering and leaving without typing changes neither the text nor the value.
    EXPECT_EQ(edit->text(), "1.234,50");
    EXPECT_DOUBLE_EQ(edit->Value(), 1234.5);
}

TEST_F(CurrencyEditTest, TypedNumberIsTheValueAndIsFormattedOnLeaving)
{
    // Typing has to raise both signals; a value set from code raises only ValueChanged, as
    // DisplayFormatChangeReformats checks.
    QSignalSpy changed(edit, &TCurrencyEdit::ValueChanged);
    QSignalSpy edited(edit, &TCurrencyEdit::ValueEdited);
    Enter();
    QTest::keyClicks(edit, "12,5");
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);  // read while typing
    Leave();
    EXPECT_EQ(edit->text(), "12,50");
    EXPECT_DOUBLE_EQ(edit->Value(), 12.5);
    EXPECT_EQ(changed.count(), 3);  // 1, 12, 12.5 ("12," is still 12)
    EXPECT_EQ(edited.count(), 3);
    EXPECT_EQ(answers.beeps, 0);
}

TEST_F(CurrencyEditTest, LetterRestoresTheLastNumberWithABeep)
{
    Enter();
    QTest::keyClicks(edit, "12");
    // Created after the 12 is typed, so it counts only what the letter causes.
    QSignalSpy changed(edit, &TCurrencyEdit::ValueChanged);
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(edit->selectedText(), "12");
    EXPECT_DOUBLE_EQ(edit->Value(), 12);
    EXPECT_EQ(answers.beeps, 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(answers.messages.empty());
    // Typing goes on over the selection.
    QTest::keyClicks(edit, "7");
    EXPECT_DOUBLE_EQ(edit->Value(), 7);
}

TEST_F(CurrencyEditTest, LeftWithALoneMinusOrEmptyHoldsZero)
{
    for (const char* typed : {"-", ""}) {
        // Each turn starts from 5, so the 0 below must come from what was typed.
        edit->SetValue(5);
        Enter();
        QTest::keyClick(edit, Qt::Key_Delete);  // the whole text is selected
        QTest::keyClicks(edit, typed);
        Leave();
        EXPECT_DOUBLE_EQ(edit->Value(), 0) << typed;
        EXPECT_EQ(edit->text(), "0,00") << typed;
    }
    EXPECT_EQ(answers.beeps, 0);
}

TEST_F(CurrencyEditTest, DisplayFormatChangeReformats)
{
    edit->SetDisplayFormat("0.000");
    EXPECT_EQ(edit->text(), "1234,500");
    // An empty format shows the number plainly, without grouping or padded decimals.
    edit->SetDisplayFormat("");
    EXPECT_EQ(edit->text(), "1234,5");
    QSignalSpy changed(edit, &TCurrencyEdit::ValueChanged);
    QSignalSpy edited(edit, &TCurrencyEdit::ValueEdited);
    edit->SetValue(-2);
    EXPECT_EQ(edit->text(), "-2");
    // Setting the value it already has raises no signal, so two calls give one change.
    edit->SetValue(-2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(edited.count(), 0);
}

TEST_F(CurrencyEditTest, ShownFocusedInANewWindowTheTextIsThePlainNumber)
{
    QWidget second;
    auto* e = new TCurrencyEdit(&second);
    e->SetDisplayFormat("#,##0.00");
    e->SetValue(1234.5);
    // The focus is given before the window is shown, so the plain text has to appear without a
    // move from another widget.
    e->setFocus();
    ASSERT_TRUE(ShowActive(&second));
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->text(), "1234,5");
    // The value becomes 9 because the digit replaces the whole text instead of joining it.
    QTest::keyClicks(e, "9");
    EXPECT_DOUBLE_EQ(e->Value(), 9);
    EXPECT_EQ(answers.beeps, 0);
}
