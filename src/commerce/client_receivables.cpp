/*
 * Builds the answer table of invoices and fiscal receipts for a period, and checks, stores and
 * sums again the payments made on them. Build turns the period, the user's level and the settings
 * into one request; m_items runs it, and this class adds the conditions and messages that belong
 * to receivables. Recording a payment and refreshing the paid sums are separate calls, and the
 * refresh needs the period the table was built for.
 */
#include "commerce/client_receivables.h"

#include "documents/doc_checks.h"
#include "documents/doc_policy.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <cmath>


namespace ReceivablesMsg {
QString BadInterval(const QDate& from, const QDate& to)
{
    return QStringLiteral("Interval de timp incorect (") + DateToStr(from) + " - " + DateToStr(to) + ") !";
}

QString NoDocuments(const TLoggedUser& user, const QDate& from, const QDate& to)
{
    // The user is named from level 1 up, the same level at which Build limits the documents to
    // that agent's own.
    return QStringLiteral("Nu exista facturi emise ") + (user.Level >= 1 ? " de " + user.Name : QString()) + " din " +
           DateToStr(from) + " pîna în " + DateToStr(to) + " !";
}

QString WindowCaption(const TLoggedUser& user, const QDate& from, const QDate& to)
{
    const QString text = "Facturi scadente emise din " + DateToStr(from) + " pîna în " + DateToStr(to);
    return user.Level >= 1 ? user.Name + ": " + text : text;
}
}  // namespace ReceivablesMsg

namespace {
// A null QString would make a null QVariant, and a comparison with SQL NULL matches no row; a
// non-null text keeps it an ordinary comparison.
QVariant keyText(const QString& s) { return QVariant(s.isNull() ? QStringLiteral("") : s); }
}  // namespace

TOutcome CheckReceivablesPeriod(const TReceivablesPeriod& period)
{
    // Equal dates pass, so a period of a single day is allowed.
    if (period.From > period.To) return TOutcome::Refused(ReceivablesMsg::BadInterval(period.From, period.To));
    return TOutcome::Success();
}

bool IsSettled(double value, double paid, const TSettings& settings)
{
    // Takes the same decimals and epsilon that Build puts in its request, so a document is judged
    // by one tolerance in both places.
    return IsOpenItemSettled(value, paid, settings.LeiDecimals, settings.MoneyEpsilon);
}

void EnsureReceivableIndexes(TDatabase& db) { EnsureDocumentDateIndex(db, ClientLedger().DocTable); }

// A private database is replaced by its main one when it has one. m_items is made from m_db and
// not from `db`, so m_db must stay declared before it in the class, because members are
// initialised in the order of their declaration.
TClientReceivables::TClientReceivables(TDatabase& db, const TSettings& settings, const TLoggedUser& user)
    : m_db(db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db),
      m_items(m_db, ClientLedger(), AnswerTable),
      m_settings(settings),
      m_user(user)
{
}

QString TClientReceivables::TableRef() const { return m_items.TableRef(); }

void TClientReceivables::status(const char* text)
{
    if (OnStatus) OnStatus(QString::fromUtf8(text));
}

TOutcome TClientReceivables::Build(const TReceivablesPeriod& period)
{
    // Checked before any query, so reversed dates get their own message and not the one about
    // missing documents.
    if (TOutcome o = CheckReceivablesPeriod(period); !o) return o;
    // Invoices and fiscal receipts; agents see their own; with a limit, due at the due date
    // or else at registration.
    TOpenItemsRequest r;
    r.From = period.From;
    r.To = period.To;
    // The question marks are filled from DocParams in order, so each condition added below must
    // append its value in the same step. For an agent with a due-by limit there are four marks and
    // four values: the two types, the agent and the date.
    r.DocCondition = QStringLiteral("D.\"Tip\" IN (?, ?)");
    r.DocParams = {DocType::Invoice, DocType::FiscalReceipt};
    if (m_user.Level >= 1) {
        r.DocCondition += QStringLiteral(" AND D.\"Agent\" = ?");
        r.DocParams << keyText(m_user.Init);
    }
    if (period.DueBy) {
        r.DocCondition += QStringLiteral(" AND COALESCE(D.\"Data_scadenta\", D.\"Data_inregistrarii\") <= ?");
        r.DocParams << *period.DueBy;
    }
    r.OnlyUnpaid = period.OnlyUnpaid;
    r.Decimals = m_settings.LeiDecimals;
    r.Epsilon = m_settings.MoneyEpsilon;

    status(ReceivablesMsg::SummingDocuments);
    // A period without documents is refused before m_items.Build is called, and the Done text is
    // not sent.
    if (!m_items.AnyDocument(r)) return TOutcome::Refused(ReceivablesMsg::NoDocuments(m_user, period.From, period.To));
    // The single m_items.Build call below does this work, so the steps are announced ahead of it.
    status(ReceivablesMsg::SummingPayments);
    status(ReceivablesMsg::Matching);
    if (period.OnlyUnpaid) status(ReceivablesMsg::SelectingUnpaid);
    m_items.Build(r);
    status(ReceivablesMsg::Done);
    return TOutcome::Success();
}

QString TClientReceivables::ClientsSql(const QString& placeholder) const { return m_items.PartnersSql(placeholder); }

std::vector<TReceivableClient> TClientReceivables::Clients() const { return m_items.Partners(); }

std::vector<TReceivableDoc> TClientReceivables::Documents(const QString& client) const { return m_items.Items(client); }

TReceivableTotals TClientReceivables::Totals(const std::optional<QString>& client) const { return m_items.Totals(client); }

TOutcome TClientReceivables::CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount)
{
    // A payment of 0 pays nothing, and one that is not a number pays nothing either: both are
    // refused like a missing amount.
    if (!date || !date->isValid() || !amount || *amount == 0 || !std::isfinite(*amount))
        return TOutcome::Refused(ReceivablesMsg::PaymentIncomplete);
    // Reached only with a valid date and a finite amount other than 0. A negative amount, say -50,
    // passes as well, and the answer then depends on the date alone.
    return CheckDateStorable(*date, QStringLiteral("Data_platii"));
}

TOutcome TClientReceivables::RecordPayment(const TClientPayment& p)
{
    // An invalid date is turned into no value, and the payment is held to the same CheckPayment as
    // a row typed in the window. Nothing is stored unless it passes.
    const std::optional<QDate> date = p.Date.isValid() ? std::optional<QDate>(p.Date) : std::nullopt;
    if (TOutcome o = CheckPayment(date, p.Amount); !o) return o;
    m_items.RecordPayment(p);
    return TOutcome::Success();
}

std::vector<TClientPayment> TClientReceivables::Payments(const QString& client, double contor) const
{
    return m_items.Payments(client, contor);
}

TSeriesNumber TClientReceivables::ReceiptNumber(double contor, const QDate& paymentDate)
{
    return NextReceiptNumber(m_db, m_settings, contor, paymentDate);
}

void TClientReceivables::RefreshPaid(const TReceivablesPeriod& period, const QString& client, double contor)
{
    // Only the end of the period is passed on; its start and the due-by limit play no part in
    // summing one document again.
    m_items.RefreshPaid(period.To, client, contor);
}
