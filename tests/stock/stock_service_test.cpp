// The stock update rule and its variants, the planner of line edits and the issue row
// resolution, on both engines.
#include "stock/stock_service.h"
#include "frame/data_import.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "schema/stored_schema.h"
#include "support/schema_db_test.h"

// Checks how a signed quantity change lands on the stock table, and how an edited document line is
// turned into such changes. The planner compares the saved line with the current one and gives
// calls made of a key, a delta and a barcode; the service applies a call to one row, which it
// inserts, updates or deletes once the remainder is within the epsilon. The database tests share
// the Stoc table through the fixture's connection and count on finding it empty at the start. The
// planner tests at the end need no database, since planning only works on values.
class StockServiceTest : public SchemaDbTest {
protected:
    TSettings settings;

    int Rows() { return Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(); }
    // Looks the row up by its six key fields. A null lot or agent is replaced by an empty text,
    // because in SQL a comparison with NULL never matches.
    QVariant Qty(const StockKey& k)
    {
        return Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND "
                      "\"Cod_articol\" = ? AND \"Pret_achizitie\" = ? AND \"Lot\" = ? AND \"Agent\" = ?",
                      {k.Warehouse, k.Group, k.Article, k.Price, QString(k.Lot.isNull() ? "" : k.Lot),
                       QString(k.Agent.isNull() ? "" : k.Agent)});
    }
    // Searches by article and price only, so a test that uses it should keep a single row for that
    // pair.
    QVariant Barcode(const StockKey& k)
    {
        return Scalar("SELECT \"Cod_bare\" FROM \"Stoc\" WHERE \"Cod_articol\" = ? AND \"Pret_achizitie\" = ?",
                      {k.Article, k.Price});
    }
    // Builds a new service for each call, so only the table carries state from one call to the
    // next. The shortage check is not passed on; a test that needs it calls the service itself.
    TStockOutcome Apply(TStockVariant v, const StockKey& k, double delta, const QString& barcode = {})
    {
        TStockService s(Db(), settings);
        return s.Apply(StockRule(v), k, delta, barcode);
    }
};

namespace {
StockKey Key(double price = 4, QString lot = "", QString agent = "", QString article = "A1")
{
    return StockKey{"G1", "GR", article, price, lot, agent};
}
}  // namespace

// Receiving 5 and issuing 5 leaves 0, which removes the row instead of keeping an empty one. The
// next issue then finds nothing and starts a row at -5.
TEST_P(StockServiceTest, ReceiveIssueAndGoNegative)
{
    EXPECT_EQ(Apply(TStockVariant::Receipt, Key(), 5).Result, TStockResult::Inserted);
    EXPECT_EQ(Rows(), 1);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 5);
    EXPECT_EQ(Apply(TStockVariant::Issue, Key(), -5).Result, TStockResult::Deleted);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Apply(TStockVariant::Issue, Key(), -5).Result, TStockResult::Inserted);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), -5);
}

TEST_P(StockServiceTest, ZeroDeltaAndEmptyArticleRunNothing)
{
    for (TStockVariant v : {TStockVariant::Receipt, TStockVariant::Issue, TStockVariant::Return, TStockVariant::InitialStock}) {
        EXPECT_EQ(Apply(v, Key(), 0).Result, TStockResult::Unchanged);
        // The delta is 3 here, so the blank article alone has to stop the post.
        EXPECT_EQ(Apply(v, Key(4, "", "", ""), 3).Result, TStockResult::Unchanged);
        EXPECT_FALSE(Db().InTransaction());
    }
    EXPECT_EQ(Rows(), 0);
    // no statement at all: without the table they still succeed
    Db().DropTable("Stoc");
    for (TStockVariant v : {TStockVariant::Receipt, TStockVariant::Issue, TStockVariant::Return, TStockVariant::InitialStock}) {
        EXPECT_NO_THROW(Apply(v, Key(), 0));
        EXPECT_NO_THROW(Apply(v, Key(4, "", "", ""), -1));
    }
}

