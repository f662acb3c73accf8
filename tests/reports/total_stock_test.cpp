// Total stock over all warehouses (with and without warehouse columns), critical stock,
// the sort-order dialog, and their run procedures; figures read from the rendered pages.
#include "controls/exchange_rates.h"
#include "controls/print_settings.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "reports/report_run.h"
#include "reports/select_dialogs.h"
#include "reports/sort_list_dialog.h"
#include "reports/stock_at_date.h"
#include "reports/total_stock.h"
#include "stock_fixture.h"

#include <QListWidget>
#include <QPushButton>
#include <QWidget>

namespace {
// Expected figures go through the same FormatFloat call style as the pages, so the tests compare
// text with text. This pattern keeps two decimals even on whole amounts.
QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}
// Decimals are optional here: 8 prints without any, while 0.79 keeps both of its digits.
QString Qty(double v)
{
    return FormatFloat("#,##0.##", v);
}
}  // namespace

// Builds stock in the test database and compares the texts of the rendered pages. The hooks that
// stand in for dialogs and previews lie outside the fixture, so TearDown has to put them back for
// the next test.
class TotalStockTest : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // A skip or fatal failure in the base SetUp ends that function but not this one. Without
        // the check the group would be written to a database that may not be open.
        if (IsSkipped() || HasFatalFailure()) return;
        // The rate cache is not a member of the fixture. Rates read in an earlier test could
        // otherwise answer for the ones this test inserts.
        ClearRateCache();
        Group("GR", "Grupa unu");
    }
    void TearDown() override
    {
        // Handlers set by a derived fixture capture its this pointer, so they must be gone before
        // the object is destroyed. TearDown also runs when SetUp returned early.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        CurrentSettings = TSettings();
        StockFixture::TearDown();
    }
    // Updates a catalog row that Article must have created before; with no such row the UPDATE
    // changes nothing and reports nothing. Leaving out the minimum writes 0 over an earlier one.
    void Describe(const QString& grupa, const QString& cod, const QString& description, double minimum = 0)
    {
        // An empty description is stored as NULL, not as an empty text. The QVariant still carries
        // the string type, so the parameter is bound with a known type.
        Db().Exec("UPDATE \"Catalog\" SET \"Descriere\" = ?, \"Stock_minim\" = ? WHERE \"Grupa\" = ? AND \"Cod\" = ?",
                  {description.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(description), minimum, grupa, cod});
    }
    // Writes the stock row directly, without a receipt or an issue. Lot and Agent are the same in
    // each row, so rows of one article must differ in warehouse or price.
    void Stock(const QString& gest, const QString& grupa, const QString& art, double price, double qty)
    {
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", "
                  "\"Agent\", \"Cantitate\") VALUES (?, ?, ?, ?, '', '', ?)",
                  {gest, grupa, art, price, qty});
    }
    // Uses EXPECT because an ASSERT cannot return from a function that has a result. On failure
    // the pointer is null, so a caller must assert it before reading the pages.
    std::shared_ptr<const TQRPages> Render(TQuickRep& rep)
    {
        auto pages = rep.Prepare();
        EXPECT_TRUE(pages) << rep.LastError.toStdString();
        return pages;
    }
    // Five warehouses with stock; G3 is not in the warehouse table.
    void FiveWarehouses(const QDate& d)
    {
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Depozit");
        Warehouse("G4", "Sala");
        Warehouse("G5", "Curte");
        // The catalog price, not the purchase price on the receipt line, gives the value: A has 3
        // + 2 + 4 + 6 = 15 pieces at 2.0, so 30; B has 1 + 7 = 8 at 1.0, so 8.
        Article("GR", "A", "Alfa", 2.0);
        Article("GR", "B", "Beta", 1.0);
        Article("GR", "Z", "Zero", 1.0);
        Describe("GR", "A", "rosu");
        Describe("GR", "B", "albastru");
        Receipt(1, d);
        InLine(1, "G1", "GR", "A", 3, 1.0);
        InLine(1, "G1", "GR", "A", 2, 1.5);   // another price: one article row
        InLine(1, "G3", "GR", "A", 4, 1.0);
        InLine(1, "G5", "GR", "A", 6, 1.0);   // the fifth warehouse: counted, no column
        InLine(1, "G2", "GR", "B", 1, 1.0);
        InLine(1, "G4", "GR", "B", 7, 1.0);
        InLine(1, "G1", "GR", "Z", 2, 1.0);
        Issue(2, d);
        OutLine(2, "G1", "GR", "Z", 2, 1.0);  // nets to zero everywhere: not listed
    }
};

