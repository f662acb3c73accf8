/*
 * Binds the names used by the menu to callables that take the owner window and the user's report
 * choices and start one report. The choices are pointers that may be null, so a callable first
 * checks those its report needs, answers false when one is missing, and otherwise passes them on
 * by reference, which lets the report write changed dates and lists back. Small factories serve
 * the reports that share a parameter list, and the others get a lambda of their own.
 * RegisterReportRunners is the entry point and has to run before a report is looked up by name.
 */
#include "reports/report_runners.h"

#include "frame/report_choices.h"
#include "reports/balance_reports.h"
#include "reports/daily_sales.h"
#include "reports/document_lists.h"
#include "reports/order_reports.h"
#include "reports/stock_reports.h"
#include "reports/total_stock.h"
#include "reports/payment_registers.h"
#include "reports/accounting_journal.h"
#include "reports/vat_journals.h"
#include "reports/sales_pivots.h"
#include "reports/inout_totals.h"

namespace {
using TStockRun = bool (*)(QWidget*, QDateTime&, TCodeSelection&);

using TPeriodRun = bool (*)(QWidget*, QDateTime&, QDateTime&);

// Wraps a report that needs only a period. The function pointer is captured by value, so the
// callable stays usable after this factory has returned.
TReportRunner periodRunner(TPeriodRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        // Both pointers are tested before either is dereferenced. To the caller this false looks
        // the same as that of a report the user cancelled.
        if (!c.FromDate || !c.ToDate) return false;
        return run(owner, *c.FromDate, *c.ToDate);
    };
}

// The same pattern for reports as of a single day: they read c.Date, not the FromDate and ToDate
// pair. The warehouse list may be empty but not null.
TReportRunner stockRunner(TStockRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.Date || !c.Warehouses) return false;
        return run(owner, *c.Date, *c.Warehouses);
    };
}
using TAgentRun = bool (*)(QWidget*, QDateTime&, TCodeSelection&, TCodeSelection&);

// Warehouses and agents have the same type, so the compiler would accept them in either order;
// reports of this shape receive the warehouses first.
TReportRunner agentRunner(TAgentRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.Date || !c.Warehouses || !c.Agents) return false;
        return run(owner, *c.Date, *c.Warehouses, *c.Agents);
    };
}
}  // namespace

namespace {
// The document lists: the period and warehouses of the main window, the types of the
// handler's own list, the agents or the article pick where the menu passes them.
void registerDocumentLists()
{
    using TPeriodRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&);
    using TTypesRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&, TCodeSelection&);
    using TArticlesRun = bool (*)(QWidget*, QDateTime&, QDateTime&, TCodeSelection&, TCodeSelection&, TCodeSelection&,
                                  TCodeSelection&);
    // TPeriodRun here is the alias local to this function, with a warehouse list after the two
    // dates; it hides the two-date alias that periodRunner uses.
    auto period = [](TPeriodRun run) -> TReportRunner {
        return [run](QWidget* owner, TReportChoices& c) {
            if (!c.FromDate || !c.ToDate || !c.Warehouses) return false;
            return run(owner, *c.FromDate, *c.ToDate, *c.Warehouses);
        };
    };
    auto types = [](TTypesRun run) -> TReportRunner {
        return [run](QWidget* owner, TReportChoices& c) {
            if (!c.FromDate || !c.ToDate || !c.Warehouses) return false;
            // OwnList may be null. The report then gets this empty selection, which lives until
            // the report returns, and anything written into it is lost.
            TCodeSelection own;
            return run(owner, *c.FromDate, *c.ToDate, *c.Warehouses, c.OwnList ? *c.OwnList : own);
        };
    };
    auto articles = [](TArticlesRun run) -> TReportRunner {
        return [run](QWidget* owner, TReportChoices& c) {
            if (!c.FromDate || !c.ToDate || !c.Warehouses) return false;
            // The three article picks are optional independently of each other: with ArticleCodes
            // set and Groups null, the report receives the real codes and an empty g.
            TCodeSelection g, a, n;
            return run(owner, *c.FromDate, *c.ToDate, *c.Warehouses, c.Groups ? *c.Groups : g,
                       c.ArticleCodes ? *c.ArticleCodes : a, c.ArticleNames ? *c.ArticleNames : n);
        };
    };
    // The key must stay equal to the name the menu item uses, since nothing but this string ties
    // the two together.
    RegisterReportRunner("IssueDocuments", types(&RunOutDocsReport));
    RegisterReportRunner("IssueDocumentsCurrency", types(&RunOutDocsCurrencyReport));
    RegisterReportRunner("IssuesByClient", period(&RunOutByClientReport));
    RegisterReportRunner("IssuesByArticle", articles(&RunOutByArticleReport));
    RegisterReportRunner("IssuesByArticleTotal", period(&RunOutMarkupReport));
    RegisterReportRunner("IssuesByArticleSelection", period(&RunOutArticleSearchReport));
    // Written out because this report also takes a flag. Agents go before warehouses here, the
    // reverse of agentRunner, and a swap would still compile.
    RegisterReportRunner("SalesByAgent", [](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate || !c.Warehouses || !c.Agents) return false;
        return RunAgentSalesReport(owner, *c.FromDate, *c.ToDate, *c.Agents, *c.Warehouses, c.InvoicesOnly);
    });
    RegisterReportRunner("ReceiptDocuments", types(&RunInDocsReport));
    RegisterReportRunner("ReceiptDocumentsCurrency", types(&RunInDocsCurrencyReport));
    RegisterReportRunner("ReceiptsBySupplier", period(&RunInBySupplierReport));
    RegisterReportRunner("ReceiptsByArticle", articles(&RunInByArticleReport));
    // Agents come first here too, and both lists must be present although one of them may be
    // empty.
    RegisterReportRunner("ReceiptsByAgent", [](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate || !c.Warehouses || !c.Agents) return false;
        return RunInByAgentReport(owner, *c.FromDate, *c.ToDate, *c.Agents, *c.Warehouses);
    });
}

