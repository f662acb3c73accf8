// The receipt service on both engines: ids, header checks, the stock, order and serial
// effects of lines and their reverse, document deletion, and that a refusal or a failed
// write leaves `Stoc`, `Stoc_Com` and `Serie` as they were.
#include "documents/receipt_service.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"
#include "support/schema_db_test.h"

namespace {

// Drives a receipt service against a real database and reads the tables back with plain SQL, so
// what is checked is the stored rows and not only the service's answers. SetUp seeds two orders; a
// test then draws a document id, posts, rewrites or deletes lines through the service, and
// compares stock, order and serial rows. The line returned by a post must be carried into the next
// one, because it holds the line number that makes the next post a rewrite. Refusals come back as
// an outcome with a message, while database failures throw.
class ReceiptServiceTest : public SchemaDbTest {
protected:
    // The service is expected to see later changes to this object: OrderReceiving switches orders
    // off after the service was built and relies on the next post obeying it. Passing a temporary
    // or a copy would break that.
    TSettings Settings;
    // A fixed day handed to the service as its current date, so the check for future dates does
    // not depend on the clock of the machine.
    QDate Today{2026, 3, 10};

    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        Settings.OrdersEnabled = true;
        Settings.SerialsEnabled = true;
        Db().Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor") VALUES (7, ?, 70, 'F1'))",
                  {QDate(2026, 3, 1)});
        Db().Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor") VALUES (8, ?, 80, 'F1'))",
                  {QDate(2026, 3, 2)});
        // Order 7 starts with 8 units of A1 open for agent AB, order 8 with 5. The quantities in
        // the order tests are chosen around these two numbers; changing one shifts what is refused
        // and when an order row disappears.
        Order(7, "A1", "AB", 8);
        Order(8, "A1", "AB", 5);
    }

    TReceiptService Service() { return TReceiptService(Db(), Settings, {"AB", "Ana Bog", 0}, Today); }
    void Order(double contor, const QString& art, const QString& agent, double qty, double cancelled = 0)
    {
        Db().Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                     "Cant_solicitata", "Cant_anulata") VALUES (?, 'GR', ?, ?, 'F1', ?, ?))",
                  {contor, art, agent, qty, cancelled});
    }
    // Returns the stored ordered quantity without subtracting the cancelled one: a row with 5
    // ordered and 4 cancelled gives 5, not 1. An empty result means the row is gone, which is how
    // a fully received order line looks, and differs from a row holding 0.
    std::optional<double> OrderOpen(double contor, const QString& art = "A1", const QString& agent = "AB")
    {
        const QVariant v = Scalar(R"(SELECT "Cant_solicitata" FROM "Stoc_Com" WHERE "Contor" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Cod_agent" = ?)",
                                  {contor, art, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // Looks a row up by warehouse, group, article, purchase price, empty lot and agent, so the
    // same article at another price or for another agent is a different row. An empty result means
    // no such row, which lets tests tell a removed row from one left at 0.
    std::optional<double> StockOf(const QString& art, double price, const QString& agent = "AB", const QString& wh = "G1")
    {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = '' AND "Agent" = ?)",
                                  {wh, art, price, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    // Everything a line may touch, as text, to compare before and after.
    QString Snapshot()
    {
        // Fixed sort orders make two snapshots comparable as text. The document header and the id
        // counter are not part of it, so tests that care about those read them separately.
        QString s;
        for (const char* sql :
             {R"(SELECT "Cod_gestiune", "Cod_articol", "Pret_achizitie", "Agent", "Cantitate", "Cod_bare" FROM "Stoc"
                 ORDER BY 1, 2, 3, 4)",
              R"(SELECT "Contor", "Cod_articol", "Cod_agent", "Cant_solicitata" FROM "Stoc_Com" ORDER BY 1, 2, 3)",
              R"(SELECT "Contor", "ContorSec", "Cod_articol", "SerieFurn", "Serie" FROM "Serie" ORDER BY 5)",
              R"(SELECT "Contor", "Contor_secundar", "Cantitate" FROM "Item_in" ORDER BY 1, 2)"}) {
            QSqlQuery q = Db().Exec(sql);
            while (q.next()) {
                // The queries return between three and six columns. Asking Qt for a column past
                // the last gives an invalid value, which ends the row early.
                for (int i = 0; i < 6 && q.value(i).isValid(); ++i) s += q.value(i).toString() + "|";
                s += "\n";
            }
            s += "--\n";
        }
        return s;
    }
    // Fills the required fields plus the agent, and leaves the line number unset so that posting
    // adds a new line. The agent has to be AB for the line to match the seeded order rows.
    ReceiptLine Line(double contor, const QString& art, double price, double qty)
    {
        ReceiptLine l;
        l.Contor = contor;
        l.Warehouse = "G1";
        l.Group = "GR";
        l.Article = art;
        l.LeiPrice = price;
        l.Qty = qty;
        l.Agent = "AB";
        return l;
    }
    std::vector<double> Serials(double contor, double sec)
    {
        std::vector<double> r;
        QSqlQuery q = Db().Exec(R"(SELECT "Serie" FROM "Serie" WHERE "Contor" = ? AND "ContorSec" = ? ORDER BY "Serie")",
                                {contor, sec});
        while (q.next()) r.push_back(q.value(0).toDouble());
        return r;
    }
};

TEST_P(ReceiptServiceTest, NewDocumentDrawsTheIdAndCancelGivesBackOnlyTheNewest)
{
    // The first id is 1, so the counter starts at 0 in a fresh schema.
    TReceiptService svc = Service();
    const ReceiptNewResult a = svc.NewDocument(Today);
    ASSERT_TRUE(a.Outcome.Ok());
    EXPECT_EQ(a.Header.Contor, 1);
    EXPECT_EQ(a.Header.Number, 1.0);
    EXPECT_EQ(a.Header.Tip, "PRE");
    EXPECT_EQ(a.Header.RegDate, Today);
    EXPECT_EQ(a.Header.Date, Today);
    EXPECT_EQ(svc.ReadHeader(1), a.Header);
    const double b = svc.NewDocument(Today).Header.Contor;
    EXPECT_EQ(b, 2);
    // another program drew 2 after 1: cancelling 1 keeps the counter
    EXPECT_TRUE(svc.CancelNewDocument(1).Ok());
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 2);
    EXPECT_TRUE(svc.CancelNewDocument(2).Ok());
    // Cancelling 2 lowers the counter by one step to 1, even though receipt 1 was cancelled before
    // it. The counter does not look for the highest id still stored.
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 1);
    EXPECT_FALSE(svc.ReadHeader(2).has_value());
}

