// The write path of a table inside a caller's transaction: records read in it are not read
// again unless something changed since, and a key change keeps the transaction usable.
#include "support/db_test.h"

#include <functional>
#include <optional>

class WritePathTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        MakeTable("Stoc", "Cod A10, Cantitate N", "Cod");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 10)");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('B', 20)");
        t.TableName = "Stoc";
        t.Open();
    }
    double qty(const QString& cod) { return Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = ?", {cod}).toDouble(); }
    void add(double delta)
    {
        t.Edit();
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + delta);
        t.Post();
    }
    TTable t;
};

TEST_P(WritePathTest, ChangesMadeSinceTheReadAreSeenByEdit)
{
    // the same program changes the record by SQL after the table read it: Edit reads it again
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" + 5 WHERE \"Cod\" = 'A'");
    add(1);
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 16);
    // edited twice in a row, and after another table changed it
    add(1);
    TTable other;
    other.TableName = "Stoc";
    other.Open();
    ASSERT_TRUE(other.FindKey({"A"}));
    other.Edit();
    other.FieldByName("Cantitate").SetAsFloat(100);
    other.Post();
    add(1);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 101);
}

TEST_P(WritePathTest, ManyChangesInOneTransaction)
{
    {
        TTransaction tr(Db());
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(t.FindKey({i % 2 ? "A" : "B"}));
            add(1);
        }
        tr.Commit();
    }
    EXPECT_DOUBLE_EQ(qty("A"), 20);
    EXPECT_DOUBLE_EQ(qty("B"), 30);
    // rolled back: nothing stays
    {
        TTransaction tr(Db());
        ASSERT_TRUE(t.FindKey({"A"}));
        add(5);
    }
    EXPECT_DOUBLE_EQ(qty("A"), 20);
    t.Refresh();
    ASSERT_TRUE(t.FindKey({"A"}));
    EXPECT_DOUBLE_EQ(t.FieldByName("Cantitate").AsFloat(), 20);
}

TEST_P(WritePathTest, AKeyViolationLeavesTheCallersTransactionUsable)
{
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    add(1);
    ASSERT_TRUE(t.FindKey({"B"}));
    t.Edit();
    t.FieldByName("Cod").SetAsString("A");
    EXPECT_THROW(t.Post(), EKeyViolation);
    t.Cancel();
    ASSERT_TRUE(t.FindKey({"B"}));
    add(2);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 11);
    EXPECT_DOUBLE_EQ(qty("B"), 22);
}

TEST_P(WritePathTest, AnotherProgramsChangeIsNotLost)
{
    // read outside a transaction, changed by another program, then edited in one
    ASSERT_TRUE(t.FindKey({"A"}));
    OtherConnection().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = 50 WHERE \"Cod\" = 'A'");
    TTransaction tr(Db());
    add(1);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 51);
}

TEST_P(WritePathTest, AChangeMadeThroughTheConnectionBetweenReadAndPostIsNotLost)
{
    // Inside a transaction a record read and not changed since is written without comparing
    // it again; anything written through the connection meanwhile brings the comparison
    // back. A change that hands rows back counts as a change too.
    TTransaction tr(Db());
    ASSERT_TRUE(t.FindKey({"A"}));
    EXPECT_DOUBLE_EQ(Db().Scalar("UPDATE \"Stoc\" SET \"Cantitate\" = 7 WHERE \"Cod\" = 'A' RETURNING \"Cantitate\"").toDouble(), 7);
    add(1);  // Edit reads the record again
    EXPECT_DOUBLE_EQ(qty("A"), 8);
    // changed between Edit and Post: refused, the other change stays
    ASSERT_TRUE(t.FindKey({"B"}));
    t.Edit();
    t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = 70 WHERE \"Cod\" = 'B'");
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 8);
    EXPECT_DOUBLE_EQ(qty("B"), 70);
}

// A table keeps the text of its key reads and of its updates by their shape; none of them
// may outlive what it was built for: the order, a range, the master's record, which key
// values are NULL, which fields a post changes and which were read as NULL.
class KeptStatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        MakeTable("Art", "Grupa A8, Cod A10, Den A30, Pret N, Obs A20", "Grupa;Cod",
                  {TIndexDef("ByDen", "Den;Pret", 0), TIndexDef("ByPret", "Pret", 0)});
        const struct { const char *grupa, *cod, *den; double pret; const char* obs; } rows[] = {
            {"G1", "A", "Mere", 3, "x"}, {"G1", "B", "Pere", 5, nullptr}, {"G2", "A", "Mere", 4, nullptr},
            {"G2", "C", "Prune", 5, "y"}, {"G3", "A", nullptr, 7, nullptr},
        };
        for (const auto& r : rows)
            Db().Exec("INSERT INTO \"Art\" VALUES (?, ?, ?, ?, ?)",
                      {r.grupa, r.cod, r.den ? QVariant(r.den) : QVariant(), r.pret, r.obs ? QVariant(r.obs) : QVariant()});
        t.TableName = "Art";
        t.Open();
    }
    QString at() const { return t.FieldByName("Grupa").AsString() + "/" + t.FieldByName("Cod").AsString(); }
    // the record's name, price and remark as stored ("-" for NULL)
    QStringList row(const char* grupa, const char* cod)
    {
        QStringList out;
        for (const QVariant& v : Db().FirstRow("SELECT \"Den\", \"Pret\", \"Obs\" FROM \"Art\" WHERE \"Grupa\" = ? AND \"Cod\" = ?",
                                               {grupa, cod}))
            out << (v.isNull() ? QStringLiteral("-") : v.toString());
        return out;
    }
    TTable t;
};

