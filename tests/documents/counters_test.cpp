// Document ids: drawing, giving back and what keeps an id from being given back.
#include "documents/counters.h"
#include "support/schema_db_test.h"

// Adds nothing to the schema fixture, which supplies Db() and Scalar(); the separate name lets
// these tests be instantiated for the databases on their own.
class CountersTest : public SchemaDbTest {};

TEST_P(CountersTest, DrawsFromAnEmptyTableAndCountsPerKind)
{
    TDocCounters c(Db());
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Out).Contor, 1);
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Out).Contor, 2);
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::In).Contor, 1);
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Prof).Contor, 1);
    // The three kinds share one row, each with its own column, so drawing for a new kind must
    // update that row and not insert another.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Counter\"").toInt(), 1);
    // Current reports the last id drawn without using one up.
    EXPECT_DOUBLE_EQ(c.Current(TCounterKind::Out), 2);
}

TEST_P(CountersTest, ContinuesFromTheStoredValue)
{
    // The column holds the last id used, not the next free one: 41 stored gives 42. The other
    // kinds' columns stay null.
    Db().Exec("INSERT INTO \"Counter\" (\"NewCounterOut\") VALUES (41)");
    TDocCounters c(Db());
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Out).Contor, 42);
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::In).Contor, 1);  // a blank field counts as 0
}

TEST_P(CountersTest, GivesBackOnlyTheNewestId)
{
    TDocCounters c(Db());
    const double a = c.Draw(TCounterKind::Out).Contor;
    const double b = c.Draw(TCounterKind::Out).Contor;
    // Here a is 1 and b is 2. Taking 1 back would set the counter to 0, and two draws later 2
    // would be issued again while still in use.
    EXPECT_FALSE(c.GiveBack(TCounterKind::Out, a));  // a later id was drawn: lost
    EXPECT_DOUBLE_EQ(c.Current(TCounterKind::Out), b);
    EXPECT_TRUE(c.GiveBack(TCounterKind::Out, b));
    // Giving back lowers the counter by one, so the same number comes out again.
    EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Out).Contor, b);
}

TEST_P(CountersTest, AnIdStillReferredToIsKept)
{
    struct Case {
        const char* sql;
    };
    // Each statement has one placeholder, in the column that holds the issue id, and is run with
    // the id just drawn.
    const Case cases[] = {
        {"INSERT INTO \"Fctser\" (\"Contor\", \"Serie\", \"Number\") VALUES (?, 'F', 7)"},
        {"INSERT INTO \"Cfser\" (\"Contor\", \"Serie\", \"Number\") VALUES (?, 'C', 7)"},
        {"INSERT INTO \"Aeser\" (\"Contor\", \"Serie\", \"Number\") VALUES (?, 'A', 7)"},
        {"INSERT INTO \"Chser\" (\"Contor\", \"Data_platii\", \"Numar\") VALUES (?, '2024-05-01', 7)"},
        {"INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES ('C1', ?, '2024-05-01', 10)"},
    };
    TDocCounters c(Db());
    for (const Case& k : cases) {
        const double id = c.Draw(TCounterKind::Out).Contor;
        Db().Exec(k.sql, {id});
        EXPECT_FALSE(c.GiveBack(TCounterKind::Out, id)) << k.sql;
        // A refusal must leave the counter as it was, not lower it first and then report failure.
        EXPECT_DOUBLE_EQ(c.Current(TCounterKind::Out), id) << k.sql;
        // once the document service removed the row, the id can go back
        for (const char* t : {"Fctser", "Cfser", "Aeser", "Chser"}) Db().Exec(QString("DELETE FROM \"%1\"").arg(t));
        Db().Exec("DELETE FROM \"Clnpay\"");
        EXPECT_TRUE(c.GiveBack(TCounterKind::Out, id)) << k.sql;
        // Takes the id just given back, so the next case works with a new one: the first case uses
        // 1 twice, the second starts at 2, and the fifth ends at 5.
        c.Draw(TCounterKind::Out);
    }
    // receipt ids are not the ids series rows refer to
    Db().Exec("INSERT INTO \"Fctser\" (\"Contor\", \"Serie\", \"Number\") VALUES (1, 'F', 1)");
    // The series row above carries the same number 1, so this would be refused if the receipt
    // check looked at issue tables.
    const double in = c.Draw(TCounterKind::In).Contor;
    EXPECT_DOUBLE_EQ(in, 1);
    EXPECT_TRUE(c.GiveBack(TCounterKind::In, in));
}

