// Stock per lot and per agent: the answer table keyed by agent and lot, blank lots and
// agents meeting, the four report forms read from their pages, and the agent run's dialogs.
#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"
#include "stock_fixture.h"

#include <QCheckBox>
#include <QWidget>

namespace {
// Builds the expected text with the two-place mask, so the tests can state amounts as numbers.
QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}
// A typed null binds as SQL NULL, while "" binds as an empty string; the tests of blank lots and
// agents need both.
const QVariant kNull = QVariant(QMetaType(QMetaType::QString));
}  // namespace

class StockLotAgentTest : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Each test writes its own rates, so a rate looked up by an earlier test must not be
        // carried over.
        ClearRateCache();
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Depozit");
        Group("GR", "Grupa unu");
        // IP is the one agent with a user record, so its name can be printed; ZZ, used further
        // down, has none.
        Db().Exec("INSERT INTO \"User\" (\"Init\", \"Name\") VALUES ('IP', 'Ion Popescu')");
    }
    void TearDown() override
    {
        // These hooks are set through free functions and outlast the fixture, while the runners
        // set by the derived tests capture the fixture or locals of a test. Clearing them here
        // keeps them from being called after those are gone.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        CurrentSettings = TSettings();
        StockFixture::TearDown();
    }
    // A line with lot and agent as given (null or '' for blank).
    void Line(const QString& table, double contor, const QString& gest, const QString& art, double qty, double price,
              const QVariant& lot, const QVariant& agent)
    {
        // The purchase price has a different column name in each table, and the INSERT below is
        // put together with the one that fits.
        const QString priceField = table == "Item_in" ? "Pret_achizitie_lei" : "Pret_achizitie";
        // The next line number within the document, so the lines of one contor get 1, 2, 3 in the
        // order written.
        const double sec = Scalar("SELECT COUNT(*) FROM \"" + table + "\" WHERE \"Contor\" = ?", {contor}).toDouble() + 1;
        Db().Exec("INSERT INTO \"" + table + "\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Lot\", \"Agent\", \"Cantitate\", \"" + priceField + "\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {contor, sec, gest, "GR", art, lot, agent, qty, price});
    }
    std::shared_ptr<const TQRPages> Render(TQRStRepBase& form)
    {
        // A null result has its reason in LastError. ASSERT cannot be used in a function that
        // returns a value, so the callers assert the pointer again before reading the pages.
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
    // Rows of ANSW_ST as "agent|lot|qty".
    QStringList AgentRows(bool lots = true)
    {
        // Without lots the second column is a constant empty string, so a row still has three
        // parts, as in "IP||3". Sorting by article last fixes the order of rows with equal agent
        // and lot.
        QStringList out;
        QSqlQuery q = Db().ExecRaw("SELECT \"Agent\", " + QString(lots ? "\"Lot\"" : "''") + ", \"QIn\" - \"QOut\" FROM " + Priv().TableRef("ANSW_ST") +
                                   " ORDER BY 1, 2, \"Cod_articol\"");
        while (q.next()) out << q.value(0).toString() + "|" + q.value(1).toString() + "|" + FloatToStr(q.value(2).toDouble());
        return out;
    }
};

TEST_P(StockLotAgentTest, BlankLotsAndAgentsMeetWhateverTheirSpelling)
{
    const QDate d(2026, 3, 10);
    Receipt(1, d);
    Issue(2, d);
    // Receipt with null lot and agent, issues with '' and null: one key each.
    Line("Item_in", 1, "G1", "A", 2, 3.0, kNull, kNull);
    Line("Item_out", 2, "G1", "A", 1, 3.0, "", "");
    Line("Item_in", 1, "G1", "B", 5, 1.0, "", "");
    Line("Item_out", 2, "G1", "B", 2, 1.0, kNull, kNull);
    Line("Item_in", 1, "G1", "A", 4, 3.0, "L1", "IP");
    Line("Item_out", 2, "G1", "A", 1, 3.0, "L1", "IP");
    TStockAtDate s(Db(), Settings);
    // Both documents carry the very date asked for, so the day itself counts as part of the stock.
    ASSERT_TRUE(s.BuildByAgent(d, {}, {}, true).Ok());
    // A without lot gives 2 - 1 = 1, B without lot 5 - 2 = 3, and A with L1 and IP 4 - 1 = 3. If
    // null and '' were separate keys, receipts and issues would stand in rows of their own.
    EXPECT_EQ(AgentRows(), (QStringList{"||1", "||3", "IP|L1|3"}));
    // The agents chosen only.
    ASSERT_TRUE(s.BuildByAgent(d, {}, TCodeSelection{{"IP"}}, false).Ok());
    // The rows without an agent drop out, which leaves the 4 - 1 of IP.
    EXPECT_EQ(AgentRows(false), QStringList{"IP||3"});
    // The lot reports key by lot even with lots off in the settings.
    Settings.LotsEnabled = false;
    ASSERT_TRUE(s.BuildWithLots(d, {}).Ok());
    // The three keys are A without a lot, B without a lot and A with L1; the agent plays no part
    // in this build.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Priv().TableRef("ANSW_ST")).toInt(), 3);
}

TEST_P(StockLotAgentTest, LotReportsRowsAndTotals)
{
    const QDate d(2026, 3, 10);
    Settings.RefCurrency = "USD";
    // Three decimals are what turns the currency mask into #,##0.### in the checks below.
    Settings.CurrencyDecimals = 3;
    Article("GR", "A", "Alfa", 2.0, "EUR");
    Rate("EUR", QDate(2026, 1, 1), 5.0);
    Rate("USD", QDate(2026, 1, 1), 4.0);
    Receipt(1, d);
    Line("Item_in", 1, "G1", "A", 3, 1.0, "L1", kNull);
    Line("Item_in", 1, "G1", "A", 1, 2.0, "L1", kNull);  // same lot at another price
    Line("Item_in", 1, "G1", "A", 2, 1.0, "L2", kNull);
    Line("Item_in", 1, "G1", "A", 1, 1.0, kNull, kNull);
    TStockAtDate s(Db(), Settings);
    ASSERT_TRUE(s.BuildWithLots(d, {}).Ok());
    {
        TQrStLotRep form(Db(), Settings);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Lot"), (QStringList{"L1", "L1", "L2"}));  // the blank lot prints nothing
        // Four rows against three lot texts, because an empty text leaves no item on the page. The
        // two prices of L1 stay in separate rows on this form.
        EXPECT_EQ(pages->AllTextsOf("Articol").size(), 4);
        EXPECT_EQ(pages->AllTextsOf("TVVal"), QStringList{"Valoare vînzare"});
        // At purchase prices: 3 x 1 + 1 x 2 + 2 x 1 + 1 x 1 = 8.
        EXPECT_EQ(pages->AllTextsOf("TotVal"), QStringList{Money(8)});
        EXPECT_EQ(pages->AllTextsOf("TotVVal"), QStringList{Money(70)});  // 7 x 2 EUR x 5
    }
    {
        TQrStValLotRep form(Db(), Settings);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Lot"), (QStringList{"L1", "L2"}));  // the prices of L1 added together
        // The first quantity belongs to the row without a lot, which comes ahead of L1 with its 3
        // + 1 = 4.
        EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{FormatFloat("#,##0.00##", 1), FormatFloat("#,##0.00##", 4),
                                                               FormatFloat("#,##0.00##", 2)}));
        // Value in the reference currency: 4 x 2 x 5 / 4 = 10; masks with three places.
        EXPECT_EQ(pages->AllTextsOf("ValoareUSD"), (QStringList{FormatFloat("#,##0.###", 2.5), FormatFloat("#,##0.###", 10),
                                                                FormatFloat("#,##0.###", 5)}));
        // 2.5 + 10 + 5 = 17.5, which is also the 70 lei below divided by the rate of 4.
        EXPECT_EQ(pages->AllTextsOf("TotUSD"), QStringList{FormatFloat("#,##0.###", 17.5)});
        EXPECT_EQ(pages->AllTextsOf("TotLei"), QStringList{Money(70)});
    }
}