// BuildTotal leaves the stock where both forms find it, so it must run before the cross-tab is
// opened and before either form is rendered. Neither form is handed the TStockAtDate object.
TEST_P(TotalStockTest, WarehouseColumnsBoundByCodeAndTheHiddenOnesNoted)
{
    const QDate d(2026, 3, 10);
    FiveWarehouses(d);
    TStockAtDate s(Db(), Settings);
    ASSERT_TRUE(s.BuildTotal(d).Ok());
    TCrossTab ct;
    OpenWarehouseColumns(ct);
    // All five warehouses are in the cross-tab, including G3 without a table row and G5. Leaving
    // G5 out is the report's doing, checked below.
    ASSERT_EQ(ct.ColCount(), 5);
    EXPECT_EQ(ct.RecordCount(), 2);  // Z is in no warehouse

    TTotalStockRepUSD form(Db(), Settings, {"Descriere", "Denumire"}, ct);
    form.Date = d;
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_TRUE(form.Rep.Page.Landscape);
    // The missing warehouse is headed by its code, and every column stays over its own figures.
    EXPECT_EQ(pages->AllTextsOf("TG1"), QStringList{"Magazin"});
    EXPECT_EQ(pages->AllTextsOf("TG2"), QStringList{"Depozit"});
    EXPECT_EQ(pages->AllTextsOf("TG3"), QStringList{"G3"});
    EXPECT_EQ(pages->AllTextsOf("TG4"), QStringList{"Sala"});
    EXPECT_EQ(form.Rep.Band(rbColumnHeader)->FindItem("TG5"), nullptr);
    EXPECT_EQ(pages->AllTextsOf("Nota"), QStringList{"Alte 1 gestiuni nu au coloana in raport; cantitatea le cuprinde."});
    // Sorted by description first: B (albastru) before A (rosu).
    EXPECT_EQ(pages->AllTextsOf("Articol"), (QStringList{"B", "A"}));
    EXPECT_EQ(pages->AllTextsOf("Denumire"), (QStringList{"Beta; albastru", "Alfa; rosu"}));
    // The quantity covers more than the printed columns. For A they show 5 + 0 + 4 + 0 = 9 of 15;
    // the other 6 are in G5, which the note accounts for.
    EXPECT_EQ(pages->AllTextsOf("Cantitate"), (QStringList{Qty(8), Qty(15)}));
    // A warehouse that lacks the article prints a zero and not a blank, so each column has one
    // text per row and can be compared by position.
    EXPECT_EQ(pages->AllTextsOf("G1"), (QStringList{Qty(0), Qty(5)}));
    EXPECT_EQ(pages->AllTextsOf("G2"), (QStringList{Qty(1), Qty(0)}));
    EXPECT_EQ(pages->AllTextsOf("G3"), (QStringList{Qty(0), Qty(4)}));
    EXPECT_EQ(pages->AllTextsOf("G4"), (QStringList{Qty(7), Qty(0)}));
    EXPECT_EQ(pages->AllTextsOf("ValoareLei"), (QStringList{Money(8), Money(30)}));
    EXPECT_EQ(pages->AllTextsOf("TotLei"), QStringList{Money(38)});
    EXPECT_EQ(pages->AllTextsOf("TotGrupaLei"), QStringList{Money(38)});
    EXPECT_EQ(pages->AllTextsOf("DenGrupa"), QStringList{"Grupa unu"});

    // Without warehouse columns: portrait, the same rows, ordered by name first.
    TTStockRepUSD plain(Db(), Settings, {"Denumire", "Descriere"});
    auto p2 = Render(plain.Rep);
    ASSERT_TRUE(p2);
    EXPECT_FALSE(plain.Rep.Page.Landscape);
    // Alfa comes before Beta, so the rows are in the opposite order to the first report, which
    // sorted on the descriptions.
    EXPECT_EQ(p2->AllTextsOf("Articol"), (QStringList{"A", "B"}));
    EXPECT_TRUE(p2->AllTextsOf("TG1").isEmpty());
    EXPECT_TRUE(p2->AllTextsOf("Nota").isEmpty());
}

