// Every printed form and report, printed as a user prints it: its launcher's presets, the
// print settings dialog as it opens for a user with no saved font (its proposal accepted),
// then the form, previewed. The firm's texts fill their fields. On every page no text may
// lie over another, cross a frame or a ruled line, or pass the paper's printable area, and
// no caption or figure may be cut at its field's edge.
//
// The test program runs under two font set-ups (tests/CMakeLists.txt): only the fonts the
// project installs, and those with the URW base fonts beside them; the folder of the
// fontconfig file it is given names it ("fonts-project", "fonts-urw").
// GP_LAYOUT_PDF=<folder> writes every print there as a PDF for a look.
#include "firm_fixture.h"

#include "commerce/client_payments_model.h"
#include "commerce/client_receivables.h"
#include "commerce/offer_form.h"
#include "commerce/payment_reports.h"
#include "commerce/sales_targets_report.h"
#include "commerce/supplier_payables.h"
#include "controls/date_dialogs.h"
#include "controls/date_edit.h"
#include "controls/print_settings.h"
#include "editors/proforma_editor.h"
#include "editors/receipt_editor.h"
#include "platform/core/messages.h"
#include "platform/report/report.h"
#include "printing/issue_forms.h"
#include "printing/order_form.h"
#include "printing/print_plan.h"
#include "reports/accounting_journal.h"
#include "reports/balance_reports.h"
#include "reports/daily_sales.h"
#include "reports/document_lists.h"
#include "reports/inout_totals.h"
#include "reports/order_reports.h"
#include "reports/payment_registers.h"
#include "reports/sales_pivots.h"
#include "reports/select_dialogs.h"
#include "reports/stock_reports.h"
#include "reports/total_stock.h"
#include "reports/vat_journals.h"
#include "support/layout_check.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTimer>
#include <functional>
#include <map>

