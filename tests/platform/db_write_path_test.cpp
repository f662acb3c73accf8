// The write path of a table inside a caller's transaction: records read in it are not read
// again unless something changed since, and a key change keeps the transaction usable.
#include "support/db_test.h"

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

INSTANTIATE_DB_TEST(WritePathTest);