TEST_P(TotalStockTest, ValuesInCurrencyLeiReferenceAndMarkup)
{
    const QDate d(2026, 3, 10);
    Warehouse("G1", "Magazin");
    Settings.RefCurrency = "USD";
    Article("GR", "A", "Alfa", 2.0, "EUR");
    Article("GR", "B", "Beta", 10.0, "GBP");  // no rate: empty values, one warning
    // Rates are lei for one unit of the currency. A is 4 x 2.0 = 8 EUR, then 8 x 5 = 40 lei, then
    // 40 / 4 = 10 USD.
    Rate("EUR", QDate(2026, 1, 1), 5.0);
    Rate("USD", QDate(2026, 1, 1), 4.0);
    Receipt(1, d);
    InLine(1, "G1", "GR", "A", 4, 3.0);
    InLine(1, "G1", "GR", "B", 1, 3.0);
    TStockAtDate s(Db(), Settings);
    ASSERT_TRUE(s.BuildTotal(d).Ok());
    {
        TTStockRepUSD form(Db(), Settings, {"Denumire", "Descriere"});
        EXPECT_EQ(form.Rows().CheckRates(), QStringList{"GBP"});
        auto pages = Render(form.Rep);
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->AllTextsOf("Valoare"), (QStringList{Money(8), Money(10)}));
        // Two rows but one text: B has no GBP rate, so its lei cell is empty and it adds nothing
        // to the totals. Its value in its own currency is still printed above.
        EXPECT_EQ(pages->AllTextsOf("ValoareLei"), QStringList{Money(40)});
        EXPECT_EQ(pages->AllTextsOf("TotUSD"), QStringList{Money(10)});
        EXPECT_EQ(pages->AllTextsOf("RefTot"), QStringList{"USD"});
    }
    {
        // A reference currency without rates: its totals print nothing.
        TSettings noRef = Settings;
        // Changes the copy alone, so the next part still starts from the fixture's settings. The
        // lei total does not depend on the reference currency and stays 40.
        noRef.RefCurrency = "CHF";
        TTStockRepUSD form(Db(), noRef, {"Denumire", "Descriere"});
        auto pages = Render(form.Rep);
        ASSERT_TRUE(pages);
        EXPECT_TRUE(pages->AllTextsOf("TotUSD").isEmpty());
        EXPECT_TRUE(pages->AllTextsOf("TotGrupaUSD").isEmpty());
        EXPECT_EQ(pages->AllTextsOf("TotLei"), QStringList{Money(40)});
    }
    // Mark-up mode: 25 percent over the purchase value, in lei.
    Settings.SalePriceFromMarkup = true;
    // In this mode the column holds a percentage, not a price. The stock is not built again after
    // the update, so the form has to read the 25 from the catalog itself.
    Db().Exec("UPDATE \"Catalog\" SET \"Pret_vinzare\" = 25");
    TTStockRepUSD form(Db(), Settings, {"Denumire"});
    EXPECT_TRUE(form.Rows().CheckRates().isEmpty());
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    // The unit price is 3.0 x 1.25 = 3.75 lei, so 4 pieces of A give 15 and one of B gives 3.75. B
    // counts now because no currency rate is involved.
    EXPECT_EQ(pages->AllTextsOf("ValoareLei"), (QStringList{Money(15), Money(3.75)}));
    EXPECT_EQ(pages->AllTextsOf("Pret"), (QStringList{Money(3.75), Money(3.75)}));
}

// The report has to start from the catalog and not from the stock or group tables: C has no stock
// row and D has no group row, yet both are below their minimum.
TEST_P(TotalStockTest, CriticalStockKeepsArticlesOfMissingGroupsAndWithoutStock)
{
    Article("GR", "A", "Alfa", 1.0);
    Article("GR", "B", "Beta", 1.0);
    Article("GR", "C", "Cutie", 1.0);
    Article("XX", "D", "Dop", 1.0);       // its group is not in the group table
    Article("GR", "E", "Fara minim", 1.0);
    Describe("GR", "A", "", 5);
    Describe("GR", "B", "", 5);
    Describe("GR", "C", "", 3);
    Describe("XX", "D", "", 1);
    Stock("G1", "GR", "A", 1.0, 2);
    Stock("G2", "GR", "A", 2.0, 2);       // 4 over two warehouses and prices: below 5
    Stock("G1", "GR", "B", 1.0, 5);       // exactly its minimum: not critical
    TRepStMinForm form(Db(), Settings);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Titlu"), QStringList{"Stocuri critice"});
    // The second heading falls back to the group code, since XX has no name to show.
    EXPECT_EQ(pages->AllTextsOf("Grupa"), (QStringList{"Grupa unu", "XX"}));
    EXPECT_EQ(pages->AllTextsOf("Cod"), (QStringList{"A", "C", "D"}));
    EXPECT_EQ(pages->AllTextsOf("Ctot"), (QStringList{Qty(4), Qty(0), Qty(0)}));
    EXPECT_EQ(pages->AllTextsOf("Minim"), (QStringList{Qty(5), Qty(3), Qty(1)}));
}

