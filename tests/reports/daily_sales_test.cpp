// The daily sales report on data written through the document services: the stock columns
// of an article sold by two agents at one price, with and without a warehouse choice,
// totals read from the rendered pages, the run procedures and their messages.
#include "controls/date_dialogs.h"
#include "controls/date_edit.h"
#include "controls/print_settings.h"
#include "document_lists_fixture.h"
#include "frame/report_choices.h"
#include "reports/daily_sales.h"
#include "reports/report_runners.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"

#include <QWidget>

// Exercises the daily sales report in two ways: as a form rendered straight from chosen options,
// and through the run procedures with their dialogs. SetUp posts one receipt and four issues in
// March plus two documents in April, so that each expected stock can be worked out by hand. Render
// builds the stock table for the last day first and then prepares the form, giving both the same
// warehouse choice. DailySalesRunTest replaces the print, preview and selection dialogs with
// callbacks that record what they were shown.
class DailySalesTest : public DocListsFixture {
protected:
    void SetUp() override
    {
        DocListsFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here before the services are used.
        if (IsSkipped() || HasFatalFailure()) return;
        // GR/A1 goes into both warehouses and GS/B1 only into G1. After the March issues the stock
        // is G1 GR/A1 10 - 2 - 3 - 1 = 4, G2 GR/A1 5 - 1 = 4 and G1 GS/B1 4 - 1 = 3.
        ReceiptDoc(QDate(2026, 3, 1), "FCT", "F1",
                   {{"G1", "GR", "A1", 10, 10, "", 0, 0, 0, ""}, {"G2", "GR", "A1", 5, 10, "", 0, 0, 0, ""},
                    {"G1", "GS", "B1", 4, 4, "", 0, 0, 0, ""}});
        IssueDoc(QDate(2026, 3, 2), "FCT", "C1", "AB", {{"G1", "GR", "A1", 2, 10, 15, 3}});
        IssueDoc(QDate(2026, 3, 3), "FCT", "C1", "CD", {{"G1", "GR", "A1", 3, 10, 15, 3}, {"G2", "GR", "A1", 1, 10, 15, 3}});
        IssueDoc(QDate(2026, 3, 3), "FCT", "C1", "AB", {{"G1", "GS", "B1", 1, 4, 6, 1.5}});
        IssueDoc(QDate(2026, 3, 4), "AE", "C1", "AB", {{"G1", "GR", "A1", 1, 10, 15, 3}});   // no sale, less stock
        // If the two April documents were counted, the G1 stock of GR/A1 would read 4 + 100 - 7 =
        // 97 instead of 4.
        ReceiptDoc(QDate(2026, 4, 2), "FCT", "F1", {{"G1", "GR", "A1", 100, 10, "", 0, 0, 0, ""}});  // after the period
        IssueDoc(QDate(2026, 4, 2), "FCT", "C1", "AB", {{"G1", "GR", "A1", 7, 10, 15, 3}});          // after the period
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped. Render leaves the stock table behind,
        // so it is dropped here.
        if (!IsSkipped()) Priv().DropTable(TStockAtDate::AnswerTable);
        DocListsFixture::TearDown();
    }
    // The checks inside do not stop the test, as a function returning a value cannot use ASSERT.
    // The result may therefore be null, and callers assert it before reading any text.
    std::shared_ptr<const TQRPages> Render(const TCodeSelection& warehouses, bool totals)
    {
        TStockAtDate stock(Db(), Settings);
        EXPECT_TRUE(stock.Build(To, warehouses).Ok());
        TDailySalesChoices ch;
        ch.From = From;
        ch.To = To;
        ch.Warehouses = warehouses;
        ch.Totals = totals;
        TDailySalesForm form(Db(), Settings, ch);
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
    // Expected quantities go through the mask of the quantity columns, so the comparison does not
    // depend on how many decimals that mask shows.
    static QStringList Q(std::initializer_list<double> values)
    {
        QStringList out;
        for (double v : values) out << FormatFloat(ListColumnMask(TColKind::Quantity), v);
        return out;
    }
};

TEST_P(DailySalesTest, AllWarehousesGrandTotalOnly)
{
    auto pages = Render({}, false);
    ASSERT_TRUE(pages);
    // Rows follow warehouse, then group code. The two G1 rows of GR/A1 stay apart because their
    // agents differ.
    EXPECT_EQ(pages->AllTextsOf("Gestiunea"), (QStringList{"G1", "G1", "G1", "G2"}));
    // CD has no row in the user table, so its code is printed where a name would be.
    EXPECT_EQ(pages->AllTextsOf("Agent"), (QStringList{"Ana Bog", "CD", "Ana Bog", "CD"}));
    EXPECT_EQ(pages->AllTextsOf("Produs"), (QStringList{"Surub", "Surub", QString::fromUtf8("Şurub mic"), "Surub"}));
    EXPECT_EQ(pages->AllTextsOf("Cantit"), Q({2, 3, 1, 1}));
    EXPECT_EQ(pages->AllTextsOf("TCantit"), QStringList{"Cantit."});
    // The value is quantity times the last price of the issue line, not the sale price: 2 x 3 = 6,
    // 3 x 3 = 9, 1 x 1.5 and 1 x 3.
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{Money(6), Money(9), Money(1.5), Money(3)}));
    // One article sold by two agents at one price: its own stock and the total are the
    // same on both rows; the stock before the sales is each row's own.
    EXPECT_EQ(pages->AllTextsOf("StocCrt"), Q({4, 4, 3, 4}));
    // Each row adds back only its own quantity to the current stock: 4 + 2 = 6 for the first
    // agent, 4 + 3 = 7 for the second.
    EXPECT_EQ(pages->AllTextsOf("StocAnt"), Q({6, 7, 4, 5}));
    EXPECT_EQ(pages->AllTextsOf("StocTotal"), Q({8, 8, 3, 8}));
    EXPECT_EQ(pages->AllTextsOf("Tot_Val"), QStringList{Money(19.5)});
    // Without the totals option the warehouse subtotal is not printed at all, while the grand
    // total still is.
    EXPECT_TRUE(pages->AllTextsOf("Gest_Val").isEmpty());
    EXPECT_EQ(pages->AllTextsOf("LTotal"), QStringList{"Total General :"});
}

