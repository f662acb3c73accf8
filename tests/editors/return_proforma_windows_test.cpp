// Wiring of the return and proforma windows: their configuration of the documents window,
// Ctrl+Enter to the catalog pickers, closing an untouched new document, the proforma print.
#include "catalogs/catalog_pickers.h"
#include "editors/proforma_editor.h"
#include "editors/return_editor.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>

namespace {

// Drives the return and proforma windows against a seeded test database and checks both the
// widgets and the rows they leave behind. The fixture supplies warehouses, articles and a user.
// Scripted lookup runners and print hooks stand in for the dialogs, so each test runs unattended.
// Input goes through the helpers, which raise the signals and key events a user would cause, and
// results are read back with Scalar.
class ReturnProformaWindowsTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A return inside the base SetUp leaves only that function, so a skip or fatal failure
        // there has to be tested again before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
        Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G2', 'Depozit'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda",
                     "Coef_TVA") VALUES ('GR', 'A1', 'Surub', 'buc', 20, 'LEI', 19))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda",
                     "Coef_TVA") VALUES ('GR', 'A2', 'Piulita', 'buc', 12.5, '', 19))");
        Db().Exec(R"(INSERT INTO "User" ("Init", "Name") VALUES ('AB', 'Ana'))");
    }
    void TearDown() override
    {
        // The runners are installed through free functions and outlive the test body, so they are
        // cleared here, even when an ASSERT ended the test early.
        SetCatLookupRunner(nullptr);
        SetGestLookupRunner(nullptr);
        SchemaDbTest::TearDown();
    }
    // setText alone emits no textEdited and clears the modified flag, so the signal is raised by
    // hand and the flag set afterwards, before editingFinished. The ASSERT leaves only this
    // helper, not the calling test.
    void Type(QLineEdit* e, const QString& text)
    {
        ASSERT_NE(e, nullptr);
        e->setText(text);
        emit e->textEdited(text);
        e->setModified(true);
        emit e->editingFinished();
    }
    void CtrlEnter(QLineEdit* e)
    {
        QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
        // sendEvent delivers synchronously, so the handler has run when this returns and the
        // caller can check the fields at once.
        QCoreApplication::sendEvent(e, &k);
    }
    // Looks only at the direct entries of each menu on a bar, not at nested submenus. The text
    // must match exactly, including the ampersand of the mnemonic.
    static bool HasMenuItem(QWidget& w, const QString& text)
    {
        for (QMenuBar* bar : w.findChildren<QMenuBar*>())
            for (QAction* menu : bar->actions())
                if (menu->menu())
                    for (QAction* a : menu->menu()->actions())
                        if (a->text() == text) return true;
        return false;
    }
    double Counter(const char* field) { return Scalar(QString(R"(SELECT "%1" FROM "Counter")").arg(field)).toDouble(); }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(ReturnProformaWindowsTest, TheReturnWindowOpensOnANewReturnAndTakesItsLinesFromTheCatalog)
{
    TScriptedAnswerer answers;
    SetGestLookupRunner([](QString& code) {
        code = "G2";
        return true;
    });
    SetCatLookupRunner([](const QString&, const QString&, std::vector<TArticleKey>& chosen) {
        // Two articles are picked at once: the first fills the current line, the second waits
        // until that line is posted.
        chosen = {{"GR", "A1"}, {"GR", "A2"}};
        return true;
    });
    {
        TReturForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        EXPECT_EQ(form.windowTitle(), "Documente de retur");
        ASSERT_TRUE(form.Model().IsNewDocument());
        EXPECT_EQ(form.Model().Policy().QuantitySign, TQuantitySign::Negative);
        EXPECT_EQ(form.TypeCombo()->count(), 4);
        EXPECT_EQ(form.TypeCombo()->itemText(0), "FCT");
        ASSERT_NE(form.AgentCombo(), nullptr);
        EXPECT_EQ(form.AgentCombo()->currentText(), "AB");
        ASSERT_NE(form.RateDateBox(), nullptr);
        EXPECT_TRUE(HasMenuItem(form, "T&ransfer"));

        CtrlEnter(form.LineEditor("Cod_gestiune"));
        EXPECT_EQ(form.LineEditor("Cod_gestiune")->text(), "G2");
        CtrlEnter(form.LineEditor("Cod_articol"));
        EXPECT_EQ(form.LineEditor("Cod_articol")->text(), "A1");
        EXPECT_EQ(form.LineEditor("Pret_vinzare")->text(), "20.00");
        Type(form.LineEditor("Pret_achizitie"), "10");
        // On a return the quantity is negative, so issuing it adds stock: G2 starts with no row
        // for the article and ends at 0 - (-2) = 2.
        Type(form.LineEditor("Cantitate"), "-2");
        form.LinePost();
        EXPECT_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = 'G2')").toDouble(), 2);
        // The second article is up next, in edit.
        EXPECT_EQ(form.LineEditor("Cod_articol")->text(), "A2");
        // Abandons the pending A2 line, so the document closes with just the posted one.
        form.LineCancel();
    }
    // Closing left a document with a line: nothing dropped.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 1);
}

