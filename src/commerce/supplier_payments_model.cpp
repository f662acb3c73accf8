/*
 * Passes the window's requests to the payables service and runs its lists through hooks, choosing
 * them by whether the service works by currency. The two supplier lists also take the code last
 * set as current.
 */
#include "commerce/supplier_payments_model.h"

// The default hooks are copied here, so replacing them later does not reach this object.
TSupplierPaymentsModel::TSupplierPaymentsModel(TDatabase& db, const TSettings& settings, TPayablesKind kind,
                                               const QDate& today, const QString& table)
    : m_service(db, settings, kind, table), m_today(today), m_hooks(DefaultFPayHooks())
{
}

TOutcome TSupplierPaymentsModel::Open(const TPayablesPeriod& period) { return m_service.Build(period); }

void TSupplierPaymentsModel::AllSuppliersReport(QWidget* owner)
{
    // A currency window with no CurrencyReport set runs nothing; it does not fall back on the lei
    // list.
    if (m_service.ByCurrency()) {
        if (m_hooks.CurrencyReport) m_hooks.CurrencyReport(owner, m_service);
    } else if (m_hooks.AllSuppliersReport) {
        m_hooks.AllSuppliersReport(owner, m_service);
    }
}

void TSupplierPaymentsModel::SupplierReport(QWidget* owner)
{
    if (!m_service.ByCurrency() && m_hooks.SupplierReport) m_hooks.SupplierReport(owner, m_service, m_supplier);
}

void TSupplierPaymentsModel::SupplierPeriodReport(QWidget* owner, bool confirmed, const QDate& from, const QDate& to)
{
    if (!confirmed || m_service.ByCurrency()) return;
    if (m_hooks.SupplierPeriodReport) m_hooks.SupplierPeriodReport(owner, m_service, m_supplier, from, to);
}
