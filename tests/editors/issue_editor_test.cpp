// Wiring of the issue documents window: it opens on a new document, binds the header and
// line fields to its model, posts lines with their stock, and keeps its caption and layout;
// the keyboard alone picks, types, opens, drops and deletes lines and saves what is typed.
#include "controls/db_grid.h"
#include "controls/widget_helpers.h"
#include "editors/issue_editor.h"
#include "frame/settings_state.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"
#include "support/schema_db_test.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>

namespace {

class IssueEditorWindowTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', 'A1', 'Surub', 19))");
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', 50))");
    }
    void Type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->textEdited(text);
        e->setModified(true);
        emit e->editingFinished();
    }

    // The window shown and active, so the keys go where the focus is.
    void Show(QWidget& form)
    {
        form.resize(1000, 700);
        ASSERT_TRUE(ShowActive(&form));
    }
    void Focus(QWidget* w)
    {
        ASSERT_NE(w, nullptr);
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
    }
    // Lines of A1 at 10, posted: quantity each.
    void PostLines(TDocOutForm& form, std::initializer_list<const char*> quantities)
    {
        for (const char* q : quantities) {
            Type(form.LineEditor("Cod_grupa"), "GR");
            Type(form.LineEditor("Cod_articol"), "A1");
            Type(form.LineEditor("Pret_achizitie"), "10");
            Type(form.LineEditor("Cantitate"), q);
            form.LinePost();
        }
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(IssueEditorWindowTest, OpensOnANewDocumentAndPostsTypedLines)
{
    TScriptedAnswerer answers;
    {
        TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        EXPECT_EQ(form.windowTitle(), "Documente de iesire");
        ASSERT_TRUE(form.Model().HasDocument());  // an empty table starts a new document
        EXPECT_EQ(form.HeaderEdit("Contor")->text(), "1");
        EXPECT_EQ(form.HeaderEdit("Numar")->text(), "1");  // the fiscal-receipt number
        EXPECT_EQ(form.TypeCombo()->currentText(), "CHI");
        EXPECT_TRUE(form.HeaderEdit("Data_scadenta")->isHidden());

        Type(form.LineEditor("Cod_grupa"), "GR");
        Type(form.LineEditor("Cod_articol"), "A1");
        Type(form.LineEditor("Pret_achizitie"), "10");
        Type(form.LineEditor("Pret_vinzare"), "20");
        Type(form.LineEditor("Cantitate"), "4");
        EXPECT_TRUE(form.TotalLabel()->text().startsWith("TVA = 15.20"));
        form.LinePost();
        EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 46);
        EXPECT_EQ(form.Model().Lines().size(), 1u);

        // A refused line post shows its message.
        Type(form.LineEditor("Cod_articol"), "A1");
        Type(form.LineEditor("Pret_achizitie"), "10");
        Type(form.LineEditor("Cantitate"), "-1");
        form.LinePost();
        EXPECT_TRUE(answers.Saw(DocMsg::NegativeToReturns));
        form.LineCancel();

        form.TypeCombo()->setEditText("FCT");
        emit form.TypeCombo()->textActivated("FCT");
        EXPECT_FALSE(form.HeaderEdit("Data_scadenta")->isHidden());
        Type(form.HeaderEdit("Suma"), "30");
        form.PostClick();
        EXPECT_EQ(form.Model().Service().HeaderPayment(1), 30.0);

        form.AskPeriod = [](QDate& first, QDate& last) {
            first = QDate(2026, 3, 1);
            last = QDate(2026, 3, 31);
            return true;
        };
        form.ShowIntervalClick();
        form.ShowIntervalClick();
        EXPECT_EQ(form.windowTitle(), "Documente de iesire  1.3.26  - 31.3.26");
        form.ShowAllDocsClick();
        EXPECT_EQ(form.windowTitle(), "Documente de iesire");
        EXPECT_TRUE(form.close());
    }
    EXPECT_TRUE(QFile::exists(QDir(PrivateDir).filePath("docout.cfg")));
}

