// The stock-at-a-date reports: rows, values, totals read from the rendered pages, and the
// run procedures with their dialogs, messages and clean-up.
#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "frame/report_choices.h"
#include "reports/report_run.h"
#include "reports/report_runners.h"
#include "reports/select_dialogs.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"
#include "stock_fixture.h"

#include <QCheckBox>
#include <QWidget>

namespace {
// Expected amounts are written as numbers and turned into text with the two-place mask.
QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}
}  // namespace

class StockReportsTest : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Tests give the same currency different rates, EUR at 4 in one and at 5 in another, so a
        // remembered rate would spoil the values.
        ClearRateCache();
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Depozit");
        Group("GR", "Grupa unu");
        Group("GS", "Grupa doi");
    }
    void TearDown() override
    {
        // The run tests install lambdas that hold this fixture; they are removed while it still
        // exists.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        // CurrentSettings lives outside the fixture, so a currency changed by one test must not
        // reach the next.
        CurrentSettings = TSettings();
        StockFixture::TearDown();
    }
    void Build(const QDate& date)
    {
        // Fills ANSW_ST for all warehouses, the empty selection being no restriction. The forms
        // take their rows from that table, so this has to run before a form is made.
        TStockAtDate s(Db(), Settings);
        ASSERT_TRUE(s.Build(date, {}).Ok());
    }
    std::shared_ptr<const TQRPages> Render(TQRStRepBase& form)
    {
        // EXPECT records the reason for a null result but does not stop the test, so the callers
        // assert the pointer themselves.
        auto pages = form.Rep.Prepare();
        EXPECT_TRUE(pages) << form.Rep.LastError.toStdString();
        return pages;
    }
};

TEST_P(StockReportsTest, ValueReportRowsGroupsAndTotals)
{
    const QDate d(2026, 3, 10);
    Article("GR", "A", "Alfa", 5.0);             // priced in lei without a currency: rate 1
    Article("GR", "B", "Beta", 2.0, "EUR");
    Article("GS", "C", "Cablu 3/4\"", 1.0, "LEI");
    Rate("EUR", QDate(2026, 1, 1), 4.0);
    Rate("EUR", QDate(2026, 6, 1), 5.0);        // after the date: still the one used
    // Initial stock has no registration date and still counts at the date asked for.
    Receipt(-1, QDate());
    InLine(-1, "G1", "GR", "A", 10, 3.0);
    Receipt(1, d);
    InLine(1, "G1", "GR", "B", 4, 1.0);
    InLine(1, "G1", "GS", "C", 2, 0.5);
    InLine(1, "G2", "GR", "A", 1, 3.0);
    InLine(1, "G2", "GR", "B", 3, 1.5);
    Issue(2, d);
    OutLine(2, "G2", "GR", "B", 3, 1.5);        // nets to zero: not printed
    OutLine(2, "G2", "GR", "Q", 1, 7.0);        // not in the catalog, never received: prints negative
    Build(d);

    TQRStRep form(Db(), Settings);
    // This date is for the heading alone; the quantities were settled by Build.
    form.Date = d;
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    ASSERT_EQ(pages->PageCount(), 2);            // a page per warehouse
    EXPECT_EQ(pages->TextOf(0, "DenGest"), "Magazin");
    EXPECT_EQ(pages->TextOf(1, "DenGest"), "Depozit");
    EXPECT_EQ(pages->TextOf(0, "Data"), DateToStr(d));
    EXPECT_EQ(form.Rep.Band(rbPageHeader)->FindItem("Titlu") != nullptr, true);
    // The rows of a group are not in code order: in G2, Q with its empty name comes before A.
    EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"A", "B", "C", "Q", "A"}));
    // The article missing from the catalog prints with an empty name (empty texts leave no item).
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"Alfa", "Beta", "Cablu 3/4\"", "Alfa"}));
    // Purchase values 30, 4 | 1 ; G2: -7, 3. Sale values 50, 4*2*5=40 (the latest rate) | 2 ; G2: 0, 5.
    EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{Money(30), Money(4), Money(1), Money(-7), Money(3)}));
    EXPECT_EQ(pages->AllTextsOf("VVal"), (QStringList{Money(50), Money(40), Money(2), Money(0), Money(5)}));
    // Groups start again in each warehouse: 30 + 4 for GR and 1 for GS in G1, then -7 + 3 for GR
    // in G2.
    EXPECT_EQ(pages->AllTextsOf("TotGrupaVal"), (QStringList{Money(34), Money(1), Money(-4)}));
    // 50 + 40 = 90, then 2, then 0 + 5 = 5; Q has no catalog price and adds no sale value.
    EXPECT_EQ(pages->AllTextsOf("TotGrupaVVal"), (QStringList{Money(90), Money(2), Money(5)}));
    // 34 + 1 = 35 for G1, while G2 has a single group and repeats its -4.
    EXPECT_EQ(pages->AllTextsOf("TotGestVal"), (QStringList{Money(35), Money(-4)}));
    EXPECT_EQ(pages->AllTextsOf("TotGestVVal"), (QStringList{Money(92), Money(5)}));
    EXPECT_EQ(pages->AllTextsOf("TotVal"), QStringList{Money(31)});
    EXPECT_EQ(pages->AllTextsOf("TotVVal"), QStringList{Money(97)});
    // Sale value less purchase value: 97 - 31 = 66.
    EXPECT_EQ(pages->AllTextsOf("TotAdaos"), QStringList{Money(66)});
    EXPECT_EQ(pages->AllTextsOf("DenGrupa"), (QStringList{"Grupa unu", "Grupa doi", "Grupa unu"}));
    // EUR has a rate, while LEI, a blank currency and an article outside the catalog ask for none.
    EXPECT_TRUE(form.Rows().CheckRates().isEmpty());
}