TEST_P(DailySalesTest, WarehouseChoiceAndTotals)
{
    {
        auto pages = Render({}, true);
        ASSERT_TRUE(pages);
        // Group totals start again in each warehouse: 6 + 9 = 15 and 1.5 in G1, then 3 in G2.
        EXPECT_EQ(pages->AllTextsOf("Grupa_Val"), (QStringList{Money(15), Money(1.5), Money(3)}));
        EXPECT_EQ(pages->AllTextsOf("NTGrupa"), (QStringList{"Grupa unu", "GS", "Grupa unu"}));
        EXPECT_EQ(pages->AllTextsOf("Gest_Val"), (QStringList{Money(16.5), Money(3)}));
        // Warehouses come in code order, G1 before G2, which is not the order of their names.
        EXPECT_EQ(pages->AllTextsOf("NTGest"), (QStringList{"Magazin", "Depozit"}));
        EXPECT_EQ(pages->AllTextsOf("Tot_Val"), QStringList{Money(19.5)});
        EXPECT_EQ(pages->AllTextsOf("Tot_Unit"), QStringList{"USD"});
    }
    // One warehouse: its sales and its stock; the total stock still counts every warehouse.
    auto pages = Render(TCodeSelection{{"G2"}}, true);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Gestiunea"), QStringList{"G2"});
    EXPECT_EQ(pages->AllTextsOf("StocCrt"), Q({4}));
    EXPECT_EQ(pages->AllTextsOf("StocAnt"), Q({5}));
    EXPECT_EQ(pages->AllTextsOf("StocTotal"), Q({8}));
    EXPECT_EQ(pages->AllTextsOf("Tot_Val"), QStringList{Money(3)});
}

