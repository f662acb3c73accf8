/*
 * Tests TStockDataSet, the paged view of the stock joined with the catalog, together with the
 * helpers for browse indexes, hand-added positions and the saved sort choice. The tests insert
 * catalog and stock rows, open a data set on a warehouse with very small pages where paging
 * matters, and compare the rows it shows as short strings. Warehouse, sort, view and settings are
 * also changed while the data set is open, and it must follow them without being reopened. Each
 * case starts from the fixture's own schema and registry file, so none depends on rows written by
 * another.
 */
#include "stock/stock_browser.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "platform/core/registry.h"
#include "platform/db/collation.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"
#include "support/schema_db_test.h"

#include <QFile>

#include <algorithm>

namespace {

class StockBrowserTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Sends the registry to a file in the test's own folder, so the sort choice written here
        // stays out of the real settings of whoever runs the tests.
        TRegistry::SetStoreFile(WorkingDir + "registry.ini");
        RegistryProductKey = "Tulvane";
    }
    // The name is a QVariant so that a NULL name can be stored, which the name order must also
    // place.
    void Cat(const QString& g, const QString& c, const QVariant& name, double sale, const QString& unit = "buc")
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\", \"Pret_vinzare\", \"Moneda\") VALUES (?, ?, ?, ?, ?, 'LEI')",
                  {g, c, name, unit, sale});
    }
    // The defaults for lot and agent are empty but not null strings, so they are stored as '' and
    // not as NULL.
    void Stock(const QString& w, const QString& g, const QString& c, double price, double qty, const QString& lot = "", const QString& agent = "")
    {
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", \"Cantitate\") "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {w, g, c, price, lot, agent, qty});
    }
    // A small firm: names and codes in mixed case with Romanian letters.
    void Firm()
    {
        // The groups "a" and "A" and the codes "x2" and "X1" differ in case, so an order by plain
        // byte values would separate rows that belong together. G1 gets 8 stock rows, of which 7
        // have a catalog article.
        Cat("B", "x2", "ţuică", 10);
        Cat("a", "X1", "Ceai", 5);
        Cat("A", "y1", "cafea", 8);
        Cat("c", "Z9", QVariant(), 3);
        Cat("a", "W1", "Apă", 2);
        Cat("a", "NS", "Fara stoc", 7);
        Stock("G1", "B", "x2", 4, 1);
        Stock("G1", "a", "X1", 2, 10);
        // Two rows share group, article and price and differ only in the lot, so an order or a
        // page boundary that ignores the lot would lose or repeat one of them.
        Stock("G1", "a", "X1", 1.5, 3, "L1");
        Stock("G1", "a", "X1", 1.5, 4, "L2");
        Stock("G1", "A", "y1", 6, 2);
        Stock("G1", "c", "Z9", 0.5, 7);
        Stock("G1", "a", "W1", 1, 5);
        Stock("G2", "a", "X1", 9, 1);
        Stock("G1", "Q", "ORPHAN", 1, 1);  // not in the catalog: not shown
    }
    // Every row of the data set, walked page by page, as "group.article@price/lot".
    QString Full(TStockDataSet& d)
    {
        return d.FieldByName("Cod_grupa").AsString() + "." + d.FieldByName("Cod_articol").AsString() + "@" +
               d.FieldByName("Pret_achizitie").AsString() + (d.FieldByName("Lot").AsString().isEmpty() ? "" : "/" + d.FieldByName("Lot").AsString());
    }
    std::vector<QString> Rows(TStockDataSet& d)
    {
        std::vector<QString> out;
        for (d.First(); !d.Eof(); d.Next()) out.push_back(Full(d));
        return out;
    }
    QString Current(TStockDataSet& d)
    {
        // Leaves out the lot, unlike Full(), so the two X1 rows at 1.5 read the same here.
        return d.FieldByName("Cod_grupa").AsString() + "." + d.FieldByName("Cod_articol").AsString() + "@" + d.FieldByName("Pret_achizitie").AsString();
    }
};