TEST_P(StockReportsTest, MarkupModeValuesThePercentOverThePurchasePrice)
{
    // In this mode Pret_vinzare is read as a percentage on top of the purchase price, and its
    // currency is ignored.
    Settings.SalePriceFromMarkup = true;
    const QDate d(2026, 3, 10);
    Article("GR", "A", "Alfa", 25.0, "EUR");     // 25 percent, whatever the currency
    Rate("USD", QDate(2026, 1, 1), 2.5);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 10, 4.0);
    Build(d);
    {
        TQRStRep form(Db(), Settings);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        // 4 x 1.25 = 5 a piece and 50 for ten; less the purchase value of 40 this leaves the
        // markup of 10.
        EXPECT_EQ(pages->AllTextsOf("VVal"), QStringList{Money(50)});
        EXPECT_EQ(pages->AllTextsOf("TotAdaos"), QStringList{Money(10)});
        EXPECT_TRUE(form.Rows().CheckRates().isEmpty());  // no rate needed
    }
    {
        TQRStRepUSD form(Db(), Settings);
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Pret"), QStringList{Money(5)});
        EXPECT_EQ(pages->AllTextsOf("ValoareLei"), QStringList{Money(50)});
        // 50 lei at the USD rate of 2.5 give 20.
        EXPECT_EQ(pages->AllTextsOf("ValoareUSD"), QStringList{Money(20)});
    }
}

TEST_P(StockReportsTest, CurrencyVariantAndAMissingReferenceRate)
{
    Settings.RefCurrency = "USD";
    // Makes Build keep the lots in separate rows, which the last check of this test relies on.
    Settings.LotsEnabled = true;
    const QDate d(2026, 3, 10);
    Article("GR", "B", "Beta", 2.0, "EUR");
    Article("GR", "A", "Alfa", 6.0);
    Rate("EUR", QDate(2026, 1, 1), 5.0);
    Receipt(1, d);
    InLine(1, "G1", "GR", "B", 3, 1.0, "L1");
    InLine(1, "G1", "GR", "B", 1, 1.0, "L2");    // two lots of one price: one row here
    InLine(1, "G1", "GR", "A", 1, 1.0);
    Build(d);
    {
        TQRStRepUSD form(Db(), Settings);
        // EUR has its rate, so just the reference currency is reported. The form can still be
        // rendered, with its lei values filled in.
        EXPECT_EQ(form.Rows().CheckRates(), QStringList{"USD"});
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"A", "B"}));
        // Alfa is priced in lei and has no currency text, so the one text comes from Beta.
        EXPECT_EQ(pages->AllTextsOf("Moneda"), QStringList{"EUR"});
        // Alfa is 1 x 6 = 6; the two lots of Beta together are 4 x 2 EUR x 5 = 40.
        EXPECT_EQ(pages->AllTextsOf("ValoareLei"), (QStringList{Money(6), Money(40)}));
        EXPECT_TRUE(pages->AllTextsOf("ValoareUSD").isEmpty());   // printed empty
        EXPECT_TRUE(pages->AllTextsOf("TotUSD").isEmpty());   // printed empty too
        EXPECT_EQ(pages->AllTextsOf("TotLei"), QStringList{Money(46)});
        EXPECT_EQ(pages->AllTextsOf("RefTotal"), QStringList{"USD"});
    }
    Rate("USD", QDate(2026, 2, 1), 4.0);
    // USD was already looked up and not found, so the cache is emptied to let the next form see
    // the new rate.
    ClearRateCache();
    {
        TQRStRepUSD form(Db(), Settings);
        EXPECT_TRUE(form.Rows().CheckRates().isEmpty());
        auto pages = Render(form);
        ASSERT_TRUE(pages);
        // 6 / 4 = 1.5 and 40 / 4 = 10, from the lei values above.
        EXPECT_EQ(pages->AllTextsOf("ValoareUSD"), (QStringList{Money(1.5), Money(10)}));
        EXPECT_EQ(pages->AllTextsOf("TotGrupaUSD"), QStringList{Money(11.5)});
        EXPECT_EQ(pages->AllTextsOf("TotUSD"), QStringList{Money(11.5)});
    }
    // The value report keeps the lots apart.
    TQRStRep form(Db(), Settings);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    // The same table, read without joining the lots: Beta prints once for L1 and once for L2.
    EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"A", "B", "B"}));
}