TEST_P(ReceiptServiceTest, HeaderChecksInOrder)
{
    TReceiptService svc = Service();
    ReceiptHeader h = svc.NewDocument(Today).Header;
    // Several cases break more than one rule at once to fix which message wins. The third lacks
    // both date and lines and must report the incomplete header; the fourth is dated tomorrow and
    // has no lines, and must report the date.
    struct Case {
        QDate reg;
        std::optional<double> number;
        QDate date;
        bool withLine;
        QString message;
    } cases[] = {
        {{}, 1.0, Today, true, DocMsg::HeaderIncomplete},
        {Today, std::nullopt, Today, true, DocMsg::HeaderIncomplete},
        {Today, 1.0, {}, false, DocMsg::HeaderIncomplete},
        {Today, 1.0, Today.addDays(1), false, DocMsg::DatedInFuture},
        {Today, 1.0, Today, false, DocMsg::NoLines},
        {Today, 1.0, Today.addDays(-3), true, ""},
    };
    for (const Case& c : cases) {
        // Brings the document to one line or none before the case runs. A line is added just when
        // there are none, so the count does not grow past one and removing the front line is
        // enough to empty it.
        if (c.withLine && svc.LineCount(h.Contor) == 0) {
            ASSERT_TRUE(svc.PostLine(Line(h.Contor, "A2", 4, 1)).Outcome.Ok());
        }
        if (!c.withLine && svc.LineCount(h.Contor) > 0) {
            ASSERT_TRUE(svc.DeleteLine(h.Contor, svc.ReadLines(h.Contor).front().ContorSec).Ok());
        }
        h.RegDate = c.reg;
        h.Number = c.number;
        h.Date = c.date;
        h.Supplier = "F1";
        EXPECT_EQ(svc.PostHeader(h).Message(), c.message) << c.reg.toString().toStdString() << " " << c.date.toString().toStdString();
    }
    // The last case is the one that passes, so the stored header carries its date, three days
    // before Today.
    EXPECT_EQ(svc.ReadHeader(h.Contor)->Supplier, "F1");
    EXPECT_EQ(svc.ReadHeader(h.Contor)->Date, Today.addDays(-3));
}

