// The document service on both engines: ids and series numbers, stock effects of lines
// and documents, the payment rule, header checks, rights, kind changes, deletion, discount
// and client locks.
#include "documents/client_lock.h"
#include "documents/document_service.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"

namespace {

class DocumentServiceTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.InvoiceSeries = "FA";
        Settings.InvoiceFirstNumber = 100;
        Settings.InvoiceLastNumber = 900;
        Settings.RoundToUnits = false;
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize", "Cont_marfa",
                     "Cont_TVA_Iesiri") VALUES ('GR', 'A1', 'Surub', 19, 0, '371', '4427'))");
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize") VALUES ('GR', 'A2', 'Piulita', 9, 0))");
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Discount", "Lock") VALUES ('C1', 'Client unu', 5, ?))", {false});
        Db().Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Lock") VALUES ('C2', 'Client blocat', ?))", {true});
    }
    void TearDown() override
    {
        UseDefaultPasswordHashLimits();
        SchemaDbTest::TearDown();
    }

    TDocumentService Service(TLoggedUser user = {"AB", "Ana Bog", 0}, DocPolicy policy = DocPolicy::Issue())
    {
        return TDocumentService(Db(), policy, Settings, user, Today);
    }
    void Stock(const QString& wh, const QString& art, double price, const QString& lot, const QString& agent, double qty)
    {
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES (?, 'GR', ?, ?, ?, ?, ?))",
                  {wh, art, price, lot, agent, qty});
    }
    // Quantity of a stock row by its six fields; nullopt when there is no row.
    std::optional<double> StockOf(const QString& wh, const QString& art, double price, const QString& lot = "",
                                  const QString& agent = "")
    {
        const QVariant v = Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_gestiune" = ? AND "Cod_grupa" = 'GR'
                                     AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = ? AND "Agent" = ?)",
                                  {wh, art, price, lot, agent});
        if (!v.isValid()) return std::nullopt;
        return v.toDouble();
    }
    DocLine Line(double contor, const QString& wh, const QString& art, double price, double qty, double sale = 0)
    {
        DocLine l;
        l.Contor = contor;
        l.Warehouse = wh;
        l.Group = "GR";
        l.Article = art;
        l.PurchasePrice = price;
        l.SalePrice = sale ? sale : price;
        l.Qty = qty;
        return l;
    }
    double Counter() { return Scalar(R"(SELECT "NewCounterOut" FROM "Counter")").toDouble(); }
    int Count(const QString& table, double contor, const QString& field = "Contor")
    {
        return Scalar(QString("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(QuoteIdent(table), QuoteIdent(field)), {contor})
            .toInt();
    }

    TSettings Settings;
    QDate Today{2026, 3, 10};
};

TEST_P(DocumentServiceTest, NewDocumentDrawsIdAndFiscalNumberAndCancelGivesThemBack)
{
    auto svc = Service();
    const NewDocResult a = svc.NewDocument(Today);
    ASSERT_TRUE(a.Outcome.Ok());
    EXPECT_EQ(a.Header.Contor, 1);
    EXPECT_EQ(a.Header.Tip, "CHI");
    EXPECT_EQ(a.Header.Number, 1.0);
    EXPECT_EQ(a.Header.Agent, "AB");
    EXPECT_EQ(a.Header.RegDate, Today);
    EXPECT_EQ(Count("Cfser", 1), 1);

    const NewDocResult b = svc.NewDocument(Today);
    EXPECT_EQ(b.Header.Contor, 2);
    EXPECT_EQ(b.Header.Number, 2.0);
    ASSERT_TRUE(svc.PostLine(Line(2, "G1", "A1", 10, 1), "CHI").Outcome.Ok());

    // Cancelling the newest gives back its id and its fiscal-receipt number.
    ASSERT_TRUE(svc.CancelNewDocument(2).Ok());
    EXPECT_EQ(Counter(), 1);
    EXPECT_EQ(Count("Cfser", 2), 0);
    EXPECT_EQ(Count("Item_out", 2), 0);
    EXPECT_EQ(StockOf("G1", "A1", 10), std::nullopt);  // -1 given back: the row is gone
    EXPECT_EQ(svc.NewDocument(Today).Header.Number, 2.0);  // the number is drawn again

    // Cancelling an older one after a later id was drawn keeps the counter.
    ASSERT_TRUE(svc.CancelNewDocument(1).Ok());
    EXPECT_EQ(Counter(), 2);
    EXPECT_EQ(Count("Doc_out", 1), 0);
}

// A database whose fiscal-receipt series is not set up yet: a new document says nothing and
// leaves its number to be typed; choosing the kind asks for a number and says why there is
// none.
TEST_P(DocumentServiceTest, ANewDocumentWarnsOfAMissingSeriesOnlyWhenANumberIsAskedFor)
{
    Settings.FiscalReceiptSeries.clear();
    Settings.FiscalReceiptFirstNumber = 0;
    Settings.FiscalReceiptLastNumber = 0;
    auto svc = Service();
    const NewDocResult a = svc.NewDocument(Today);
    ASSERT_TRUE(a.Outcome.Ok());
    EXPECT_EQ(a.Header.Tip, "CHI");
    EXPECT_EQ(a.Header.Number, std::nullopt);
    EXPECT_EQ(a.Notes, QStringList());
    EXPECT_EQ(Count("Cfser", 1), 0);

    DocHeader invoice = a.Header;
    invoice.Tip = "FCT";
    const TypeChangeResult back = svc.SetType(invoice, "CHI");
    EXPECT_EQ(back.Notes, QStringList{"Seria de numere pentru chitante fiscale nu este stabilita!\n"
                                      "Stabiliti-o în Setari > Parametri aplicatiei > Serii de acte."});

    // A series that ran out still says so when the document is made.
    Settings.FiscalReceiptSeries = "CF";
    Settings.FiscalReceiptFirstNumber = 1;
    Settings.FiscalReceiptLastNumber = 1;
    auto svc2 = Service();
    ASSERT_TRUE(svc2.NewDocument(Today).Notes.isEmpty());
    EXPECT_EQ(svc2.NewDocument(Today).Notes, QStringList{"Actuala serie de numere de chitanta fiscala s-a epuizat!"});
}

TEST_P(DocumentServiceTest, LineStockEffects)
{
    auto svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    Stock("G1", "A1", 10, "", "", 20);
    Stock("G2", "A1", 10, "", "", 5);

    // A new line takes its quantity out.
    LinePostResult r = svc.PostLine(Line(c, "G1", "A1", 10, 3, 15), "FCT");
    ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
    EXPECT_EQ(r.Line.ContorSec, 1);
    EXPECT_DOUBLE_EQ(r.Line.Vat, 8.55);  // 3 x 15 x 19%
    EXPECT_EQ(StockOf("G1", "A1", 10), 17);

    // Only the quantity changed: only the difference moves.
    DocLine l = r.Line;
    l.Qty = 5;
    ASSERT_TRUE(svc.PostLine(l, "FCT").Outcome.Ok());
    EXPECT_EQ(StockOf("G1", "A1", 10), 15);
    EXPECT_EQ(Count("Item_out", c), 1);

    // Another warehouse: the whole old quantity goes back, the new one out.
    l.Warehouse = "G2";
    ASSERT_TRUE(svc.PostLine(l, "FCT").Outcome.Ok());
    EXPECT_EQ(StockOf("G1", "A1", 10), 20);
    EXPECT_EQ(StockOf("G2", "A1", 10), std::nullopt);  // 5 - 5 is within the epsilon: deleted

    // Another price with no stock row: a negative row is created.
    l.PurchasePrice = 12;
    ASSERT_TRUE(svc.PostLine(l, "FCT").Outcome.Ok());
    EXPECT_EQ(StockOf("G2", "A1", 10), 5);
    EXPECT_EQ(StockOf("G2", "A1", 12), -5);

    // Deleting the line gives it back.
    ASSERT_TRUE(svc.DeleteLine(c, l.ContorSec).Ok());
    EXPECT_EQ(StockOf("G2", "A1", 12), std::nullopt);
    EXPECT_EQ(Count("Item_out", c), 0);
}

// Lines are numbered without a read while one editor types them; a number another editor
// took meanwhile is passed over, and a number freed at the end is given again, as the
// largest plus one gives it. Every line moves its stock once.
TEST_P(DocumentServiceTest, LinesOfOneDocumentFromTwoEditorsGetDistinctNumbers)
{
    auto a = Service();
    auto b = Service();
    const double c = a.NewDocument(Today).Header.Contor;
    Stock("G1", "A1", 10, "", "", 100);
    auto post = [&](TDocumentService& svc) {
        const LinePostResult r = svc.PostLine(Line(c, "G1", "A1", 10, 1), "CHI");
        EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
        return r.Line.ContorSec;
    };
    EXPECT_EQ(post(a), 1);
    EXPECT_EQ(post(a), 2);
    EXPECT_EQ(post(b), 3);
    EXPECT_EQ(post(a), 4);  // 3 was taken by the other editor
    EXPECT_EQ(post(b), 5);
    ASSERT_TRUE(a.DeleteLine(c, 5).Ok());
    EXPECT_EQ(post(a), 5);
    {
        // Inside a caller's transaction the lines join it; its rollback takes them back with
        // their stock (the numbers they had may stay unused).
        TTransaction tr(Db());
        EXPECT_EQ(post(a), 6);
        EXPECT_EQ(post(b), 7);
    }
    EXPECT_EQ(StockOf("G1", "A1", 10), 95);
    const double x = post(b), y = post(a);
    EXPECT_NE(x, y);
    EXPECT_GT(std::min(x, y), 5);
    EXPECT_EQ(Count("Item_out", c), 7);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(DISTINCT "Contor_secundar") FROM "Item_out" WHERE "Contor" = ?)", {c}).toInt(), 7);
    EXPECT_EQ(StockOf("G1", "A1", 10), 93);
}

