// The keys of a child window's window menu, typed under a window manager from inside the
// window: restore, move, size, minimise, maximise, the next window and the menu itself.
#include "controls/program_utils.h"
#include "frame/main_form.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"
#include "support/x_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

namespace {
// Sends real key presses to a shown main form and checks which of its two child windows reacts,
// and how. The fixture supplies a program folder, an answerer for messages and a maker of child
// contents. The one test is a single chain: each key acts on the state and the active window the
// step before it left.
class ChildWindowKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProgramDir(dir.path());
        CurrentUserLevel = 0;
    }
    // The line edit gives the child something that can take the focus; the test needs the keys to
    // start from inside the window.
    static QWidget* makeWindow()
    {
        auto* w = new QWidget;
        auto* layout = new QVBoxLayout(w);
        layout->addWidget(new QLineEdit(w));
        w->resize(300, 200);
        return w;
    }
    TestDir dir;
    TScriptedAnswerer answers;
};

TEST_F(ChildWindowKeysTest, TheWindowMenuKeysActOnTheActiveChildWindow)
{
    TMainForm form;
    form.resize(1000, 700);
    form.show();
    form.activateWindow();
    // Activation comes from the window manager some time after the request, and the keys go to
    // whatever window has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QPointer<QWidget> one, two;
    QMdiSubWindow* first = form.ShowChild(one, makeWindow);
    QMdiSubWindow* second = form.ShowChild(two, makeWindow);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(form.MdiArea()->activeSubWindow(), second);
    ASSERT_TRUE(second->isAncestorOf(QApplication::focusWidget()));

    XKeys({"ctrl+F10"});
    EXPECT_TRUE(second->isMaximized());
    XKeys({"ctrl+F5"});
    EXPECT_FALSE(second->isMaximized());
    XKeys({"ctrl+F9"});
    EXPECT_TRUE(second->isMinimized());
    XKeys({"ctrl+F5"});
    EXPECT_FALSE(second->isMinimized());

    // With two children, the next one after the second is the first, which the following steps
    // use.
    XKeys({"ctrl+F6"});
    EXPECT_EQ(form.MdiArea()->activeSubWindow(), first);

    const QRect before = first->geometry();
    // Arrows move the window and Return ends the mode. The step length is not fixed, so only the
    // direction is checked.
    XKeys({"ctrl+F7", "Right", "Right", "Right", "Down", "Return"});
    EXPECT_GT(first->x(), before.x());
    EXPECT_GT(first->y(), before.y());
    EXPECT_EQ(first->size(), before.size());
    XKeys({"ctrl+F8", "Right", "Right", "Right", "Return"});
    EXPECT_GT(first->width(), before.width());

    XKeys({"alt+minus"});
    QMenu* menu = first->systemMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    QStringList keys;
    // Only the text after the tab is kept; items without a shortcut are skipped.
    for (QAction* a : menu->actions())
        if (a->text().contains('\t'))
            keys << a->text().section('\t', 1);
    EXPECT_EQ(keys, (QStringList{"Ctrl+F5", "Ctrl+F7", "Ctrl+F8", "Ctrl+F9", "Ctrl+F10", "Ctrl+F4"}));
    XKeys({"Escape"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
}  // namespace