// In binary floating point 0.1 + 0.7 comes out just under 0.8, so a bare less-than would list F. G
// is short by 0.01, which is a real shortage.
TEST_P(TotalStockTest, CriticalStockComparesWithTheStockEpsilon)
{
    Article("GR", "F", "Fractii", 1.0);
    Article("GR", "G", "Sub minim", 1.0);
    Describe("GR", "F", "", 0.8);
    Describe("GR", "G", "", 0.8);
    Stock("G1", "GR", "F", 1.0, 0.1);
    Stock("G2", "GR", "F", 1.0, 0.7);     // 0.7999999999999999: its minimum, not critical
    Stock("G1", "GR", "G", 1.0, 0.79);    // below it by more than the epsilon
    TRepStMinForm form(Db(), Settings);
    auto pages = Render(form.Rep);
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->AllTextsOf("Cod"), QStringList{"G"});
    EXPECT_EQ(pages->AllTextsOf("Ctot"), QStringList{Qty(0.79)});
}

// Each move returns the row where the item ends up, and the same row when it cannot move. Text
// gives the order as a column list for the query.
TEST(SortOrder, MovesAndText)
{
    TSortOrder o;
    EXPECT_EQ(o.Text(), " C.Denumire, C.Descriere");
    EXPECT_EQ(o.MoveUp(0), 0);
    EXPECT_EQ(o.MoveDown(1), 1);
    EXPECT_EQ(o.Text(), " C.Denumire, C.Descriere");
    // Swaps the two items and returns 1, the new row of the moved one, so a caller can keep it
    // selected.
    EXPECT_EQ(o.MoveDown(0), 1);
    EXPECT_EQ(o.Text(), " C.Descriere, C.Denumire");
    EXPECT_EQ(o.MoveTo(0, -1), 0);  // dropped below the last item: nothing
    EXPECT_EQ(o.MoveTo(0, 1), 1);
    EXPECT_EQ(o.Items, (QStringList{"Denumire", "Descriere"}));
}

TEST(SortOrder, DialogButtonsAndDrop)
{
    TSortListDlg dlg(nullptr);
    EXPECT_EQ(dlg.windowTitle(), "Ordinea de sortare");
    ASSERT_EQ(dlg.LB->count(), 2);
    // The buttons act on the current row, so one has to be selected before a click.
    dlg.LB->setCurrentRow(1);
    dlg.UpBtn->click();
    EXPECT_EQ(dlg.LB->item(0)->text(), "Descriere");
    EXPECT_EQ(dlg.LB->currentRow(), 0);
    // No new selection is made here: the current row followed the item up to 0, and Down takes
    // that same item back to 1.
    dlg.DownBtn->click();
    EXPECT_EQ(dlg.Order().Items, (QStringList{"Denumire", "Descriere"}));
    dlg.DropOn(1, 0);
    EXPECT_EQ(dlg.Order().Text(), " C.Descriere, C.Denumire");
    EXPECT_EQ(dlg.LB->item(0)->text(), "Descriere");

    // The runner takes the place of showing the dialog; its result stands for OK or Cancel. The
    // cast to a reference throws if some other dialog is opened.
    SetSelectionDialogRunner([](QDialog& d) {
        auto& s = dynamic_cast<TSortListDlg&>(d);
        s.LB->setCurrentRow(1);
        s.UpBtn->click();
        return true;
    });
    QStringList order;
    EXPECT_TRUE(AskSortOrder(nullptr, order));
    EXPECT_EQ(order, (QStringList{"Descriere", "Denumire"}));
    SetSelectionDialogRunner([](QDialog&) { return false; });
    // Emptied first, so that the check below shows a cancelled dialog putting nothing into the
    // caller's list.
    order.clear();
    EXPECT_FALSE(AskSortOrder(nullptr, order));
    EXPECT_TRUE(order.isEmpty());
    // These are plain tests without the fixture's TearDown, so the runner has to be taken out
    // here.
    SetSelectionDialogRunner(nullptr);
}