TEST_P(DocumentServiceTest, IssueTakesTheRowOfItsSixFieldsElseTheFirstOfFour)
{
    auto svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    Stock("G1", "A1", 10, "L1", "XY", 4);
    Stock("G1", "A1", 10, "L2", "AB", 6);

    // Six fields match: that row.
    DocLine l = Line(c, "G1", "A1", 10, 1);
    l.Lot = "L2";
    l.Agent = "AB";
    ASSERT_TRUE(svc.PostLine(l, "CHI").Outcome.Ok());
    EXPECT_EQ(StockOf("G1", "A1", 10, "L2", "AB"), 5);

    // No row of the six: the first row of the four, and the line takes its lot and agent.
    const LinePostResult r = svc.PostLine(Line(c, "G1", "A1", 10, 2), "CHI");
    ASSERT_TRUE(r.Outcome.Ok());
    EXPECT_EQ(r.Line.Lot, "L1");
    EXPECT_EQ(r.Line.Agent, "XY");
    EXPECT_EQ(StockOf("G1", "A1", 10, "L1", "XY"), 2);
    EXPECT_EQ(Scalar(R"(SELECT "Lot" FROM "Item_out" WHERE "Contor" = ? AND "Contor_secundar" = ?)", {c, r.Line.ContorSec}).toString(), "L1");

    // Deleting the document gives every line back to the row it took from.
    ASSERT_TRUE(svc.DeleteDocument(c).Ok());
    EXPECT_EQ(StockOf("G1", "A1", 10, "L1", "XY"), 4);
    EXPECT_EQ(StockOf("G1", "A1", 10, "L2", "AB"), 6);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Stoc")").toInt(), 2);
}