namespace {

// The font set-up of this run: "project", "urw", or empty when none was given.
QString FontSetup()
{
    // For a path ending in fonts-urw/fonts.conf the folder is "fonts-urw", and dropping the six
    // characters of "fonts-" leaves "urw". A folder with another name gives an empty result.
    const QString dir = QFileInfo(qEnvironmentVariable("FONTCONFIG_FILE")).dir().dirName();
    return dir.startsWith("fonts-") ? dir.mid(6) : QString();
}

// Answers every modal dialog a launcher shows as the user would: the period and the date of
// the firm's documents, everything else confirmed as proposed.
class TDialogAnswers {
public:
    TDialogAnswers(const QDate& from, const QDate& to, const QDate& date)
    {
        // A modal dialog blocks its caller but runs its own event loop, which still delivers timer
        // ticks. That is how an answer arrives while the launcher waits, with at most one dialog
        // answered per tick.
        m_timer.setInterval(5);
        // The dates are captured by value, and the connection ends with the timer, so nothing is
        // answered once this object is gone.
        QObject::connect(&m_timer, &QTimer::timeout, [from, to, date] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog can be the active modal widget before it is on screen; it is then left for
            // a later tick.
            if (!d || !d->isVisible()) return;
            if (auto* i = qobject_cast<TIntervalDlg*>(d)) {
                i->FirstDateEdit->SetValue(from);
                i->LastDateEdit->SetValue(to);
            } else if (auto* s = qobject_cast<TSelDateDlg*>(d)) {
                s->DateEdit->SetValue(date);
            }
            // Dialogs of other types reach this line unchanged, which confirms whatever they
            // propose.
            d->accept();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

}  // namespace

// Runs each print through hooks in place of the real dialogs and preview window. Print() names the
// current print and starts it, the print dialog hook notes the settings and asks for a preview,
// and the preview hook calls check(), which examines the pages and adds to the result stored under
// that name. The test body then judges the stored results.
class PrintedFormsLayoutTest : public FirmFixture {
protected:
    void SetUp() override
    {
        FirmFixture::SetUp();
        // With no firm in the database there is nothing to print, so the hooks are not installed
        // either.
        if (IsSkipped() || HasFatalFailure()) return;
        // Number and date formats are global, and an earlier test may have changed them; printed
        // widths depend on them.
        FormatSettings() = TFormatSettings();
        ResetPrintSettings();  // a user with no saved font
        // The label and orientation are noted before the dialog is confirmed, so the result shows
        // what was proposed. Choosing preview sends the report to the preview handler below.
        SetPrintDialogRunner([this](TPrintDialogLogic& d) {
            m_shown = d.FontLabel() + (d.Portrait ? ", portret" : ", peisaj");
            d.SetPreview(true);
            return d.ConfirmPrint();
        });
        // Selection dialogs are confirmed without being touched, so each report runs with the
        // selection it opens with.
        SetSelectionDialogRunner([](QDialog&) { return true; });
        SetPreviewHandler([this](TQuickRep& rep) { check(rep); });
    }
    void TearDown() override
    {
        // The print dialog and preview hooks hold a pointer to this fixture, so they have to be
        // removed before it is destroyed. The rate asker is installed by one of the prints and is
        // cleared here too.
        SetPreviewHandler(nullptr);
        SetPrintDialogRunner(nullptr);
        SetSelectionDialogRunner(nullptr);
        SetInvoiceRateAsker(nullptr);
        ResetPrintSettings();
        CurrentSettings = TSettings();
        FirmFixture::TearDown();
    }

    // Run starts the launcher and returns its own verdict; launchers that return nothing are
    // wrapped to give true.
    struct TPrint {
        QString Name;
        std::function<bool()> Run;
    };
    // Collects over every preview made under one name, since a single print may open more than
    // one.
    struct TResult {
        int Previews = 0;
        int Pages = 0;
        QString Settings;  // as the print settings dialog showed them
        QStringList Faults;
        QList<QStringList> Texts;  // page by page, with places and fonts
    };

    // Every printed form and report of the program.
    std::vector<TPrint> Prints()
    {
        // Nothing is printed here: the list holds closures that run later. They keep copies of the
        // helper lambdas and a reference to the database itself, so they stay valid after this
        // method returns. The plain invoice must stay first, because the test takes the front
        // entry to print again.
        TDatabase& db = Db();
        std::vector<TPrint> p;
        // Prints an issue document the way the document editor's print plan does. Only a copy of
        // the settings gets the pre-printed flag, so the next print starts from the firm's own.
        auto plan = [this, &db](int mask, bool prePrinted) {
            TSettings s = Settings;
            s.PrePrintedForms = prePrinted;
            TPrintDocument doc;
            // Picks the document that fits the form: a voucher mask gives key 34. An invoice with
            // receipt matches none of the three tests and falls through to the invoice, key 31.
            doc.Contor = mask == PrintMask::Receipt ? FiscalReceipt
                         : mask == PrintMask::DispatchNote ? DispatchNote
                         : mask == PrintMask::Voucher      ? Voucher
                                                           : Invoice;
            // The same registration date that issue() stored for the document.
            doc.RegDate = Day;
            doc.Explanation = Explanation;
            TPrintSwitches sw;
            sw.Comment = true;
            sw.Explanation = true;
            TDocumentPrintHooks hooks = DefaultDocumentPrintHooks(nullptr, db, s);
            // A plan that handled only some of the requested forms returns a different mask and
            // counts as failed.
            return RunPrintPlan(db, s, doc, mask, sw, hooks) == mask;
        };
        p.push_back({"factura", [=] { return plan(PrintMask::Invoice, false); }});
        p.push_back({"bon fiscal", [=] { return plan(PrintMask::Receipt, false); }});
        p.push_back({"factura cu chitanta", [=] { return plan(PrintMask::InvoiceWithReceipt, false); }});
        p.push_back({"aviz de insotire", [=] { return plan(PrintMask::DispatchNote, false); }});
        p.push_back({"bon de consum", [=] { return plan(PrintMask::Voucher, false); }});
        p.push_back({"factura in valuta", [this, &db] {
                         // Answers the question for the exchange rate with the EUR rate stored in
                         // "Curs". The asker stays installed until TearDown.
                         SetInvoiceRateAsker([](QWidget*, QString& text) {
                             text = "4.9765";
                             return true;
                         });
                         // The settings have to be chosen before the form is built, and
                         // ApplyPrintSettings then uses them to send it to the preview.
                         if (!ExecutePrintDialog(nullptr)) return false;
                         TDocReportFormPtr f = PrintInvoice(nullptr, db, Settings,
                                                            SeriesNumberText(Settings.InvoiceSeries, 1234567), true,
                                                            true, Invoice);
                         return f && ApplyPrintSettings(f->Rep);
                     }});
        // The launcher's result is not used, so the closure reports success itself; a print that
        // produced nothing is still caught by the test's count of previews. The receipt notes,
        // offers and order below work the same way.
        p.push_back({"chitanta", [this, &db] {
                         DefaultPayHooks().PrintReceipt(nullptr, db, Settings, Invoice, 4567890, Day);
                         return true;
                     }});
        p.push_back({"factura pretiparita", [=] { return plan(PrintMask::Invoice, true); }});
        p.push_back({"aviz pretiparit", [=] { return plan(PrintMask::DispatchNote, true); }});
        p.push_back({"proforma", [this, &db] {
                         TProformaPrintHooks h;
                         // The single = is meant: it switches the footer on and returns true,
                         // which stands for a confirmed options dialog.
                         h.Options = [](bool& footer) { return footer = true; };
                         h.PrintDialog = [] { return ExecutePrintDialog(nullptr); };
                         h.Output = [](TDocReportForm& f) { return ApplyPrintSettings(f.Rep); };
                         bool footer = true;
                         return PrintProformaDocument(nullptr, db, Settings, Proforma, footer, h);
                     }});
        p.push_back({"nota de receptie", [this, &db] {
                         // Twenty days before Day is the registration date receipt() stored for
                         // this document.
                         PrintReceiptDocument(nullptr, db, Settings, ReceiptDoc, Day.addDays(-20));
                         return true;
                     }});
        p.push_back({"nota de receptie amanunt", [this, &db] {
                         PrintRetailReceiptDocument(nullptr, db, Settings, ReceiptDoc, Day.addDays(-20));
                         return true;
                     }});
        p.push_back({"oferta", [this, &db] {
                         PrintOffer(nullptr, db, Settings, TOfferKind::Plain(), Offer);
                         return true;
                     }});
        p.push_back({"oferta cu cantitati", [this, &db] {
                         PrintOffer(nullptr, db, Settings, TOfferKind::WithQuantities(), OfferQty);
                         return true;
                     }});
        p.push_back({"comanda", [this, &db] {
                         PrintOrder(nullptr, db, Order);
                         return true;
                     }});
        // Builds the open items and hands them to the report while `r` still exists, so the report
        // has to finish inside `run`. A failed build gives false, which Print() reports unless a
        // page was previewed.
        auto clients = [this, &db](const std::function<bool(const TOpenItems&)>& run) {
            TClientReceivables r(db, Settings, TLoggedUser{Agent, "Popescu", 1});
            if (!r.Build({From, To, std::nullopt, false}).Ok()) return false;
            return run(r.Items());
        };
        // The supplier period begins a month earlier than the client one, on 10 October, and the
        // reports using this helper pass the same start.
        auto suppliers = [this, &db](TPayablesKind kind, const std::function<bool(const TOpenItems&)>& run) {
            TSupplierPayables r(db, Settings, kind);
            if (!r.Build({From.addMonths(-1), To, false, false}).Ok()) return false;
            return run(r.Items());
        };
        p.push_back({"restante clienti", [=] {
                         return clients([=](const TOpenItems& i) { return RunUFReport(nullptr, i, From, To); });
                     }});
        p.push_back({"rest per client", [=] {
                         return clients([=](const TOpenItems& i) { return RunUF1Report(nullptr, i, Client1, From, To); });
                     }});
        p.push_back({"rest per perioada", [=] {
                         return clients([=](const TOpenItems& i) { return RunUF2Report(nullptr, i, Client1, From, To); });
                     }});
        p.push_back({"facturi neachitate", [=] {
                         return suppliers(TPayablesKind::Lei, [=](const TOpenItems& i) {
                             return RunFurnFactReport(nullptr, i, From.addMonths(-1), To);
                         });
                     }});
        p.push_back({"rest per furnizor", [=] {
                         return suppliers(TPayablesKind::Lei, [=](const TOpenItems& i) {
                             return RunFurnFact1Report(nullptr, i, Supplier1, From.addMonths(-1), To);
                         });
                     }});
        p.push_back({"rest furnizor in perioada", [=] {
                         return suppliers(TPayablesKind::Lei, [=](const TOpenItems& i) {
                             return RunFurnFact2Report(nullptr, i, Supplier1, From.addMonths(-1), To);
                         });
                     }});
        p.push_back({"facturi in valuta neachitate", [=] {
                         return suppliers(TPayablesKind::Currency, [=](const TOpenItems& i) {
                             return RunFurnFactValReport(nullptr, i, From.addMonths(-1), To);
                         });
                     }});
        // Adapts launchers that share one signature. They take the dates by reference and may
        // change them, so each run makes its own copies and none inherits another's period.
        auto period = [this](bool (*run)(QWidget*, QDateTime&, QDateTime&)) {
            return [this, run] {
                QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                return run(nullptr, from, to);
            };
        };
        p.push_back({"realizare target gestiuni", period(&RunTargetReport)});
        p.push_back({"realizare target agenti", period(&RunTargetAReport)});
        // The date is To, after all receipts, issues and payments. The selection starts empty and
        // is new for each run.
        auto stock = [this](bool (*run)(QWidget*, QDateTime&, TCodeSelection&)) {
            return [this, run] {
                QDateTime date(To, QTime(0, 0));
                TCodeSelection wh;
                return run(nullptr, date, wh);
            };
        };
        auto agents = [this](bool (*run)(QWidget*, QDateTime&, TCodeSelection&, TCodeSelection&)) {
            return [this, run] {
                QDateTime date(To, QTime(0, 0));
                TCodeSelection wh, ag;
                return run(nullptr, date, wh, ag);
            };
        };
        p.push_back({"stoc lei", stock(&RunStockValueReport)});
        p.push_back({"stoc valuta", stock(&RunStockCurrencyReport)});
        p.push_back({"stoc fara valoare de vinzare", stock(&RunStockAtDateReport)});
        p.push_back({"stoc pe loturi", stock(&RunStockByLotReport)});
        p.push_back({"stoc pe loturi valuta", stock(&RunStockByLotCurrencyReport)});
        p.push_back({"stoc pe agenti", agents(&RunStockByAgentReport)});
        p.push_back({"stoc pe agenti si loturi", agents(&RunStockByAgentLotReport)});
        p.push_back({"stoc total", [this] {
                         QDateTime date(To, QTime(0, 0));
                         return RunTotalStockReport(nullptr, date);
                     }});
        p.push_back({"stoc total fara gestiuni", [this] {
                         QDateTime date(To, QTime(0, 0));
                         return RunTotalStockNoWarehouseReport(nullptr, date);
                     }});
        p.push_back({"stoc critic", [] { return RunCriticalStockReport(nullptr); }});
        using TBalanceRun = bool (*)(QWidget*, TCodeSelection&, TCodeSelection&, TCodeSelection&, TCodeSelection&,
                                     QDateTime&, QDateTime&);
        // Balance launchers take the four selections before the dates; the article launchers
        // further down take them after, which is why each has its own helper.
        auto balance = [this](TBalanceRun run) {
            return [this, run] {
                TCodeSelection wh, g, c, n;
                QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                return run(nullptr, wh, g, c, n, from, to);
            };
        };
        p.push_back({"balanta", balance(&RunBalanceReport)});
        p.push_back({"balanta de verificare", balance(&RunVerifBalanceReport)});
        p.push_back({"fisa de magazie", balance(&RunWarehouseCardReport)});
        using TTypesRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&, TCodeSelection&);
        using TWhRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&);
        using TArticlesRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&, TCodeSelection&,
                                      TCodeSelection&, TCodeSelection&);
        auto types = [this](TTypesRun run) {
            return [this, run] {
                QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                TCodeSelection wh, t;
                return run(nullptr, from, to, wh, t);
            };
        };
        auto whs = [this](TWhRun run) {
            return [this, run] {
                QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                TCodeSelection wh;
                return run(nullptr, from, to, wh);
            };
        };
        auto articles = [this](TArticlesRun run) {
            return [this, run] {
                QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                TCodeSelection wh, g, c, n;
                return run(nullptr, from, to, wh, g, c, n);
            };
        };
        p.push_back({"iesiri", types(&RunOutDocsReport)});
        p.push_back({"iesiri valuta", types(&RunOutDocsCurrencyReport)});
        p.push_back({"iesiri pe clienti", whs(&RunOutByClientReport)});
        p.push_back({"iesiri pe articole", articles(&RunOutByArticleReport)});
        p.push_back({"iesiri cu adaos", whs(&RunOutMarkupReport)});
        // Asks for a text to search for; Print() supplies it.
        p.push_back({"iesiri articole cautate", whs(&RunOutArticleSearchReport)});
        // Written out because of its extra last argument, which the shared helpers do not pass.
        p.push_back({"vinzari pe agenti", [this] {
                         QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                         TCodeSelection ag, wh;
                         return RunAgentSalesReport(nullptr, from, to, ag, wh, false);
                     }});
        p.push_back({"intrari", types(&RunInDocsReport)});
        p.push_back({"intrari valuta", types(&RunInDocsCurrencyReport)});
        p.push_back({"intrari pe furnizori", whs(&RunInBySupplierReport)});
        p.push_back({"intrari pe articole", articles(&RunInByArticleReport)});
        p.push_back({"intrari pe agenti", [this] {
                         QDateTime from(From, QTime(0, 0)), to(To, QTime(0, 0));
                         TCodeSelection ag, wh;
                         return RunInByAgentReport(nullptr, from, to, ag, wh);
                     }});
        p.push_back({"vinzari zilnice", whs(&RunDailySalesReport)});
        p.push_back({"vinzari zilnice detaliat", period(&RunDailySalesDetailReport)});
        p.push_back({"borderou incasari", period(&RunCashRegisterReport)});
        p.push_back({"plati furnizori lei", [this] {
                         return RunSupplierPaymentsReport(nullptr, QDateTime(From, QTime(0, 0)), QDateTime(To, QTime(0, 0)));
                     }});
        p.push_back({"plati furnizori valuta", [this] {
                         return RunSupplierPaymentsCurrencyReport(nullptr, QDateTime(From, QTime(0, 0)),
                                                                  QDateTime(To, QTime(0, 0)));
                     }});
        p.push_back({"centralizator pe conturi", period(&RunAccountingJournalReport)});
        p.push_back({"jurnal de vinzari", period(&RunSalesJournalReport)});
        p.push_back({"jurnal de cumparari", period(&RunPurchaseJournalReport)});
        p.push_back({"comenzi neonorate pe agenti", [] {
                         TCodeSelection ag;
                         return RunComAgReport(nullptr, ag);
                     }});
        p.push_back({"centralizator de comenzi", [] { return RunCentralizatorReport(nullptr); }});
        p.push_back({"vinzari pe agenti si grupe", period(&RunAgentGroupSalesReport)});
        p.push_back({"vinzari pe gestiuni si grupe", period(&RunWarehouseGroupSalesReport)});
        p.push_back({"intrari si iesiri", [this] {
                         return RunInOutListReport(nullptr, QDateTime(From, QTime(0, 0)), QDateTime(To, QTime(0, 0)));
                     }});
        return p;
    }