TEST_P(ReceiptServiceTest, LineChecksRequiredFieldsThenAccounts)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A2", 4, 1);
    // The unary plus turns each lambda into a plain function pointer. Without it the lambdas have
    // different types and cannot share one initializer list. The group is set to a space rather
    // than cleared, so a value of blanks must count as missing too.
    for (auto blank : {+[](ReceiptLine& x) { x.Warehouse.clear(); }, +[](ReceiptLine& x) { x.Group = " "; },
                       +[](ReceiptLine& x) { x.Article.clear(); }, +[](ReceiptLine& x) { x.LeiPrice.reset(); },
                       +[](ReceiptLine& x) { x.Qty.reset(); }}) {
        ReceiptLine b = l;
        blank(b);
        // The bad account is there to prove the order of the checks: with a required field missing
        // as well, the incomplete line must be reported first.
        b.GoodsAccount = "bad";
        EXPECT_EQ(svc.PostLine(b).Outcome.Message(), ReceiptMsg::LineIncomplete);
    }
    l.VatAccount = "4426.01.02.03";
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), DocMsg::BadAccount);
    // The refused posts above must not have stored a line.
    EXPECT_EQ(svc.LineCount(c), 0);
    l.VatAccount = "4426";
    l.GoodsAccount = "371.01";
    EXPECT_TRUE(svc.PostLine(l).Outcome.Ok());
}

TEST_P(ReceiptServiceTest, LineStockEffectsAndTheirReverse)
{
    Settings.OrdersEnabled = false;
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 4, 10);
    l.Barcode = "5941";
    // Taking the returned line back gives l its number 1. The later posts of l then rewrite that
    // line; without the number they would add new ones and the stock would grow instead of moving.
    l = svc.PostLine(l).Line;
    EXPECT_EQ(l.ContorSec, 1);
    EXPECT_EQ(StockOf("A1", 4), 10.0);
    EXPECT_EQ(Scalar(R"(SELECT "Cod_bare" FROM "Stoc")").toString(), "5941");
    // quantity only: the difference
    l.Qty = 7;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(StockOf("A1", 4), 7.0);
    // price: off the old row, onto the new one
    l.LeiPrice = 4.5;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    // Moving 7 units to price 4.5 empties the row at price 4, and an emptied row is removed rather
    // than kept at 0.
    EXPECT_FALSE(StockOf("A1", 4).has_value());
    EXPECT_EQ(StockOf("A1", 4.5), 7.0);
    // agent
    l.Agent = "CD";
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(StockOf("A1", 4.5, "CD"), 7.0);
    EXPECT_FALSE(StockOf("A1", 4.5).has_value());
    // Same article and price as the first line, but that one now sits on agent CD, so these 2
    // units open a separate AB row.
    const ReceiptLine second = svc.PostLine(Line(c, "A1", 4.5, 2)).Line;
    EXPECT_EQ(second.ContorSec, 2);
    EXPECT_EQ(StockOf("A1", 4.5), 2.0);
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    EXPECT_FALSE(StockOf("A1", 4.5, "CD").has_value());
    EXPECT_EQ(svc.NextLineCounter(c), 3);
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_in")").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in")").toInt(), 0);
    // This was the newest receipt, so deleting it also returns its id and the counter goes from 1
    // back to 0.
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), 0);
}

