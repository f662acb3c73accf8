/*
 * Checks keyboard movement through entry controls at two levels: first the bare mapping from a key
 * press to an action, then real widgets with the key filter installed. The fixture shows a window
 * with a row of controls, one disabled and one hidden, and the tests send keys to whichever widget
 * has the focus and look at where the focus lands. Record keys end in a handler that collects the
 * actions it receives.
 */
#include "controls/currency_edit.h"
#include "controls/date_edit.h"
#include "controls/entry_keys.h"
#include "platform/core/messages.h"
#include "widget_helpers.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

using A = TEntryKeyAction;

TEST(EntryKeyAction, EditsAndCombosReadKeysAsTheirRulesSay)
{
    // One key press with the action expected in each mode. The modes differ both ways: plain Down
    // moves on from an edit but is None in a combo, while Shift+Return is None in an edit and
    // moves on from a combo.
    struct Case { Qt::Key key; Qt::KeyboardModifiers mods; A edit; A combo; };
    const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                                alt = Qt::AltModifier;
    const Case cases[] = {
        {Qt::Key_Return, none, A::NextControl, A::NextControl},
        {Qt::Key_Enter, Qt::KeypadModifier, A::NextControl, A::NextControl},
        {Qt::Key_Return, shift, A::None, A::NextControl},
        {Qt::Key_Return, ctrl, A::None, A::NextControl},  // Ctrl+Enter: the control's lookup
        {Qt::Key_Down, none, A::NextControl, A::None},
        {Qt::Key_Down, alt, A::None, A::None},
        {Qt::Key_Up, none, A::PrevControl, A::None},
        {Qt::Key_Up, shift, A::Swallow, A::None},
        {Qt::Key_PageUp, none, A::PriorRecord, A::None},
        {Qt::Key_PageDown, ctrl, A::NextRecord, A::None},
        {Qt::Key_Insert, none, A::InsertRecord, A::InsertRecord},
        {Qt::Key_Insert, shift, A::None, A::None},  // paste
        {Qt::Key_Insert, ctrl, A::None, A::None},   // copy
        {Qt::Key_Delete, ctrl, A::DeleteRecord, A::DeleteRecord},
        {Qt::Key_Delete, none, A::None, A::None},
        {Qt::Key_R, ctrl, A::Refresh, A::Refresh},
        {Qt::Key_U, ctrl, A::CancelEdit, A::CancelEdit},
        {Qt::Key_R, none, A::None, A::None},
        {Qt::Key_U, shift, A::None, A::None},
        {Qt::Key_Tab, none, A::None, A::None},
    };
    for (const Case& c : cases) {
        // The event is only built, never sent, so the mapping is tested without a widget or focus.
        QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(EntryKeyAction(e, TEntryKeyMode::Edit), c.edit) << c.key << " " << c.mods.toInt();
        EXPECT_EQ(EntryKeyAction(e, TEntryKeyMode::Combo), c.combo) << c.key << " " << c.mods.toInt();
    }
}

namespace {

class EntryKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creation order matters: Qt's default tab order follows it, giving first, disabled,
        // amount, date, hidden, button.
        auto* layout = new QVBoxLayout(&window);
        first = new QLineEdit(&window);
        disabled = new QLineEdit(&window);
        disabled->setEnabled(false);
        amount = new TCurrencyEdit(&window);
        date = new TDateEdit(&window);
        hidden = new QLineEdit(&window);
        button = new QPushButton("OK", &window);
        for (QWidget* w : std::vector<QWidget*>{first, disabled, amount, date, hidden, button})
            layout->addWidget(w);
        // The button gets no filter, so the arrow and Enter keys are not tested from it.
        for (QWidget* w : std::vector<QWidget*>{first, disabled, amount, date, hidden})
            InstallEntryKeys(w);
        // The window has to be active first, because a widget in an inactive window does not
        // report hasFocus().
        ASSERT_TRUE(ShowActive(&window));
        hidden->hide();
        first->setFocus();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The target is looked up at each press, so consecutive calls follow the focus as it
        // moves.
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }

    // Declared before the window, so the formats and the answerer exist before the widgets and
    // outlive them.
    RomanianFormats formats;
    TScriptedAnswerer answers;
    QWidget window;
    // These pointers do not own anything; the window deletes its children.
    QLineEdit* first = nullptr;
    QLineEdit* disabled = nullptr;
    TCurrencyEdit* amount = nullptr;
    TDateEdit* date = nullptr;
    QLineEdit* hidden = nullptr;
    QPushButton* button = nullptr;
};

}  // namespace

