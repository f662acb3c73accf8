/*
 * Builds the ledger that journal and register tests read, and captures what the run procedures
 * print. A test first inserts partners and articles, then posts documents; IssueDoc and ReceiptDoc
 * return the document's Contor, which the payment helpers take to tie a payment to it. Both post
 * the lines of a new document first and its header last. PrintCapture is separate: between Start
 * and Stop it replaces the program's print dialog and preview with functions that count calls and
 * collect page texts. Service failures are recorded as test failures, and the helper continues.
 */
#pragma once
// A firm whose documents and client payments are written through the document, receipt
// and receivables services (supplier payments, which have no service yet, straight into
// their tables), for the journal and register reports.
#include "commerce/client_receivables.h"
#include "controls/print_settings.h"
#include "documents/document_service.h"
#include "documents/receipt_service.h"
#include "platform/core/formats.h"
#include "platform/report/report.h"
#include "reports/report_runners.h"
#include "stock_fixture.h"

#include <algorithm>
#include <vector>

class LedgerFixture : public StockFixture {
protected:
    struct Sale {
        QString Warehouse, Group, Article;
        double Qty, Purchase, Price;
        double Excise = 0;
    };
    struct Buy {
        QString Warehouse, Group, Article;
        double Qty, Price;
        QString GoodsAccount = "371";
        double Vat = 0;
    };

    void SetUp() override
    {
        StockFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Amounts must keep their decimals: tests expect a sale of 10 with 19% VAT as 11.90.
        Settings.RoundToUnits = false;
        Settings.FiscalReceiptSeries = "CF";
        Settings.FiscalReceiptFirstNumber = 1;
        Settings.FiscalReceiptLastNumber = 1000;
        Settings.InvoiceSeries = "FA";
        Settings.InvoiceFirstNumber = 100;
        Settings.InvoiceLastNumber = 900;
    }

    void Client(const QString& code, const QString& name, const QString& account = "4111")
    {
        Db().Exec("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\", \"Cont\", \"Lock\") VALUES (?, ?, ?, ?)",
                  {code, name, account, false});
    }
    void Supplier(const QString& code, const QString& name, const QString& account = "401")
    {
        Db().Exec("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\", \"Cont_creditor\") VALUES (?, ?, ?)",
                  {code, name, account});
    }
    // coefVat is a percentage: with 19, a line of 100 makes a document of 119. The excise
    // coefficient is zero, so the article adds nothing else.
    void VatArticle(const QString& group, const QString& code, const QString& name, double coefVat)
    {
        Db().Exec("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Coef_TVA\", \"Coef_accize\") VALUES (?, ?, ?, ?, 0)",
                  {group, code, name, coefVat});
    }

    // An issue document through the document service; `paid` typed on the header when set.
    // A document whose lines all take goods back is a return, written as returns are.
    double IssueDoc(const QString& tip, const QString& client, const QDate& date, const std::vector<Sale>& lines,
                    std::optional<double> paid = std::nullopt)
    {
        // all_of is true for an empty list, so the emptiness test keeps a document without lines
        // an issue. One line that is not negative is enough to make the whole document an issue.
        const bool ret = !lines.empty() && std::all_of(lines.begin(), lines.end(), [](const Sale& s) { return s.Qty < 0; });
        TDocumentService svc(Db(), ret ? DocPolicy::Return() : DocPolicy::Issue(), Settings, {"AB", "Ana", 0}, date);
        DocHeader h = svc.NewDocument(date).Header;
        for (const Sale& s : lines) {
            DocLine l;
            l.Contor = h.Contor;
            l.Warehouse = s.Warehouse;
            l.Group = s.Group;
            l.Article = s.Article;
            l.PurchasePrice = s.Purchase;
            l.SalePrice = s.Price;
            l.Qty = s.Qty;
            const QString acc[6] = {"371", "607", "4427", "446", "378", "707"};
            for (int i = 0; i < 6; ++i) l.Accounts[i] = acc[i];
            // The lines are posted before the header, each carrying the Contor of the new
            // document. A failure is only recorded with EXPECT, since ASSERT cannot return from a
            // function that gives a value.
            const LinePostResult r = svc.PostLine(l, tip);
            EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
            // Excise is not part of the line posted; it is written afterwards to the row just
            // created, found by the Contor_secundar that the service returned.
            if (s.Excise)
                Db().Exec("UPDATE \"Item_out\" SET \"Acciza\" = ? WHERE \"Contor\" = ? AND \"Contor_secundar\" = ?",
                          {s.Excise, h.Contor, r.Line.ContorSec});
        }
        // A new document starts with a type of its own. Changing it can bring another number and
        // due date, and these must be copied into h, or PostHeader below would post the old ones.
        if (tip != h.Tip) {
            const TypeChangeResult t = svc.SetType(h, tip);
            EXPECT_TRUE(t.Outcome.Ok()) << t.Outcome.Message().toStdString();
            h.Number = t.Number;
            h.DueDate = t.DueDate;
            h.Tip = tip;
        }
        h.Client = client;
        h.Date = date;
        if (ret && !h.Number) h.Number = h.Contor;  // a return's number is typed
        // Without paid an empty PaidInput goes in and the type decides: a CHI of 119 comes out
        // fully paid, an FCT stays open.
        const TOutcome o = svc.PostHeader(h, paid ? PaidInput{true, *paid, false} : PaidInput{});
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
        return h.Contor;
    }

