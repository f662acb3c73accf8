// Purchase orders and the one writer of the order stock, on both engines: what a line's
// quantity, article and deletion do to `Stoc_Com`, refusals that leave everything as it
// was, deletion of a whole order, the supplier rule, receipts and cancellations against
// the same rows.
#include "documents/order_service.h"
#include "documents/receipt_service.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

// Each test draws an order with `NewOrder`, changes it through the service from `Service()`, and
// reads the outcome with `Asked` (one order-stock row) or `Snapshot` (the order tables and the
// counter as one text). A refusal is proved by taking a snapshot before the call and finding it
// equal afterwards, so a check on a refused call needs both snapshots on the same connection.
// Lines are written only through the service, because `Stoc_Com` has to move together with
// `Item_Com`.
class OrderServiceTest : public SchemaDbTest {
protected:
    TSettings Settings;
    QDate Today{2026, 3, 10};

    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base `SetUp` only returns from that function, so it has
        // to be tested here; otherwise the inserts below would run without a prepared database.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.OrdersEnabled = true;
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F1', 'Furnizor unu'))");
        Db().Exec(R"(INSERT INTO "Furn" ("Cod_furnizor", "Nume_furnizor") VALUES ('F2', 'Furnizor doi'))");
        // Only A1 and A2 exist in group GR. The bad-line test relies on A9 being absent.
        for (const char* art : {"A1", "A2"})
            Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura") VALUES ('GR', ?, ?, 'buc'))",
                      {QString(art), QString("Articol ") + art});
    }

    TOrderService Service() { return TOrderService(Db(), Settings); }
    // A stored order of supplier `supplier` (none: empty).
    double NewOrder(TOrderService& svc, const QString& supplier = "F1")
    {
        OrderHeader h = svc.NewDocument(Today).Header;
        h.Supplier = supplier;
        h.Number = 100 + h.Contor;
        // Written by SQL because `PostHeader` refuses an order that has no lines yet. An empty
        // supplier is bound as a typed null, so the column holds NULL and not an empty text.
        Db().Exec(R"(UPDATE "Doc_Com" SET "Cod_Furnizor" = ?, "Numar" = ? WHERE "Contor" = ?)",
                  {supplier.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(supplier), *h.Number,
                   h.Contor});
        return h.Contor;
    }
    // Builds a line that is not stored yet: `ContorSec` is left unset, so `PostLine` adds a new
    // line and returns it with its number. To change a stored line, post the returned copy.
    OrderLine Line(double contor, const QString& art, double qty, const QString& agent = "AB")
    {
        OrderLine l;
        l.Contor = contor;
        l.Group = "GR";
        l.Article = art;
        l.Qty = qty;
        l.Agent = agent;
        return l;
    }
    // An empty result means there is no row for the key, which tests must tell apart from a row
    // holding 0: a row that reaches 0 is expected to be deleted.
    std::optional<double> Asked(double contor, const QString& art = "A1", const QString& agent = "AB")
    {
        const QVariant v = Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com" WHERE "Contor" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Cod_agent" = ?)",
                                  {contor, art, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // The rows are sorted so that two snapshots of the same data give the same text. Queries with
    // fewer columns are padded with zeros, because the loop reads six values from each row;
    // comparing a further column means widening all four queries and the loop.
    QString Snapshot()
    {
        QString s;
        for (const char* sql :
             {R"(SELECT "Contor", "Cod_articol", "Cod_agent", "Cod_furnizor", "Cant_solicitata", "Cant_anulata"
                 FROM "Stoc_Com" ORDER BY 1, 2, 3)",
              R"(SELECT "Contor", "Contor_secundar", "Cod_articol", "Cantitate_solicitata", "Cod_Agent", 0 FROM "Item_Com"
                 ORDER BY 1, 2)",
              R"(SELECT "Contor", "Cod_Furnizor", "Numar", 0, 0, 0 FROM "Doc_Com" ORDER BY 1)",
              R"(SELECT "NewCounterCom", 0, 0, 0, 0, 0 FROM "Counter")"}) {
            QSqlQuery q = Db().Exec(sql);
            while (q.next()) {
                for (int i = 0; i < 6; ++i) s += q.value(i).toString() + "|";
                s += "\n";
            }
            s += "--\n";
        }
        return s;
    }
    // Takes `qty` off the order's open quantity straight through the receipt service, without
    // making a receipt document first. A negative `qty` gives it back.
    TOutcome Receive(double order, const QString& art, double qty, const QString& agent = "AB")
    {
        TReceiptService r(Db(), Settings, {"AB", "Ana", 0}, Today);
        return r.UpdateOrderQty("GR", art, agent, order, qty);
    }
};