TEST_P(DocumentServiceTest, NegativeQuantityIsRefusedAndMovesNothing)
{
    auto svc = Service();
    const double c = svc.NewDocument(Today).Header.Contor;
    Stock("G1", "A1", 10, "", "", 20);
    const LinePostResult r = svc.PostLine(Line(c, "G1", "A1", 10, -2), "CHI");
    EXPECT_EQ(r.Outcome.Message(), DocMsg::NegativeToReturns);
    EXPECT_EQ(StockOf("G1", "A1", 10), 20);
    EXPECT_EQ(Count("Item_out", c), 0);
    // A line without its required fields moves nothing either.
    DocLine l = Line(c, "G1", "A1", 10, 2);
    l.PurchasePrice.reset();
    EXPECT_EQ(svc.PostLine(l, "CHI").Outcome.Message(), DocMsg::LineIncomplete);
}

TEST_P(DocumentServiceTest, PaymentRowByKind)
{
    auto svc = Service();
    DocHeader h = svc.NewDocument(Today).Header;
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 2, 50), "FCT").Outcome.Ok());  // 100 + 19 VAT
    h.Client = "C1";
    auto payment = [&] { return svc.HeaderPayment(h.Contor); };

    h.Tip = "CHI";
    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    EXPECT_EQ(payment(), 119.0);  // receipts are paid at once
    EXPECT_EQ(Count("Clnpay", h.Contor, "Contor_document"), 1);

    h.Tip = "FCT";
    ASSERT_TRUE(svc.PostHeader(h, {true, 40}).Ok());
    EXPECT_EQ(payment(), 40.0);  // the typed amount, not the value
    EXPECT_EQ(Count("Clnpay", h.Contor, "Contor_document"), 1);

    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    EXPECT_EQ(payment(), std::nullopt);  // nothing typed: an open invoice

    ASSERT_TRUE(svc.MarkPaid(h).Ok());  // "achitat integral"
    EXPECT_EQ(payment(), 119.0);

    // The registration date moves: the row moves with the header.
    h.RegDate = Today.addDays(1);
    ASSERT_TRUE(svc.PostHeader(h, {true, 10}).Ok());
    EXPECT_EQ(payment(), 10.0);
    EXPECT_EQ(Count("Clnpay", h.Contor, "Contor_document"), 1);

    h.Tip = "AE";
    ASSERT_TRUE(svc.PostHeader(h, {true, 10}).Ok());
    EXPECT_EQ(payment(), std::nullopt);
    h.Tip = "EXT";
    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    EXPECT_EQ(payment(), 119.0);
}