// A receipt id keeps its supplier payments (in lei and in a currency); an issue id keeps the
// receipt its transfer wrote; both keep the archived notes the invoice replaced. Neither goes
// to a later document while they are there.
TEST_P(CountersTest, ReceiptPaymentsAndTransferReceiptsKeepTheirIds)
{
    struct Case {
        TCounterKind kind;
        const char* sql;
        const char* removal;
    };
    // The placeholder is in the referring column. The rows' own ids, 500 and 7, differ from the
    // drawn id 1, so only the reference can cause the refusal.
    const Case cases[] = {
        {TCounterKind::In,
         "INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\") "
         "VALUES ('S1', ?, '2024-05-01', 20)",
         "DELETE FROM \"Splpay\""},
        {TCounterKind::In,
         "INSERT INTO \"Splvpay\" (\"Cod_furn\", \"Contor_document\", \"Valuta\", \"Data_platii\", \"Suma\") "
         "VALUES ('S1', ?, 'EUR', '2024-05-01', 10)",
         "DELETE FROM \"Splvpay\""},
        {TCounterKind::Out,
         "INSERT INTO \"Doc_in\" (\"Contor\", \"Tip\", \"Contor_out\") VALUES (500, 'AE', ?)",
         "DELETE FROM \"Doc_in\""},
        {TCounterKind::In, "INSERT INTO \"Av_in\" (\"Contor\", \"Tip\", \"Contor_fact\") VALUES (7, 'AE', ?)",
         "DELETE FROM \"Av_in\""},
        {TCounterKind::Out, "INSERT INTO \"Av_out\" (\"Contor\", \"Tip\", \"Contor_factura\") VALUES (7, 'AE', ?)",
         "DELETE FROM \"Av_out\""},
    };
    TDocCounters c(Db());
    for (const Case& k : cases) {
        // Every case ends by giving its id back, so each one draws 1 for its kind.
        const double id = c.Draw(k.kind).Contor;
        Db().Exec(k.sql, {id});
        EXPECT_FALSE(c.GiveBack(k.kind, id)) << k.sql;
        EXPECT_DOUBLE_EQ(c.Current(k.kind), id) << k.sql;
        // Must come before the second attempt; the row left in place would refuse the id again.
        Db().Exec(k.removal);
        EXPECT_TRUE(c.GiveBack(k.kind, id)) << k.sql;
    }
}

TEST_P(CountersTest, ADrawJoinsTheCallersTransaction)
{
    TDocCounters c(Db());
    {
        // The block ends without a commit, so the draw made inside it is undone. Had Draw
        // committed by itself, the counter would read 1 below.
        TTransaction tr(Db());
        EXPECT_DOUBLE_EQ(c.Draw(TCounterKind::Out).Contor, 1);
    }
    EXPECT_DOUBLE_EQ(c.Current(TCounterKind::Out), 0);
}

TEST_P(CountersTest, ABrokenCounterTableGivesAClearMessage)
{
    Db().DropTable("Counter");
    TDocCounters c(Db());
    // The failure comes back in the result and not as an exception; Refusal is read only after
    // Ok() is known to be false.
    const TCounterDraw d = c.Draw(TCounterKind::Out);
    ASSERT_FALSE(d.Ok());
    EXPECT_EQ(d.Refusal->Message, CounterBusyMessage);
}

INSTANTIATE_DB_TEST(CountersTest);