TEST_P(StockBrowserTest, EachSortOrdersTheWarehouseRowsAndPagesThroughThemAll)
{
    Firm();
    EnsureStockBrowseIndexes(Db());
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.PageSize = 2;  // several pages even for a few rows
    d.SeekFetch = 2;
    d.SetWarehouse("G1");
    // The lists stand in the order of the sort numbers, because the loop below uses the sort
    // number as the index. A new sort needs a list of its own at the matching place.
    const std::vector<std::vector<QString>> want = {
        // group (case-insensitive), then article, price, lot
        {"a.W1@1", "a.X1@1.5/L1", "a.X1@1.5/L2", "a.X1@2", "A.y1@6", "B.x2@4", "c.Z9@0.5"},
        // article
        {"a.W1@1", "a.X1@1.5/L1", "a.X1@1.5/L2", "a.X1@2", "B.x2@4", "A.y1@6", "c.Z9@0.5"},
        // name: an article without a name first, then Apă, cafea, Ceai, ţuică (ţ after t)
        {"c.Z9@0.5", "a.W1@1", "A.y1@6", "a.X1@1.5/L1", "a.X1@1.5/L2", "a.X1@2", "B.x2@4"},
        // purchase price
        {"c.Z9@0.5", "a.W1@1", "a.X1@1.5/L1", "a.X1@1.5/L2", "a.X1@2", "B.x2@4", "A.y1@6"},
    };
    for (int sort = 0; sort < StockSortCount; ++sort) {
        d.SetSort(sort);
        // Opened only in the first pass. The later passes change the sort on an open data set,
        // which must reorder itself.
        if (!d.Active()) d.Open();
        EXPECT_EQ(Rows(d), want[size_t(sort)]) << StockSortCaption(sort).toStdString();
        // backwards too
        std::vector<QString> back;
        // Walking from the last row to Bof makes the data set fetch its pages in the other
        // direction. The result is reversed to compare it with the same list.
        for (d.Last(); !d.Bof(); d.Prior()) back.push_back(Full(d));
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, want[size_t(sort)]) << "backwards";
        // from a row in the middle, both ways
        d.First();
        d.MoveBy(3);
        const QString mid = Full(d);
        // A refresh reads the rows again and must stay on the same row, here the fourth, with
        // pages of two rows before and after it.
        d.Refresh();
        EXPECT_EQ(Full(d), mid);
        d.MoveBy(-2);
        // The position is counted from zero: 3 - 2 gives row 1, and the move by 4 below gives row
        // 5. Both jumps are longer than or equal to a page.
        EXPECT_EQ(Full(d), want[size_t(sort)][1]);
        d.MoveBy(4);
        EXPECT_EQ(Full(d), want[size_t(sort)][5]);
        EXPECT_EQ(d.RecordCount(), 7);
    }
    d.SetWarehouse("G2");
    EXPECT_EQ(Rows(d), std::vector<QString>{"a.X1@9"});
    d.SetWarehouse("G9");
    EXPECT_TRUE(d.IsEmpty());
}

