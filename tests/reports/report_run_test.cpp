// The report run's own rules: the dialog chain, the database error text, the empty result
// and clean-up of answer tables whatever ends the run.
#include "platform/report/report.h"
#include "controls/print_settings.h"
#include "reports/report_run.h"
#include "stock_fixture.h"

#include <QLabel>
#include <QWidget>

class ReportRunTest : public StockFixture {
protected:
    QWidget owner;
    TScriptedAnswerer answers;
};

TEST_P(ReportRunTest, TheChainStopsAtTheFirstCancel)
{
    TReportRun run(&owner, Db());
    int shown = 0;
    auto dialog = [&](bool answer) { ++shown; return answer; };
    EXPECT_TRUE(run.Ask(dialog(true)));
    EXPECT_FALSE(run.Ask(dialog(false)));
    EXPECT_TRUE(run.Cancelled());
    // Callers write `run.Ask(A()) && run.Ask(B())`: later dialogs are not shown.
    EXPECT_FALSE(run.Ask(true));
    EXPECT_EQ(shown, 2);
}

TEST_P(ReportRunTest, EngineErrorsEmptyResultsAndAnswerTablesDroppedInEveryCase)
{
    MakeTable("ANSW", "Cod A10", "Cod", {}, &Priv());
    {
        TReportRun run(&owner, Db());
        run.OwnAnswerTable("ANSW");
        run.BeginProcessing();
        ASSERT_NE(run.ProcessingForm(), nullptr);
        EXPECT_EQ(run.ProcessingForm()->Caption->text(), "Procesez datele...");
        const bool ok = run.Guarded([&] {
            Db().Exec("SELECT \"Nimic\" FROM \"Catalog\"");
            return true;
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(run.ProcessingForm(), nullptr);
    }
    EXPECT_FALSE(Priv().TableExists("ANSW"));
    ASSERT_EQ(answers.messages.size(), 1u);
    EXPECT_EQ(answers.messages[0].type, mtError);
    const QString t = answers.messages[0].text;
    EXPECT_TRUE(t.startsWith("Eroare de acces la baza de date!\r<")) << t.toStdString();
    EXPECT_TRUE(t.endsWith(">!"));
    EXPECT_TRUE(t.contains("Nimic"));

    // The silent abort ends without a message.
    answers.messages.clear();
    TReportRun run(&owner, Db());
    EXPECT_FALSE(run.Guarded([] { Abort(); return true; }));
    EXPECT_TRUE(answers.messages.empty());
    // Nothing to print: the message, and False.
    EXPECT_FALSE(run.Guarded([&] { return run.NoData(); }));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu aveti date in aceasta gestiune in aceasta perioada !"});
}

TEST_P(ReportRunTest, DefaultPrintParameters)
{
    TReportRun run(&owner, Db());
    run.DefaultPrintParameters("Arial", 8, true);
    EXPECT_EQ(PrintFontName, "Arial");
    EXPECT_EQ(PrintFontSize, 8);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PrintPaperSize, 9);
    ResetPrintSettings();
}

INSTANTIATE_DB_TEST(ReportRunTest);