// The rates asked for are those of the currencies of the rows printed, each once, in order:
// an article whose stock nets to zero is not printed and its currency not asked; the same
// currency on several rows (and, grouped, on rows added together) is asked once.
TEST_P(StockReportsTest, TheRatesAskedAreThoseOfTheRowsPrinted)
{
    // EUR has a rate, so the reference currency adds nothing to the first two lists.
    Settings.RefCurrency = "EUR";
    const QDate d(2026, 3, 10);
    Article("GR", "A", "Alfa", 1.0, "GBP");
    Article("GR", "B", "Beta", 1.0, "CHF");
    Article("GR", "C", "Gama", 1.0, "JPY");
    Article("GS", "D", "Delta", 1.0, "GBP");
    Rate("EUR", QDate(2026, 1, 1), 5.0);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 1, 1.0);
    InLine(1, "G2", "GR", "B", 2, 1.0);
    InLine(1, "G1", "GR", "C", 1, 1.0);
    // One article at two prices, so GBP occurs on these rows as well as on that of A.
    InLine(1, "G1", "GS", "D", 1, 2.0);
    InLine(1, "G1", "GS", "D", 1, 3.0);
    Issue(2, d);
    // Takes out the single piece of C. JPY has no rate either, so it would turn up in the lists if
    // C were still counted.
    OutLine(2, "G1", "GR", "C", 1, 1.0);
    Build(d);
    TQRStRep value(Db(), Settings);
    // The list is sorted by currency and does not follow the rows, where GBP in G1 stands before
    // CHF in G2.
    EXPECT_EQ(value.Rows().CheckRates(), (QStringList{"CHF", "GBP"}));
    TQRStRepUSD currency(Db(), Settings);
    EXPECT_EQ(currency.Rows().CheckRates(), (QStringList{"CHF", "GBP"}));
    Settings.RefCurrency = "USD";
    TQRStRepUSD withRef(Db(), Settings);
    // USD comes from the settings and not from a row; it follows the currencies of the rows.
    EXPECT_EQ(withRef.Rows().CheckRates(), (QStringList{"CHF", "GBP", "USD"}));
}

TEST_P(StockReportsTest, BalanceReportHeadsWithTheFirmChosen)
{
    Db().Exec("INSERT INTO \"Firmdata\" (\"Cod\", \"Denumire\", \"Cod fiscal\") VALUES (1, 'Prima', 'RO1')");
    Db().Exec("INSERT INTO \"Firmdata\" (\"Cod\", \"Denumire\", \"Cod fiscal\", \"Judet\") VALUES (2, 'A doua', 'RO2', 'Cluj')");
    // Picks the firm by its Cod. The first firm is there to show that the heading does not simply
    // take the first row.
    Settings.FirmNo = 2;
    const QDate d(2026, 3, 10);
    Article("GR", "A", "Alfa", 6.0);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 2, 1.5);
    Build(d);
    TQRStRep1 form(Db(), Settings);
    auto pages = Render(form);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->TextOf(0, "Firma"), "A doua");
    EXPECT_EQ(pages->TextOf(0, "CodFiscal"), "Cod fiscal: RO2");
    // The text after the label is taken from the Judet column.
    EXPECT_EQ(pages->TextOf(0, "Localitatea"), "Localitatea: Cluj");
    EXPECT_EQ(pages->TextOf(0, "Titlu"), "Situatia soldurilor în gestiunea :");
    // 2 pieces x 1.5 = 3, at the purchase price.
    EXPECT_EQ(pages->AllTextsOf("TotVal"), QStringList{Money(3)});
    // The sale value item does not exist on this form at all, as opposed to being printed empty.
    EXPECT_EQ(form.Rep.FindItem("VVal"), nullptr);
}

