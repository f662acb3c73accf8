// Wiring of the issue documents window: it opens on a new document, binds the header and
// line fields to its model, posts lines with their stock, and keeps its caption and layout.
#include "editors/issue_editor.h"
#include "platform/core/messages.h"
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

}  // namespace

INSTANTIATE_DB_TEST(IssueEditorWindowTest);
