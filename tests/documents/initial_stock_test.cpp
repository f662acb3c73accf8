// The initial-stock lines on both engines: the header created once, the stock effect of
// posting, editing and deleting lines, lines inserted from a selection, the field rules
// and the reference-currency equivalent.
#include "documents/initial_stock_model.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Prepares two catalog articles with different goods accounts and gives the tests a way to build a
// line and to read stock straight from the table. Results are checked with SQL beside the model,
// so a wrong figure in the model cannot confirm itself.
class IniStockTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Cont_marfa") VALUES ('GR', 'A1', 'Surub', '371'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Cont_marfa") VALUES ('GR', 'A2', 'Piulita', '372'))");
    }
    // Quantity of a stock row; nullopt when there is no row.
    std::optional<double> StockOf(const QString& wh, const QString& art, double price)
    {
        // Lot and agent are part of the stock key; this finds only rows where both are empty,
        // which is how the lines here are stocked.
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = '' AND "Agent" = '')",
                                  {wh, art, price});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // Counts over all warehouses and articles, so it also catches a stray row under a key no test
    // asks for.
    int StockRows() { return Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(); }
    int Headers() { return Scalar(R"(SELECT COUNT(*) FROM "Doc_in" WHERE "Contor" = -1)").toInt(); }
    // Builds the line in memory only; nothing is stored until PostLine. The price goes through
    // SetPrice because that also works out RefPrice, while the quantity is a plain assignment.
    TIniStockLine Line(TIniStockModel& m, const QString& wh, const QString& art, double price, double qty)
    {
        TIniStockLine l = m.NewLine(wh);
        EXPECT_TRUE(m.SetArticle(l, "GR", art).Ok());
        m.SetPrice(l, price);
        l.Quantity = qty;
        return l;
    }

    TSettings Settings;
};

TEST_P(IniStockTest, HeaderIsCreatedOnceAlsoWithTwoConnections)
{
    TIniStockModel a(Db(), Settings);
    TIniStockModel b(OtherConnection(), Settings);
    ASSERT_TRUE(a.Open().Ok());
    ASSERT_TRUE(b.Open().Ok());
    // Opening again with the header already there must succeed as well, without adding a second
    // one.
    ASSERT_TRUE(a.Open().Ok());
    EXPECT_EQ(Headers(), 1);
    EXPECT_EQ(Scalar(R"(SELECT "Tip" FROM "Doc_in" WHERE "Contor" = -1)").toString(), "XXX");
    EXPECT_EQ(Scalar(R"(SELECT "Explicatie" FROM "Doc_in" WHERE "Contor" = -1)").toString(),
              "Introducere stocuri initiale");
}

TEST_P(IniStockTest, AccessErrorIsARefusalWithTheErrorText)
{
    // With the table gone, Open() must turn the database error into a refusal, unlike PostLine,
    // which lets EDatabaseError through.
    Db().DropTable("Doc_in");
    TIniStockModel m(Db(), Settings);
    const TOutcome o = m.Open();
    ASSERT_FALSE(o.Ok());
    EXPECT_TRUE(o.Message().startsWith("Eroare de acces la datele stocurilor initiale!\n<")) << o.Message().toStdString();
    EXPECT_TRUE(o.Message().endsWith(">"));
}