TEST_F(EntryKeysTest, EnterAndDownGoOnUpGoesBackSkippingWhatCannotTakeFocus)
{
    // The next widget in the chain is disabled, so the focus passes over it to amount.
    Key(Qt::Key_Return);
    EXPECT_TRUE(amount->hasFocus());
    EXPECT_EQ(amount->selectedText(), amount->text());  // entered by keyboard
    Key(Qt::Key_Down);
    EXPECT_TRUE(date->hasFocus());
    // Passes over the hidden edit and lands on the button.
    Key(Qt::Key_Return);
    EXPECT_TRUE(button->hasFocus());
    button->setFocus();
    date->setFocus();
    Key(Qt::Key_Up);
    EXPECT_TRUE(amount->hasFocus());
    Key(Qt::Key_Up);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(EntryKeysTest, KeysWithModifiersDoNotMove)
{
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(first->hasFocus());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(first->hasFocus());
    amount->setFocus();
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_TRUE(amount->hasFocus());
}

TEST_F(EntryKeysTest, FollowsTheTabOrder)
{
    // The chain now runs first, date, amount, so Return visits the two in the reverse of their
    // creation order.
    QWidget::setTabOrder(first, date);
    QWidget::setTabOrder(date, amount);
    Key(Qt::Key_Return);
    EXPECT_TRUE(date->hasFocus());
    Key(Qt::Key_Return);
    EXPECT_TRUE(amount->hasFocus());
}

TEST_F(EntryKeysTest, WrongDateKeepsTheFocus)
{
    date->setFocus();
    date->selectAll();
    // Typed over the selection without separators, the digits read as 30.02.2026, a day February
    // does not have.
    QTest::keyClicks(date, "30022026");
    Key(Qt::Key_Return);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(answers.Texts(), QStringList{"'30.02.2026' nu este o data valida!"});
    // Leaving backwards is refused as well, and each attempt gives its own message, hence two in
    // all.
    Key(Qt::Key_Up);
    EXPECT_TRUE(date->hasFocus());
    EXPECT_EQ(answers.messages.size(), 2u);
}

TEST_F(EntryKeysTest, RecordKeysGoToTheHandlerWhenThereIsOne)
{
    auto* filter = first->findChild<TEntryKeyFilter*>();
    ASSERT_NE(filter, nullptr);
    first->setText("abc");
    first->setCursorPosition(3);
    // Without a handler the edit keeps its own meaning of the key.
    Key(Qt::Key_U, Qt::ControlModifier);
    std::vector<A> seen;
    // The handler holds a reference to the local vector, so no key may reach it after this test
    // returns.
    filter->SetRecordHandler([&](A a) {
        seen.push_back(a);
        return true;
    });
    // Set anew because the Ctrl+U sent before the handler existed may have changed the text.
    first->setText("abc");
    for (auto [key, mods] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_PageUp, Qt::NoModifier}, {Qt::Key_PageDown, Qt::NoModifier},
             {Qt::Key_Insert, Qt::NoModifier}, {Qt::Key_Delete, Qt::ControlModifier},
             {Qt::Key_R, Qt::ControlModifier}, {Qt::Key_U, Qt::ControlModifier},
             {Qt::Key_R, Qt::NoModifier}, {Qt::Key_Insert, Qt::ShiftModifier}})
        Key(key, mods);
    // Eight keys were sent but six actions arrive: plain R and Shift+Insert map to None and stay
    // with the edit.
    EXPECT_EQ(seen, (std::vector<A>{A::PriorRecord, A::NextRecord, A::InsertRecord, A::DeleteRecord, A::Refresh,
                                    A::CancelEdit}));
    // Ctrl+U and Ctrl+R were eaten; the plain R was typed.
    EXPECT_TRUE(first->text().startsWith("abc")) << first->text().toStdString();
    // Only the presence of the letter is checked, since Shift+Insert then pastes whatever the
    // clipboard holds.
    EXPECT_TRUE(first->text().contains('r'));
    EXPECT_TRUE(first->hasFocus());
}
