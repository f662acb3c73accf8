// Rebuilding the stock table from the document lines, on both engines: the sums, what the
// epsilon drops, a failure or a busy database leaving the old stock, and the messages.
#include "stock/stock_recalc.h"
#include "frame/defaults.h"
#include "platform/core/messages.h"
#include "support/schema_db_test.h"

#include <QSqlQuery>
#include <map>
#include <tuple>

// Seeds document headers and lines, runs the stock rebuild over them and reads the stock table
// back as a map that the checks compare. One shared history feeds the tests, so its figures decide
// the expected rows. The first test looks at the sums and at a repeated run; the other two make
// the rebuild stop, by a failing insert or by a lock held elsewhere, and check that the previous
// row survives with no transaction left open. Old stock rows are put in before the run, because
// only they can show whether the table was replaced or kept.
class StockRecalcTest : public SchemaDbTest {
protected:
    TSettings settings;

    // The table name is spliced into the text because SQL cannot bind an identifier; the value
    // itself is bound.
    void Header(const char* table, double contor)
    {
        Db().Exec(QStringLiteral("INSERT INTO \"%1\" (\"Contor\") VALUES (?)").arg(table), {contor});
    }
    // Receipts hold their price in Pret_achizitie_lei, issues in Pret_achizitie, and the two must
    // meet in one stock key. The fixed barcode is there so that the test can show it does not
    // reach the rebuilt rows. A defaulted lot or agent is an invalid QVariant, while "" is an
    // empty text.
    void Receipt(double contor, double line, const QString& article, double qty, double price, const QVariant& lot = {},
                 const QVariant& agent = {}, const QString& wh = "01")
    {
        Db().Exec("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Cantitate\", \"Pret_achizitie_lei\", \"Lot\", \"Agent\", \"Cod_bare\") "
                  "VALUES (?, ?, ?, 'GR', ?, ?, ?, ?, ?, '5940000000001')",
                  {contor, line, wh, article, qty, price, lot, agent});
    }
    void Issue(double contor, double line, const QString& article, double qty, double price, const QVariant& lot = {},
               const QVariant& agent = {}, const QString& wh = "01")
    {
        Db().Exec("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                  "\"Cod_articol\", \"Cantitate\", \"Pret_achizitie\", \"Lot\", \"Agent\") VALUES (?, ?, ?, 'GR', ?, ?, ?, ?, ?)",
                  {contor, line, wh, article, qty, price, lot, agent});
    }
    using Row = std::tuple<QString, QString, double, QString, QString>;  // warehouse, article, price, lot, agent
    // Group is left out of the key since the fixture only writes 'GR'. Rows that agree in the five
    // key values would collapse into one entry. A NULL lot or agent reads as a null QString, which
    // compares equal to an empty one.
    std::map<Row, std::pair<double, QString>> Stock()
    {
        std::map<Row, std::pair<double, QString>> rows;
        QSqlQuery q = Db().Exec("SELECT \"Cod_gestiune\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
                                "\"Cantitate\", \"Cod_bare\" FROM \"Stoc\"");
        while (q.next())
            rows[{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(), q.value(3).toString(),
                  q.value(4).toString()}] = {q.value(5).toDouble(), q.value(6).toString()};
        return rows;
    }
    // Leaves four rows: A at 3 has 10 + 5 - 6 + 1 = 10, C at 1 has 4, C at 9 has -1 and D has -3.
    // B is left with 0.000004 and is dropped. Changing a line here changes the expected map and
    // the row counts in the tests.
    void History()
    {
        Header("Doc_in", -1);  // initial stock
        Header("Doc_in", 1);
        Header("Doc_out", 1);
        Header("Doc_out", 2);
        Receipt(-1, 1, "A", 10, 3);                    // initial stock
        Receipt(1, 1, "A", 5, 3, "", "");              // blank lot and agent as '' and as NULL: one key
        Receipt(1, 2, "B", 2, 7, "L1", "AB");
        Receipt(1, 3, "C", 4, 1);
        Issue(1, 1, "A", 6, 3);
        Issue(1, 2, "B", 2 - 0.000004, 7, "L1", "AB");  // cancels within the epsilon
        Issue(1, 3, "C", 1, 9);                         // a price never received: its own row
        Issue(2, 1, "D", 3, 2);                         // issues only: a negative row
        Issue(2, 2, "A", -1, 3);                        // a return puts goods back
        Issue(7, 1, "A", 100, 3);                       // a line without its header does not count
    }
};