// Runs the complete report procedures with no window waiting for a user. The print dialog and the
// preview are replaced by functions that count calls and keep what they were given.
class TotalStockRunTest : public TotalStockTest {
protected:
    void SetUp() override
    {
        TotalStockTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The run procedures get no settings argument and work from this global, so it starts from
        // the defaults.
        CurrentSettings = TSettings();
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic& d) {
            ++printDialogs;
            // The member starts at -1, so 0 and 1 both prove that a print dialog was reached.
            orientation = d.Portrait ? 0 : 1;
            return true;
        });
        // The report is rendered inside the handler, while its tables still exist. A failed
        // rendering returns before the preview is counted.
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            for (int i = 0; i < pages->PageCount(); ++i) previewed << pages->Texts(i);
            ++previews;
        });
    }
    QWidget owner;
    TScriptedAnswerer answers;
    int printDialogs = 0, previews = 0, orientation = -1;
    QStringList previewed;
};

TEST_P(TotalStockRunTest, SortOrderDateThenPrintAndNothingLeftBehind)
{
    const QDate d(2026, 3, 10);
    FiveWarehouses(d);
    Rate("USD", QDate(2026, 1, 1), 4.0);  // the reference currency: no warning
    QDateTime date(QDate(2026, 3, 12), QTime(0, 0));
    // The sort dialog cancelled: nothing else shows.
    SetSelectionDialogRunner([](QDialog&) { return false; });
    // No answer is prepared for the date dialog, because the procedure must return before opening
    // it.
    EXPECT_FALSE(RunTotalStockReport(&owner, date));
    EXPECT_EQ(printDialogs, 0);

    SetSelectionDialogRunner([](QDialog&) { return true; });
    // The answer must be registered before the call: the run blocks inside the modal dialog and
    // the test cannot act until it is closed.
    WhenModal([](QDialog* dlg) { dlg->accept(); });
    EXPECT_TRUE(RunTotalStockReport(&owner, date));
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(previewed.contains("Magazin"));
    EXPECT_TRUE(previewed.contains("G3"));
    EXPECT_EQ(orientation, 1);  // the warehouse columns are preset to landscape
    EXPECT_EQ(PrintOrientation, 0);  // for that print only
    // The work tables must be dropped once the report is done, or a later run in the same session
    // would meet them.
    EXPECT_FALSE(Priv().TableExists("ANSW_ST"));
    for (const QString& t : Priv().TableNames()) EXPECT_FALSE(t.startsWith("CROSSTAB", Qt::CaseInsensitive)) << t.toStdString();

    WhenModal([](QDialog* dlg) { dlg->accept(); });
    EXPECT_TRUE(RunTotalStockNoWarehouseReport(&owner, date));
    EXPECT_EQ(orientation, 0);
    EXPECT_TRUE(answers.messages.empty()) << answers.Texts().join('|').toStdString();

    // No receipt up to the date: the message, no print dialog.
    date = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    // The counters add up over all runs in this test, so the old count is kept and compared
    // instead of expecting zero.
    const int before = printDialogs;
    WhenModal([](QDialog* dlg) { dlg->accept(); });
    EXPECT_FALSE(RunTotalStockReport(&owner, date));
    EXPECT_EQ(answers.Texts(), QStringList{"Nu exista documente pentru data specificata!"});
    EXPECT_EQ(printDialogs, before);

    answers.messages.clear();
    EXPECT_TRUE(RunCriticalStockReport(&owner));
    // One preview from each report that was printed: 1 with warehouse columns, 1 without, 1 for
    // critical stock. The run without documents added none.
    EXPECT_EQ(previews, 3);
}

// A TEST_P body runs only through an instantiation of its own fixture class, so the derived
// fixture needs a second line. The plain SortOrder tests need none.
INSTANTIATE_DB_TEST(TotalStockTest);
INSTANTIATE_DB_TEST(TotalStockRunTest);
