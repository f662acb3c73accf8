#include "reports/report_runners.h"

#include "frame/report_choices.h"
#include "reports/balance_reports.h"
#include "reports/stock_reports.h"
#include "reports/total_stock.h"
#include "reports/payment_registers.h"
#include "reports/accounting_journal.h"
#include "reports/vat_journals.h"

namespace {
using TStockRun = bool (*)(QWidget*, QDateTime&, TCodeSelection&);

using TPeriodRun = bool (*)(QWidget*, QDateTime&, QDateTime&);

TReportRunner periodRunner(TPeriodRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.FromDate || !c.ToDate) return false;
        return run(owner, *c.FromDate, *c.ToDate);
    };
}

TReportRunner stockRunner(TStockRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.Date || !c.Warehouses) return false;
        return run(owner, *c.Date, *c.Warehouses);
    };
}
using TAgentRun = bool (*)(QWidget*, QDateTime&, TCodeSelection&, TCodeSelection&);

TReportRunner agentRunner(TAgentRun run)
{
    return [run](QWidget* owner, TReportChoices& c) {
        if (!c.Date || !c.Warehouses || !c.Agents) return false;
        return run(owner, *c.Date, *c.Warehouses, *c.Agents);
    };
}
}  // namespace

namespace {
using TBalanceRun = bool (*)(QWidget*, TCodeSelection&, TCodeSelection&, TCodeSelection&, TCodeSelection&, QDateTime&,
                             QDateTime&);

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
    RegisterReportRunner("TotalStock", [](QWidget* owner, TReportChoices& c) {
        return c.Date && RunTotalStockReport(owner, *c.Date);
    });
    RegisterReportRunner("TotalStockNoWarehouses", [](QWidget* owner, TReportChoices& c) {
        return c.Date && RunTotalStockNoWarehouseReport(owner, *c.Date);
    });
    RegisterReportRunner("CriticalStock", [](QWidget* owner, TReportChoices&) { return RunCriticalStockReport(owner); });
    RegisterReportRunner("Balance", balanceRunner(&RunBalanceReport));
    RegisterReportRunner("DetailedBalance", balanceRunner(&RunVerifBalanceReport));
    RegisterReportRunner("RecordCard", balanceRunner(&RunWarehouseCardReport));
    RegisterReportRunner("CashRegister", periodRunner(&RunCashRegisterReport));
    RegisterReportRunner("SupplierPaymentsLei", [](QWidget* owner, TReportChoices& c) {
        return c.FromDate && c.ToDate && RunSupplierPaymentsReport(owner, *c.FromDate, *c.ToDate);
    });
    RegisterReportRunner("SupplierPaymentsCurrency", [](QWidget* owner, TReportChoices& c) {
        return c.FromDate && c.ToDate && RunSupplierPaymentsCurrencyReport(owner, *c.FromDate, *c.ToDate);
    });
    RegisterReportRunner("AccountingJournal", periodRunner(&RunAccountingJournalReport));
    RegisterReportRunner("SalesJournal", periodRunner(&RunSalesJournalReport));
    RegisterReportRunner("PurchaseJournal", periodRunner(&RunPurchaseJournalReport));
}