TEST_P(IssueEditorWindowTest, SearchCalendarButtonsAndTheAgentName)
{
    TScriptedAnswerer answers;
    Db().Exec(R"(INSERT INTO "User" ("Init", "Name", "Acces") VALUES ('AB', 'Ana Bog', 0))");
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    // The calendar buttons put the chosen date into the field, in edit.
    form.PickDate = [](QDate& d) {
        d = QDate(2026, 3, 2);
        return true;
    };
    ASSERT_NE(form.DateButton("Data"), nullptr);
    ASSERT_NE(form.DateButton("Data_scadenta"), nullptr);
    form.DateButton("Data")->click();
    EXPECT_EQ(form.Model().Header().Date, QDate(2026, 3, 2));
    EXPECT_TRUE(form.Model().HeaderModified());
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie"), "10");
    Type(form.LineEditor("Cantitate"), "1");
    form.LinePost();
    form.PostClick();
    const double first = form.Model().Header().Contor;
    // The lines know the name of their agent.
    Db().Exec(R"(UPDATE "Item_out" SET "Agent" = 'AB')");
    form.RefreshClick();
    EXPECT_EQ(form.LinesTable()->FieldByName("Nume").AsString(), "Ana Bog");
    form.Insert1Click();
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie"), "10");
    Type(form.LineEditor("Cantitate"), "2");
    form.LinePost();
    form.PostClick();

    // "Prima aparitie..." asks for the criteria and shows the first match.
    form.AskSearch = [](TSearchCriteria& c) {
        c.Kind = skArticle;
        c.Article = "A1";
        return true;
    };
    form.SrchFirst();
    EXPECT_EQ(form.Model().Header().Contor, first);
    form.SrchNext();
    EXPECT_GT(form.Model().Header().Contor, first);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
    const int beeps = answers.beeps;
    form.SrchNext();  // nothing more: a beep, and it stays
    EXPECT_EQ(answers.beeps, beeps + 1);
    EXPECT_GT(form.Model().Header().Contor, first);
    // Cancelled criteria change nothing.
    form.AskSearch = [](TSearchCriteria&) { return false; };
    form.SrchFirst();
    EXPECT_GT(form.Model().Header().Contor, first);
    EXPECT_TRUE(form.close());
}

TEST_P(IssueEditorWindowTest, ARefusedPostKeepsTheWindowOpen)
{
    TScriptedAnswerer answers;
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Type(form.HeaderEdit("Explicatie"), "fara linii");
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(answers.Saw(DocMsg::NoLines));
}

// Ctrl+Enter in the code, Enter on the article in the stock picker, then the quantity: the
// line waits in edit for the quantity typed after it, whatever the main window's refresh
// timer does meanwhile, and goes with that quantity.
TEST_P(IssueEditorWindowTest, APickedLineWaitsForTheQuantityTypedAfterIt)
{
    TRegistry::SetStoreFile(WorkingDir + "registry.ini");
    ::PrivateDir = PrivateDir;
    TScriptedAnswerer answers;
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    QLineEdit* code = form.LineEditor("Cod_articol");
    Focus(code);
    WhenModal([&](QDialog* picker) {
        form.RefreshTimerTick();  // the timer fires while the picker is open
        QTest::keyClick(picker->focusWidget() ? picker->focusWidget() : picker, Qt::Key_Return);
    });
    QTest::keyClick(code, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(form.Model().LineEditing());
    EXPECT_EQ(form.Model().EditedLine().Article, "A1");
    EXPECT_EQ(form.Model().EditedLine().Qty, 50.0);  // the picker's, until the user types his
    QLineEdit* qty = form.LineEditor("Cantitate");
    EXPECT_EQ(form.focusWidget(), qty);
    form.activateWindow();  // the window comes back once the picker is gone
    ASSERT_TRUE(QTest::qWaitFor([&] { return qty->hasFocus(); }, 3000));
    form.RefreshTimerTick();  // and again before the quantity is typed
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 0);
    EXPECT_TRUE(form.Model().LineEditing());
    QTest::keyClicks(qty, "3");
    QTest::keyClick(qty, Qt::Key_Return);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_out")").toDouble(), 3);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 47);
    EXPECT_FALSE(form.Model().LineEditing());
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