class DailySalesRunTest : public DailySalesTest {
protected:
    void SetUp() override
    {
        DailySalesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The run procedures take no settings argument, so the global copy must hold the fixture's
        // settings before a run starts.
        CurrentSettings = Settings;
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic& d) {
            shown << d.FontLabel() + (d.Portrait ? ", portret" : ", peisaj");
            return true;
        });
        // Rendering happens inside the handler, where the report is at hand. A failed render
        // returns early and is not counted as a preview.
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
            ++previews;
        });
        SetSelectionDialogRunner([this](QDialog&) {
            ++selections;
            return true;
        });
    }
    void TearDown() override
    {
        // The callbacks capture this test object, so they are taken out before it is destroyed.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        CurrentSettings = TSettings();
        DailySalesTest::TearDown();
    }
    // The period dialog opens on today's date; the test types its own period.
    void Period(const QDate& from, const QDate& to)
    {
        WhenModal([from, to](QDialog* d) {
            auto* dlg = dynamic_cast<TIntervalDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->FirstDateEdit->Value(), QDate::currentDate());
            dlg->FirstDateEdit->SetValue(from);
            dlg->LastDateEdit->SetValue(to);
            d->accept();
        });
    }
    QWidget owner;
    TScriptedAnswerer answers;
    int previews = 0, selections = 0;
    QStringList previewed, shown;
};

TEST_P(DailySalesRunTest, BothVariantsRunTheirDialogsAndMessages)
{
    // Both dates start outside the tested period, so finding From in the variable afterwards shows
    // that the typed date was written back.
    QDateTime from(QDate(2026, 1, 1), QTime(0, 0)), to = from;
    TCodeSelection wh;
    Period(From, To);
    EXPECT_TRUE(RunDailySalesReport(&owner, from, to, wh));
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(from.date(), From);
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains("Total Gestiune :"));
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();
    // Unlike Render, a run procedure removes the stock table itself, and the check at the end
    // expects the same after refused runs.
    EXPECT_FALSE(Priv().TableExists(TStockAtDate::AnswerTable));

    Period(From, To);
    EXPECT_TRUE(RunDailySalesDetailReport(&owner, from, to));
    EXPECT_EQ(selections, 1);   // no warehouse dialog
    EXPECT_EQ(previews, 2);
    // Both variants are laid out on A4 landscape: the dialog opens on it.
    EXPECT_EQ(shown, (QStringList{"Arial   8, peisaj", "Arial   8, peisaj"}));

    // Sales of no invoice: the empty-result message. No receipt by the last day: the stock message.
    Period(QDate(2026, 3, 4), QDate(2026, 3, 4));
    // The only document of 4 March is an AE issue, which is no sale. Stock does exist by then, so
    // the run gets past the stock step and stops at the empty report.
    EXPECT_FALSE(RunDailySalesDetailReport(&owner, from, to));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu aveti date in aceasta gestiune in aceasta perioada !"});
    // Cleared so that the next comparison sees one run's message only.
    answers.messages.clear();
    // The first receipt is dated 1 March, so nothing is in stock by 2 February.
    Period(QDate(2026, 2, 1), QDate(2026, 2, 2));
    EXPECT_FALSE(RunDailySalesReport(&owner, from, to, wh));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu exista documente pentru gestiunea si data specificate!"});
    // Still two, so neither refused run reached the preview.
    EXPECT_EQ(previews, 2);
    EXPECT_FALSE(Priv().TableExists(TStockAtDate::AnswerTable));

    RegisterReportRunners();
    EXPECT_TRUE(FindReportRunner("DailySalesTotals"));
    EXPECT_TRUE(FindReportRunner("DailySalesDetailed"));
}

// Parameterized tests run only for a suite that is instantiated, and the derived fixture is a
// suite of its own.
INSTANTIATE_DB_TEST(DailySalesTest);
INSTANTIATE_DB_TEST(DailySalesRunTest);