TEST_P(ReceiptServiceTest, OrderReceiving)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 4, 10);
    l.OrderContor = 7;
    l.Serials = true;
    // more than ordered: refused, nothing written
    const QString before = Snapshot();
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), ReceiptMsg::MoreThanOrdered);
    EXPECT_EQ(Snapshot(), before);
    // part of it
    l.Qty = 3;
    // 8 open minus 3 received leaves 5.
    l = svc.PostLine(l).Line;
    EXPECT_EQ(OrderOpen(7), 5.0);
    // exactly what is open: the order line goes
    l.Qty = 8;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_FALSE(OrderOpen(7).has_value());
    EXPECT_EQ(StockOf("A1", 4), 8.0);
    // deleting the line asks for it again
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    // The order row was removed when nothing was left open, so the reverse has to create it again
    // with the full 8. Its supplier cannot come from the old row; the order header seeded in SetUp
    // carries the same code F1.
    EXPECT_EQ(OrderOpen(7), 8.0);
    EXPECT_EQ(Scalar(R"(SELECT "Cod_furnizor" FROM "Stoc_Com" WHERE "Contor" = 7)").toString(), "F1");
    EXPECT_EQ(Scalar(R"(SELECT "Cant_anulata" FROM "Stoc_Com" WHERE "Contor" = 7)").toDouble(), 0);
    // an article that was never ordered
    ReceiptLine never = Line(c, "A9", 4, 1);
    never.OrderContor = 7;
    EXPECT_EQ(svc.PostLine(never).Outcome.Message(), ReceiptMsg::NotOrdered);
    // the cancelled quantity is not open
    Order(8, "A3", "AB", 5, 4);
    ReceiptLine cancelled = Line(c, "A3", 4, 2);
    cancelled.OrderContor = 8;
    EXPECT_EQ(svc.PostLine(cancelled).Outcome.Message(), ReceiptMsg::MoreThanOrdered);
    // an order id that names no order moves nothing
    ReceiptLine noOrder = Line(c, "A1", 4, 1);
    noOrder.OrderContor = 99;
    EXPECT_TRUE(svc.PostLine(noOrder).Outcome.Ok());
    // orders off: nothing is checked
    Settings.OrdersEnabled = false;
    // The same line was refused above with NotOrdered; the setting alone makes it pass.
    EXPECT_TRUE(svc.PostLine(never).Outcome.Ok());
}

TEST_P(ReceiptServiceTest, ChangingTheOrderGivesBackToTheOldOne)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 4, 3);
    l.OrderContor = 7;
    l = svc.PostLine(l).Line;
    EXPECT_EQ(OrderOpen(7), 5.0);
    l.OrderContor = 8;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    // Order 7 gets its 3 back and returns to 8, while order 8 drops from 5 to 2. The stock stays
    // at 3 because goods, price and quantity did not change.
    EXPECT_EQ(OrderOpen(7), 8.0);
    EXPECT_EQ(OrderOpen(8), 2.0);
    EXPECT_EQ(StockOf("A1", 4), 3.0);
    // the new order refuses: the old one keeps what it had
    l.OrderContor = 7;
    // Order 7 has 8 open again, so 9 is one too many. Moving the line also means giving 3 back to
    // order 8, and the snapshot proves that this half does not survive the refusal.
    l.Qty = 9;
    const QString before = Snapshot();
    EXPECT_EQ(svc.PostLine(l).Outcome.Message(), ReceiptMsg::MoreThanOrdered);
    EXPECT_EQ(Snapshot(), before);
}