TEST_P(StockLotAgentTest, CurrencyTotalsWithoutTheReferenceRatePrintNothing)
{
    // The reference currency has no rate: its values print nothing, their totals too.
    const QDate d(2026, 3, 10);
    Settings.RefCurrency = "CHF";
    Settings.CurrencyDecimals = 3;
    Article("GR", "A", "Alfa", 2.0, "EUR");
    Rate("EUR", QDate(2026, 1, 1), 5.0);
    Receipt(1, d);
    Line("Item_in", 1, "G1", "A", 3, 1.0, "L1", kNull);
    Line("Item_in", 1, "G1", "A", 2, 1.0, "L2", kNull);
    TStockAtDate s(Db(), Settings);
    ASSERT_TRUE(s.BuildWithLots(d, {}).Ok());
    TQrStValLotRep form(Db(), Settings);
    // EUR has a rate, so the reference currency alone is reported as missing.
    EXPECT_EQ(form.Rows().CheckRates(), QStringList{"CHF"});
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Lot"), (QStringList{"L1", "L2"}));
    for (const char* item : {"ValoareUSD", "TotGrupaUSD", "TotGestUSD", "TotUSD"})
        EXPECT_TRUE(pages->AllTextsOf(item).isEmpty()) << item << ": " << pages->AllTextsOf(item).join('|').toStdString();
    // Totals in lei do not need the reference rate: 5 pieces x 2 EUR x 5 = 50.
    EXPECT_EQ(pages->AllTextsOf("TotLei"), QStringList{Money(50)});
    // The currency label is printed even though the amounts in that currency are not.
    EXPECT_EQ(pages->AllTextsOf("RefTotal"), QStringList{"CHF"});
}