TEST_P(OrderServiceTest, LineChangesMoveTheOrderStock)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    OrderLine l = svc.PostLine(Line(c, "A1", 10)).Line;
    EXPECT_EQ(l.ContorSec, 1);
    EXPECT_EQ(Asked(c), 10.0);
    EXPECT_EQ(Scalar(R"(SELECT "Cod_furnizor" FROM "Stoc_Com")").toString(), "F1");
    // only the quantity: the difference on the same row
    l.Qty = 7;
    // The row moves by new less stored quantity: 7 - 10 = -3, so 10 becomes 7.
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Asked(c), 7.0);
    // a second line of the same key adds to it
    const OrderLine second = svc.PostLine(Line(c, "A1", 2)).Line;
    EXPECT_EQ(second.ContorSec, 2);
    EXPECT_EQ(Asked(c), 9.0);
    // the article changes: the stored 7 off the old row, the new 5 on the new one
    l.Article = "A2";
    l.Qty = 5;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    // The row held 9 for two lines. The stored 7 comes off, not the new 5, which leaves the 2 of
    // the second line.
    EXPECT_EQ(Asked(c), 2.0);
    EXPECT_EQ(Asked(c, "A2"), 5.0);
    // the agent is part of the key
    l.Agent = "CD";
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    // The 5 moved to agent CD, so the row of agent AB reached 0 and was deleted.
    EXPECT_FALSE(Asked(c, "A2").has_value());
    EXPECT_EQ(Asked(c, "A2", "CD"), 5.0);
    // deleting a line takes its stored quantity off; a row reaching 0 goes
    ASSERT_TRUE(svc.DeleteLine(c, second.ContorSec).Ok());
    EXPECT_FALSE(Asked(c).has_value());
    EXPECT_EQ(svc.ReadLines(c).size(), 1u);
}

TEST_P(OrderServiceTest, RowWithinEpsilonOfZeroIsDeleted)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    OrderLine l = svc.PostLine(Line(c, "A1", 0.3)).Line;
    // The sum comes to about 0.0000001. Once the first line's 0.3 is taken off, that remainder is
    // all the row could hold, and it counts as zero although its line still exists.
    svc.PostLine(Line(c, "A1", 0.1 + 0.2 - 0.3 + 0.0000001));
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    EXPECT_FALSE(Asked(c).has_value());
}

TEST_P(OrderServiceTest, BadLinesAreRefusedAndWriteNothing)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    const QString before = Snapshot();
    struct Case {
        const char* art;
        std::optional<double> qty;
        const char* group;
    } cases[] = {{"A1", std::nullopt, "GR"}, {"A1", -1.0, "GR"}, {"", 1.0, "GR"},
                 {"A9", 1.0, "GR"},          {"A1", 1.0, ""}};
    for (const Case& k : cases) {
        // The 0 is a placeholder: `Line` takes a plain double and cannot carry a missing quantity,
        // so the case's value is set afterwards.
        OrderLine l = Line(c, k.art, 0);
        l.Qty = k.qty;
        l.Group = k.group;
        EXPECT_EQ(svc.PostLine(l).Outcome.Message(), OrderMsg::LineIncomplete) << k.art;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(OrderServiceTest, SupplierComesFirstAndItsChangeIsCarried)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc, "");
    const QString before = Snapshot();
    EXPECT_EQ(svc.PostLine(Line(c, "A1", 4)).Outcome.Message(), OrderMsg::SupplierFirst);
    EXPECT_EQ(Snapshot(), before);
    OrderHeader h = *svc.ReadHeader(c);
    h.Supplier = "ZZ";  // not in the catalog
    // The order has no lines either, so this also fixes the order of the checks: the supplier is
    // looked at before the lines.
    EXPECT_EQ(svc.PostHeader(h).Message(), OrderMsg::SupplierFirst);
    Db().Exec(R"(UPDATE "Doc_Com" SET "Cod_Furnizor" = 'F1' WHERE "Contor" = ?)", {c});
    ASSERT_TRUE(svc.PostLine(Line(c, "A1", 4)).Outcome.Ok());
    ASSERT_TRUE(svc.PostLine(Line(c, "A2", 1, "CD")).Outcome.Ok());
    // Read again because `h` still carries the refused ZZ.
    h = *svc.ReadHeader(c);
    h.Supplier = "F2";
    ASSERT_TRUE(svc.PostHeader(h).Ok());
    // Order-stock rows carry their own copy of the supplier, so changing the header has to rewrite
    // both rows, whatever their article and agent.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc_Com" WHERE "Cod_furnizor" = 'F2')").toInt(), 2);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc_Com" WHERE "Cod_furnizor" = 'F1')").toInt(), 0);
}

