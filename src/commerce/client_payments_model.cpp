/*
 * Keeps what the receivables window needs between its commands: the period it was opened for, the
 * current client and its own copy of the hooks. Open comes first, since the caption, the paid sums
 * and two of the lists read the period it stores; SetCurrentClient comes before the one-client
 * lists. Data work goes to m_service and output goes through the hooks.
 */
#include "commerce/client_payments_model.h"

TReceivablesPeriod TPayDialogState::Period() const
{
    TReceivablesPeriod p;
    p.From = From;
    p.To = To;
    if (DueLimit) p.DueBy = DueBy;
    p.OnlyUnpaid = OnlyUnpaid;
    return p;
}

TClientPaymentsModel::TClientPaymentsModel(TDatabase& db, const TSettings& settings, const TLoggedUser& user,
                                           const QDate& today)
    : m_service(db, settings, user), m_settings(settings), m_user(user), m_today(today), m_hooks(DefaultPayHooks())
{
}

TOutcome TClientPaymentsModel::Open(const TReceivablesPeriod& period)
{
    m_period = period;
    return m_service.Build(period);
}

QString TClientPaymentsModel::Caption() const { return ReceivablesMsg::WindowCaption(m_user, m_period.From, m_period.To); }

TReceiptOutcome TClientPaymentsModel::PrintReceipt(QWidget* owner, const std::optional<TPaymentKey>& current)
{
    TReceiptOutcome r;
    // Leaves before ReceiptNumber is called, so asking without a payment or a valid date draws no
    // number.
    if (!current || !current->Date.isValid()) return r;
    const TSeriesNumber n = m_service.ReceiptNumber(current->Contor, current->Date);
    // Taken over before Ok is tested, so a warning reaches the user whether or not a number came
    // back.
    r.Warning = n.Warning;
    if (!n.Ok) {
        r.Message = n.Message;
        r.IsError = n.IsError;
        return r;
    }
    r.Number = n.Number;
    // Without a hook the outcome still carries the number, but Printed stays false.
    if (m_hooks.PrintReceipt) {
        m_hooks.PrintReceipt(owner, m_service.Database(), m_settings, current->Contor, n.Number, current->Date);
        r.Printed = true;
    }
    return r;
}

void TClientPaymentsModel::AllClientsReport(QWidget* owner)
{
    if (m_hooks.AllClientsReport) m_hooks.AllClientsReport(owner, m_period.From, m_period.To);
}

void TClientPaymentsModel::ClientReport(QWidget* owner)
{
    if (m_hooks.ClientReport) m_hooks.ClientReport(owner, m_client, m_period.From, m_period.To);
}

void TClientPaymentsModel::ClientPeriodReport(QWidget* owner, bool confirmed, const QDate& from, const QDate& to)
{
    if (!confirmed) return;
    if (m_hooks.ClientPeriodReport) m_hooks.ClientPeriodReport(owner, m_client, from, to);
}