TEST_P(DocumentServiceTest, HeaderChecksAndClient)
{
    auto svc = Service();
    DocHeader h = svc.NewDocument(Today).Header;
    EXPECT_EQ(svc.PostHeader(h, {}).Message(), DocMsg::NoLines);
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 1), "CHI").Outcome.Ok());
    h.Date = Today.addDays(1);
    EXPECT_EQ(svc.PostHeader(h, {}).Message(), QString::fromUtf8(DocMsg::DatedInFuture));
    h.Date = Today;
    h.DueDate = Today.addDays(-1);
    EXPECT_EQ(svc.PostHeader(h, {}).Message(), DocMsg::DueBeforeDate);
    h.DueDate = {};
    h.Client = "NOPE";
    EXPECT_EQ(svc.PostHeader(h, {}).Message(), DocMsg::ClientNotInCatalog("NOPE"));
    h.Client = "C1";
    h.Explicatie = "ok";
    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    EXPECT_EQ(svc.ReadHeader(h.Contor)->Explicatie, "ok");
}

TEST_P(DocumentServiceTest, RightsOfLevelOneUsers)
{
    auto owner = Service({"XY", "Xenia", 1});
    DocHeader h = owner.NewDocument(Today).Header;
    const LinePostResult r = owner.PostLine(Line(h.Contor, "G1", "A1", 10, 1), "CHI");
    ASSERT_TRUE(r.Outcome.Ok());

    auto other = Service({"AB", "Ana", 1});
    EXPECT_EQ(other.PostLine(Line(h.Contor, "G1", "A1", 10, 1), "CHI").Outcome.Message(), DocMsg::NoRights);
    EXPECT_EQ(other.DeleteLine(h.Contor, r.Line.ContorSec).Message(), DocMsg::NoRights);
    EXPECT_EQ(other.PostHeader(h, {}).Message(), DocMsg::NoRights);
    EXPECT_EQ(other.DeleteDocument(h.Contor).Message(), DocMsg::NoRights);
    EXPECT_EQ(Count("Item_out", h.Contor), 1);

    auto admin = Service({"AD", "Admin", 0});
    EXPECT_TRUE(admin.PostHeader(h, {}).Ok());
    EXPECT_TRUE(admin.DeleteDocument(h.Contor).Ok());
}

