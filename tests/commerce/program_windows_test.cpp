// The whole program's child windows inside the main window, as app/main.cpp wires them:
// every window the menu opens closes by the usual ways (its frame's close, the menu's
// "Inc&hide fereastra" and its Ctrl+F4), and the program closes with windows still open.
#include "commerce/client_payments_form.h"
#include "commerce/commerce_menu.h"
#include "controls/program_utils.h"
#include "editors/document_menu.h"
#include "frame/main_form.h"
#include "platform/core/messages.h"
#include "reports/report_runners.h"
#include "support/english_texts.h"
#include "support/schema_db_test.h"

#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The menu handlers that open a child window of the main window.
const QStringList kWindowHandlers = {
    "DocOut1Click",           "Documentedeintrare1Click", "SpeedReturClick",       "DateFactProformaClick",
    "Catalogarticole1Click",  "Cataloggestiuni1Click",    "Catalogfurnizori1Click", "Catalogclienti1Click",
    "Editaregriladiscount1Click", "Stocuriinitiale1Click", "Stocuricurente1Click",  "Facturineincasate1Click",
    "TargetClick",            "TargetAClick",
};

class ProgramWindowsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Db().Exec("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES ('G1', 'Magazin')");
        Db().Exec("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES ('GR', 'Grupa', ?)", {true});
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES ('GR', 'A1', 'Articol')");
        Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES ('F1', 'Furnizor')");
        Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C1', 'Client')");
        // an invoice of last week, for the receivables window
        const QDate day = QDate::currentDate().addDays(-7);
        Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client", "Agent")
                     VALUES (1, ?, 1, 'FCT', ?, 'C1', 'ADM'))",
                  {day, day});
        Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cantitate", "Pret_vinzare", "TVA")
                     VALUES (1, 1, 1, 10, 0))");
    }

    // Opens the window of `handler`; the payments window first asks for its period.
    QMdiSubWindow* open(TMainForm& form, const QString& handler)
    {
        if (handler == "Facturineincasate1Click")
            QTimer::singleShot(0, [] {
                for (int i = 0; i < 200; ++i) {
                    if (auto* d = qobject_cast<TSelPayDateDlg*>(QApplication::activeModalWidget())) {
                        d->OKBtn->click();
                        return;
                    }
                    QTest::qWait(10);
                }
            });
        form.RunHandler(handler);
        // after a modal dialog the main window is active again
        form.activateWindow();
        QTest::qWaitForWindowActive(&form);
        QApplication::processEvents();
        return form.MdiArea()->activeSubWindow();
    }
    static int windows(TMainForm& form) { return form.MdiArea()->subWindowList().size(); }
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TEST_P(ProgramWindowsTest, EveryChildWindowClosesByItsFrameAndByCtrlF4)
{
    TScriptedAnswerer answers;
    RegisterReportRunners();
    TMainForm form;
    RegisterDocumentHandlers(form);
    RegisterCommerceHandlers(form);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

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
    RegisterReportRunners();
    TMainForm form;
    RegisterDocumentHandlers(form);
    RegisterCommerceHandlers(form);
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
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
