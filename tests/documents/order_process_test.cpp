// Several programs writing orders and receiving against them at once, on both engines:
// afterwards every order-stock row holds what its order lines ask for less what the
// receipts took, every order has its own id, and nothing refused left a trace. Then several
// programs changing, deleting and receiving the very same lines: the order stock and the
// stock still follow the lines. The workers are this test program run again.
#include "documents/order_service.h"
#include "documents/receipt_service.h"
#include "frame/defaults.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QElapsedTimer>
#include <QProcess>
#include <random>

namespace {
const int kWorkers = 5;
const int kOrders = 6;

TSettings workerSettings()
{
    TSettings s;
    s.OrdersEnabled = true;
    return s;
}

// A worker's connection to the test's database, whose folder it was given.
void openWorkerDatabase(TDatabase& db)
{
    const QString dir = qEnvironmentVariable("GP_ORDER_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    db.SetDirectory(dir);
    db.Open();
}

OrderLine orderLine(double contor, const QString& art, double qty, const QString& agent)
{
    OrderLine l;
    l.Contor = contor;
    l.Group = "GR";
    l.Article = art;
    l.Qty = qty;
    l.Agent = agent;
    return l;
}
}  // namespace

// Run only as a worker: orders of two lines, a quantity change, a cancellation, a receipt
// against the order before its own (maybe another program's) and the deletion of some.
TEST(OrderProcess, DISABLED_Worker)
{
    TDatabase db("W");
    ASSERT_NO_FATAL_FAILURE(openWorkerDatabase(db));
    const TSettings s = workerSettings();
    TOrderService orders(db, s);
    TReceiptService receipts(db, s, {"AB", "Worker", 0}, QDate(2026, 3, 10));
    const double receipt = receipts.NewDocument(QDate(2026, 3, 10)).Header.Contor;
    for (int o = 0; o < kOrders; ++o) {
        const OrderNewResult n = orders.NewDocument(QDate(2026, 3, 10));
        ASSERT_TRUE(n.Outcome.Ok()) << n.Outcome.Message().toStdString();
        const double c = n.Header.Contor;
        db.Exec(R"(UPDATE "Doc_Com" SET "Cod_Furnizor" = 'F1' WHERE "Contor" = ?)", {c});
        OrderLine a = orders.PostLine(orderLine(c, "A1", 5, "AB")).Line;
        ASSERT_GT(a.ContorSec, 0);
        const OrderLine b = orders.PostLine(orderLine(c, "A2", 3, "CD")).Line;
        ASSERT_GT(b.ContorSec, 0);
        a.Qty = 6;
        ASSERT_TRUE(orders.PostLine(a).Outcome.Ok());
        ASSERT_TRUE(TOrderStock(db, s.StockEpsilon).SetCancelled(b.Key(), 1).Ok());
        // 2 of the order before this one, when it is still there and has them open
        ReceiptLine r;
        r.Contor = receipt;
        r.Warehouse = "G1";
        r.Group = "GR";
        r.Article = "A1";
        r.LeiPrice = 1;
        r.Qty = 2;
        r.Agent = "AB";
        r.OrderContor = c - 1;
        const ReceiptLinePostResult p = receipts.PostLine(r);
        if (!p.Outcome.Ok())
            ASSERT_TRUE(p.Outcome.Message() == ReceiptMsg::NotOrdered ||
                        p.Outcome.Message() == ReceiptMsg::MoreThanOrdered)
                << p.Outcome.Message().toStdString();
        // every third order goes, unless goods were received against it meanwhile
        if (o % 3 == 2) {
            const TOutcome d = orders.DeleteDocument(c);
            if (!d.Ok()) ASSERT_EQ(d.Message(), OrderStockMsg::Negative);
        }
    }
}

class OrderProcessTest : public SchemaDbTest {};

TEST_P(OrderProcessTest, ProgramsOrderingAndReceivingAtOnce)
{
    Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor'))");
    for (const char* art : {"A1", "A2"})
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire") VALUES ('GR', ?, ?))", {QString(art), QString(art)});
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.push_back(StartTestWorker("OrderProcess.DISABLED_Worker", {{"GP_ORDER_WORKER_DIR", WorkingDir}}));
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << QString::fromUtf8(p->readAll()).toStdString();
    }
    // no order id was given twice, and the counter stands at the newest one drawn
    const int orders = Scalar(R"(SELECT COUNT(*) FROM "Doc_Com")").toInt();
    EXPECT_GT(orders, 0);
    EXPECT_GE(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(),
              Scalar(R"(SELECT MAX("Contor") FROM "Doc_Com")").toDouble());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_Com" I WHERE NOT EXISTS
                        (SELECT 1 FROM "Doc_Com" D WHERE D."Contor" = I."Contor"))")
                  .toInt(),
              0);
    // every key: asked for = ordered - received, the row there exactly while something is open
    const QString mismatches = QStringLiteral(R"(
        SELECT COUNT(*) FROM (
          SELECT K."Contor", K."Cod_grupa", K."Cod_articol", K."Cod_agent" FROM (
            SELECT "Contor", "Cod_grupa", "Cod_articol", "Cod_Agent" AS "Cod_agent" FROM "Item_Com"
            UNION SELECT "Contor", "Cod_grupa", "Cod_articol", "Cod_agent" FROM "Stoc_Com") K
          WHERE ABS(
            COALESCE((SELECT SUM("Cantitate_solicitata") FROM "Item_Com" I WHERE I."Contor" = K."Contor"
                      AND I."Cod_grupa" = K."Cod_grupa" AND I."Cod_articol" = K."Cod_articol"
                      AND I."Cod_Agent" = K."Cod_agent"), 0)
            - COALESCE((SELECT SUM("Cantitate") FROM "Item_in" R WHERE R."Contor_Com" = K."Contor"
                      AND R."Cod_grupa" = K."Cod_grupa" AND R."Cod_articol" = K."Cod_articol"
                      AND R."Agent" = K."Cod_agent"), 0)
            - COALESCE((SELECT "Cant_solicitata" FROM "Stoc_Com" S WHERE S."Contor" = K."Contor"
                      AND S."Cod_grupa" = K."Cod_grupa" AND S."Cod_articol" = K."Cod_articol"
                      AND S."Cod_agent" = K."Cod_agent"), 0)) > 0.00001) "m")");
    EXPECT_EQ(Scalar(mismatches).toInt(), 0);
    // the cancellations stayed on their rows
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc_Com" WHERE "Cod_articol" = 'A2' AND "Cant_anulata" <> 1)").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc_Com" WHERE "Cod_furnizor" IS NULL OR "Cod_furnizor" <> 'F1')").toInt(),
              0);
}