// Checks the planning step without touching the database: given the old and the new line it lists
// the order moves to make. A positive quantity takes from an order and a negative one gives back.
TEST_P(ReceiptServiceTest, PlanOrderPostTable)
{
    ReceiptLine a = Line(1, "A1", 4, 3);
    a.OrderContor = 7;
    ReceiptLine b = a;
    b.Qty = 5;
    // Same order, article and agent, so one move with the difference is enough: 5 - 3 = 2.
    EXPECT_EQ(PlanOrderPost(a, b), (std::vector<TOrderCall>{{7, "GR", "A1", "AB", 2}}));
    b.OrderContor = 8;
    // Once the order differs no difference can be used: the full old 3 goes back first, then the
    // full new 5 is taken.
    EXPECT_EQ(PlanOrderPost(a, b), (std::vector<TOrderCall>{{7, "GR", "A1", "AB", -3}, {8, "GR", "A1", "AB", 5}}));
    b.OrderContor.reset();
    EXPECT_EQ(PlanOrderPost(a, b), (std::vector<TOrderCall>{{7, "GR", "A1", "AB", -3}}));
    // An empty old line stands for a new receipt line. It names no order, so there is nothing to
    // give back.
    EXPECT_EQ(PlanOrderPost({}, a), (std::vector<TOrderCall>{{7, "GR", "A1", "AB", 3}}));
    b = a;
    b.Agent = "CD";
    // The agent is part of what identifies an order row, so changing it within the same order
    // still needs two moves.
    EXPECT_EQ(PlanOrderPost(a, b), (std::vector<TOrderCall>{{7, "GR", "A1", "AB", -3}, {7, "GR", "A1", "CD", 3}}));
    EXPECT_TRUE(PlanOrderPost(a, a).empty());
}

TEST_P(ReceiptServiceTest, SerialRowsFollowTheLine)
{
    Settings.OrdersEnabled = false;
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 4, 3);
    l.Serials = true;
    l = svc.PostLine(l).Line;
    EXPECT_EQ(Serials(c, l.ContorSec), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Scalar(R"(SELECT SUM("SerieFurn") FROM "Serie")").toDouble(), 0);
    // the user types supplier serials of units 1 and 3
    Db().Exec(R"(UPDATE "Serie" SET "SerieFurn" = "Serie" * 100 WHERE "Serie" IN (1, 3))");
    // more units: the rows stay, two are added
    l.Qty = 5;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Serials(c, l.ContorSec), (std::vector<double>{1, 2, 3, 4, 5}));
    // fewer: the rows without a supplier serial go first, highest numbers first
    l.Qty = 2;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    // Three of five rows must go. Numbers 5, 4 and 2 have no supplier serial and are dropped,
    // leaving 1 and 3.
    EXPECT_EQ(Serials(c, l.ContorSec), (std::vector<double>{1, 3}));
    EXPECT_EQ(Scalar(R"(SELECT SUM("SerieFurn") FROM "Serie")").toDouble(), 400);
    // Both remaining rows now have a supplier serial, so one of them has to be lost after all, and
    // the higher number 3 goes.
    l.Qty = 1;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Serials(c, l.ContorSec), (std::vector<double>{1}));
    // the price alone keeps the rows
    l.LeiPrice = 5;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Serials(c, l.ContorSec), (std::vector<double>{1}));
    // another article: the rows follow it
    l.Article = "A2";
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Scalar(R"(SELECT "Cod_articol" FROM "Serie")").toString(), "A2");
    // off deletes, on again numbers afresh
    l.Serials = false;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_TRUE(Serials(c, l.ContorSec).empty());
    l.Serials = true;
    ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
    EXPECT_EQ(Serials(c, l.ContorSec).size(), 1u);
    // The sum is 0 because the new row starts without a supplier serial; the 100 typed earlier
    // went with the deleted row.
    EXPECT_EQ(Scalar(R"(SELECT SUM("SerieFurn") FROM "Serie")").toDouble(), 0);
    // rounding half to even; nothing for 0 or less
    for (auto [qty, rows] : {std::pair{2.5, 2}, {3.5, 4}, {0.4, 0}, {-3.0, 0}}) {
        ReceiptLine n = Line(c, "A3", 1, qty);
        n.Serials = true;
        n = svc.PostLine(n).Line;
        EXPECT_EQ(svc.SerialCount(c, n.ContorSec), rows) << qty;
        // The planned number of units and the rows really written must agree, so both are compared
        // with the same expectation.
        EXPECT_EQ(SerialUnits(qty), rows);
    }
    // deleting the line deletes its rows; a line without serials has none
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    EXPECT_EQ(svc.SerialCount(c, l.ContorSec), 0);
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Serie")").toInt(), 0);
}