    void check(TQuickRep& rep)
    {
        // m_current was set by Print() before the launcher started. Counts and faults are added
        // and not replaced, so several previews of one print add up.
        TResult& r = m_results[m_current];
        ++r.Previews;
        r.Settings = m_shown;
        std::shared_ptr<const TQRPages> pages = rep.Pages();
        // ASSERT leaves only this method, so the test goes on to the remaining prints.
        ASSERT_TRUE(pages) << m_current.toStdString();
        r.Pages += pages->PageCount();
        const QSizeF paper = pages->PaperSize;
        // The paper less its margins, in the units of the page: a sheet 210 wide with margins of
        // 10 on both sides gives a left edge of 10 and a width of 190.
        const QRectF printable(rep.Page.LeftMargin, rep.Page.TopMargin,
                               paper.width() - rep.Page.LeftMargin - rep.Page.RightMargin,
                               paper.height() - rep.Page.TopMargin - rep.Page.BottomMargin);
        const QStringList longTexts = LongTexts();
        // Tells the layout check which texts are data and may be cut. Anything not printed from a
        // label counts as data; a label counts only when it contains one of the firm's long texts,
        // so a cut caption stays a fault.
        auto dataText = [&rep, &longTexts](const TQRPages& pages, const TQRPageItem& it) {
            if (!dynamic_cast<TQRLabel*>(rep.FindItem(pages.SourceName(it)))) return true;
            // Comparing the first twelve characters is enough, and it still works when the end of
            // the text was lost. A supplier's name is found by "FUR- Produca".
            for (const QString& t : longTexts)
                if (it.text.contains(t.left(12))) return true;
            return false;
        };
        for (int i = 0; i < pages->PageCount(); ++i) {
            // Pages are counted from 0 in the code and from 1 in the messages.
            for (const QString& f : LayoutCheck::Faults(*pages, i, printable, dataText))
                r.Faults << QStringLiteral("page %1: %2").arg(i + 1).arg(f);
            // Place, width, font and wording of each text, in page order, make two prints
            // comparable as plain strings. The font is written out in full and not as its index,
            // which could differ between two page sets.
            QStringList texts;
            for (const TQRPageItem& it : pages->Page(i).Items)
                if (it.kind == TQRPageItem::Text)
                    texts << QStringLiteral("%1 %2 %3 %4 %5")
                                 .arg(QRectF(it.rect).left())
                                 .arg(QRectF(it.rect).top())
                                 .arg(QRectF(it.rect).width())
                                 .arg(pages->Fonts[size_t(it.font)].toString(), it.text);
            r.Texts << texts;
        }
        // Written only when the variable is set. The name joins font set-up, database and print,
        // for example urw-pg-factura_in_valuta.pdf, so runs under different set-ups can share a
        // folder.
        const QString dir = qEnvironmentVariable("GP_LAYOUT_PDF");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QString file = m_current;
            file.replace(' ', '_');
            WriteReportPdf(*pages, QStringLiteral("%1/%2-%3-%4.pdf")
                                       .arg(dir, FontSetup().isEmpty() ? QStringLiteral("fonts") : FontSetup(),
                                            IsPg() ? "pg" : "sqlite", file));
        }
    }

    // Runs one print; its results under `name`.
    TResult& Print(const TPrint& p, const QString& name)
    {
        // Has to be set before Run, since check() files its findings under this name.
        m_current = name;
        // Without this, a print that shows no settings dialog would be recorded with the settings
        // of the one before.
        m_shown.clear();
        // An existing entry is not emptied, so each name may be used only once per test; the
        // repeated invoice therefore gets a name of its own.
        TResult& r = m_results[name];
        TScriptedAnswerer answers;
        // The word occurs in the first article's name, "Adeziv flexibil pentru placari", so the
        // search finds something to print.
        answers.inputs = {"flexibil"};  // the article search's text
        // Lives until the end of this method and so answers only dialogs of this print.
        // Single-date dialogs get To, the end of the period.
        const TDialogAnswers dialogs(From, To, To);
        const bool ran = p.Run();
        // A launcher may return false after it has shown its pages, so a preview counts as success
        // too. The message lists the texts the answerer collected, which often hold the reason.
        EXPECT_TRUE(ran || r.Previews > 0) << name.toStdString() << ": " << answers.Texts().join(" | ").toStdString();
        return r;
    }

    QString m_current, m_shown;
    // References into a std::map stay valid when entries are added, which Print() and check() rely
    // on while both hold the same result.
    std::map<QString, TResult> m_results;
};