// The plan is -10 with "111", then +10 with "222". The first call empties the row and deletes it,
// so the second inserts it with the new barcode. In the reverse order the row would go to 20 and
// back to 10 and keep "111", since a barcode is written only on insert.
TEST_P(StockServiceTest, ABarcodeOnlyEditInsertsTheRowAgainWithTheNewBarcode)
{
    const TStockRule& rule = StockRule(TStockVariant::Receipt);
    TStockService s(Db(), settings);
    const TStockLine saved{Key(), 10, "111"};
    // A default TStockLine as the saved side stands for a line not stored before, so the plan
    // holds only the +10.
    for (const TStockCall& c : PlanLinePost(rule, TStockLine{}, saved)) s.Apply(rule, c);
    EXPECT_EQ(Barcode(Key()).toString(), "111");
    const TStockLine edited{Key(), 10, "222"};
    for (const TStockCall& c : PlanLinePost(rule, saved, edited)) s.Apply(rule, c);
    EXPECT_EQ(Barcode(Key()).toString(), "222");
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 10);
}

// Receipt and initial stock keep a remainder of exactly 0.00001 and delete only below it; issue
// and return delete at 0.00001 as well. The sign does not matter: -0.000004 and -0.00001 are
// dropped like their positive twins.
TEST_P(StockServiceTest, EpsilonBoundaryStrictOrInclusive)
{
    struct Case {
        TStockVariant variant;
        double left;  // what the change leaves
        bool deleted;
    };
    const Case cases[] = {
        {TStockVariant::Receipt, 0.000004, true},      {TStockVariant::Receipt, 0.00001, false},
        {TStockVariant::InitialStock, 0.00001, false}, {TStockVariant::InitialStock, -0.000004, true},
        {TStockVariant::Issue, 0.00001, true},         {TStockVariant::Issue, 0.00002, false},
        {TStockVariant::Return, 0.00001, true},        {TStockVariant::Return, -0.00001, true},
    };
    for (const Case& c : cases) {
        // the row holds 0, so the sum is exactly the boundary value
        Db().Exec("DELETE FROM \"Stoc\"");
        // Written directly, because a post of 0 does nothing and could not create this row.
        // Starting from 0 avoids the rounding that a sum such as 5 - 4.99999 would bring to a
        // strict comparison.
        Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", "
                  "\"Agent\", \"Cantitate\") VALUES ('G1', 'GR', 'A1', 4, '', '', 0)");
        TStockService s(Db(), settings);
        const TStockOutcome out = s.Apply(StockRule(c.variant), Key(), c.left);
        EXPECT_EQ(out.Result == TStockResult::Deleted, c.deleted) << int(c.variant) << " " << c.left;
        EXPECT_EQ(Rows(), c.deleted ? 0 : 1) << int(c.variant) << " " << c.left;
    }
}

// Price is part of the key, so the issue at 7 does not draw on the goods held at 4 or 4.5 but
// opens its own row at -2.
TEST_P(StockServiceTest, TwoPricesGiveTwoRowsAndAnIssueAtAnUnknownPriceGoesNegative)
{
    Apply(TStockVariant::Receipt, Key(4), 10);
    Apply(TStockVariant::Receipt, Key(4.5), 3);
    EXPECT_EQ(Rows(), 2);
    Apply(TStockVariant::Issue, Key(7), -2);
    EXPECT_EQ(Rows(), 3);
    EXPECT_DOUBLE_EQ(Qty(Key(7)).toDouble(), -2);
}

// The second receipt updates the existing row and leaves its barcode alone. Issue and initial
// stock ignore the barcode they are given even when they insert, so the column stays NULL.
TEST_P(StockServiceTest, BarcodeOnlyOnTheReceiptInsert)
{
    Apply(TStockVariant::Receipt, Key(), 5, "5941234");
    EXPECT_EQ(Barcode(Key()).toString(), "5941234");
    Apply(TStockVariant::Receipt, Key(), 5, "OTHER");
    EXPECT_EQ(Barcode(Key()).toString(), "5941234");
    Apply(TStockVariant::Issue, Key(9), -1, "X");
    EXPECT_TRUE(Barcode(Key(9)).isNull());
    Apply(TStockVariant::InitialStock, Key(8), 1, "X");
    EXPECT_TRUE(Barcode(Key(8)).isNull());
}

// A return may create a row with a positive delta but not with a negative one: -2 on a missing row
// is refused and writes nothing, while +2 inserts. The refusal text joins group and article with a
// dot and shows the price with two decimals.
TEST_P(StockServiceTest, ReturnRefusesANegativeDeltaOnAMissingRow)
{
    const TStockOutcome out = Apply(TStockVariant::Return, Key(4.5), -2);
    EXPECT_EQ(out.Result, TStockResult::Refused);
    ASSERT_TRUE(out.Refusal.has_value());
    EXPECT_EQ(out.Refusal->Message, "Nu exista stoc în gestiunea G1 pentru articolul GR.A1 cu pret de achizitie 4.50 lei !");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Apply(TStockVariant::Return, Key(4.5), 2).Result, TStockResult::Inserted);
}