TEST_P(StockLotAgentTest, AgentReportsPageAndTotalPerAgent)
{
    const QDate d(2026, 3, 10);
    Article("GR", "A", "Alfa", 10.0);
    Receipt(1, d);
    Issue(2, d);
    Line("Item_in", 1, "G1", "A", 2, 3.0, kNull, kNull);
    Line("Item_out", 2, "G1", "A", 1, 3.0, "", "");       // meets the receipt: +1, not +2 and -1
    Line("Item_in", 1, "G1", "A", 4, 3.0, "L1", "IP");
    Line("Item_in", 1, "G2", "A", 1, 3.0, "L2", "IP");
    Line("Item_in", 1, "G2", "A", 5, 2.0, kNull, "ZZ");   // an agent not among the users
    TStockAtDate s(Db(), Settings);
    ASSERT_TRUE(s.BuildByAgent(d, {}, {}, false).Ok());
    {
        TQRStAgRep form(Db(), Settings);
        form.Date = d;
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        ASSERT_EQ(pages->PageCount(), 3);  // a page per agent
        EXPECT_EQ(pages->TextOf(0, "Titlu"), "Situatia stocurilor pe agentul :");
        EXPECT_EQ(pages->TextOf(0, "DenAgent"), "(fara agent)");  // as the sales pivots name these lines
        EXPECT_EQ(pages->TextOf(1, "DenAgent"), "Ion Popescu");
        EXPECT_EQ(pages->TextOf(2, "DenAgent"), "ZZ");
        // In page order these are the blank agent in G1, IP in G1 and in G2, then ZZ in G2.
        EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{FormatFloat("#,##0.00##", 1), FormatFloat("#,##0.00##", 4),
                                                               FormatFloat("#,##0.00##", 1), FormatFloat("#,##0.00##", 5)}));
        EXPECT_EQ(pages->AllTextsOf("DenGest"), (QStringList{"Magazin", "Magazin", "Depozit", "Depozit"}));
        // A warehouse is totalled once for each agent with stock in it, so both warehouses come up
        // twice.
        EXPECT_EQ(pages->AllTextsOf("LTotGest"), (QStringList{"Total pe gestiune", "Total pe gestiune", "Total pe gestiune", "Total pe gestiune"}));
        // At purchase prices: 1 x 3 = 3, then 4 x 3 + 1 x 3 = 15, then 5 x 2 = 10.
        EXPECT_EQ(pages->AllTextsOf("TotAgentVal"), (QStringList{Money(3), Money(15), Money(10)}));
        // At the sale price of 10 lei: 1 piece, 4 + 1 pieces and 5 pieces.
        EXPECT_EQ(pages->AllTextsOf("TotAgentVVal"), (QStringList{Money(10), Money(50), Money(50)}));
        EXPECT_EQ(pages->AllTextsOf("TotVal"), QStringList{Money(28)});
        // Sale value less purchase value: 110 - 28 = 82.
        EXPECT_EQ(pages->AllTextsOf("TotAdaos"), QStringList{Money(82)});
    }
    // Building again gives the table rows keyed by lot as well. Splitting the rows by lot moves no
    // value between agents, so their totals stay as before.
    ASSERT_TRUE(s.BuildByAgent(d, {}, {}, true).Ok());
    TQrAgLotRep form(Db(), Settings);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Lot"), (QStringList{"L1", "L2"}));
    EXPECT_EQ(pages->AllTextsOf("TotAgentVal"), (QStringList{Money(3), Money(15), Money(10)}));
}

