// Prepared statements and batches, and the statements a connection keeps prepared.
#include "support/db_test.h"
#include "platform/db/statement.h"

#include <QSqlRecord>

class StatementTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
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

TEST_P(StatementTest, KeptStatementsRunAgainWithEachRunsValues)
{
    // Runs that repeat some values and change others, nulls of either type and values of
    // another type included: every row holds what its own run bound.
    const char* ins = "INSERT INTO \"Stoc\" (\"Cod\", \"Cantitate\") VALUES (?, ?)";
    const std::vector<std::pair<QVariant, QVariant>> runs = {
        {"C1", 1.5},
        {"C2", 1.5},
        {"C3", QVariant()},
        {"C4", QVariant(QMetaType(QMetaType::Double))},
        {"C5", 2},
        {"C6", 2.0},
        {"C7", -0.0},
        {"C8", 0.0},
        {"C9", QVariant(QMetaType(QMetaType::QString))},
    };
    for (const auto& [cod, qtyValue] : runs) Db().Exec(ins, {cod, qtyValue});
    EXPECT_DOUBLE_EQ(qty("C1"), 1.5);
    EXPECT_DOUBLE_EQ(qty("C2"), 1.5);
    for (const char* nullOne : {"C3", "C4", "C9"})
        EXPECT_TRUE(Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = ?", {nullOne}).isNull()) << nullOne;
    EXPECT_DOUBLE_EQ(qty("C5"), 2);
    EXPECT_DOUBLE_EQ(qty("C6"), 2);
    EXPECT_DOUBLE_EQ(qty("C8"), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), 11);

    // a value that is no value at all binds a null, in a kept statement and in a fresh one
    Db().Exec(ins, {"C10", QVariant()});
    EXPECT_TRUE(Scalar("SELECT \"Cantitate\" FROM \"Stoc\" WHERE \"Cod\" = 'C10'").isNull());
    QSqlQuery fresh = Db().Exec("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Cod\" = COALESCE(?, 'A')", {QVariant()});
    ASSERT_TRUE(fresh.next());
    EXPECT_EQ(fresh.value(0).toInt(), 1);
    // a read kept prepared answers each run's value
    for (const char* cod : {"A", "A", "B", "A"})
        EXPECT_EQ(Db().Scalar("SELECT \"Cod\" FROM \"Stoc\" WHERE \"Cod\" = ?", {cod}).toString(), cod);
}

TEST(StatementKindTest, FromTheFirstWordAndAStandaloneReturning)
{
    const std::pair<const char*, TStatementKind> cases[] = {
        {"SELECT 1", TStatementKind::Read},
        {"  (select 1)", TStatementKind::Read},
        {"WITH x AS (SELECT 1) SELECT * FROM x", TStatementKind::Read},
        {"INSERT INTO \"Stoc\" VALUES (?)", TStatementKind::Write},
        {"update \"Stoc\" SET \"Cantitate\" = 1 RETURNING \"Cantitate\"", TStatementKind::Read},
        {"DELETE FROM \"Stoc\" returning *", TStatementKind::Read},
        {"UPDATE \"Stoc\" SET \"Cantitate\" = 1 ReTuRnInG\n\"Cantitate\"", TStatementKind::Read},
        {"UPDATE \"Stoc\" SET \"Returning_x\" = 1", TStatementKind::Write},
        {"UPDATE \"Stoc\" SET \"xreturning\" = 1", TStatementKind::Write},
        {"UPDATE \"Stoc\" SET \"returnin\" = 1", TStatementKind::Write},
        {"INSERT INTO \"T\" VALUES (1) RETURNING", TStatementKind::Read},
        {"BEGIN", TStatementKind::Other},
        {"SAVEPOINT gp_sp1", TStatementKind::Other},
        {"CREATE TABLE \"T\" (\"A\" INTEGER)", TStatementKind::Other},
    };
    for (const auto& [sql, kind] : cases) EXPECT_EQ(StatementKind(QString::fromUtf8(sql)), kind) << sql;
}

INSTANTIATE_DB_TEST(StatementTest);