TEST_P(StockRecalcTest, RebuildsTheStockFromReceiptsAndIssues)
{
    History();
    // Article Z appears in no document, so it must be gone afterwards; a rebuild that only added
    // to the table would keep its 99.
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
              "\"Cantitate\", \"Cod_bare\") VALUES ('01', 'GR', 'Z', 1, '', '', 99, 'x')");
    TStockRecalc recalc(Db(), settings);
    QStringList steps;
    // The lambda holds steps by reference, so the list has to outlive the run, and the callback
    // must be set before Run.
    recalc.OnStatus = [&](const QString& s) { steps << s; };
    const TRecalcResult r = recalc.Run();
    ASSERT_TRUE(r.Ok()) << r.Outcome.Message().toStdString();
    EXPECT_EQ(r.Rows, 4);
    const auto stock = Stock();
    const std::map<Row, double> expected = {
        {{"01", "A", 3, "", ""}, 10 + 5 - 6 + 1},
        {{"01", "C", 1, "", ""}, 4},
        {{"01", "C", 9, "", ""}, -1},
        {{"01", "D", 2, "", ""}, -3},
    };
    // The size is checked first: with it equal, finding each expected key also proves that B and Z
    // are absent.
    ASSERT_EQ(stock.size(), expected.size());
    for (const auto& [key, qty] : expected) {
        auto it = stock.find(key);
        ASSERT_NE(it, stock.end()) << std::get<1>(key).toStdString();
        EXPECT_NEAR(it->second.first, qty, 1e-9) << std::get<1>(key).toStdString();
        EXPECT_TRUE(it->second.second.isEmpty()) << "barcodes are empty after a rebuild";
    }
    EXPECT_TRUE(steps.contains("Terminat cu succes..."));

    // A second run gives the same table.
    ASSERT_TRUE(TStockRecalc(Db(), settings).Run().Ok());
    // Unlike the check above, this compares quantities exactly, without a tolerance.
    EXPECT_EQ(Stock(), stock);
}

// The trigger blocks inserts but not deletes, so once the old rows are deleted only a rollback can
// bring OLD back.
TEST_P(StockRecalcTest, AFailureAfterTheDeleteLeavesTheOldStock)
{
    History();
    // This row has to go in before the trigger exists, which would refuse it too.
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
              "\"Cantitate\") VALUES ('01', 'GR', 'OLD', 1, '', '', 42)");
    // Every insert into the stock table fails, as a full disk or a broken line would.
    if (IsPg()) {
        // PostgreSQL needs a separate trigger function, while the SQLite trigger below raises the
        // error in its own body. Both use the same text, so one check on the message serves both.
        Db().ExecRaw("CREATE FUNCTION gp_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disc plin'; END $$ LANGUAGE plpgsql");
        Db().ExecRaw("CREATE TRIGGER gp_fail BEFORE INSERT ON \"Stoc\" FOR EACH ROW EXECUTE FUNCTION gp_fail()");
    } else {
        Db().ExecRaw("CREATE TRIGGER gp_fail BEFORE INSERT ON \"Stoc\" BEGIN SELECT RAISE(ABORT, 'disc plin'); END");
    }
    const TRecalcResult r = TStockRecalc(Db(), settings).Run();
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.Busy);
    EXPECT_TRUE(r.Outcome.Message().contains("disc plin")) << r.Outcome.Message().toStdString();
    EXPECT_FALSE(Db().InTransaction());
    const auto stock = Stock();
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(std::get<1>(stock.begin()->first), "OLD");
}

TEST_P(StockRecalcTest, AnotherWorkstationWritingTheStockMakesItBusy)
{
    History();
    Db().Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
              "\"Cantitate\") VALUES ('01', 'GR', 'OLD', 1, '', '', 42)");
    TDatabase& other = OtherConnection();
    other.StartTransaction();
    // The update stays uncommitted, so its lock lasts until the Rollback below.
    other.Exec("UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" + 1");

    TScriptedAnswerer answers;
    TStockRecalc recalc(Db(), settings);
    // The test runs in one thread, so the other connection cannot let go while Run waits. Busy can
    // only come from the wait running out, and a short limit keeps the test quick.
    recalc.LockWaitMs = 300;
    const TRecalcResult r = recalc.Run();
    EXPECT_TRUE(r.Busy);
    EXPECT_EQ(r.Outcome.Message(), QString::fromUtf8(kRecalcBusyMessage));
    EXPECT_FALSE(Db().InTransaction());
    // The rollback comes before the reads and the second rebuild, which would otherwise meet the
    // same lock. It also undoes the + 1, hence 42 and not 43.
    other.Rollback();
    EXPECT_EQ(Stock().size(), 1u);
    EXPECT_NEAR(Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 42, 1e-9);

    // Once the other workstation is done the rebuild goes through, with its message.
    const TRecalcResult again = RecalcStocks(nullptr, Db(), settings);
    EXPECT_TRUE(again.Ok());
    EXPECT_TRUE(answers.Saw(QString::fromUtf8(kRecalcDoneMessage)));
    // Four rows come from the history; OLD has no document behind it and is gone.
    EXPECT_EQ(Stock().size(), 4u);
}

INSTANTIATE_DB_TEST(StockRecalcTest);