TEST_P(DocumentServiceTest, KindChanges)
{
    auto svc = Service();
    DocHeader h = svc.NewDocument(Today).Header;  // "CHI", fiscal number 1
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 1, 100), "CHI").Outcome.Ok());
    h.Client = "C1";
    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    ASSERT_EQ(svc.HeaderPayment(h.Contor), 119.0);

    // Choosing "FCT" proposes an invoice number and the due date, and writes nothing.
    TypeChangeResult t = svc.SetType(h, "FCT");
    EXPECT_EQ(t.Number, 100.0);
    EXPECT_TRUE(t.NumberFromKind);
    EXPECT_EQ(t.DueDate, Today);
    EXPECT_EQ(Count("Cfser", h.Contor), 1);
    EXPECT_EQ(Count("Fctser", h.Contor), 0);
    EXPECT_EQ(svc.ReadHeader(h.Contor)->Tip, "CHI");

    // Saved: the fiscal row goes and the invoice number is drawn with the header; the
    // payment follows the invoice's rule (only what was typed).
    DocHeader inv = h;
    inv.Tip = "FCT";
    inv.Number = t.Number;
    inv.DueDate = t.DueDate;
    ASSERT_TRUE(svc.PostHeader(inv, {}, t.NumberFromKind).Ok());
    EXPECT_EQ(Count("Cfser", h.Contor), 0);
    EXPECT_EQ(Count("Fctser", h.Contor), 1);
    EXPECT_EQ(svc.ReadHeader(h.Contor)->Number, 100.0);
    EXPECT_EQ(svc.HeaderPayment(h.Contor), std::nullopt);
    EXPECT_EQ(svc.SetType(h, "FCT").Number, 100.0);  // its stored number again

    // To "EXT": number 0, due date cleared, the payment row the document value.
    t = svc.SetType(inv, "EXT");
    EXPECT_EQ(t.Number, 0.0);
    EXPECT_FALSE(t.NumberFromKind);
    EXPECT_FALSE(t.DueDate.isValid());
    DocHeader ext = inv;
    ext.Tip = "EXT";
    ext.Number = t.Number;
    ext.DueDate = t.DueDate;
    ASSERT_TRUE(svc.PostHeader(ext, {}, t.NumberFromKind).Ok());
    EXPECT_EQ(svc.HeaderPayment(h.Contor), 119.0);
    EXPECT_EQ(Count("Fctser", h.Contor), 1);  // the invoice number stays with the document

    // Back to "CHI": a fiscal number drawn when saved.
    t = svc.SetType(ext, "CHI");
    EXPECT_EQ(t.Number, 1.0);
    EXPECT_EQ(Count("Cfser", h.Contor), 0);
    ext.Tip = "CHI";
    ext.Number = t.Number;
    ASSERT_TRUE(svc.PostHeader(ext, {}, t.NumberFromKind).Ok());
    EXPECT_EQ(Count("Cfser", h.Contor), 1);
}

