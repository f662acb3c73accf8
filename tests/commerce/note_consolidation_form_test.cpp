// The consolidation dialogs: listing, marking by Space and double click (bold rows), the
// partner change clearing the list, the refusals shown, and a failed consolidation keeping
// the dialog open with every table as it was.
#include "commerce/note_consolidation_form.h"
#include "controls/date_edit.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "support/schema_db_test.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QWidget>

namespace {
// Handed to the dialogs as the current date, so the period they open with, 20 April to 20 May
// 2026, is the same on every run.
const QDate Today{2026, 5, 20};
}

// Client C1 gets three delivery notes and C2 none, and the tests then work the dialogs through
// their widgets and handlers. Rows and All turn tables into text, so equal lists before and after
// an action show that those tables did not change. Answers records the messages and beeps a dialog
// raises; its counts run on through a test, so each check expects the total so far.
class ConsolidationDialogTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        SetupLocale();
        SetDateEditShortFormat();
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client") VALUES ('C1', 'Alfa'), ('C2', 'Beta'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('G1', 'A1', 'Unu', 19))");
        // NewCounterOut starts at 3 because the notes below use the ids 1 to 3. The invoice takes
        // the next value, so a lower start would collide with a note.
        Db().Exec(R"(INSERT INTO "Counter" ("NewCounterIn", "NewCounterOut", "NewCounterOff", "NewCounterCom",
                     "NewCounterOffC", "NewCounterProf") VALUES (0, 3, 0, 0, 0, 0))");
        // The notes are dated 19, 18 and 17 May, all inside the 30 days the dialog opens with, so
        // a test need not set the dates.
        for (double c : {1.0, 2.0, 3.0}) {
            Db().Exec(R"(INSERT INTO "Doc_out" ("Contor", "Numar", "Tip", "Data", "Client") VALUES (?, ?, 'AE', ?, 'C1'))",
                      {c, c, Today.addDays(-int(c))});
            Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_grupa", "Cod_articol", "Cantitate",
                         "Pret_vinzare") VALUES (?, 1, 'G1', 'A1', 1, 100))",
                      {c});
        }
    }
    // Sorting makes the result independent of the order in which the engine returns the rows.
    QStringList Rows(const QString& table)
    {
        QStringList out;
        QSqlQuery r = Db().Exec("SELECT * FROM " + QuoteIdent(table));
        while (r.next()) {
            QStringList c;
            for (int i = 0; i < r.record().count(); ++i) c << r.value(i).toString();
            out << c.join('|');
        }
        out.sort();
        return out;
    }
    // Covers the issue side alone, which is the side the comparing tests consolidate; a change in
    // the receipt tables would not show here.
    QStringList All()
    {
        QStringList out;
        for (const char* t : {"Doc_out", "Item_out", "Av_out", "Avit_out", "Counter", "Clnpay"}) out << Rows(t);
        return out;
    }
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and the caller can check the grid at once.
    static void Space(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(w, &press);
    }

    TSettings Settings;
    TLoggedUser User{"AB", "Agent B", 0};
    TScriptedAnswerer Answers;
};