class StockAgentRunTest : public StockLotAgentTest {
protected:
    void SetUp() override
    {
        StockLotAgentTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The run procedures are given no settings and work from CurrentSettings, so each test
        // starts it from the defaults.
        CurrentSettings = TSettings();
        // With preview on, the finished report goes to the preview handler set below.
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic&) { return true; });
        // Takes the place of the preview window: it lays out the report and keeps the texts of its
        // pages for the checks.
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
        });
        Article("GR", "A", "Alfa", 5.0);
        Receipt(1, QDate(2026, 3, 1));
        Line("Item_in", 1, "G1", "A", 10, 3.0, kNull, "IP");
        // This stock has no agent, so Depozit on a page would mean that the choice of agent was
        // not applied.
        Line("Item_in", 1, "G2", "A", 1, 3.0, kNull, kNull);
    }
    QWidget owner;
    // Keeps the messages shown by the run, so a test can require that there were none.
    TScriptedAnswerer answers;
    // Texts of the previewed pages, gathered over the runs of one test.
    QStringList previewed;
};

TEST_P(StockAgentRunTest, AgentsThenWarehousesThenTheDate)
{
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh, agents;
    QStringList captions;
    bool warehousesOk = false;
    // The agent dialog picks IP; the warehouse dialog leaves "all" and answers warehousesOk.
    SetSelectionDialogRunner([&](QDialog& d) {
        captions << d.windowTitle();
        // Both selections come through this one runner, and the caption tells them apart.
        if (d.windowTitle() != "Selectie Agenti") return warehousesOk;
        auto& dlg = dynamic_cast<TSelGridDlg&>(d);
        // The box has to be cleared first, since checked it stands for "all". The selection then
        // acts on the current row, so the row is located before it is marked.
        dlg.CB->setChecked(false);
        EXPECT_TRUE(dlg.Q.Locate("Init", {"IP"}));
        dlg.Grid->XSelectedRows().SetCurrentRowSelected(true);
        return true;
    });
    // Warehouses cancelled: the agents stay, nothing is computed.
    EXPECT_FALSE(RunStockByAgentReport(&owner, date, wh, agents));
    // Agents are asked for before warehouses. The cancel comes ahead of the date dialog, so no
    // answer is prepared for one.
    EXPECT_EQ(captions, (QStringList{"Selectie Agenti", "Selectie"}));
    EXPECT_EQ(agents.Codes, QStringList{"IP"});
    // The chain stopped before the answer table was created.
    EXPECT_FALSE(Priv().TableExists("ANSW_ST"));

    // Both confirmed, the date accepted: the agent's page only.
    warehousesOk = true;
    // Prepared before the call, because the run does not return until the date dialog is closed.
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(RunStockByAgentLotReport(&owner, date, wh, agents));
    EXPECT_TRUE(previewed.contains("Ion Popescu"));
    EXPECT_TRUE(previewed.contains("Magazin"));
    // Both warehouses were allowed this time, so it is the choice of IP that keeps G2 out.
    EXPECT_FALSE(previewed.contains("Depozit"));
    // The run drops its answer table after the preview.
    EXPECT_FALSE(Priv().TableExists("ANSW_ST"));
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();
}

INSTANTIATE_DB_TEST(StockLotAgentTest);
INSTANTIATE_DB_TEST(StockAgentRunTest);