// The number a kind change shows is a proposal: when another document took it before this
// one was saved, the header gets the next one; a series with nothing left refuses the save
// and writes nothing.
TEST_P(DocumentServiceTest, TheNumberOfAKindChangeIsDrawnWhenSaved)
{
    auto svc = Service();
    std::vector<DocHeader> docs;
    for (int i = 0; i < 3; ++i) {
        DocHeader h = svc.NewDocument(Today).Header;
        ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 1, 100), "CHI").Outcome.Ok());
        ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
        docs.push_back(h);
    }
    const auto toInvoice = [&](DocHeader h) {
        const TypeChangeResult t = svc.SetType(h, "FCT");
        h.Tip = "FCT";
        h.Number = t.Number;
        h.DueDate = t.DueDate;
        return std::pair{h, t};
    };
    auto [a, ta] = toInvoice(docs[0]);
    auto [b, tb] = toInvoice(docs[1]);
    EXPECT_EQ(a.Number, 100.0);
    EXPECT_EQ(b.Number, 100.0);
    ASSERT_TRUE(svc.PostHeader(b, {}, tb.NumberFromKind).Ok());
    ASSERT_TRUE(svc.PostHeader(a, {}, ta.NumberFromKind).Ok());
    EXPECT_EQ(svc.ReadHeader(b.Contor)->Number, 100.0);
    EXPECT_EQ(svc.ReadHeader(a.Contor)->Number, 101.0);

    // A number typed after the change is kept; the series row is drawn all the same.
    auto [c, tc] = toInvoice(docs[2]);
    c.Number = 555;
    ASSERT_TRUE(svc.PostHeader(c, {}, false).Ok());
    EXPECT_EQ(svc.ReadHeader(c.Contor)->Number, 555.0);
    EXPECT_EQ(Count("Fctser", c.Contor), 1);

    // Nothing left in the series: refused, the document stays a receipt with its number.
    Settings.InvoiceLastNumber = 103;
    DocHeader d = svc.NewDocument(Today).Header;
    ASSERT_TRUE(svc.PostLine(Line(d.Contor, "G1", "A1", 10, 1, 100), "CHI").Outcome.Ok());
    ASSERT_TRUE(svc.PostHeader(d, {}).Ok());
    auto [e, te] = toInvoice(d);
    ASSERT_TRUE(te.NumberFromKind);
    EXPECT_EQ(e.Number, 103.0);
    Db().Exec(R"(INSERT INTO "Fctser" ("Contor", "Serie", "Number") VALUES (9999, 'FA', 103))");  // taken meanwhile
    EXPECT_EQ(svc.PostHeader(e, {}, te.NumberFromKind).Message(), "Actuala serie de numere de factura s-a epuizat!");
    EXPECT_EQ(svc.ReadHeader(d.Contor)->Tip, "CHI");
    EXPECT_EQ(svc.ReadHeader(d.Contor)->Number, d.Number);
    EXPECT_EQ(Count("Cfser", d.Contor), 1);
}

TEST_P(DocumentServiceTest, DeletionRefusedWithForeignPaymentsAndAtomicOtherwise)
{
    auto svc = Service();
    DocHeader h = svc.NewDocument(Today).Header;
    Stock("G1", "A1", 10, "", "", 10);
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 4, 20), "CHI").Outcome.Ok());
    h.Client = "C1";
    ASSERT_TRUE(svc.PostHeader(h, {}).Ok());
    const TypeChangeResult t = svc.SetType(h, "FCT");
    h.Tip = "FCT";
    h.Number = t.Number;
    ASSERT_TRUE(svc.PostHeader(h, {}, t.NumberFromKind).Ok());  // an invoice series row too
    // A payment recorded later by the payments view.
    Db().Exec(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES ('C1', ?, ?, 5))",
              {h.Contor, Today.addDays(3)});

    EXPECT_EQ(svc.DeleteDocument(h.Contor).Message(), DocMsg::HasForeignPayments);
    EXPECT_EQ(Count("Doc_out", h.Contor), 1);
    EXPECT_EQ(Count("Item_out", h.Contor), 1);
    EXPECT_EQ(StockOf("G1", "A1", 10), 6);

    Db().Exec(R"(DELETE FROM "Clnpay" WHERE "Data_platii" = ?)", {Today.addDays(3)});
    ASSERT_TRUE(svc.DeleteDocument(h.Contor).Ok());
    EXPECT_EQ(Count("Doc_out", h.Contor), 0);
    EXPECT_EQ(Count("Item_out", h.Contor), 0);
    EXPECT_EQ(Count("Clnpay", h.Contor, "Contor_document"), 0);
    EXPECT_EQ(Count("Cfser", h.Contor), 0);
    EXPECT_EQ(Count("Fctser", h.Contor), 0);
    EXPECT_EQ(StockOf("G1", "A1", 10), 10);
    EXPECT_EQ(Counter(), 0);  // the newest and nothing refers to it: given back
}