TEST_P(StockServiceTest, ReturnShortageIsReportedNotWritten)
{
    Apply(TStockVariant::Receipt, Key(), 3);
    TStockService s(Db(), settings);
    // The last argument turns the shortage check on. 3 - 5 would go below zero, so the outcome
    // reports the 3 available and the row stays as it was; 3 - 2 = 1 passes. The later call leaves
    // the check out, and 1 - 4 = -3 is written.
    TStockOutcome out = s.Apply(StockRule(TStockVariant::Return), Key(), -5, {}, true);
    EXPECT_EQ(out.Result, TStockResult::Shortage);
    EXPECT_DOUBLE_EQ(out.Available, 3);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 3);
    out = s.Apply(StockRule(TStockVariant::Return), Key(), -2, {}, true);
    EXPECT_EQ(out.Result, TStockResult::Updated);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 1);
    // without the check the shortage is posted
    out = s.Apply(StockRule(TStockVariant::Return), Key(), -4);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), -3);
}

// Both rows agree in warehouse, group, article and price. L1 would come first under the fallback
// of the next test, so taking from L2 shows that the full match is tried before it.
TEST_P(StockServiceTest, IssueTakesTheRowWithAllSixFieldsFirst)
{
    Apply(TStockVariant::Receipt, Key(4, "L1", "AA"), 5);
    Apply(TStockVariant::Receipt, Key(4, "L2", "BB"), 5);
    const TStockOutcome out = Apply(TStockVariant::Issue, Key(4, "L2", "BB"), -2);
    EXPECT_EQ(out.Key, Key(4, "L2", "BB"));
    EXPECT_DOUBLE_EQ(Qty(Key(4, "L1", "AA")).toDouble(), 5);
    EXPECT_DOUBLE_EQ(Qty(Key(4, "L2", "BB")).toDouble(), 3);
}

// No row has L9 and CC, so the search narrows to the first four fields. L1/ZZ was inserted second
// and still wins, so "first" goes by lot and not by insertion or by agent. The outcome carries the
// key of the row really used, which differs from the one asked for.
TEST_P(StockServiceTest, IssueFallsBackToTheFirstRowOfTheFourAndTakesItsLotAndAgent)
{
    Apply(TStockVariant::Receipt, Key(4, "L2", "BB"), 5);
    Apply(TStockVariant::Receipt, Key(4, "L1", "ZZ"), 5);
    const TStockOutcome out = Apply(TStockVariant::Issue, Key(4, "L9", "CC"), -2);
    EXPECT_EQ(out.Result, TStockResult::Updated);
    EXPECT_EQ(out.Key, Key(4, "L1", "ZZ"));
    EXPECT_DOUBLE_EQ(Qty(Key(4, "L1", "ZZ")).toDouble(), 3);
    EXPECT_EQ(Rows(), 2);
}

// The fallback does not reach across prices: the row at 5 is left alone and the issue opens a row
// at 4 with its own lot and agent.
TEST_P(StockServiceTest, IssueInsertsTheLinesSixFieldsWhenNothingMatches)
{
    Apply(TStockVariant::Receipt, Key(5, "L1", "AA"), 5);
    const TStockOutcome out = Apply(TStockVariant::Issue, Key(4, "L9", "CC"), -2);
    EXPECT_EQ(out.Result, TStockResult::Inserted);
    EXPECT_EQ(out.Key, Key(4, "L9", "CC"));
    EXPECT_DOUBLE_EQ(Qty(Key(4, "L9", "CC")).toDouble(), -2);
}

// Apply must not commit when a transaction is already open. If it did, the stock would stay at 3
// after the first block while the document line was rolled back, and the two would disagree.
TEST_P(StockServiceTest, JoinsTheCallersTransaction)
{
    Apply(TStockVariant::Receipt, Key(), 5);
    {
        TTransaction tr(Db());
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_articol\", \"Cantitate\") VALUES (1, 1, 'A1', 2)");
        Apply(TStockVariant::Issue, Key(), -2);
        EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 3);
        // no Commit: the line and its stock go together
    }
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 5);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Item_out\"").toInt(), 0);
    {
        // The same two writes again, this time committed, so 5 - 2 = 3 stays after the block.
        TTransaction tr(Db());
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_articol\", \"Cantitate\") VALUES (1, 1, 'A1', 2)");
        Apply(TStockVariant::Issue, Key(), -2);
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 3);
}