// FirstRow gives the first row's values as a query through the connection reads them (on
// SQLite it runs the engine's own statement), binds values alike and refuses alike.
TEST_P(StatementTest, FirstRowReadsAsAQueryDoes)
{
    MakeTable("Mix", "Cod A10, Nume A30, Val N, Nr I, Mic S, Zi D, Da L, Nota M, Suma $", "Cod");
    Db().Exec("INSERT INTO \"Mix\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
              {"A", QString::fromUtf8("Ștefan „Țara”"), 2.5, 7, 3, QDate(2026, 3, 10), true, "lung", 10.25});
    Db().Exec("INSERT INTO \"Mix\" (\"Cod\") VALUES ('B')");
    const QString sql = "SELECT \"Nume\", \"Val\", \"Nr\", \"Mic\", \"Zi\", \"Da\", \"Nota\", \"Suma\", \"Cod\" FROM \"Mix\" "
                        "WHERE \"Cod\" = ? AND (\"Zi\" = ? OR \"Zi\" IS NULL) AND (\"Da\" = ? OR \"Da\" IS NULL) AND ? > 0";
    for (const QString& cod : {QString("A"), QString("B")}) {
        const QVariantList params{cod, QDate(2026, 3, 10), true, 1.5};
        const QVariantList row = Db().FirstRow(sql, params);
        QSqlQuery q = Db().Exec(sql, params);
        ASSERT_TRUE(q.next()) << cod.toStdString();
        ASSERT_EQ(row.size(), q.record().count());
        for (int i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(cod.toStdString() + " column " + std::to_string(i));
            EXPECT_EQ(row[i].isNull(), q.value(i).isNull());
            EXPECT_EQ(row[i].isValid(), q.value(i).isValid());
            EXPECT_EQ(row[i].toString(), q.value(i).toString());
            EXPECT_EQ(row[i].toDouble(), q.value(i).toDouble());
            EXPECT_EQ(row[i].toDate(), q.value(i).toDate());
        }
    }
    EXPECT_TRUE(Db().FirstRow(sql, {"X", QDate(2026, 3, 10), true, 1.5}).isEmpty());
    EXPECT_EQ(Db().FirstRow("SELECT COUNT(*) FROM \"Mix\" WHERE \"Zi\" IS NULL")[0].toInt(), 1);

    // Refusals: a value no engine may store, a wrong statement, a missing field.
    EXPECT_THROW(Db().FirstRow(sql, {QString("A") + QChar(0), QDate(2026, 3, 10), true, 1.5}), EDatabaseError);
    EXPECT_THROW(Db().FirstRow("SELECT \"Fara\" FROM \"Mix\""), EDBEngineError);
    EXPECT_THROW(Db().FirstRow("SELECT \"Cod\" FROM \"Mix\" WHERE \"Cod\" = ?", {}), EDatabaseError);

    // A kept read sees the work of the transaction in progress and, after a change of the
    // table's shape, reads the new shape.
    {
        TTransaction tr(Db());
        Db().Exec("UPDATE \"Mix\" SET \"Nume\" = 'nou' WHERE \"Cod\" = 'A'");
        EXPECT_EQ(Db().FirstRow("SELECT \"Nume\" FROM \"Mix\" WHERE \"Cod\" = ?", {"A"})[0].toString(), "nou");
    }
    EXPECT_EQ(Db().FirstRow("SELECT \"Nume\" FROM \"Mix\" WHERE \"Cod\" = ?", {"A"})[0].toString(),
              QString::fromUtf8("Ștefan „Țara”"));
    Db().DropTable("Mix");
    MakeTable("Mix", "Cod A10, Nume A30", "Cod");
    Db().Exec("INSERT INTO \"Mix\" VALUES ('A', 'altul')");
    EXPECT_EQ(Db().FirstRow("SELECT \"Nume\" FROM \"Mix\" WHERE \"Cod\" = ?", {"A"})[0].toString(), "altul");

    // Closed and opened again, the connection reads through new statements.
    Db().Close();
    Db().Open();
    EXPECT_EQ(Db().FirstRow("SELECT \"Nume\" FROM \"Mix\" WHERE \"Cod\" = ?", {"A"})[0].toString(), "altul");
}