TEST_P(ConsolidationDialogTest, ListsMarksAndConsolidatesOrStaysOpenOnFailure)
{
    TConsOutDlg dlg(nullptr, Db(), Settings, User, Today);
    EXPECT_EQ(dlg.windowTitle(), "Consolidare factura (documente de iesire)");
    // The test never shows the dialog, so isVisible would be false throughout. isVisibleTo tells
    // whether the panel would appear along with the dialog.
    EXPECT_FALSE(dlg.NotesPanel->isVisibleTo(&dlg));  // shrunk to the top panel
    EXPECT_EQ(dlg.ToEdit->Value(), Today);
    EXPECT_EQ(dlg.FromEdit->Value(), Today.addDays(-30));

    dlg.PartnerBox->setCurrentIndex(dlg.PartnerBox->findData("C1"));
    dlg.SelectClick();
    ASSERT_TRUE(dlg.NotesPanel->isVisibleTo(&dlg));
    ASSERT_EQ(dlg.Grid->rowCount(), 3);

    // Space marks and moves down; a double click marks the row clicked
    dlg.Grid->setCurrentCell(0, 0);
    Space(dlg.Grid);
    EXPECT_EQ(dlg.Grid->currentRow(), 1);
    dlg.ToggleRow(2);
    // Rows 0 and 2 are marked and row 1, where Space moved the cursor, is not. Looking at column 0
    // and at column 3 shows that bold is not confined to the first cell.
    EXPECT_TRUE(dlg.Grid->item(0, 0)->font().bold());
    EXPECT_FALSE(dlg.Grid->item(1, 0)->font().bold());
    EXPECT_TRUE(dlg.Grid->item(2, 3)->font().bold());

    // a failure: the error shown, nothing changed, the dialog still open with its marks
    const QStringList before = All();
    // The hook throws after the writes and before the commit, so this exercises the rollback and
    // not an early refusal.
    dlg.Model().Service().BeforeCommit = [] { throw EDBEngineError("Eroare", "conexiune pierduta"); };
    dlg.ConsolidateClick();
    ASSERT_EQ(Answers.messages.size(), 1u);
    EXPECT_EQ(Answers.messages[0].type, mtError);
    EXPECT_EQ(Answers.messages[0].text.toStdString(),
              "Eroare de acces la baza de date. Verificati server-ul sau un acces neautorizat la baza de date.\n"
              "<conexiune pierduta>") << qPrintable(Answers.Texts().join(" | "));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(All(), before);
    EXPECT_EQ(dlg.Model().Marks().size(), 2);

    // With the hook removed, the second attempt must succeed on the marks that were kept, without
    // marking the rows again.
    dlg.Model().Service().BeforeCommit = nullptr;
    dlg.ConsolidateClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted) << qPrintable(Answers.Texts().join(" | "));
    EXPECT_GT(dlg.Invoice(), 0);
    EXPECT_EQ(Rows("Doc_out").size(), 2);  // note 2 and the invoice
    EXPECT_EQ(Rows("Av_out").size(), 2);
}

TEST_P(ConsolidationDialogTest, PartnerChangeClearsTheListAndRefusalsAreShown)
{
    TConsInDlg in(nullptr, Db(), Settings, User, Today);
    EXPECT_EQ(in.windowTitle(), "Consolidare factura (documente de intrare)");

    TConsOutDlg dlg(nullptr, Db(), Settings, User, Today);
    dlg.PartnerBox->setCurrentIndex(dlg.PartnerBox->findData("C1"));
    dlg.SelectClick();
    ASSERT_EQ(dlg.Grid->rowCount(), 3);
    dlg.ToggleRow(0);
    // Only the box is changed here, so the dialog has to react by itself. If the marks stayed,
    // notes of C1 could be consolidated for C2.
    dlg.PartnerBox->setCurrentIndex(dlg.PartnerBox->findData("C2"));
    EXPECT_EQ(dlg.Grid->rowCount(), 0);
    EXPECT_FALSE(dlg.NotesPanel->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.Model().Marks().isEmpty());

    // nothing listed: "Consolideaza" refuses with a warning and writes nothing
    const QStringList before = All();
    dlg.ConsolidateClick();
    ASSERT_EQ(Answers.messages.size(), 1u);
    EXPECT_EQ(Answers.messages[0].type, mtWarning);
    EXPECT_EQ(Answers.messages[0].text, "Marcati avizele care urmeaza a fi consolidate!");
    EXPECT_EQ(All(), before);

    // a partner without notes
    dlg.SelectClick();
    ASSERT_EQ(Answers.messages.size(), 2u);
    EXPECT_EQ(Answers.messages[1].text, "Nu exista avize pentru perioada si furnizorul indicate!");
    EXPECT_EQ(Answers.messages[1].type, mtInformation);

    // the period reversed: a beep, no message
    dlg.FromEdit->SetValue(Today.addDays(1));
    dlg.SelectClick();
    EXPECT_EQ(Answers.beeps, 1);
    EXPECT_EQ(Answers.messages.size(), 2u);
    EXPECT_EQ(dlg.Grid->rowCount(), 0);
}

INSTANTIATE_DB_TEST(ConsolidationDialogTest);