TEST_P(IniStockTest, PostEditAndDeleteMoveTheStock)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine l = Line(m, "01", "A1", 3.0, 10);
    EXPECT_EQ(l.Account, "371");
    // PostLine writes the number it gave back into l, so the later posts of l edit this same line
    // instead of adding another.
    ASSERT_TRUE(m.PostLine(l).Ok());
    EXPECT_EQ(l.ContorSec, 1);
    EXPECT_EQ(StockOf("01", "A1", 3.0), 10);

    // unchanged re-post: nothing moves
    Db().Exec(R"(UPDATE "Stoc" SET "Cantitate" = 11)");
    // The stock was set to 11 behind the model's back to tell the cases apart: adding the line
    // again would give 21, and overwriting with the line's quantity would give 10.
    ASSERT_TRUE(m.PostLine(l).Ok());
    EXPECT_EQ(StockOf("01", "A1", 3.0), 11);
    Db().Exec(R"(UPDATE "Stoc" SET "Cantitate" = 10)");

    // a price change moves the quantity to the new price
    m.SetPrice(l, 3.5);
    ASSERT_TRUE(m.PostLine(l).Ok());
    // 10 - 10 leaves nothing, and the emptied row must be removed, not kept with a zero quantity.
    EXPECT_EQ(StockOf("01", "A1", 3.0), std::nullopt);
    EXPECT_EQ(StockOf("01", "A1", 3.5), 10);

    // a quantity change on the same key
    l.Quantity = 4;
    // The stored 10 is replaced by 4 at the same price, so the stock must end at 4, not at 14.
    ASSERT_TRUE(m.PostLine(l).Ok());
    EXPECT_EQ(StockOf("01", "A1", 3.5), 4);

    // deleted while being edited: the stored values come off, not the ones typed
    TIniStockLine editing = l;
    editing.Quantity = 100;
    m.SetPrice(editing, 9);
    // DeleteLine gets only the line number, so it must work from the stored 4 at 3.5. Using the
    // typed 100 at 9 would leave the 3.5 row behind.
    ASSERT_TRUE(m.DeleteLine(editing.ContorSec).Ok());
    EXPECT_EQ(StockRows(), 0);
    EXPECT_TRUE(m.Lines("01").empty());
    EXPECT_TRUE(m.DeleteLine(editing.ContorSec).Ok());  // nothing to delete
}

TEST_P(IniStockTest, StockFollowsTheLinesOwnWarehouse)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine l = Line(m, "01", "A1", 2, 5);
    ASSERT_TRUE(m.PostLine(l).Ok());
    // the line moves to another warehouse: off its stored one, onto its new one
    l.Warehouse = "02";
    ASSERT_TRUE(m.PostLine(l).Ok());
    EXPECT_EQ(StockOf("01", "A1", 2), std::nullopt);
    EXPECT_EQ(StockOf("02", "A1", 2), 5);
    // The line is moved, not copied: it keeps its number and is now listed under the new
    // warehouse.
    EXPECT_EQ(m.Lines("02").size(), 1u);
}

TEST_P(IniStockTest, LineAndStockCommitTogether)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine l = Line(m, "01", "A1", 2, 5);
    ASSERT_TRUE(m.PostLine(l).Ok());
    // the line write fails after the stock statements: neither stays
    Db().DropTable("Item_in");
    // The new table has only the two key columns, so the line's other fields cannot be written and
    // the post fails partway.
    MakeTable("Item_in", "Contor N, Contor_secundar N", "Contor;Contor_secundar");
    TIniStockLine n = Line(m, "01", "A2", 1, 7);
    EXPECT_THROW(m.PostLine(n), EDatabaseError);
    // The transaction must already be closed when the exception reaches the caller, or later work
    // on this connection would join it.
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(StockOf("01", "A2", 1), std::nullopt);
    EXPECT_EQ(StockOf("01", "A1", 2), 5);
}

TEST_P(IniStockTest, LineNumbersRunAcrossWarehouses)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    EXPECT_EQ(m.NextLineNumber(), 1);
    TIniStockLine a = Line(m, "01", "A1", 1, 1);
    TIniStockLine b = Line(m, "01", "A2", 1, 1);
    TIniStockLine c = Line(m, "02", "A1", 1, 1);
    ASSERT_TRUE(m.PostLine(a).Ok());
    ASSERT_TRUE(m.PostLine(b).Ok());
    ASSERT_TRUE(m.PostLine(c).Ok());
    // Numbering does not restart for each warehouse: c is the first line in "02" but still gets 3,
    // after the two lines in "01".
    EXPECT_EQ(c.ContorSec, 3);
    EXPECT_EQ(m.Lines("01").size(), 2u);
}

