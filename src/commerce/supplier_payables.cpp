/*
 * Builds the table of supplier documents with what is still owed on them, and checks and stores
 * the payments. The work on the data is done by the open-items object m_items; the code here
 * translates the period and the kind, lei or currency, into a request for it. The kind is fixed at
 * construction and selects the ledger, the line condition and the rounding. Build and IsSettled
 * take the same decimals and threshold, which keeps the table and later settled checks in
 * agreement.
 */
#include "commerce/supplier_payables.h"

#include "commerce/client_receivables.h"
#include "controls/exchange_rates.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

namespace {
// The currency ledger settles on hundredths with a fixed threshold.
constexpr int kCurrencyDecimals = 2;
constexpr double kCurrencyEpsilon = 0.01;
}  // namespace

namespace PayablesMsg {
QString NoDocuments(TPayablesKind kind, const QDate& from, const QDate& to)
{
    // The lei text carries its own trailing space, so the currency sentence, where it is empty,
    // has no double space.
    return QStringLiteral("Nu exista facturi %1primite din %2 pîna în %3!")
        .arg(kind == TPayablesKind::Lei ? QStringLiteral("în lei ") : QString(), DateToStr(from), DateToStr(to));
}

QString WindowCaption(const QDate& from, const QDate& to)
{
    return QStringLiteral("Facturi neachitate în perioada ") + DateToStr(from) + " - " + DateToStr(to);
}

}  // namespace PayablesMsg

TOutcome CheckPayablesPeriod(const TPayablesPeriod& period)
{
    // Equal dates pass, which makes a period of one day valid.
    if (period.From > period.To) return TOutcome::Refused(ReceivablesMsg::BadInterval(period.From, period.To));
    return TOutcome::Success();
}

TOutcome CheckPaymentAccount(const QString& account)
{
    if (!IsValidDottedCode(account.trimmed())) return TOutcome::Refused(PayablesMsg::BadAccount, "Cont_contabil");
    return TOutcome::Success();
}

TSupplierPayables::TSupplierPayables(TDatabase& db, const TSettings& settings, TPayablesKind kind, const QString& table)
    : m_db(db),
      m_settings(settings),
      m_kind(kind),
      m_items(db, kind == TPayablesKind::Lei ? SupplierLeiLedger() : SupplierCurrencyLedger(), table)
{
}

void TSupplierPayables::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

bool TSupplierPayables::IsSettled(double value, double paid) const
{
    if (ByCurrency()) return IsOpenItemSettled(value, paid, kCurrencyDecimals, kCurrencyEpsilon);
    return IsOpenItemSettled(value, paid, m_settings.LeiDecimals, m_settings.MoneyEpsilon);
}

TOutcome TSupplierPayables::Build(const TPayablesPeriod& period)
{
    if (TOutcome o = CheckPayablesPeriod(period); !o) return o;
    // Stored once the interval is accepted but before documents are looked for, so Period()
    // already returns the new period after a NoDocuments refusal.
    m_period = period;
    TOpenItemsRequest r;
    r.From = period.From;
    r.To = period.To;
    r.OnlyUnpaid = period.OnlyUnpaid;
    if (ByCurrency()) {
        // The condition text and its parameters are produced together, so both must end up in the
        // same request.
        r.LineCondition = ForeignCurrencyCondition("I.\"Valuta\"", r.LineParams);
        r.Decimals = kCurrencyDecimals;
        r.Epsilon = kCurrencyEpsilon;
    } else {
        // With the equivalents included the condition stays empty, and lines in every currency
        // count.
        if (!period.IncludeEquivalents) r.LineCondition = DomesticCurrencyCondition(m_db, "I.\"Valuta\"", r.LineParams);
        r.Decimals = m_settings.LeiDecimals;
        r.Epsilon = m_settings.MoneyEpsilon;
    }
    status(ReceivablesMsg::SummingDocuments);
    // Asked with the same request as the build, so a period without matching lines is refused
    // before the table is made.
    if (!m_items.AnyDocument(r)) return TOutcome::Refused(PayablesMsg::NoDocuments(m_kind, period.From, period.To));
    // Both texts are sent ahead of the build because summing and matching happen inside that
    // single call.
    status(ReceivablesMsg::SummingPayments);
    status(ReceivablesMsg::Matching);
    if (period.OnlyUnpaid) status(PayablesMsg::SelectingUnpaid);
    m_items.Build(r);
    status(PayablesMsg::Done);
    return TOutcome::Success();
}

TOutcome TSupplierPayables::CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount,
                                         const QString& account) const
{
    if (TOutcome o = TClientReceivables::CheckPayment(date, amount); !o) return o;
    // The amount may be dereferenced because the shared check above has already refused a missing
    // one.
    if (*amount < 0) return TOutcome::Refused(PayablesMsg::NegativeAmount, "Suma");
    // Any date is taken: a payment counts from its date, also one after the period shown.
    return CheckPaymentAccount(account);
}

TOutcome TSupplierPayables::RecordPayment(const TOpenItemPayment& p)
{
    // An invalid date becomes an absent one, the form in which CheckPayment recognises a date that
    // was not given.
    const std::optional<QDate> date = p.Date.isValid() ? std::optional<QDate>(p.Date) : std::nullopt;
    if (TOutcome o = CheckPayment(date, p.Amount, p.Account); !o) return o;
    m_items.RecordPayment(p);
    return TOutcome::Success();
}