// By name a small warehouse is read whole and sorted, a big one walked in the catalog's
// name order: both give the same rows in the same order, pages, searches and counts.
TEST_P(StockBrowserTest, NameOrderIsTheSameReadThroughTheWarehouseOrTheCatalog)
{
    Firm();
    // Adds three rows to the single one Firm() gives G2, for a total of 4. That puts G2 below the
    // limit of 5 used later, while G1 with 8 stays above it.
    Stock("G2", "a", "W1", 3, 1);
    Stock("G2", "B", "x2", 3, 2, "L9");
    Stock("G2", "c", "Z9", 0.5, 1);
    EnsureStockBrowseIndexes(Db());
    // what one way shows of a warehouse: every row both ways, type-ahead, price search, counts
    auto seen = [&](const QString& warehouse, int smallRows) {
        TStockDataSet d;
        d.SetDatabase(&Db());
        d.PageSize = 2;
        d.SeekFetch = 2;
        // This limit chooses the way the rows are read. A warehouse with more rows goes through
        // the catalog, so the same warehouse can be forced through either way.
        d.SmallWarehouseRows = smallRows;
        d.SetWarehouse(warehouse);
        d.SetSort(ssName);
        d.Open();
        std::vector<QString> out = Rows(d);
        for (d.Last(); !d.Bof(); d.Prior()) out.push_back("back " + Full(d));
        // The typed texts include an empty one, both cases, a letter with a diacritic and one
        // beyond the last name. The row landed on is recorded for each, so both ways must agree
        // there too.
        for (const QString& typed : {"", "ca", "CE", "t", "ă", "zz"}) {
            d.SearchText(typed);
            out.push_back("typed " + typed + " " + Full(d));
        }
        d.First();
        // The first call has no key and starts from the top; the later ones continue after the
        // current row. The loop ends when no further row has the price.
        for (bool found = d.FindPrice(1.5, std::nullopt); found; found = d.FindPrice(1.5, d.CurrentKey())) out.push_back("price " + Full(d));
        d.Last();
        out.push_back(QString("count %1 at %2").arg(d.RecordCount()).arg(d.RecNo()));
        return out;
    };
    // G1 holds 8 rows (one without a catalog article), G2 4: a limit of 5 reads G1 through
    // the catalog and G2 through the warehouse; 0 reads both through the catalog, 100 both
    // through the warehouse
    for (const QString w : {"G1", "G2"}) {
        const std::vector<QString> byCatalog = seen(w, 0);
        EXPECT_EQ(seen(w, 5), byCatalog) << w.toStdString();
        EXPECT_EQ(seen(w, 100), byCatalog) << w.toStdString();
    }
    // Comparing the two ways cannot show a mistake they share, so the first row is also checked
    // against a fixed value.
    EXPECT_EQ(seen("G2", 100).front(), "c.Z9@0.5");  // the article without a name first
    EXPECT_EQ(seen("G2", 100).size(), seen("G2", 0).size());
    EXPECT_EQ(seen("G9", 100), seen("G9", 0));
}

TEST_P(StockBrowserTest, TypeAheadLandsOnTheFirstRowNotBelowTheTextInEachSort)
{
    Firm();
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.PageSize = 2;
    d.SeekFetch = 2;
    d.SetWarehouse("G1");
    d.Open();
    struct Case {
        int sort;
        QString typed;
        QString want;
    };
    // The search lands on the first row whose sort value is not below the text. In the name order
    // "ă" comes after "Apă", which begins with a plain A, so it lands on "cafea". In the price
    // order 1.6 passes the rows at 1.5 and stops at 2.
    const std::vector<Case> cases = {
        {ssGroup, "A", "a.W1@1"},  {ssGroup, "b", "B.x2@4"},   {ssGroup, "zz", "c.Z9@0.5"},  // beyond the last: the last row
        {ssArticle, "x", "a.X1@1.5"}, {ssArticle, "Y", "A.y1@6"}, {ssArticle, "", "a.W1@1"},
        {ssName, "ca", "A.y1@6"},  {ssName, "CE", "a.X1@1.5"}, {ssName, "t", "B.x2@4"},  {ssName, "ă", "A.y1@6"},
        {ssPrice, "1.6", "a.X1@2"}, {ssPrice, "", "c.Z9@0.5"},  {ssPrice, "5", "A.y1@6"},
    };
    for (const Case& c : cases) {
        d.SetSort(c.sort);
        EXPECT_TRUE(d.SearchText(c.typed)) << c.typed.toStdString();
        EXPECT_EQ(Current(d), c.want) << StockSortCaption(c.sort).toStdString() << " / " << c.typed.toStdString();
        // the rows around it are there to scroll to
        d.Prior();
        d.Next();
    }
    d.SetSort(ssPrice);
    d.SearchText("1");
    EXPECT_FALSE(d.SearchText("abc"));  // not a number: nothing moves
    EXPECT_EQ(Current(d), "a.W1@1");
}

TEST_P(StockBrowserTest, PriceSearchWalksTheRowsOfThatPriceInOrder)
{
    Firm();
    // Gives a second article the price 1.5, so the search has to go on past the two lots of X1.
    Stock("G1", "B", "x2", 1.5, 1);
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.SetWarehouse("G1");
    d.SetSort(ssName);
    d.Open();
    std::vector<QString> seen;
    std::optional<TStockDataSet::TRowKey> last;
    while (d.FindPrice(1.5, last)) {
        seen.push_back(Current(d) + "/" + d.FieldByName("Lot").AsString());
        last = d.CurrentKey();
        // Stops the test if the search keeps returning the same row, where the loop would
        // otherwise never end.
        if (seen.size() > 10) break;
    }
    EXPECT_EQ(seen, (std::vector<QString>{"a.X1@1.5/L1", "a.X1@1.5/L2", "B.x2@1.5/"}));
    // not found: the current row stays
    EXPECT_EQ(Current(d), "B.x2@1.5");
    EXPECT_FALSE(d.FindPrice(99, std::nullopt));
    EXPECT_EQ(Current(d), "B.x2@1.5");
}

