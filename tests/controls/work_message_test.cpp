/*
 * Checks the busy window that is put up while a long computation runs. The show, update and hide
 * functions act on one shared window, which WorkMessageForm() returns, or null when none is up.
 * The tests show it, read its text and geometry through that pointer, and hide it again. Width is
 * settled when the window is shown, so a test that needs a new width hides it first.
 */
#include "controls/work_message.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <stdexcept>

namespace {

class WorkMessage : public ::testing::Test {
protected:
    // The window outlives a test body that stops at a failed ASSERT, so it is removed here or the
    // next test would start with it.
    void TearDown() override { HideWorkMessage(); }
    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};

}  // namespace

TEST_F(WorkMessage, ShownDuringTheWorkAndGoneAfter)
{
    QWidget owner;
    owner.show();
    // QPointer turns null when its object is destroyed, which lets the last check tell a freed
    // window from a hidden one.
    QPointer<TMessageForm> seen;
    bool visibleDuringWork = false;
    auto work = [&] {
        seen = WorkMessageForm();
        // Read before the update below replaces the text; afterwards the first message can no
        // longer be observed.
        visibleDuringWork = seen && seen->isVisible() && seen->Text() == "Selectez datele...";
        UpdateWorkMessage("Prelucrez datele...");
    };

    ShowWorkMessage(&owner, "Selectez datele...");
    work();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Text(), "Prelucrez datele...");
    HideWorkMessage();

    EXPECT_TRUE(visibleDuringWork);
    EXPECT_EQ(WorkMessageForm(), nullptr);
    EXPECT_TRUE(seen.isNull()) << "the window is freed";
}

TEST_F(WorkMessage, SecondShowReusesTheWindowAndHideWithoutWindowDoesNothing)
{
    // Both calls run with no window up: neither may fail, and the update must not create one.
    HideWorkMessage();
    UpdateWorkMessage("nothing shown");
    EXPECT_EQ(WorkMessageForm(), nullptr);

    ShowWorkMessage(nullptr, "Selectez datele...");
    TMessageForm* first = WorkMessageForm();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width(), TMessageForm::kDesignWidth);
    EXPECT_EQ(first->height(), TMessageForm::kDesignHeight);
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(first->x(), screen().x() + (screen().width() - TMessageForm::kDesignWidth) / 2);

    ShowWorkMessage(nullptr, "Prelucrez datele...");
    EXPECT_EQ(WorkMessageForm(), first);
    EXPECT_EQ(first->Text(), "Prelucrez datele...");

    HideWorkMessage();
    HideWorkMessage();
    EXPECT_EQ(WorkMessageForm(), nullptr);
}

TEST_F(WorkMessage, LongTextsWidenTheWindowUpToTheScreen)
{
    // Just too wide for the design width: widened by the overflow plus 18, centred.
    ShowWorkMessage(nullptr, "x");
    // This first window only supplies the font and the image width for the sums below; it is
    // hidden so the next show starts from the design width.
    TMessageForm* form = WorkMessageForm();
    const QFontMetrics fm(form->MsgPanel->font());
    const int room = TMessageForm::kDesignWidth - form->Image1->width();
    HideWorkMessage();

    QString text = "Selectez datele";
    // Stops at the first text more than 20 pixels too wide. An overflow of 23 would give the
    // design width + 23 + 18.
    while (fm.horizontalAdvance(text) <= room + 20)
        text += '.';
    ShowWorkMessage(nullptr, text);
    form = WorkMessageForm();
    const int expected = fm.horizontalAdvance(text) - room + TMessageForm::kDesignWidth + 18;
    // At or beyond the screen width the other sizing rule applies and the expected value would be
    // meaningless.
    ASSERT_LT(expected, screen().width());
    EXPECT_EQ(form->width(), expected);
    EXPECT_EQ(form->x(), screen().x() + (screen().width() - expected) / 2);
    const int top = form->y();

    // A later text keeps the width.
    UpdateWorkMessage(text + text + text + text + text + text);
    EXPECT_EQ(form->width(), expected);
    HideWorkMessage();

    // Wider than the screen: exactly the screen's width at its left edge, same top.
    QString huge;
    while (fm.horizontalAdvance(huge) <= screen().width() * 2)
        huge += "Calculez soldurile clientilor ";
    ShowWorkMessage(nullptr, huge);
    form = WorkMessageForm();
    EXPECT_EQ(form->width(), screen().width());
    EXPECT_EQ(form->x(), screen().x());
    EXPECT_EQ(form->y(), top);
}

TEST_F(WorkMessage, TheComputationKeepsTheFocus)
{
    QWidget owner;
    auto* edit = new QLineEdit(&owner);
    owner.show();
    owner.activateWindow();
    edit->setFocus();
    // Activation and focus changes arrive as events, so they must be processed before the focus is
    // read.
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    ShowWorkMessage(&owner, "Selectez datele...");
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    HideWorkMessage();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &owner);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(WorkMessage, GuardHidesTheWindowWhenTheWorkFails)
{
    try {
        // The guard's destructor runs during unwinding, before the handler is entered.
        TWorkMessage busy(nullptr, "Selectez datele...");
        ASSERT_NE(WorkMessageForm(), nullptr);
        throw std::runtime_error("engine error");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(WorkMessageForm(), nullptr);
}

TEST_F(WorkMessage, OwnerGoneFirstLeavesNoDanglingWindow)
{
    // On the heap, so that it can be destroyed while its message is still up.
    auto* owner = new QWidget;
    ShowWorkMessage(owner, "Selectez datele...");
    delete owner;  // takes its child windows with it
    EXPECT_EQ(WorkMessageForm(), nullptr);
    HideWorkMessage();
    // Showing must work again after the window went with its owner; TearDown removes this one.
    ShowWorkMessage(nullptr, "again");
    EXPECT_NE(WorkMessageForm(), nullptr);
}