TEST_P(DocumentServiceTest, DiscountChangesSalePricesAndTaxes)
{
    Settings.RoundToUnits = true;
    auto svc = Service();
    DocHeader h = svc.NewDocument(Today).Header;
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A1", 10, 2, 105), "FCT").Outcome.Ok());
    ASSERT_TRUE(svc.PostLine(Line(h.Contor, "G1", "A2", 10, 1, 50), "FCT").Outcome.Ok());
    ASSERT_TRUE(svc.ApplyDiscount(h.Contor, -10, "FCT", Today).Ok());
    const auto lines = svc.ReadLines(h.Contor);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].SalePrice, 94.0);  // 105 x 0.9 = 94.5 -> 94 (half to even)
    EXPECT_EQ(lines[0].Vat, 36.0);        // 188 x 19% = 35.72 -> 36
    EXPECT_EQ(lines[1].SalePrice, 45.0);
    EXPECT_EQ(lines[1].Vat, 4.0);         // 45 x 9% = 4.05 -> 4
}

TEST_P(DocumentServiceTest, UnlockingAClient)
{
    TClientLocks locks(Db());
    const TLoggedUser user{"AB", "Ana Bog", 1};
    const QDateTime now(Today, QTime(9, 30));
    EXPECT_TRUE(locks.IsLocked("C2"));
    EXPECT_FALSE(locks.IsLocked("C1"));
    EXPECT_FALSE(locks.IsLocked("NOPE"));

    // No code configured: nobody unlocks, not with an empty answer either.
    EXPECT_EQ(locks.Unlock("", user, now, 7, Today, "C2").Message(), LockMsg::NoCode);
    EXPECT_EQ(locks.Unlock("x", user, now, 7, Today, "C2").Message(), LockMsg::NoCode);
    Db().Exec(R"(INSERT INTO "LockPass" ("Master", "Secundar") VALUES ('', ''))");
    EXPECT_EQ(locks.Unlock("", user, now, 7, Today, "C2").Message(), LockMsg::NoCode);

    locks.SetUnlockCode("deschide");
    EXPECT_TRUE(locks.HasUnlockCode());
    EXPECT_NE(Scalar(R"(SELECT "Secundar" FROM "LockPass")").toString(), "deschide");  // stored hashed
    EXPECT_EQ(locks.Unlock("", user, now, 7, Today, "C2").Message(), LockMsg::WrongCode);
    EXPECT_EQ(locks.Unlock("gresit", user, now, 7, Today, "C2").Message(), LockMsg::WrongCode);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "IstoricLock")").toInt(), 0);

    ASSERT_TRUE(locks.Unlock("deschide", user, now, 7, Today, "C2").Ok());
    QSqlQuery q = Db().Exec(R"(SELECT "Data_ora", "Agent", "Observatii", "Numar", "Data", "Client", "Operatie" FROM "IstoricLock")");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "2026-03-10 09:30:00");
    EXPECT_EQ(q.value(1).toString(), "Ana Bog");  // the user who unlocked
    EXPECT_TRUE(q.value(2).toString().isEmpty());
    EXPECT_EQ(q.value(3).toDouble(), 7);
    EXPECT_EQ(q.value(5).toString(), "C2");
    EXPECT_EQ(q.value(6).toString(), "Deblocare temporara");
    EXPECT_TRUE(locks.IsLocked("C2"));  // the flag stays

    // A plain code of an older database still unlocks, and is hashed then.
    Db().Exec(R"(UPDATE "LockPass" SET "Secundar" = 'vechi')");
    ASSERT_TRUE(locks.Unlock("VECHI", user, now, 7, Today, "C2").Ok());
    EXPECT_TRUE(IsPasswordHash(Scalar(R"(SELECT "Secundar" FROM "LockPass")").toString()));
}

}  // namespace

INSTANTIATE_DB_TEST(DocumentServiceTest);