namespace {
// The shared order's lines (line number -> article and agent) and the shared receipt's
// lines against them.
struct SharedLine {
    double Sec;
    const char* Article;
    const char* Agent;
};
const SharedLine kOrderLines[] = {{1, "A1", "AB"}, {2, "A2", "AB"}, {3, "A1", "CD"}};
const SharedLine kReceiptLines[] = {{1, "A1", "AB"}, {2, "A2", "AB"}, {3, "A1", "CD"}};
const int kSameLineWorkers = 4;

ReceiptLine sharedReceiptLine(double receipt, double order, const SharedLine& l, double qty)
{
    ReceiptLine r;
    r.Contor = receipt;
    r.ContorSec = l.Sec;
    r.Warehouse = "G1";
    r.Group = "GR";
    r.Article = l.Article;
    r.LeiPrice = 1;
    r.Qty = qty;
    r.Agent = l.Agent;
    r.OrderContor = order;
    return r;
}
}  // namespace

// Run only as a worker: for a little while, changes the quantity of one of the shared
// order's lines, deletes one, changes or deletes one of the shared receipt's lines, at
// random; refusals of the order rules are expected, anything else fails.
TEST(OrderProcess, DISABLED_SameLinesWorker)
{
    const double order = qEnvironmentVariable("GP_ORDER_SHARED").toDouble();
    const double receipt = qEnvironmentVariable("GP_RECEIPT_SHARED").toDouble();
    std::mt19937 random(qEnvironmentVariable("GP_WORKER_SEED").toUInt());
    TDatabase db("W");
    ASSERT_NO_FATAL_FAILURE(openWorkerDatabase(db));
    const TSettings s = workerSettings();
    TOrderService orders(db, s);
    TReceiptService receipts(db, s, {"AB", "Worker", 0}, QDate(2026, 3, 10));
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 300 && clock.elapsed() < 1500; ++round) {
        const int what = pick(10);
        if (what < 4) {
            const SharedLine& l = kOrderLines[pick(3)];
            OrderLine line = orderLine(order, l.Article, 20 + pick(60), l.Agent);
            line.ContorSec = l.Sec;
            const OrderLinePostResult r = orders.PostLine(line);
            if (!r.Outcome.Ok()) {
                ASSERT_EQ(r.Outcome.Message(), OrderStockMsg::Negative);
            }
        } else if (what < 5) {
            const TOutcome r = orders.DeleteLine(order, kOrderLines[pick(3)].Sec);
            if (!r.Ok()) {
                ASSERT_EQ(r.Message(), OrderStockMsg::Negative);
            }
        } else if (what < 9) {
            const ReceiptLinePostResult r =
                receipts.PostLine(sharedReceiptLine(receipt, order, kReceiptLines[pick(3)], 1 + pick(6)));
            if (!r.Outcome.Ok()) {
                ASSERT_TRUE(r.Outcome.Message() == ReceiptMsg::NotOrdered ||
                            r.Outcome.Message() == ReceiptMsg::MoreThanOrdered)
                    << r.Outcome.Message().toStdString();
            }
        } else {
            ASSERT_TRUE(receipts.DeleteLine(receipt, kReceiptLines[pick(3)].Sec).Ok());
        }
    }
}