TEST_P(IniStockTest, SelectionInsertsLinesWithoutStockUntilTheQuantityIsTyped)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine a = Line(m, "01", "A1", 1, 1);
    ASSERT_TRUE(m.PostLine(a).Ok());
    EXPECT_EQ(m.InsertSelection("02", {{"GR", "A2"}, {"GR", "A1"}}), 2);
    EXPECT_EQ(m.InsertSelection("02", {}), 0);
    // The one row belongs to line a; the two selected lines have no quantity yet and must not
    // create empty stock rows.
    EXPECT_EQ(StockRows(), 1);
    auto lines = m.Lines("02");
    ASSERT_EQ(lines.size(), 2u);
    // The lines keep the order of the selection, not the order of the codes. Line a holds number
    // 1, so A2 gets 2 and A1 gets 3.
    EXPECT_EQ(lines[0].Article, "A2");
    EXPECT_EQ(lines[1].Article, "A1");
    EXPECT_EQ(lines[1].ContorSec, 3);

    TIniStockLine typed = lines[0];
    // An inserted line still lacks quantity and price, so posting it as it stands is refused until
    // both are filled in.
    EXPECT_EQ(m.PostLine(typed).Message(), "Completati toate datele articolului!");
    typed.Quantity = 6;
    m.SetPrice(typed, 2.5);
    ASSERT_TRUE(m.PostLine(typed).Ok());
    EXPECT_EQ(StockOf("02", "A2", 2.5), 6);
    EXPECT_EQ(StockRows(), 2);
}

TEST_P(IniStockTest, FieldRules)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine l = m.NewLine("01");
    const TOutcome o = m.SetArticle(l, "GR", "ZZ");
    EXPECT_EQ(o.Message(), "Articolul <GR.ZZ> nu exista în catalog! Apasati CTRL-ENTER pentru a introduce articolul în catalog!");
    EXPECT_TRUE(l.Article.isEmpty());
    EXPECT_TRUE(m.SetArticle(l, "GR", "").Ok());  // only group: no check yet
    // Each case leaves out exactly one of the four required fields, so a check that forgets one of
    // them fails on its own case.
    for (auto [group, art, qty, price] : std::vector<std::tuple<QString, QString, std::optional<double>, std::optional<double>>>{
             {"", "A1", 1.0, 1.0}, {"GR", "", 1.0, 1.0}, {"GR", "A1", std::nullopt, 1.0}, {"GR", "A1", 1.0, std::nullopt}}) {
        TIniStockLine b = m.NewLine("01");
        // The fields are assigned directly, going round SetArticle and SetPrice, so that the
        // refusal comes from PostLine's own check.
        b.Group = group;
        b.Article = art;
        b.Quantity = qty;
        b.Price = price;
        EXPECT_EQ(m.PostLine(b).Message(), "Completati toate datele articolului!");
    }
    EXPECT_EQ(StockRows(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 0);
}

TEST_P(IniStockTest, ReferenceEquivalentEmptyWhenTheRateIsNotPositive)
{
    TIniStockModel m(Db(), Settings);
    ASSERT_TRUE(m.Open().Ok());
    TIniStockLine l = m.NewLine("01");
    m.SetPrice(l, 10);
    EXPECT_EQ(l.RefPrice, std::nullopt);  // no header date
    ASSERT_TRUE(m.SetHeaderDate(QDate(2026, 1, 5)).Ok());
    EXPECT_EQ(m.HeaderDate(), QDate(2026, 1, 5));
    Db().Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES (?, ?, ?))", {Settings.RefCurrency, QDate(2026, 1, 1), 4.0});
    // RefPrice is worked out inside SetPrice, so the price is set again now that a date and a rate
    // exist. The rate of 1 January serves the header date of 5 January: 10 / 4 = 2.5.
    m.SetPrice(l, 10);
    ASSERT_TRUE(l.RefPrice);
    EXPECT_DOUBLE_EQ(*l.RefPrice, 2.5);
    for (double bad : {0.0, -3.0}) {
        Db().Exec(R"(UPDATE "Curs" SET "Curs" = ?)", {bad});
        // On the first pass l still holds 2.5 from the good rate, so SetPrice must clear the old
        // value. A rate of 0 would divide by zero, and -3 would give a negative price.
        m.SetPrice(l, 10);
        EXPECT_EQ(l.RefPrice, std::nullopt);
    }
}

}  // namespace

INSTANTIATE_DB_TEST(IniStockTest);
