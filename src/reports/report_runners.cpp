#include "reports/report_runners.h"

#include "frame/report_choices.h"
#include "reports/balance_reports.h"
#include "reports/stock_reports.h"
#include "reports/payment_registers.h"
#include "reports/accounting_journal.h"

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
}