// ---- the run procedures

class StockRunTest : public StockReportsTest {
protected:
    void SetUp() override
    {
        StockReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The run procedures work from CurrentSettings; the Settings of the fixture serve the
        // forms that tests make directly.
        CurrentSettings = TSettings();
        PrintPreview = true;
        // Answers with printAnswer as it stands at the time of the call, so a test can change it
        // after set-up.
        SetPrintDialogRunner([this](TPrintDialogLogic&) {
            ++printDialogs;
            return printAnswer;
        });
        // Keeps the page texts for the checks. A failed layout leaves the lambda at the ASSERT, so
        // previews counts just the reports that were laid out.
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
            ++previews;
        });
        Article("GR", "A", "Alfa", 5.0);
        Receipt(1, QDate(2026, 3, 1));
        // 10 pieces in G1 and 1 in G2 are the stock that the run tests start from.
        InLine(1, "G1", "GR", "A", 10, 3.0);
        InLine(1, "G2", "GR", "A", 1, 3.0);
    }
    // The warehouse dialog: `pick` the codes to pick (empty: leave "all"); false cancels.
    void WarehouseDialog(bool ok, const QStringList& pick = {})
    {
        // ok and pick are copied because the runner is called after this function has returned. A
        // new runner replaces the one before, so a test can call this again for its next run.
        SetSelectionDialogRunner([=, this](QDialog& d) {
            ++selectionDialogs;
            auto& dlg = dynamic_cast<TSelGridDlg&>(d);
            // The rows are marked even when ok is false, so a test can show that a cancelled
            // choice is thrown away.
            if (!pick.isEmpty()) {
                dlg.CB->setChecked(false);
                for (const QString& c : pick) {
                    // Locate makes the row current and the next line adds the current row to the
                    // selection, so several codes are picked one after another.
                    EXPECT_TRUE(dlg.Q.Locate("Cod", {c}));
                    dlg.Grid->XSelectedRows().SetCurrentRowSelected(true);
                }
            }
            return ok;
        });
    }
    // The run creates ANSW_ST and has to drop it whether it ends in a preview, a cancel or an
    // error.
    bool ExpectAnswerTableGone() { return !Priv().TableExists("ANSW_ST"); }

    QWidget owner;
    TScriptedAnswerer answers;
    bool printAnswer = true;
    int printDialogs = 0, selectionDialogs = 0, previews = 0;
    QStringList previewed;
};

TEST_P(StockRunTest, ReachesThePreviewAndDropsTheAnswerTable)
{
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh;
    WarehouseDialog(true, {"G2"});
    WhenModal([](QDialog* d) { d->accept(); });   // the date as proposed
    // The answers to the warehouse and date dialogs are in place before this call, which comes
    // back after the preview.
    EXPECT_TRUE(RunStockValueReport(&owner, date, wh));
    // The confirmed choice is written back into the caller's selection.
    EXPECT_EQ(wh.Codes, QStringList{"G2"});
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains("Depozit"));
    // G1 has stock at this date too, so its absence shows that the choice was applied.
    EXPECT_FALSE(previewed.contains("Magazin"));
    EXPECT_TRUE(ExpectAnswerTableGone());
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();
}

TEST_P(StockRunTest, ACancelStopsTheChainAndKeepsEarlierChoices)
{
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh{{"G1"}};
    // Cancelled warehouse dialog: the choice stays, no other dialog shows.
    WarehouseDialog(false, {"G2"});
    // No answer to a date dialog is prepared here, because the run has to end before one opens.
    EXPECT_FALSE(RunStockValueReport(&owner, date, wh));
    EXPECT_EQ(wh.Codes, QStringList{"G1"});
    EXPECT_EQ(printDialogs, 0);

    // Warehouses confirmed, date cancelled: the new warehouses stay, nothing is computed.
    WarehouseDialog(true, {"G2"});
    WhenModal([](QDialog* d) { d->reject(); });
    EXPECT_FALSE(RunStockCurrencyReport(&owner, date, wh));
    // A selection is kept as soon as its own dialog is confirmed, not at the end of the chain.
    EXPECT_EQ(wh.Codes, QStringList{"G2"});
    EXPECT_EQ(printDialogs, 0);
    EXPECT_TRUE(ExpectAnswerTableGone());

    // Print dialog cancelled after the computation: the answer table is dropped.
    printAnswer = false;
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_FALSE(RunStockAtDateReport(&owner, date, wh));
    // Confirming with the box left at "all" replaces the G2 kept from the run before.
    EXPECT_TRUE(wh.All());
    EXPECT_EQ(printDialogs, 1);
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(ExpectAnswerTableGone());
    EXPECT_TRUE(answers.messages.empty());
}