TEST_P(StockBrowserTest, ValueInPriceAndInMarkUpMode)
{
    Cat("G", "A", "Art", 20);
    // The two prices differ, so in the price order the row at 0.333 is first and the one at 5 is
    // last. First() and Last() below choose between them.
    Stock("W", "G", "A", 5, 10);
    Stock("W", "G", "A", 0.333, 3);
    TSettings s;
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.SetWarehouse("W");
    d.SetSort(ssPrice);
    s.SalePriceFromMarkup = false;
    d.SetSettings(s);
    d.Open();
    d.Last();
    EXPECT_DOUBLE_EQ(d.FieldByName("VVal").AsFloat(), 200);  // 10 x 20
    // In this mode the catalog's sale price of 20 is taken as a mark-up of 20 percent on the
    // purchase price, so the same row falls from 200 to 60.
    s.SalePriceFromMarkup = true;
    s.RoundToUnits = false;
    d.SetSettings(s);
    d.Last();
    EXPECT_NEAR(d.FieldByName("VVal").AsFloat(), 60, 1e-9);  // 10 x 5.00 x 1.20
    d.First();
    EXPECT_NEAR(d.FieldByName("VVal").AsFloat(), 3 * 0.333 * 1.2, 1e-9);
    s.RoundToUnits = true;
    d.SetSettings(s);
    d.First();
    EXPECT_DOUBLE_EQ(d.FieldByName("VVal").AsFloat(), 1);  // 1.1988 to whole lei
    // per article: total quantity x sale price, 0 in mark-up mode
    d.SetView(TStockView::PerArticle);
    // The two stock rows of the article become one, with 10 + 3 = 13 pieces. At a sale price of 20
    // the value checked further down is 13 x 20 = 260.
    EXPECT_DOUBLE_EQ(d.FieldByName("Total_Cantitate").AsFloat(), 13);
    EXPECT_DOUBLE_EQ(d.FieldByName("VVal").AsFloat(), 0);
    s.SalePriceFromMarkup = false;
    d.SetSettings(s);
    EXPECT_DOUBLE_EQ(d.FieldByName("VVal").AsFloat(), 260);
    EXPECT_DOUBLE_EQ(StockRowValue(s, TStockView::PerPrice, 10, 5, 20), 200);
}

TEST_P(StockBrowserTest, AllArticlesModeListsEveryArticleWithStockOfAllWarehouses)
{
    Firm();
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.PageSize = 3;
    d.SeekFetch = 3;
    d.SetWarehouse("G1");
    d.SetSort(ssGroup);
    d.SetAllArticles(true);
    d.Open();
    std::vector<QString> rows;
    for (d.First(); !d.Eof(); d.Next())
        rows.push_back(d.FieldByName("Cod_gestiune").AsString() + ":" + d.FieldByName("Cod_grupa").AsString() + "." +
                       d.FieldByName("Cod_articol").AsString() + "@" + d.FieldByName("Pret_achizitie").AsString());
    // The article without stock appears with an empty warehouse and price, and the row of G2
    // stands among those of G1 by its price. The stock row without a catalog article stays out of
    // this view as well.
    EXPECT_EQ(rows, (std::vector<QString>{":a.NS@", "G1:a.W1@1", "G1:a.X1@1.5", "G1:a.X1@1.5", "G1:a.X1@2", "G2:a.X1@9", "G1:A.y1@6",
                                          "G1:B.x2@4", "G1:c.Z9@0.5"}));
    // The price -1 asks for the article at whatever price, which also finds a row that has no
    // price.
    ASSERT_TRUE(d.GotoArticle("a", "NS", -1));
    EXPECT_TRUE(d.FieldByName("Cod_gestiune").IsNull());
    EXPECT_DOUBLE_EQ(d.FieldByName("VVal").AsFloat(), 0);
    d.SetAllArticles(false);
    EXPECT_EQ(d.RecordCount(), 7);
}

