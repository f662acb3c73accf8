/*
 * Runs report menu handlers of the main form against a recording runner registered under five
 * report names. A handler passes its choices as pointers in TReportChoices: some lead to the
 * form's lasting ReportChoices, others to values that end with the call, and choices it does not
 * offer stay null. By writing through the pointers the test sees which changes reach the form.
 */
#include "controls/program_utils.h"
#include "frame/main_form.h"
#include "frame/report_choices.h"
#include "platform/core/messages.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(ReportChoices, ChoicesPassedByReferenceAreKeptByValueAreNot)
{
    TestDir dir;
    SetProgramDir(dir.path());
    TScriptedAnswerer answers;
    TMainForm form;
    const QDateTime newFrom(QDate(2026, 1, 1), QTime(0, 0));
    TReportChoices seen;
    int runs = 0;
    auto runner = [&](QWidget*, TReportChoices& c) {
        ++runs;
        // Copies only the pointers; their targets may be gone once the handler returns, so later
        // checks compare them with null and never follow them.
        seen = c;
        if (c.FromDate) *c.FromDate = newFrom;
        if (c.Warehouses) c.Warehouses->Codes = {"01", "02\""};
        if (c.OwnList) {
            EXPECT_TRUE(c.OwnList->All());
            // If the list outlived its run, this entry would make All() fail in the second
            // Documente run.
            c.OwnList->Codes = {"x"};
        }
        return true;
    };
    for (const char* r : {"Balance", "SupplierPaymentsLei", "IssueDocuments", "SalesByAgent", "StockLei"})
        RegisterReportRunner(r, runner);

    const QDateTime before = form.ReportChoices.FromDate;
    form.RunHandler("Plati1Click");  // by value
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen.Warehouses, nullptr);
    EXPECT_EQ(form.ReportChoices.FromDate, before);

    form.RunHandler("Balanta1Click");  // by reference
    EXPECT_EQ(form.ReportChoices.FromDate, newFrom);
    EXPECT_EQ(form.ReportChoices.Warehouses.Codes, (QStringList{"01", "02\""}));
    EXPECT_NE(seen.ArticleNames, nullptr);
    EXPECT_EQ(seen.Date, nullptr);

    form.RunHandler("Documente1Click");  // its own list starts empty every time
    form.RunHandler("Documente1Click");
    EXPECT_NE(seen.OwnList, nullptr);

    form.RunHandler("Agenti1Click");
    EXPECT_FALSE(seen.InvoicesOnly);
    form.RunHandler("Agenti2Click");
    EXPECT_TRUE(seen.InvoicesOnly);
    EXPECT_NE(seen.Agents, nullptr);

    // The stock item and its twin for warehouses run the same report with date and warehouses.
    form.RunHandler("StockLeiClick");
    EXPECT_NE(seen.Date, nullptr);
    EXPECT_EQ(seen.FromDate, nullptr);
    // Plati, Balanta and StockLei ran once, Documente and Agenti twice: 3 + 4 = 7.
    EXPECT_EQ(runs, 7);

    // A report that is not there yet: nothing happens.
    form.RunHandler("Cumparari1Click");
    EXPECT_EQ(runs, 7);
    EXPECT_TRUE(answers.messages.empty());
}
