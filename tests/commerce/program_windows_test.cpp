// The whole program's child windows inside the main window, as app/main.cpp wires them:
// every window the menu opens closes by the usual ways (its frame's close, the menu's
// "Inc&hide fereastra" and its Ctrl+F4), and the program closes with windows still open.
#include "platform/core/messages.h"
#include "program_windows_fixture.h"
#include "support/english_texts.h"

#include <QFileDialog>

namespace {

// The menu handlers that open a child window of the main window.
const QStringList kWindowHandlers = {
    "DocOut1Click",           "Documentedeintrare1Click", "SpeedReturClick",       "DateFactProformaClick",
    "Catalogarticole1Click",  "Cataloggestiuni1Click",    "Catalogfurnizori1Click", "Catalogclienti1Click",
    "Editaregriladiscount1Click", "Stocuriinitiale1Click", "Stocuricurente1Click",  "Facturineincasate1Click",
    "TargetClick",            "TargetAClick",
};

class ProgramWindowsTest : public ProgramWindowsFixture {};

TEST_P(ProgramWindowsTest, EveryChildWindowClosesByItsFrameAndByCtrlF4)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form, QSize(1000, 700));
    ASSERT_FALSE(HasFatalFailure());

    for (const QString& handler : kWindowHandlers) {
        answers.messages.clear();
        QMdiSubWindow* sub = open(form, handler);
        ASSERT_NE(sub, nullptr) << qPrintable(handler) << ": no window " << qPrintable(answers.Texts().join(" | "));
        ASSERT_EQ(windows(form), 1) << qPrintable(handler);
        EXPECT_EQ(EnglishTexts(sub).join(" | ").toStdString(), "") << qPrintable(handler);
        // the frame's close button and the system menu's "Inchide" close the frame
        EXPECT_TRUE(sub->close()) << qPrintable(handler) << " refused its frame's close "
                                  << qPrintable(answers.Texts().join(" | "));
        settle();
        EXPECT_EQ(windows(form), 0) << qPrintable(handler) << " stayed open";

        // Ctrl+F4, wherever the focus is inside the window
        sub = open(form, handler);
        ASSERT_NE(sub, nullptr) << qPrintable(handler);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && sub->isAncestorOf(focus)) << qPrintable(handler) << ": the keyboard is not in the new window";
        if (!focus || !sub->isAncestorOf(focus))
            focus = sub;
        QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
        settle();
        EXPECT_EQ(windows(form), 0) << qPrintable(handler) << " did not close on Ctrl+F4";
        while (windows(form) > 0) {  // do not let one failure hold the others
            delete form.MdiArea()->subWindowList().first();
            settle();
        }
    }
}

TEST_P(ProgramWindowsTest, TheProgramClosesWithEveryWindowOpen)
{
    TScriptedAnswerer answers;
    TMainForm form;
    start(form, QSize(1000, 700));
    ASSERT_FALSE(HasFatalFailure());
    for (const QString& handler : kWindowHandlers)
        open(form, handler);
    EXPECT_EQ(windows(form), kWindowHandlers.size());
    // Ctrl+Tab moves to another window, from wherever the keyboard is inside the active one
    QMdiSubWindow* before = form.MdiArea()->activeSubWindow();
    ASSERT_NE(before, nullptr);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : before;
    QTest::keyPress(focus, Qt::Key_Control);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(focus, Qt::Key_Control);
    settle();
    EXPECT_NE(form.MdiArea()->activeSubWindow(), before);
    // "Iesi&re" (Alt+X) and the main window's own close go the same way
    EXPECT_TRUE(form.close());
    settle();
    EXPECT_EQ(windows(form), 0);
}

// The file dialogs (saving a PDF, choosing a module) speak the program's language.
TEST(QtOwnTexts, FileDialogsAreInRomanian)
{
    for (auto mode : {QFileDialog::AcceptSave, QFileDialog::AcceptOpen}) {
        QFileDialog dialog(nullptr, "Salveaza ca PDF", QString(), "Fisiere PDF (*.pdf)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(mode);
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(EnglishTexts(&dialog).join(" | ").toStdString(), "");
    }
}

INSTANTIATE_DB_TEST(ProgramWindowsTest);
}  // namespace