// Once the order has lines, its supplier stays: clearing it (at once or with the header)
// is refused and leaves the order's open lines under their supplier.
TEST_P(OrderServiceTest, TheSupplierOfAnOrderWithLinesIsNotCleared)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    ASSERT_TRUE(svc.PostLine(Line(c, "A1", 4)).Outcome.Ok());
    ASSERT_TRUE(svc.PostLine(Line(c, "A2", 1, "CD")).Outcome.Ok());
    const QString before = Snapshot();
    // A null text and one of blanks only both count as no supplier.
    for (const QString& none : {QString(), QString("  ")}) {
        const TOutcome set = svc.SetSupplier(c, none);
        EXPECT_EQ(set.Message(), OrderMsg::SupplierFirst);
        EXPECT_EQ(set.Refusal->Field, "Cod_Furnizor");
        OrderHeader h = *svc.ReadHeader(c);
        h.Supplier = none;
        EXPECT_EQ(svc.PostHeader(h).Message(), OrderMsg::SupplierFirst);
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc_Com" WHERE "Cod_furnizor" = 'F1')").toInt(), 2);
    // Without lines the supplier may still be cleared (the lines then ask for one first).
    const double empty = NewOrder(svc);
    EXPECT_TRUE(svc.SetSupplier(empty, "").Ok());
    EXPECT_TRUE(svc.ReadHeader(empty)->Supplier.isEmpty());
}

// What the tables could not hold is refused with one text on both engines, nothing written.
TEST_P(OrderServiceTest, DatesAndTextsTheTablesCannotHoldAreRefused)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    // Without a line `PostHeader` could refuse with `NoLines`, and the checks on date and text
    // would not be what is tested.
    ASSERT_TRUE(svc.PostLine(Line(c, "A1", 1)).Outcome.Ok());
    const QString before = Snapshot();
    // The values lie just outside the limits: year 10000 after 9999, year -1 before 1 (`QDate` has
    // no year 0), and 256 characters against 255.
    struct Case {
        QDate date;
        QString explicatie;
        QString message;
    } cases[] = {
        {QDate(10000, 1, 1), "", "Data 01.01.10000 nu este intre anii 1 si 9999"},
        {QDate(-1, 6, 30), "", "Data 30.06.-1 nu este intre anii 1 si 9999"},
        {Today, QString(256, 'x'), "Valoare prea lunga pentru campul Explicatie: cel mult 255 caractere"},
    };
    for (const Case& k : cases) {
        OrderHeader h = *svc.ReadHeader(c);
        h.Date = k.date;
        h.Explicatie = k.explicatie;
        EXPECT_EQ(svc.PostHeader(h).Message(), k.message);
        EXPECT_EQ(Snapshot(), before);
    }
    // The snapshot includes the counter, so a refused new order must not use up an id either.
    EXPECT_EQ(svc.NewDocument(QDate(10000, 1, 1)).Outcome.Message(), "Data 01.01.10000 nu este intre anii 1 si 9999");
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(OrderServiceTest, HeaderChecks)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    OrderHeader h = *svc.ReadHeader(c);
    // The supplier and the date are good here, so the missing lines are the only reason left to
    // refuse.
    EXPECT_EQ(svc.PostHeader(h).Message(), OrderMsg::NoLines);
    svc.PostLine(Line(c, "A1", 1));
    h.Date = {};
    EXPECT_EQ(svc.PostHeader(h).Message(), OrderMsg::DateMissing);
    h.Date = Today;
    h.Explicatie = "urgent";
    ASSERT_TRUE(svc.PostHeader(h).Ok());
    EXPECT_EQ(svc.ReadHeader(c)->Explicatie, "urgent");
}

TEST_P(OrderServiceTest, LoweringBelowReceivedOrCancelledIsRefused)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    OrderLine l = svc.PostLine(Line(c, "A1", 10)).Line;
    ASSERT_TRUE(Receive(c, "A1", 4).Ok());
    EXPECT_EQ(Asked(c), 6.0);
    const QString before = Snapshot();
    l.Qty = 3;  // 4 of the 10 arrived already
    // Going from 10 to 3 takes 7 off a row that holds 6, which would leave -1.
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), OrderStockMsg::Negative);
    l.Article = "A2";  // the old row would lose all 10
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), OrderStockMsg::Negative);
    EXPECT_EQ(svc.DeleteLine(c, l.ContorSec).Message(), OrderStockMsg::Negative);
    EXPECT_EQ(Snapshot(), before);
    // a cancelled part: the order may not go below it
    l = *svc.ReadLine(c, l.ContorSec);
    TOrderStock stock(Db(), Settings.StockEpsilon);
    ASSERT_TRUE(stock.SetCancelled(l.Key(), 2).Ok());
    l.Qty = 5;  // 6 - 5 = 1 left asked for, below the 2 cancelled
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), OrderStockMsg::Negative);
    l.Qty = 6;  // exactly the cancelled part left: kept, nothing open
    // Going from 10 to 6 takes 4 off the 6 asked for. The remaining 2 equal the cancelled part,
    // which is allowed, and the row stays because it is not 0.
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Asked(c), 2.0);
}