TEST_P(ReceiptServiceTest, SerialCapWarns)
{
    Settings.OrdersEnabled = false;
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 1, 65536);
    l.Serials = true;
    const ReceiptLinePostResult r = svc.PostLine(l);
    ASSERT_TRUE(r.Outcome.Ok());
    // Hitting the cap is a note on a successful post, not a refusal. The note names the units
    // asked for, while the rows written stop at the cap.
    EXPECT_EQ(r.Notes, QStringList{ReceiptMsg::SerialsCapped(65536)});
    EXPECT_EQ(svc.SerialCount(c, r.Line.ContorSec), kMaxSerialsPerLine);
    EXPECT_EQ(Scalar(R"(SELECT MAX("Serie") FROM "Serie")").toDouble(), kMaxSerialsPerLine);
}

TEST_P(ReceiptServiceTest, AFailedWriteLeavesStockOrdersAndSerialsUnchanged)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    ReceiptLine l = Line(c, "A1", 4, 3);
    l.OrderContor = 7;
    l.Serials = true;
    l = svc.PostLine(l).Line;
    const QString before = Snapshot();
    // A stored line is rewritten last: a currency longer than the field refuses it after
    // the order, serial and stock statements ran.
    ReceiptLine bad = l;
    // Order 8 has exactly 5 open, so the order check passes. With a larger quantity the post would
    // be refused early and the failing write would not be reached.
    bad.Qty = 5;
    bad.OrderContor = 8;
    bad.Currency = "EURO";
    EXPECT_THROW(svc.PostLine(bad), EDatabaseError);
    // The exception must not leave a transaction open, or the posts that follow would join it and
    // their work would hang on it.
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Snapshot(), before);
    ReceiptLine badNew = Line(c, "A1", 4, 2);
    badNew.OrderContor = 7;
    badNew.Serials = true;
    badNew.Currency = "EURO";
    EXPECT_THROW(svc.PostLine(badNew), EDatabaseError);
    EXPECT_EQ(Snapshot(), before);
    // A new line is inserted right after its order move (its serial rows need its number):
    // a stock write failing after the line and its serial rows leaves everything as it was.
    if (IsPg()) {
        Db().ExecRaw("CREATE FUNCTION gp_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disc plin'; END $$ LANGUAGE plpgsql");
        Db().ExecRaw("CREATE TRIGGER gp_fail BEFORE INSERT ON \"Stoc\" FOR EACH ROW EXECUTE FUNCTION gp_fail()");
    } else {
        Db().ExecRaw("CREATE TRIGGER gp_fail BEFORE INSERT ON \"Stoc\" BEGIN SELECT RAISE(ABORT, 'disc plin'); END");
    }
    // No stock row exists at price 4.5, so this post has to insert one and meets the trigger. At
    // price 4 the row is already there and might just be updated. The 2 units fit the 5 open on
    // order 7, so no refusal gets in first.
    ReceiptLine failing = Line(c, "A1", 4.5, 2);
    failing.OrderContor = 7;
    failing.Serials = true;
    EXPECT_THROW(svc.PostLine(failing), EDatabaseError);
    EXPECT_EQ(Snapshot(), before);
}