// Several programs change, delete and receive the same order lines at once: on every key the
// quantity still asked for is what is ordered less what was received (the order stock never
// drifts from the lines), and the stock holds what the receipt lines brought.
TEST_P(OrderProcessTest, ProgramsChangingTheSameLinesKeepTheOrderStockWithTheLines)
{
    Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor'))");
    for (const char* art : {"A1", "A2"})
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire") VALUES ('GR', ?, ?))", {QString(art), QString(art)});
    const TSettings s = workerSettings();
    TOrderService orders(Db(), s);
    TReceiptService receipts(Db(), s, {"AB", "Test", 0}, QDate(2026, 3, 10));
    const double order = orders.NewDocument(QDate(2026, 3, 10)).Header.Contor;
    ASSERT_TRUE(orders.SetSupplier(order, "F1").Ok());
    for (const SharedLine& l : kOrderLines)
        ASSERT_EQ(orders.PostLine(orderLine(order, l.Article, 60, l.Agent)).Line.ContorSec, l.Sec);
    const double receipt = receipts.NewDocument(QDate(2026, 3, 10)).Header.Contor;
    for (const SharedLine& l : kReceiptLines) {
        ReceiptLine r = sharedReceiptLine(receipt, order, l, 2);
        r.ContorSec = 0;
        ASSERT_EQ(receipts.PostLine(r).Line.ContorSec, l.Sec);
    }

    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kSameLineWorkers; ++i)
        workers.push_back(StartTestWorker("OrderProcess.DISABLED_SameLinesWorker",
                                          {{"GP_ORDER_WORKER_DIR", WorkingDir},
                                           {"GP_ORDER_SHARED", QString::number(order)},
                                           {"GP_RECEIPT_SHARED", QString::number(receipt)},
                                           {"GP_WORKER_SEED", QString::number(1000 + i)}}));
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << QString::fromUtf8(p->readAll()).toStdString();
    }

    // every key: asked for = ordered - received - cancelled (nothing is cancelled here); the
    // row is there exactly while something is asked for, and never below zero
    for (const char* art : {"A1", "A2"})
        for (const char* agent : {"AB", "CD"}) {
            const QVariantList key{order, QString(art), QString(agent)};
            const double ordered = Scalar(R"(SELECT COALESCE(SUM("Cantitate_solicitata"), 0) FROM "Item_Com"
                                             WHERE "Contor" = ? AND "Cod_grupa" = 'GR' AND "Cod_articol" = ?
                                             AND "Cod_Agent" = ?)",
                                          key)
                                       .toDouble();
            const double received = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Item_in"
                                              WHERE "Contor_Com" = ? AND "Cod_grupa" = 'GR' AND "Cod_articol" = ?
                                              AND "Agent" = ?)",
                                           key)
                                        .toDouble();
            const QVariantList row = Db().FirstRow(R"(SELECT "Cant_solicitata", "Cant_anulata" FROM "Stoc_Com"
                                                      WHERE "Contor" = ? AND "Cod_grupa" = 'GR' AND "Cod_articol" = ?
                                                      AND "Cod_agent" = ?)",
                                                   key);
            const double asked = row.isEmpty() ? 0 : row[0].toDouble();
            const double cancelled = row.isEmpty() ? 0 : row[1].toDouble();
            EXPECT_NEAR(asked - cancelled, ordered - received, 1e-6) << art << " " << agent;
            EXPECT_GE(asked, -1e-6) << art << " " << agent;
            EXPECT_EQ(row.isEmpty(), std::abs(ordered - received) < 1e-6) << art << " " << agent;
            const QVariant stock = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = 'G1'
                                             AND "Cod_grupa" = 'GR' AND "Cod_articol" = ? AND "Pret_achizitie" = 1
                                             AND "Agent" = ?)",
                                          {QString(art), QString(agent)});
            const double all = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Item_in"
                                         WHERE "Cod_articol" = ? AND "Agent" = ?)",
                                      {QString(art), QString(agent)})
                                   .toDouble();
            EXPECT_NEAR(stock.isValid() ? stock.toDouble() : 0, all, 1e-6) << art << " " << agent;
        }
}

INSTANTIATE_DB_TEST(OrderProcessTest);