// A kind typed into "Tip" is kept when it is left with Tab, as with Enter, also a kind the
// list does not offer: a fiscal receipt shows its due date and keeps no number of the
// fiscal-receipt series.
TEST_P(IssueEditorWindowTest, AKindTypedAndLeftWithTabIsKept)
{
    TScriptedAnswerer answers;
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    QComboBox* tip = form.TypeCombo();
    Focus(tip);
    tip->lineEdit()->selectAll();
    QTest::keyClicks(tip, "cf");
    QTest::keyClick(tip, Qt::Key_Tab);
    EXPECT_FALSE(tip->hasFocus());
    EXPECT_EQ(form.Model().Header().Tip, "CF");
    EXPECT_EQ(tip->currentText(), "CF");
    EXPECT_FALSE(form.HeaderEdit("Data_scadenta")->isHidden());
    PostLines(form, {"1"});
    form.PostClick();
    EXPECT_EQ(Scalar(R"(SELECT "Tip" FROM "Doc_out")").toString(), "CF");
    EXPECT_FALSE(Scalar(R"(SELECT 1 FROM "Cfser")").isValid());  // the receipt's number is given up
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

// Alt+V ("Sal&veaza") and Ctrl+S take the text of the field being typed first.
TEST_P(IssueEditorWindowTest, ASaveByKeyTakesTheFieldBeingTyped)
{
    TScriptedAnswerer answers;
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A1");
    Type(form.LineEditor("Pret_achizitie"), "10");
    QLineEdit* qty = form.LineEditor("Cantitate");
    Focus(qty);
    QTest::keyClicks(qty, "4");
    QTest::keyClick(qty, Qt::Key_V, Qt::AltModifier);
    // a button's key presses it the way a click does, a moment later
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Model().LineEditing(); }, 3000));
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_out")").toDouble(), 4);
    EXPECT_TRUE(form.LineEditor("Cod_grupa")->hasFocus());  // the next line starts where every line does

    QLineEdit* expl = form.HeaderEdit("Explicatie");
    Focus(expl);
    QTest::keyClicks(expl, "din tastatura");
    QTest::keyClick(expl, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.Model().IsNewDocument(); }, 3000));
    EXPECT_EQ(Scalar(R"(SELECT "Explicatie" FROM "Doc_out")").toString(), "din tastatura");
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
}

// The lines by keyboard: Enter on the grid opens its line in the entry row; Ctrl+Delete
// asks and deletes the line in edit, not the grid's current one; Esc drops a new line;
// a new line starts in the group; Ctrl+Delete and Ctrl+U in the header are the
// navigator's delete and drop buttons.
TEST_P(IssueEditorWindowTest, LinesAreOpenedDroppedAndDeletedByKeys)
{
    TScriptedAnswerer answers;
    TDocOutForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    Show(form);
    PostLines(form, {"1", "2"});
    ASSERT_EQ(form.Model().Lines().size(), 2u);
    answers.messages.clear();

    Focus(form.Grid());
    form.LinesTable()->Last();
    QTest::keyClick(form.Grid(), Qt::Key_Return);
    ASSERT_TRUE(form.Model().LineEditing());
    EXPECT_EQ(form.Model().EditedLine().ContorSec, 2);
    EXPECT_EQ(form.LineEditor("Cantitate")->text(), "2");
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && form.LineEditor(focused->objectName()) == focused);

    // The grid's cursor goes back to line 1; the delete takes the line in edit, once asked.
    form.LinesTable()->First();
    answers.Queue(mrCancel);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.Texts(), QStringList{DocMsg::ConfirmDeleteLine});
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Item_out")").toDouble(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 49);

    // A new line starts in the group; Esc drops it and nothing is stored.
    form.LineInsert();
    QLineEdit* group = form.LineEditor("Cod_grupa");
    EXPECT_TRUE(group->hasFocus());
    QTest::keyClicks(group, "GR");
    ASSERT_TRUE(form.Model().LineEditing());
    QTest::keyClick(group, Qt::Key_Escape);
    EXPECT_FALSE(form.Model().LineEditing());
    EXPECT_EQ(group->text(), "");
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out")").toInt(), 1);

    // In the header the keys are the document's: Ctrl+U drops its changes, Ctrl+Delete asks
    // "Sterg documentul curent?".
    form.PostClick();
    QLineEdit* expl = form.HeaderEdit("Explicatie");
    Type(expl, "de uitat");
    Focus(expl);
    QTest::keyClick(expl, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(expl->text(), "");
    EXPECT_FALSE(form.Model().HeaderModified());
    answers.messages.clear();
    answers.Queue(mrCancel);
    Focus(expl);
    QTest::keyClick(expl, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.Texts(), QStringList{DocMsg::ConfirmDelete});
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 1);
    QTest::keyClick(expl, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc")").toDouble(), 50);
}

}  // namespace

INSTANTIATE_DB_TEST(IssueEditorWindowTest);