TEST_P(StockServiceTest, AnotherProgramsInsertOfTheSameKeyAddsUp)
{
    // the other program inserted the row after this one looked: the delta is added to it
    TDatabase& other = OtherConnection();
    TStockService mine(Db(), settings);
    // Both services are built before either one writes, so mine cannot rely on what the table held
    // at its construction. It has to end with one row of 4 + 3 = 7, neither a second row nor a
    // duplicate key error.
    TStockService theirs(other, settings);
    theirs.Apply(StockRule(TStockVariant::Receipt), Key(), 4);
    mine.Apply(StockRule(TStockVariant::Receipt), Key(), 3);
    EXPECT_EQ(Rows(), 1);
    EXPECT_DOUBLE_EQ(Qty(Key()).toDouble(), 7);
}

// A database of the structure before lots: the stock record without `Lot` (keyed without
// it) and issue lines without lot or agent. Brought up to date as the start-up does it
// (upgrades, then the validation that rebuilds keys), its rows take the posts meant for them.
TEST_P(StockServiceTest, AnOldLayoutDatabaseUpgradedTakesPostsOnItsRows)
{
    // Recreates a table from the current definition without the named fields, which also leave the
    // key. Existing rows are lost with the drop, so this must run before the inserts.
    auto oldLayout = [&](const QString& table, const QStringList& dropped) {
        const TVTable& def = *StoredSchema().Find(table);
        TFieldDefs fields;
        for (const TFieldDef& f : EngineFieldDefs(def))
            if (!dropped.contains(f.Name)) fields.push_back(f);
        TIndexDefs key{EngineIndexDefs(def).front()};
        // The first index definition is taken as the key, so the table needs at least one. For
        // Stoc, removing Lot leaves five fields, joined again with semicolons; Cod_bare is not in
        // the key, so removing it there changes nothing. Name and options are kept.
        QStringList keyFields = key.front().FieldList();
        for (const QString& f : dropped) keyFields.removeAll(f);
        key.front() = TIndexDef(key.front().Name, keyFields.join(';'), key.front().Options);
        Db().DropTable(table);
        Db().CreateTable(table, fields, key);
    };
    oldLayout("Stoc", {"Lot", "Cod_bare"});
    oldLayout("Item_out", {"Lot", "Agent", "Cod_bare"});
    Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Agent", "Cantitate")
                 VALUES ('G1', 'GR', 'A1', 4, '', 10), ('G1', 'GR', 'A1', 5, 'AB', 2))");
    Db().Exec(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
                 "Pret_achizitie") VALUES (1, 1, 'G1', 'GR', 'A1', 3, 4))");
    // Has to exist before the upgrade starts, so that the message checked below is recorded.
    TScriptedAnswerer answers;
    UpgradeStructure(WorkingDir);
    UpgradeStructureLate(WorkingDir);
    EXPECT_TRUE(answers.Saw("Se actualizeaza structura fisierului Stoc"));
    // the added key field holds the key's blank, the stock takes its whole key
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc" WHERE "Lot" = '')").toInt(), 2);
    TIndexDefs ix = Db().GetIndexDefs("Stoc");
    ASSERT_FALSE(ix.empty());
    // Lot must return to its place between price and agent, not at the end, since the comparison
    // is on the ordered list.
    EXPECT_EQ(ix.front().FieldList(), (QStringList{"Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent"}));
    TDatabaseValidator v;
    v.SetDatabase(&Db());
    v.SetTables(StoredSchema());
    v.RecreateIndex = true;
    // The rebuilt key has to accept the upgraded rows: they differ in price, 4 and 5, so a blank
    // lot in both does not make them duplicates.
    EXPECT_NO_THROW(v.Validate());

    // A receipt and the issue line stored before the upgrade land on the rows that were there.
    EXPECT_EQ(Apply(TStockVariant::Receipt, Key(4), 5).Result, TStockResult::Updated);
    EXPECT_DOUBLE_EQ(Qty(Key(4)).toDouble(), 15);
    // The lot and agent are read back from the upgraded issue line instead of being typed in, so
    // the test covers what the upgrade left there. Reading with toString gives an empty text for
    // NULL as well as for ''.
    TStockLine stored;
    stored.Key = Key(4);
    stored.Key.Lot = Scalar(R"(SELECT "Lot" FROM "Item_out")").toString();
    stored.Key.Agent = Scalar(R"(SELECT "Agent" FROM "Item_out")").toString();
    stored.Quantity = 3;
    // Deleting an issue puts its goods back: the plan is +3, and 15 + 3 = 18 on the old row.
    for (const TStockCall& c : PlanLineDelete(StockRule(TStockVariant::Issue), stored))
        EXPECT_TRUE(TStockService(Db(), settings).Apply(StockRule(TStockVariant::Issue), c).Ok());
    EXPECT_DOUBLE_EQ(Qty(Key(4)).toDouble(), 18);
    // The other old row held 2 at price 5, so an issue of 2 empties and removes it, leaving one
    // row.
    EXPECT_EQ(Apply(TStockVariant::Issue, Key(5, "", "AB"), -2).Result, TStockResult::Deleted);
    EXPECT_EQ(Rows(), 1);
}