TEST_P(ReturnProformaWindowsTest, ClosingAnUntouchedNewReturnDropsItWithoutAWord)
{
    TScriptedAnswerer answers;
    {
        TReturForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
        ASSERT_TRUE(form.Model().IsNewDocument());
        EXPECT_EQ(Counter("NewCounterOut"), 1);
        // Opening the form took number 1. Closing must both remove the header row and give the
        // number back, taking the counter to 0.
        EXPECT_TRUE(form.close());
    }
    EXPECT_EQ(Counter("NewCounterOut"), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(), 0);
    EXPECT_TRUE(answers.Texts().isEmpty());
}

TEST_P(ReturnProformaWindowsTest, TheProformaWindowHasNoKindNoPaymentNoTransferAndPrintsItsForm)
{
    TScriptedAnswerer answers;
    TProformaForm form(Db(), Settings, {"AB", "Ana", 0}, Today);
    EXPECT_EQ(form.windowTitle(), "Date pentru facturi proforma");
    EXPECT_EQ(form.Model().Policy().HeaderTable, "Doc_prof");
    // isHidden reports a widget's own hidden state. isVisible would be false for every child here,
    // because the test never shows the form.
    EXPECT_TRUE(form.TypeCombo()->isHidden());
    EXPECT_TRUE(form.HeaderEdit("Suma")->isHidden());
    EXPECT_FALSE(form.HeaderEdit("Data_scadenta")->isHidden());
    EXPECT_EQ(form.AgentCombo(), nullptr);
    EXPECT_FALSE(HasMenuItem(form, "T&ransfer"));

    Type(form.LineEditor("Cod_grupa"), "GR");
    Type(form.LineEditor("Cod_articol"), "A2");
    Type(form.LineEditor("Cantitate"), "2");
    form.LinePost();
    ASSERT_EQ(form.Model().Lines().size(), 1u);
    // The number is typed but not posted explicitly. PrintBtnClick has to save it, which the query
    // for 7 confirms.
    Type(form.HeaderEdit("Numar"), "7");

    bool footerAsked = false;
    QString printedName;
    form.PrintHooks.Options = [&](bool& footer) {
        footerAsked = true;
        footer = false;
        return true;
    };
    form.PrintHooks.PrintDialog = [] { return true; };
    form.PrintHooks.Output = [&](TDocReportForm& f) {
        printedName = f.FormName;
        return true;
    };
    form.PrintBtnClick();
    EXPECT_TRUE(footerAsked);
    EXPECT_EQ(printedName, "TFactProfRepForm");
    EXPECT_EQ(Scalar(R"(SELECT "Numar" FROM "Doc_prof")").toDouble(), 7);  // posted before printing
    // A line of quantity 2 was posted, yet no stock row exists: a proforma leaves stock alone.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 0);
}

}  // namespace

// TEST_P bodies run only once the suite is instantiated with parameters.
INSTANTIATE_DB_TEST(ReturnProformaWindowsTest);