TEST_P(KeptStatementTest, KeyReadsFollowTheOrderTheRangeAndTheMaster)
{
    // one key shape on three orders: the same values name other records
    ASSERT_TRUE(t.FindKey({"G2", "A"}));
    EXPECT_EQ(at(), "G2/A");
    t.SetIndexName("ByDen");
    ASSERT_TRUE(t.FindKey({"Mere", 4.0}));
    EXPECT_EQ(at(), "G2/A");
    ASSERT_TRUE(t.FindKey({"Mere"}));  // the first of two
    EXPECT_EQ(at(), "G1/A");
    // a NULL key value makes another text; the one with a value is still right after it
    ASSERT_TRUE(t.FindKey({QVariant(), 7.0}));
    EXPECT_EQ(at(), "G3/A");
    EXPECT_FALSE(t.FindKey({QVariant(), 4.0}));
    ASSERT_TRUE(t.FindKey({"Pere", 5.0}));
    EXPECT_EQ(at(), "G1/B");
    t.SetIndexFieldNames("Pret");
    ASSERT_TRUE(t.FindKey({5.0}));
    EXPECT_EQ(at(), "G1/B");
    // a range narrows the same read, and lets it go again
    t.SetRange({5.0}, {9.0});
    EXPECT_FALSE(t.FindKey({4.0}));
    ASSERT_TRUE(t.FindKey({7.0}));
    EXPECT_EQ(at(), "G3/A");
    t.SetRange({6.0}, {9.0});
    EXPECT_FALSE(t.FindKey({5.0}));
    t.CancelRange();
    ASSERT_TRUE(t.FindKey({4.0}));
    EXPECT_EQ(at(), "G2/A");
    t.SetIndexName("");
    ASSERT_TRUE(t.FindKey({"G1", "B"}));
    EXPECT_EQ(at(), "G1/B");
    t.FindNearest({"G2", "B"});
    EXPECT_EQ(at(), "G2/C");

    // a detail table's key read follows the master's record
    MakeTable("Grupe", "Grupa A8", "Grupa");
    for (const char* g : {"G1", "G2", "G3"}) Db().Exec("INSERT INTO \"Grupe\" VALUES (?)", {g});
    TTable grupe, detail;
    grupe.TableName = "Grupe";
    TDataSource src(&grupe);
    detail.TableName = "Art";
    detail.SetMasterSource(&src);
    detail.SetMasterFields("Grupa");
    grupe.Open();
    detail.Open();
    ASSERT_TRUE(detail.FindKey({"G1", "A"}));
    EXPECT_FALSE(detail.FindKey({"G2", "A"}));
    grupe.Next();
    EXPECT_FALSE(detail.FindKey({"G1", "A"}));
    ASSERT_TRUE(detail.FindKey({"G2", "A"}));
    EXPECT_EQ(detail.FieldByName("Den").AsString(), "Mere");
}

TEST_P(KeptStatementTest, UpdatesWriteTheFieldsEachPostChanged)
{
    auto edit = [&](const char* grupa, const char* cod, const std::function<void()>& change) {
        ASSERT_TRUE(t.FindKey({grupa, cod}));
        ASSERT_TRUE(t.Edit());
        change();
        ASSERT_TRUE(t.Post());
    };
    for (int inTransaction = 0; inTransaction < 2; ++inTransaction) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "each post its own");
        std::optional<TTransaction> tr;
        if (inTransaction) tr.emplace(Db());
        const double base = inTransaction ? 100 : 0;
        // one field, then another, then both: each post writes what it changed and nothing else
        edit("G1", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 10); });
        edit("G1", "A", [&] { t.FieldByName("Den").SetAsString(inTransaction ? "Mere verzi" : "Mere rosii"); });
        edit("G2", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 11); });
        edit("G2", "C", [&] {
            t.FieldByName("Den").SetAsString("Prune uscate");
            t.FieldByName("Pret").SetAsFloat(base + 12);
        });
        // a field read as NULL given a value, and one given NULL: the comparison with what
        // was read changes with them
        edit("G1", "B", [&] { t.FieldByName("Obs").SetAsString("nou"); });
        edit("G1", "B", [&] { t.FieldByName("Obs").Clear(); });
        edit("G3", "A", [&] { t.FieldByName("Pret").SetAsFloat(base + 13); });
        edit("G2", "C", [&] { t.FieldByName("Obs").Clear(); });
        if (tr) tr->Commit();
        EXPECT_EQ(row("G1", "A"), QStringList({inTransaction ? "Mere verzi" : "Mere rosii", QString::number(base + 10), "x"}));
        EXPECT_EQ(row("G2", "A"), QStringList({"Mere", QString::number(base + 11), "-"}));
        EXPECT_EQ(row("G2", "C"), QStringList({"Prune uscate", QString::number(base + 12), "-"}));
        EXPECT_EQ(row("G3", "A"), QStringList({"-", QString::number(base + 13), "-"}));
        EXPECT_EQ(row("G1", "B"), QStringList({"Pere", "5", "-"}));
    }
    // another program's change between read and post is refused, whatever text was kept
    ASSERT_TRUE(t.FindKey({"G2", "A"}));
    t.Edit();
    t.FieldByName("Pret").SetAsFloat(1);
    OtherConnection().Exec("UPDATE \"Art\" SET \"Obs\" = 'alt' WHERE \"Grupa\" = 'G2' AND \"Cod\" = 'A'");
    EXPECT_THROW(t.Post(), EDatabaseError);
    t.Cancel();
    EXPECT_EQ(row("G2", "A"), QStringList({"Mere", "111", "alt"}));
}

INSTANTIATE_DB_TEST(WritePathTest);
INSTANTIATE_DB_TEST(KeptStatementTest);
