// Prepared statements and batches, and the statements a connection keeps prepared.
#include "support/db_test.h"
#include "platform/db/statement.h"

class StatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        MakeTable("Stoc", "Cod A10, Cantitate N", "Cod");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('A', 10)");
        Db().Exec("INSERT INTO \"Stoc\" VALUES ('B', 20)");
    }
    double qty(const QString& cod) { return Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = ?", {cod}).toDouble(); }
};

TEST_P(StatementTest, ChangesRunManyTimesWithNewValues)
{
    // old spellings and bare names are rewritten once
    TPreparedStatement upd(Db(), "UPDATE Stoc.DB SET Cantitate = Cantitate + ? WHERE Cod = ?");
    TTransaction tr(Db());
    for (int i = 0; i < 5; ++i) {
        upd.Exec({1.5, "A"});
        EXPECT_EQ(upd.RowsAffected(), 1);
    }
    upd.Exec({1.0, "none"});
    EXPECT_EQ(upd.RowsAffected(), 0);
    tr.Commit();
    EXPECT_DOUBLE_EQ(qty("A"), 17.5);
    EXPECT_DOUBLE_EQ(qty("B"), 20);
}

TEST_P(StatementTest, ReadsRowsAndScalars)
{
    TPreparedStatement sel(Db(), "SELECT \"Cod\", \"Cantitate\" FROM \"Stoc\" WHERE \"Cantitate\" >= ? ORDER BY \"Cod\"");
    sel.Exec({15});
    QStringList codes;
    while (sel.Query().next()) codes << sel.Query().value(0).toString();
    EXPECT_EQ(codes, QStringList{"B"});
    sel.Exec({0});
    codes.clear();
    while (sel.Query().next()) codes << sel.Query().value(0).toString();
    EXPECT_EQ(codes, (QStringList{"A", "B"}));
    sel.Finish();

    TPreparedStatement count(Db(), "SELECT COUNT(*) FROM \"Stoc\" WHERE \"Cantitate\" > ?");
    EXPECT_EQ(count.Scalar({5}).toInt(), 2);
    EXPECT_EQ(count.Scalar({15}).toInt(), 1);
    TPreparedStatement none(Db(), "SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = ?");
    EXPECT_FALSE(none.Scalar({"X"}).isValid());
}

TEST_P(StatementTest, BatchIsOneTransactionAndAFailureUndoesIt)
{
    EXPECT_EQ(ExecBatch(Db(), "INSERT INTO \"Stoc\" VALUES (?, ?)", {{"C", 1}, {"D", 2}, {"E", 3}}), 3);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 5);
    EXPECT_EQ(ExecBatch(Db(), "UPDATE \"Stoc\" SET \"Cantitate\" = 0 WHERE \"Cod\" = ?", {{"A"}, {"B"}, {"X"}}), 2);
    EXPECT_EQ(ExecBatch(Db(), "DELETE FROM \"Stoc\" WHERE \"Cod\" = ?", {}), 0);

    // a key violation in the middle leaves nothing of the batch
    EXPECT_THROW(ExecBatch(Db(), "INSERT INTO \"Stoc\" VALUES (?, ?)", {{"F", 1}, {"A", 2}, {"G", 3}}), EKeyViolation);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 5);
    EXPECT_FALSE(Db().InTransaction());

    // inside an outer transaction the batch joins it: the outer rollback undoes it too
    {
        TTransaction outer(Db());
        ExecBatch(Db(), "INSERT INTO \"Stoc\" VALUES (?, ?)", {{"H", 1}});
        EXPECT_TRUE(Db().InTransaction());
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Cod\" = 'H'").toInt(), 0);
}

TEST_P(StatementTest, PreparesAgainOnAReopenedConnection)
{
    TPreparedStatement count(Db(), "SELECT COUNT(*) FROM \"Stoc\"");
    EXPECT_EQ(count.Scalar().toInt(), 2);
    Priv().Close();
    Db().Close();
    Db().Open();
    Priv().Open();
    EXPECT_EQ(count.Scalar().toInt(), 2);
    Db().Close();
    EXPECT_THROW(count.Scalar(), EDatabaseError);
    Db().Open();
    Priv().Open();
}

TEST_P(StatementTest, KeptStatementsFollowSchemaChangesAndOtherPrograms)
{
    // a read kept prepared sees what another program commits afterwards
    EXPECT_DOUBLE_EQ(qty("A"), 10);
    TDatabase& other = OtherConnection();
    other.Exec("UPDATE \"Stoc\" SET \"Cantitate\" = 11 WHERE \"Cod\" = 'A'");
    EXPECT_DOUBLE_EQ(qty("A"), 11);
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = ? WHERE \"Cod\" = ?", {12, "A"});
    EXPECT_DOUBLE_EQ(other.Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = 'A'").toDouble(), 12);

    // a kept "SELECT *" after a column was added reads the new shape
    const QString star = "SELECT * FROM \"Stoc\" WHERE \"Cod\" = ?";
    EXPECT_EQ(Db().Scalar(star, {"B"}).toString(), "B");
    Db().AddColumn("Stoc", TFieldDef("Den", ftString, 20));
    Db().Exec("UPDATE \"Stoc\" SET \"Den\" = ? WHERE \"Cod\" = ?", {"x", "B"});
    EXPECT_EQ(Db().Scalar(star, {"B"}).toString(), "B");
    EXPECT_EQ(Db().Scalar("SELECT \"Den\" FROM \"Stoc\" WHERE \"Cod\" = ?", {"B"}).toString(), "x");

    // more texts than the connection keeps: the least used go, every text still runs
    for (int i = 0; i < 300; ++i)
        Db().Exec(QStringLiteral("UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" + %1 WHERE \"Cod\" = ?").arg(i % 7 == 0 ? 0 : 1000 + i), {"none"});
    Db().Exec("UPDATE \"Stoc\" SET \"Cantitate\" = ? WHERE \"Cod\" = ?", {13, "A"});
    EXPECT_DOUBLE_EQ(qty("A"), 13);

    // a kept change whose run failed runs again afterwards
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod\", \"Cantitate\") VALUES (?, ?)", {"C", 1});
    EXPECT_THROW(Db().Exec("INSERT INTO \"Stoc\" (\"Cod\", \"Cantitate\") VALUES (?, ?)", {"C", 1}), EKeyViolation);
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod\", \"Cantitate\") VALUES (?, ?)", {"D", 1});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 4);
}

INSTANTIATE_DB_TEST(StatementTest);
