/*
 * Writes known documents into a test database so that report tests can compare printed rows and
 * sums with hand-worked numbers. SetUp fills the settings and the name tables, IssueDoc and
 * ReceiptDoc each take one document through its service, and Firm combines them into a fixed set
 * for March 2026. Firm posts everything first and only then blanks or deletes rows by direct SQL.
 * A derived fixture may call Firm or post its own documents, as long as SetUp has run before.
 */
#pragma once
// A small firm whose documents are written through the document services: issues and
// receipts in a period, with a line whose VAT is blank, a line of an article deleted from
// the catalog afterwards, lines of a group missing from the group table, a client, a
// supplier and an agent missing from their tables.
#include "documents/document_service.h"
#include "documents/receipt_service.h"
#include "platform/core/formats.h"
#include "stock_fixture.h"

// Formats an expected amount with two decimals, in the form the rendered pages are compared with.
inline QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}

class DocListsFixture : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // TearDown puts the default limits back, so the change does not outlive the test.
        UseMinimalPasswordHashLimits();
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.InvoiceSeries = "FA";
        // The first FCT issue of a test takes this number, and one test looks for "FCT 100" in the
        // printed document column.
        Settings.InvoiceFirstNumber = 100;
        Settings.InvoiceLastNumber = 900;
        // Expected sums carry decimals, such as a VAT of 6.84.
        Settings.RoundToUnits = false;
        Warehouse("G1", "Magazin");
        Warehouse("G2", "Depozit");
        Group("GR", "Grupa unu");  // GS has no row in the group table
        // The last argument is the VAT rate in percent. A sale of 2 at 15 thus gives 30 x 19% =
        // 5.70 of VAT.
        CatalogArticle("GR", "A1", "Surub", 19);
        CatalogArticle("GS", "B1", QString::fromUtf8("Şurub mic"), 19);   // cedilla form
        CatalogArticle("GR", "A3", "Cui 50% zinc", 0);                     // deleted after its lines
        // Shares the code A1 with an article of group GR, so an article is identified by group and
        // code together, never by code alone.
        CatalogArticle("GS", "A1", QString::fromUtf8("Șurub mare"), 0);   // comma form
        CatalogArticle("GR", "A5", "Cui 500", 0);
        Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES ('C1', 'Client unu'), ('C2', 'Client doi')");
        Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES ('F1', 'Furnizor unu'), ('F2', 'Furnizor doi')");
        // Only AB gets a user row. Documents of agent CD therefore show how a missing name is
        // printed.
        Db().Exec("INSERT INTO \"User\" (\"Init\", \"Name\", \"Acces\") VALUES ('AB', 'Ana Bog', 0)");
    }
    void TearDown() override
    {
        UseDefaultPasswordHashLimits();
        StockFixture::TearDown();
    }
    // Adds one catalog row, with the unit and the excise rate the same for all of them.
    void CatalogArticle(const QString& g, const QString& c, const QString& name, double vat)
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\", \"Coef_TVA\", \"Coef_accize\") "
                  "VALUES (?, ?, ?, 'buc', ?, 0)",
                  {g, c, name, vat});
    }

    // An issue document through the issue service: its header, then its lines.
    struct TOut {
        QString Wh, Grp, Art;
        // Buy, Sale and Ref are unit prices and go to the purchase, sale and currency price of the
        // line.
        double Qty, Buy, Sale, Ref;
    };
    // Takes the document through the steps in order: new header, type, lines, header. Failed steps
    // are reported without stopping, so later ones still run and the key is returned in any case.
    double IssueDoc(const QDate& reg, const QString& tip, const QString& client, const QString& agent,
                    const std::vector<TOut>& lines)
    {
        TDocumentService svc(Db(), DocPolicy::Issue(), Settings, TLoggedUser{agent, agent, 0}, reg);
        const NewDocResult n = svc.NewDocument(reg);
        EXPECT_TRUE(n.Outcome.Ok()) << n.Outcome.Message().toStdString();
        DocHeader h = n.Header;
        // The number and the due date depend on the type, so they come from this result and are
        // copied into the header by hand.
        const TypeChangeResult t = svc.SetType(h, tip);
        EXPECT_TRUE(t.Outcome.Ok()) << t.Outcome.Message().toStdString();
        h.Tip = tip;
        h.Number = t.Number;
        h.DueDate = t.DueDate;
        h.Client = client;
        h.Agent = agent;
        for (const TOut& l : lines) {
            DocLine d;
            d.Contor = h.Contor;
            d.Warehouse = l.Wh;
            d.Group = l.Grp;
            d.Article = l.Art;
            d.Qty = l.Qty;
            d.PurchasePrice = l.Buy;
            d.SalePrice = l.Sale;
            d.CurrencyPrice = l.Ref;
            // The type is passed along with the line because the header has not been posted at
            // this point.
            const LinePostResult r = svc.PostLine(d, tip);
            EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
        }
        // The header is posted once it has lines.
        const TOutcome o = svc.PostHeader(h, PaidInput{});
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
        return h.Contor;
    }

    // Values are given by position, so the order of the fields matters to every caller. Lei is the
    // unit price in lei.
    struct TIn {
        QString Wh, Grp, Art;
        double Qty, Lei;
        QString Currency;
        double CurPrice, Ref, Vat;
        QString Agent;
    };
    // The signed-in user is AB for every receipt. The agent belongs to the line and may be someone
    // else.
    double ReceiptDoc(const QDate& reg, const QString& tip, const QString& supplier, const std::vector<TIn>& lines)
    {
        TReceiptService svc(Db(), Settings, TLoggedUser{"AB", "Ana Bog", 0}, reg);
        const ReceiptNewResult n = svc.NewDocument(reg);
        EXPECT_TRUE(n.Outcome.Ok()) << n.Outcome.Message().toStdString();
        ReceiptHeader h = n.Header;
        h.Tip = tip;
        h.Supplier = supplier;
        for (const TIn& l : lines) {
            ReceiptLine r;
            r.Contor = h.Contor;
            r.Warehouse = l.Wh;
            r.Group = l.Grp;
            r.Article = l.Art;
            r.Qty = l.Qty;
            r.LeiPrice = l.Lei;
            r.Currency = l.Currency;
            // For a line without a currency, the CurPrice and Ref given by the caller are ignored.
            if (!l.Currency.isEmpty()) {
                r.CurrencyPrice = l.CurPrice;
                r.RefPrice = l.Ref;
            }
            // This is the VAT amount of the whole line, not a rate: 5 x 4 = 20 at 19% is passed as
            // 3.8.
            r.Vat = l.Vat;
            r.Agent = l.Agent;
            const ReceiptLinePostResult p = svc.PostLine(r);
            EXPECT_TRUE(p.Outcome.Ok()) << p.Outcome.Message().toStdString();
        }
        const TOutcome o = svc.PostHeader(h);
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
        return h.Contor;
    }

    // The firm of the listings' tests (period 1-31 March 2026).
    void Firm()
    {
        ReceiptDoc(QDate(2026, 2, 20), "FCT", "F1", {{"G1", "GR", "A1", 50, 10, "", 0, 0, 0, "AB"}});  // before the period
        // In lei the lines are worth 10 x 10 = 100, 5 x 4 = 20 and 4 x 1 = 4. With the 2 x 5 = 10
        // of the next receipt the period totals 134.
        inDoc1 = ReceiptDoc(QDate(2026, 3, 1), "FCT", "F1",
                            {{"G1", "GR", "A1", 10, 10, "EUR", 2, 2.5, 19, "AB"},
                             {"G1", "GS", "B1", 5, 4, "", 0, 0, 3.8, "AB"},
                             {"G1", "GR", "A3", 4, 1, "", 0, 0, 0, "AB"}});
        inDoc2 = ReceiptDoc(QDate(2026, 3, 3), "AVZ", "F2", {{"G2", "GS", "A1", 2, 5, "EUR", 1, 1.2, 0, "CD"}});
        // At cost 20 + 4 + 3 = 27, at sale price 30 + 6 + 6 = 42. The AE issue below adds 15 and
        // 28, giving 42 and 70 for the period.
        outDoc1 = IssueDoc(QDate(2026, 3, 2), "FCT", "C1", "AB",
                           {{"G1", "GR", "A1", 2, 10, 15, 3}, {"G1", "GS", "B1", 1, 4, 6, 1.2}, {"G1", "GR", "A3", 3, 1, 2, 0.4}});
        outDoc2 = IssueDoc(QDate(2026, 3, 5), "AE", "C2", "CD", {{"G2", "GR", "A1", 1, 10, 20, 4}, {"G2", "GS", "A1", 1, 5, 8, 2}});
        IssueDoc(QDate(2026, 4, 1), "FCT", "C1", "AB", {{"G1", "GR", "A1", 1, 10, 15, 3}});   // after the period
        // Imported data may hold a blank VAT; the article, the client, the supplier go.
        Db().Exec("UPDATE \"Item_out\" SET \"TVA\" = NULL WHERE \"Contor\" = ? AND \"Cod_articol\" = 'A1' AND \"Cod_grupa\" = 'GR'",
                  {outDoc2});
        Db().Exec("UPDATE \"Item_in\" SET \"TVA\" = NULL WHERE \"Contor\" = ? AND \"Cod_articol\" = 'A3'", {inDoc1});
        // Deleted only after posting, so the document lines stay and still carry GR/A3, C2 and F2
        // with no row behind them.
        Db().Exec("DELETE FROM \"Catalog\" WHERE \"Grupa\" = 'GR' AND \"Cod\" = 'A3'");
        Db().Exec("DELETE FROM \"Client\" WHERE \"Cod_client\" = 'C2'");
        Db().Exec("DELETE FROM \"Furn\" WHERE \"Cod_furnizor\" = 'F2'");
    }
    // Document keys, zero until Firm has run.
    double inDoc1 = 0, inDoc2 = 0, outDoc1 = 0, outDoc2 = 0;
    const QDate From{2026, 3, 1}, To{2026, 3, 31};
};