INSTANTIATE_DB_TEST(StockServiceTest);

// ---- the planner of line edits (no database)

namespace {
// The lot is always empty here. The expected calls use Line(0) just for its key, so the quantity 0
// in it has no meaning.
TStockLine Line(double qty, double price = 4, QString agent = "", QString barcode = "", QString article = "A1")
{
    return TStockLine{StockKey{"G1", "GR", article, price, "", agent}, qty, barcode};
}
}  // namespace

// With the key unchanged a receipt gives one call with the difference, 7 - 10 = -3, and an issue
// the opposite sign, +3. A changed price or agent gives two calls, first taking the old quantity
// off the old key, then adding the new one to the new key. A receipt treats a changed barcode the
// same way; an issue ignores it. Initial stock replaces the whole quantity even under the same
// key, -5 then +6, yet plans nothing when the line is unchanged.
TEST(StockPlanner, EditCases)
{
    const TStockRule& receipt = StockRule(TStockVariant::Receipt);
    const TStockRule& issue = StockRule(TStockVariant::Issue);
    const TStockRule& initial = StockRule(TStockVariant::InitialStock);
    struct Case {
        const char* name;
        const TStockRule* rule;
        TStockLine saved;
        TStockLine current;
        std::vector<TStockCall> calls;
    };
    const std::vector<Case> cases = {
        {"quantity only", &receipt, Line(10), Line(7), {{Line(0).Key, -3, ""}}},
        {"price", &receipt, Line(10, 4), Line(10, 4.5), {{Line(0, 4).Key, -10, ""}, {Line(0, 4.5).Key, 10, ""}}},
        {"agent", &receipt, Line(10, 4, "AA"), Line(10, 4, "BB"),
         {{Line(0, 4, "AA").Key, -10, ""}, {Line(0, 4, "BB").Key, 10, ""}}},
        {"barcode only", &receipt, Line(10, 4, "", "111"), Line(10, 4, "", "222"),
         {{Line(0).Key, -10, "111"}, {Line(0).Key, 10, "222"}}},
        {"new line", &receipt, TStockLine{}, Line(5), {{Line(0).Key, 5, ""}}},
        {"nothing changed", &receipt, Line(5), Line(5), {}},
        {"issue quantity", &issue, Line(10), Line(7), {{Line(0).Key, 3, ""}}},
        {"issue barcode is not compared", &issue, Line(10, 4, "", "111"), Line(10, 4, "", "222"), {}},
        {"issue new line", &issue, TStockLine{}, Line(2), {{Line(0).Key, -2, ""}}},
        {"initial stock unchanged", &initial, Line(5), Line(5), {}},
        {"initial stock quantity", &initial, Line(5), Line(6), {{Line(0).Key, -5, ""}, {Line(0).Key, 6, ""}}},
    };
    // Comparing whole vectors also fixes the order of the calls, which decides whether the old row
    // is gone before the new one is inserted.
    for (const Case& c : cases) EXPECT_EQ(PlanLinePost(*c.rule, c.saved, c.current), c.calls) << c.name;

    // A delete reverses the original post, so a receipt of 5 gives -5 and an issue of 5 gives +5.
    // A default line was never posted and gives no call.
    EXPECT_EQ(PlanLineDelete(receipt, Line(5)), (std::vector<TStockCall>{{Line(0).Key, -5, ""}}));
    EXPECT_EQ(PlanLineDelete(issue, Line(5)), (std::vector<TStockCall>{{Line(0).Key, 5, ""}}));
    EXPECT_TRUE(PlanLineDelete(issue, TStockLine{}).empty());
}