TEST_P(StockRunTest, NothingToPrintAnswersFalseWithTheMessage)
{
    Issue(2, QDate(2026, 3, 2));
    // 10 - 10 and 1 - 1 leave both warehouses at zero: there are documents for the date, but no
    // row to print.
    OutLine(2, "G1", "GR", "A", 10, 3.0);
    OutLine(2, "G2", "GR", "A", 1, 3.0);
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh;
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_FALSE(RunStockValueReport(&owner, date, wh));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu aveti date in aceasta gestiune in aceasta perioada !"});
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(ExpectAnswerTableGone());

    // No receipt up to the date: the stock message, and no print dialog.
    answers.messages.clear();
    // A month before the receipt of 1 March, so no stock exists yet.
    date = QDateTime(QDate(2026, 2, 1), QTime(0, 0));
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    // The count is compared with its value before the run, as the first half of the test may have
    // raised it.
    const int before = printDialogs;
    EXPECT_FALSE(RunStockValueReport(&owner, date, wh));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu exista documente pentru gestiunea si data specificate!"});
    EXPECT_EQ(printDialogs, before);
    EXPECT_TRUE(ExpectAnswerTableGone());
}

TEST_P(StockRunTest, AnEngineErrorShowsItsMessageAndCleansUp)
{
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh;
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    // The set-up has already written to this table; with it gone, a query of the run fails in the
    // database.
    Db().DropTable("Catalog");
    EXPECT_FALSE(RunStockValueReport(&owner, date, wh));
    // Asserted and not just expected, since the lines below index the first message.
    ASSERT_EQ(answers.messages.size(), 1u);
    const QString text = answers.messages[0].text;
    EXPECT_EQ(answers.messages[0].type, mtError);
    // The start and the end are compared separately, as the text between the brackets comes from
    // the database engine.
    EXPECT_TRUE(text.startsWith("Eroare de acces la baza de date!\r<")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(">!")) << text.toStdString();
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(ExpectAnswerTableGone());
}

TEST_P(StockRunTest, AMissingRateIsReportedOnce)
{
    // Neither this reference currency nor the GBP of the new article has a rate.
    CurrentSettings.RefCurrency = "CHF";
    Article("GR", "B", "Beta", 2.0, "GBP");
    InLine(1, "G1", "GR", "B", 1, 1.0);
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh;
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    // A missing rate gives a message but does not stop the run, which still answers true after its
    // preview.
    EXPECT_TRUE(RunStockCurrencyReport(&owner, date, wh));
    // One message names both currencies: GBP from the printed row first, then the reference
    // currency, even though CHF sorts before it.
    EXPECT_EQ(answers.Texts(), QStringList{MissingRatesMessage({"GBP", "CHF"})});
    EXPECT_EQ(previews, 1);
}

TEST_P(StockRunTest, TheMenuItemsRunTheirReports)
{
    // Makes the runners known by name, so it comes before the first FindReportRunner.
    RegisterReportRunners();
    QDateTime date(QDate(2026, 3, 5), QTime(0, 0));
    TCodeSelection wh{{"G1"}};
    TReportChoices choices;
    // The choices hold pointers to locals of this test, so what a run confirms is seen in date and
    // wh themselves.
    choices.Date = &date;
    choices.Warehouses = &wh;
    for (const char* name : {"StockLei", "StockUSD", "StockWithoutSaleValue"}) {
        TReportRunner run = FindReportRunner(name);
        ASSERT_TRUE(run) << name;
        // Cancelling the first dialog is enough to show that the name leads to a working runner,
        // without rendering three reports.
        WarehouseDialog(false);
        EXPECT_FALSE(run(&owner, choices));
    }
    // One warehouse dialog for each of the three names, and the cancelled runs left G1 as it was.
    EXPECT_EQ(selectionDialogs, 3);
    EXPECT_EQ(wh.Codes, QStringList{"G1"});
    // Through the menu's choices the run reaches the preview.
    WarehouseDialog(true);
    WhenModal([](QDialog* d) { d->accept(); });
    EXPECT_TRUE(FindReportRunner("StockLei")(&owner, choices));
    EXPECT_EQ(previews, 1);
    // The confirmed "all" reached wh through the pointer in choices.
    EXPECT_TRUE(wh.All());
}

INSTANTIATE_DB_TEST(StockReportsTest);
INSTANTIATE_DB_TEST(StockRunTest);