using TBalanceRun = bool (*)(QWidget*, TCodeSelection&, TCodeSelection&, TCodeSelection&, TCodeSelection&, QDateTime&,
                             QDateTime&);

// Every list is required here, unlike in the article lists above, where a missing group or article
// pick becomes an empty one. The four lists share one type, so their order must follow the
// report's own parameters; the dates come last.
TReportRunner balanceRunner(TBalanceRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.Warehouses || !c.Groups || !c.ArticleCodes || !c.ArticleNames || !c.FromDate || !c.ToDate) return false;
        return run(owner, *c.Warehouses, *c.Groups, *c.ArticleCodes, *c.ArticleNames, *c.FromDate, *c.ToDate);
    };
}
}  // namespace

void RegisterReportRunners()
{
    RegisterReportRunner("StockLei", stockRunner(&RunStockValueReport));
    RegisterReportRunner("StockUSD", stockRunner(&RunStockCurrencyReport));
    RegisterReportRunner("StockWithoutSaleValue", stockRunner(&RunStockAtDateReport));
    RegisterReportRunner("StockLotLei", stockRunner(&RunStockByLotReport));
    RegisterReportRunner("StockLotVal", stockRunner(&RunStockByLotCurrencyReport));
    RegisterReportRunner("StocAgenti", agentRunner(&RunStockByAgentReport));
    RegisterReportRunner("AgentiLot", agentRunner(&RunStockByAgentLotReport));
    // The && stops at a null Date, so the dereference on its right is reached only when there is a
    // date; after that the result is the report's own answer.
    RegisterReportRunner("TotalStock", [](QWidget* owner, TReportChoices& c) {
        return c.Date && RunTotalStockReport(owner, *c.Date);
    });
    RegisterReportRunner("TotalStockNoWarehouses", [](QWidget* owner, TReportChoices& c) {
        return c.Date && RunTotalStockNoWarehouseReport(owner, *c.Date);
    });
    // Uses none of the choices, so it starts even when all of them are null.
    RegisterReportRunner("CriticalStock", [](QWidget* owner, TReportChoices&) { return RunCriticalStockReport(owner); });
    RegisterReportRunner("Balance", balanceRunner(&RunBalanceReport));
    RegisterReportRunner("DetailedBalance", balanceRunner(&RunVerifBalanceReport));
    RegisterReportRunner("RecordCard", balanceRunner(&RunWarehouseCardReport));
    registerDocumentLists();
    // Repeats the check of the period and warehouse lists, because the helper that does it is
    // local to registerDocumentLists.
    RegisterReportRunner("DailySalesTotals", [](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate || !c.Warehouses) return false;
        return RunDailySalesReport(owner, *c.FromDate, *c.ToDate, *c.Warehouses);
    });
    RegisterReportRunner("DailySalesDetailed", [](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate) return false;
        return RunDailySalesDetailReport(owner, *c.FromDate, *c.ToDate);
    });
    RegisterReportRunner("CashRegister", periodRunner(&RunCashRegisterReport));
    // The same condition as in periodRunner in its short form: a null date answers false without
    // calling the report.
    RegisterReportRunner("SupplierPaymentsLei", [](QWidget* owner, TReportChoices& c) {
        return c.FromDate && c.ToDate && RunSupplierPaymentsReport(owner, *c.FromDate, *c.ToDate);
    });
    RegisterReportRunner("SupplierPaymentsCurrency", [](QWidget* owner, TReportChoices& c) {
        return c.FromDate && c.ToDate && RunSupplierPaymentsCurrencyReport(owner, *c.FromDate, *c.ToDate);
    });
    RegisterReportRunner("AccountingJournal", periodRunner(&RunAccountingJournalReport));
    RegisterReportRunner("SalesJournal", periodRunner(&RunSalesJournalReport));
    RegisterReportRunner("PurchaseJournal", periodRunner(&RunPurchaseJournalReport));
    RegisterOrderReportRunners();
    RegisterReportRunner("SalesPivotByAgent", periodRunner(&RunAgentGroupSalesReport));
    RegisterReportRunner("SalesPivotByWarehouse", periodRunner(&RunWarehouseGroupSalesReport));
    RegisterReportRunner("InOutTotals", [](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate) return false;
        return RunInOutListReport(owner, *c.FromDate, *c.ToDate);
    });
}