// The font set-up the test program runs under is the one it is named after.
TEST(PrintedFormsFonts, TheFontSetupIsTheOneNamed)
{
    const QString setup = FontSetup();
    const QStringList families = QFontDatabase::families();
    // The Liberation fonts have to be there under both set-ups, because the layout is measured
    // with them.
    EXPECT_TRUE(families.contains("Liberation Mono")) << families.join(", ").toStdString();
    EXPECT_TRUE(families.contains("Liberation Sans"));
    // The URW font must be present in one set-up and absent in the other; otherwise both runs
    // would measure the same fonts. With no set-up named, neither is demanded.
    if (setup == "urw")
        EXPECT_TRUE(families.contains("Nimbus Mono PS"))
            << "the URW base fonts are not installed here (scripts/install_deps.sh installs them)";
    else if (setup == "project")
        EXPECT_FALSE(families.contains("Nimbus Mono PS")) << families.join(", ").toStdString();
}

TEST_P(PrintedFormsLayoutTest, EveryFormAndReportPrintsWithNothingOverprinted)
{
    const std::vector<TPrint> prints = Prints();
    // Points into `prints`, which is const and outlives every use of the pointer.
    const TPrint* invoice = &prints.front();
    int checked = 0;
    // The checks are EXPECTs, so one bad form does not hide the faults of those after it.
    for (const TPrint& p : prints) {
        TResult& r = Print(p, p.Name);
        // This catches a launcher that claims success without showing anything.
        EXPECT_GE(r.Previews, 1) << p.Name.toStdString();
        EXPECT_GE(r.Pages, 1) << p.Name.toStdString();
        EXPECT_TRUE(r.Faults.isEmpty()) << p.Name.toStdString() << " (" << r.Settings.toStdString() << ", "
                                        << r.Pages << " pages):\n  " << r.Faults.join("\n  ").toStdString();
        // Counts previews and not list entries; the repeated invoice is left out.
        checked += r.Previews;
    }
    // The invoice prints the same after every other print as it did first.
    const TResult& again = Print(*invoice, "factura, din nou");
    // A difference here means that some print left a global changed, such as the saved font or
    // orientation, which the next user of the form would inherit.
    EXPECT_EQ(again.Settings, m_results[invoice->Name].Settings);
    // Compares every text's place, width and font, so even a small shift on a page is noticed.
    EXPECT_EQ(again.Texts, m_results[invoice->Name].Texts);
    RecordProperty("prints", checked);
    std::printf("%d prints checked (%s, %s)\n", checked, qPrintable(FontSetup()),
                IsPg() ? "PostgreSQL" : "SQLite");
}

INSTANTIATE_DB_TEST(PrintedFormsLayoutTest);