    double ReceiptDoc(const QString& tip, const QString& supplier, const QDate& date, const std::vector<Buy>& lines)
    {
        TReceiptService svc(Db(), Settings, {"AB", "Ana", 0}, date);
        ReceiptHeader h = svc.NewDocument(date).Header;
        for (const Buy& b : lines) {
            ReceiptLine l;
            l.Contor = h.Contor;
            l.Warehouse = b.Warehouse;
            l.Group = b.Group;
            l.Article = b.Article;
            l.Qty = b.Qty;
            l.LeiPrice = b.Price;
            l.CurrencyPrice = b.Price;
            l.GoodsAccount = b.GoodsAccount;
            l.VatAccount = "4426";
            l.Vat = b.Vat;
            const ReceiptLinePostResult r = svc.PostLine(l);
            EXPECT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
        }
        // Here the type is simply set on the header before posting, with no separate step as in
        // IssueDoc.
        h.Tip = tip;
        h.Supplier = supplier;
        h.Date = date;
        const TOutcome o = svc.PostHeader(h);
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
        return h.Contor;
    }

    void ClientPayment(const QString& client, double contor, const QDate& date, double amount, const QString& comment = {})
    {
        TClientReceivables r(Db(), Settings, {"AB", "Ana", 0});
        const TOutcome o = r.RecordPayment({client, contor, date, amount, comment, QString()});
        EXPECT_TRUE(o.Ok()) << o.Message().toStdString();
    }

    void SupplierPayment(const QString& supplier, double contor, const QDate& date, double amount,
                         const QString& comment = {})
    {
        // A direct insert goes past any service rule, so a test can pair a payment with a supplier
        // other than the document's.
        Db().Exec("INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\", \"Comentariu\") "
                  "VALUES (?, ?, ?, ?, ?)",
                  {supplier, contor, date, amount, comment});
    }
    void SupplierCurrencyPayment(const QString& supplier, double contor, const QString& currency, const QDate& date,
                                 double amount)
    {
        Db().Exec("INSERT INTO \"Splvpay\" (\"Cod_furn\", \"Contor_document\", \"Valuta\", \"Data_platii\", \"Suma\") "
                  "VALUES (?, ?, ?, ?, ?)",
                  {supplier, contor, currency, date, amount});
    }

public:
    // Every text of every page, in order (two renderings that print the same compare equal).
    static QStringList AllTexts(const TQRPages& pages)
    {
        QStringList all;
        for (int i = 0; i < pages.PageCount(); ++i) all << pages.Texts(i);
        return all;
    }
};

// The run procedures' print dialogs answered and their previews read as pages instead of
// shown; the program's settings are the test's while it runs.
struct PrintCapture {
    // Must run before a run procedure is looked up, since it registers the runners that
    // FindReportRunner searches. The two functions installed keep a pointer to this object, so it
    // has to stay in place until Stop.
    void Start(const TSettings& settings)
    {
        CurrentSettings = settings;
        PrintPreview = true;
        SetPrintDialogRunner([this](TPrintDialogLogic&) {
            ++printDialogs;
            return printAnswer;
        });
        SetPreviewHandler([this](TQuickRep& rep) {
            auto pages = rep.Prepare();
            // On failure ASSERT leaves only this function, so previews is not raised and the
            // test's count shows it.
            ASSERT_TRUE(pages) << rep.LastError.toStdString();
            previewed << LedgerFixture::AllTexts(*pages);
            ++previews;
        });
        RegisterReportRunners();
    }
    // Removes the installed functions before the object they point to can go away.
    void Stop()
    {
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        CurrentSettings = TSettings();
    }
    bool printAnswer = true;
    int printDialogs = 0, previews = 0;
    QStringList previewed;
};

inline QString Money(double v)
{
    return FormatFloat("#,##0.00", v);
}