TEST_P(StockBrowserTest, GotoArticleStartsAtTheGivenRow)
{
    Firm();
    TStockDataSet d;
    d.SetDatabase(&Db());
    d.SetWarehouse("G1");
    d.Open();
    EXPECT_TRUE(d.GotoArticle("a", "X1", 2));
    EXPECT_EQ(Current(d), "a.X1@2");
    EXPECT_TRUE(d.GotoArticle("a", "X1", -1));
    EXPECT_EQ(Current(d), "a.X1@1.5");
    // A price the article does not have, or an empty code, gives false and leaves the current row
    // where it was.
    EXPECT_FALSE(d.GotoArticle("a", "X1", 77));
    EXPECT_FALSE(d.GotoArticle("a", "", -1));
    EXPECT_EQ(Current(d), "a.X1@1.5");
}

TEST_P(StockBrowserTest, HandAddedPositionsAreWrittenWithBlankLotAndAgentSkippingKeysAlreadyThere)
{
    Stock("G1", "a", "X1", 2, 10);
    // The first position has the key of the row inserted above, so it is skipped and the count
    // returned is 2. The existing quantity must stay 10 and not become the 0 given here.
    const int n = AddStockPositions(Db(), {{"G1", "a", "X1", 2, 0, ""}, {"G1", "a", "X1", 3, 0, "590"}, {"G1", "b", "Y", 1, 0, ""}});
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 3);
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Pret_achizitie\" = 2").toDouble(), 10);  // kept
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Lot\" = '' AND \"Agent\" = ''").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT \"Cod_bare\" FROM \"Stoc\" WHERE \"Pret_achizitie\" = 3").toString(), "590");
    // An empty bar code is stored as NULL, while an empty lot or agent is stored as ''.
    EXPECT_TRUE(Scalar("SELECT \"Cod_bare\" FROM \"Stoc\" WHERE \"Cod_grupa\" = 'b'").isNull());
    // the same position twice in one call: written once
    EXPECT_EQ(AddStockPositions(Db(), {{"G3", "a", "X1", 1, 0, ""}, {"G3", "a", "X1", 1, 0, ""}}), 1);
}

TEST_P(StockBrowserTest, SortByIsKeptBetweenRuns)
{
    EXPECT_EQ(ReadStockSortBy(), 0);
    WriteStockSortBy(2);
    EXPECT_EQ(ReadStockSortBy(), 2);
    WriteStockSortBy(3);
    EXPECT_EQ(ReadStockSortBy(), 3);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Marovent\\Tulvane", false));
    EXPECT_EQ(reg.ReadInteger("SortBy"), 3);
    // Puts a number outside the list of sorts straight into the registry, past WriteStockSortBy().
    // The reader must fall back to 0, as a wrong number could not be used as a sort.
    reg.WriteInteger("SortBy", 9);  // out of range: the first choice
    EXPECT_EQ(ReadStockSortBy(), 0);
}

TEST_P(StockBrowserTest, IndexesAreMadeOnceAndTheDatabaseStillValidates)
{
    EnsureStockBrowseIndexes(Db());
    // The second call finds the indexes already there and must pass over them without an error.
    EnsureStockBrowseIndexes(Db());
    const TIndexDefs ix = Db().GetIndexDefs("Stoc");
    EXPECT_TRUE(std::any_of(ix.begin(), ix.end(), [](const TIndexDef& d) { return d.Name == "BrowsePret"; }));
    // the stored definitions still hold: the validator finds nothing to report
    TDatabaseValidator v;
    v.SetDatabase(&Db());
    v.SetTables(StoredSchema());
    QStringList bad;
    // Collects what the validator reports. The extra browse indexes are not part of the stored
    // definitions, and the list must stay empty in spite of them.
    v.OnBadTable = [&](const TVTable&, const QString& msg, bool&) { bad << msg; };
    v.Validate();
    EXPECT_TRUE(bad.isEmpty()) << bad.join("; ").toStdString();
}

INSTANTIATE_DB_TEST(StockBrowserTest);

}  // namespace