TEST_P(ReceiptServiceTest, CallsJoinTheCallersTransaction)
{
    TReceiptService svc = Service();
    const QString before = Snapshot();
    {
        // The inner block matters: leaving it without a commit destroys the transaction and rolls
        // it back before the checks below. The service calls inside must therefore not commit on
        // their own.
        TTransaction tr(Db());
        const double c = svc.NewDocument(Today).Header.Contor;
        ReceiptLine l = Line(c, "A1", 4, 3);
        l.OrderContor = 7;
        l.Serials = true;
        ASSERT_TRUE(svc.PostLine(l).Outcome.Ok());
        EXPECT_EQ(StockOf("A1", 4), 3.0);
        // a refused line inside the transaction undoes only itself
        ReceiptLine more = Line(c, "A1", 4, 30);
        more.OrderContor = 8;
        EXPECT_FALSE(svc.PostLine(more).Outcome.Ok());
        // Order 7 still shows 8 - 3 = 5, so the refusal did not roll back the line posted before
        // it in the same transaction.
        EXPECT_EQ(OrderOpen(7), 5.0);
        // no commit: everything goes
    }
    EXPECT_EQ(Snapshot(), before);
    // The snapshot does not read document headers, so the rollback of the header is checked on its
    // own.
    EXPECT_FALSE(Service().ReadHeader(1).has_value());
}

TEST_P(ReceiptServiceTest, DeleteDocumentReversesEveryLine)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    // Taken after the document is drawn. That works because the snapshot leaves out the header,
    // which is gone by the second comparison.
    const QString before = Snapshot();
    // The two lines take all 8 of order 7 and all 5 of order 8, so both order rows vanish and the
    // units meet in one stock row of 13. Deleting the document has to create both order rows again
    // and empty the shared stock row in two steps.
    ReceiptLine a = Line(c, "A1", 4, 8);
    a.OrderContor = 7;
    a.Serials = true;
    ASSERT_TRUE(svc.PostLine(a).Outcome.Ok());
    ReceiptLine b = Line(c, "A1", 4, 5);
    b.OrderContor = 8;
    ASSERT_TRUE(svc.PostLine(b).Outcome.Ok());
    EXPECT_EQ(StockOf("A1", 4), 13.0);
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(OrderOpen(7), 8.0);
    EXPECT_EQ(OrderOpen(8), 5.0);
}

// A receipt with supplier payments is not deleted, as an issue document with payments is
// not: its payments would drop out of every list, or pass to the next receipt of its id.
// Without them it goes, and its id with it when it is the newest.
TEST_P(ReceiptServiceTest, AReceiptWithSupplierPaymentsIsNotDeleted)
{
    TReceiptService svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    // The payments inserted below carry supplier code S1 along with the document id, so the
    // receipt gets the same supplier. It is written directly, which avoids the header checks.
    Db().Exec(R"(UPDATE "Doc_in" SET "Furnizor" = 'S1' WHERE "Contor" = ?)", {c});
    ASSERT_TRUE(svc.PostLine(Line(c, "A1", 4, 3)).Outcome.Ok());
    struct Case {
        const char* what;
        const char* payment;
        const char* table;
    } cases[] = {
        {"in lei", R"(INSERT INTO "Splpay" ("Cod_furn", "Contor_document", "Data_platii", "Suma") VALUES ('S1', ?, ?, 20))",
         "Splpay"},
        {"in a currency", R"(INSERT INTO "Splvpay" ("Cod_furn", "Contor_document", "Valuta", "Data_platii", "Suma")
                             VALUES ('S1', ?, 'EUR', ?, 10))",
         "Splvpay"},
    };
    for (const auto& k : cases) {
        Db().Exec(k.payment, {c, Today});
        const QString before = Snapshot();
        const TOutcome o = svc.DeleteDocument(c);
        EXPECT_EQ(o.Message(), DocMsg::HasForeignPayments) << k.what;
        EXPECT_EQ(Snapshot(), before) << k.what;
        EXPECT_TRUE(svc.ReadHeader(c).has_value()) << k.what;
        // A refused deletion must not give the id back either, or the next receipt would draw the
        // same one.
        EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), c) << k.what;
        // Removes the payment so that the next case is refused because of its own table, and so
        // that the deletion after the loop can pass.
        Db().Exec(QString(R"(DELETE FROM "%1")").arg(k.table));
    }
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_FALSE(svc.ReadHeader(c).has_value());
    EXPECT_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), c - 1);
}

}  // namespace

// The parameterized tests above are patterns that run once parameter values are supplied, which
// here means running them for the database engines.
INSTANTIATE_DB_TEST(ReceiptServiceTest);