TEST_P(OrderServiceTest, CancelledOrderLineCanBeRemoved)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    OrderLine l = svc.PostLine(Line(c, "A1", 5)).Line;
    ASSERT_TRUE(TOrderStock(Db(), Settings.StockEpsilon).SetCancelled(l.Key(), 5).Ok());
    // The row drops to 0, below its 5 cancelled, yet this is accepted: a row that empties
    // completely goes together with its cancelled part. The limit applies only to a row that
    // stays.
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    EXPECT_FALSE(Asked(c).has_value());
}

TEST_P(OrderServiceTest, DeletingAnOrderChecksEveryLineFirst)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    svc.PostLine(Line(c, "A1", 10));
    svc.PostLine(Line(c, "A2", 3));
    ASSERT_TRUE(Receive(c, "A2", 1).Ok());  // the second line was partly received
    const QString before = Snapshot();
    // The A1 line alone could go, but A2 has 2 left of its 3. Deleting line by line without
    // checking all of them first would lose A1 before the refusal.
    EXPECT_EQ(svc.DeleteDocument(c).Message(), OrderStockMsg::Negative);
    EXPECT_EQ(Snapshot(), before);
    // nothing received: everything goes and the newest id comes back
    const double d = NewOrder(svc);
    svc.PostLine(Line(d, "A1", 4));
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(), d);
    ASSERT_TRUE(svc.DeleteDocument(d).Ok());
    EXPECT_FALSE(Asked(d).has_value());
    EXPECT_FALSE(svc.ReadHeader(d).has_value());
    EXPECT_TRUE(svc.ReadLines(d).empty());
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(), c);
    // an older order keeps the counter
    const double e = NewOrder(svc);
    // Line and row are both set to 10, as if nothing had been received, so that taking the line
    // off leaves exactly 0 and the order can be deleted.
    Db().Exec(R"(UPDATE "Stoc_Com" SET "Cant_solicitata" = 10 WHERE "Contor" = ? AND "Cod_articol" = 'A2')", {c});
    Db().Exec(R"(UPDATE "Item_Com" SET "Cantitate_solicitata" = 10 WHERE "Contor" = ? AND "Cod_articol" = 'A2')", {c});
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterCom" FROM "Counter")").toDouble(), e);
}

TEST_P(OrderServiceTest, ReceiptsAndCancellationsOnTheSameRows)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    const OrderLine l = svc.PostLine(Line(c, "A1", 10)).Line;
    TOrderStock stock(Db(), Settings.StockEpsilon);
    // the cancelled part: 0 <= cancelled <= asked
    EXPECT_EQ(stock.SetCancelled(l.Key(), -1).Message(), OrderStockMsg::CancelledOutOfRange);
    EXPECT_EQ(stock.SetCancelled(l.Key(), 10.5).Message(), OrderStockMsg::CancelledOutOfRange);
    // No row exists for A2, so nothing is asked for and even 1 is out of range.
    EXPECT_EQ(stock.SetCancelled({c, "GR", "A2", "AB"}, 1).Message(), OrderStockMsg::CancelledOutOfRange);
    ASSERT_TRUE(stock.SetCancelled(l.Key(), 2.5).Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com")").toDouble(), 2.5);
    // receipts see only the open part
    EXPECT_EQ(Receive(c, "A1", 8).Message(), ReceiptMsg::MoreThanOrdered);
    ASSERT_TRUE(Receive(c, "A1", 7.5).Ok());
    // The 2.5 left are all cancelled. With nothing open the row is deleted, and the cancelled
    // quantity goes with it.
    EXPECT_FALSE(Asked(c).has_value());
    ASSERT_TRUE(Receive(c, "A1", -7.5).Ok());
    // Giving the goods back creates the row anew with 7.5, not 10: the cancelled 2.5 do not
    // return. The supplier has to be filled in again too, since the old row is gone.
    EXPECT_EQ(Asked(c), 7.5);
    EXPECT_EQ(Scalar(R"(SELECT "Cod_furnizor" FROM "Stoc_Com")").toString(), "F1");
}

TEST_P(OrderServiceTest, CallsJoinTheCallersTransaction)
{
    TOrderService svc = Service();
    const double c = NewOrder(svc);
    const QString before = Snapshot();
    {
        // Never committed, so leaving the block rolls it back. If `PostLine` committed by itself,
        // the line would survive and the last snapshot would differ.
        TTransaction tr(Db());
        svc.PostLine(Line(c, "A1", 3));
        EXPECT_EQ(Asked(c), 3.0);
    }
    EXPECT_EQ(Snapshot(), before);
}

INSTANTIATE_DB_TEST(OrderServiceTest);

}  // namespace
