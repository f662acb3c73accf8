#pragma once
// Client receivables: the invoices and fiscal receipts of a period with their value, what
// was paid for them up to the end of the period and what remains, computed once into the
// answer table ANSW_P of the private place (one set-based statement), and the payments
// recorded against them in `Clnpay`.
//
// The computation is the open-items one (commerce/open_items.h, the client ledger). Rules
// kept here (the window only shows what these answer):
//  - a line is worth quantity x sale price + VAT, a blank term counting 0;
//  - the period is on the document date `Data`; with a due-by limit a document is due at
//    `Data_scadenta`, or at its registration date when it has none; without a limit the due
//    date is not looked at;
//  - users of level 1 and 2 see only the documents whose `Agent` holds their initials;
//  - a payment counts when its client and document are the document's and it is dated up to
//    the end of the period (also before its start);
//  - a document is settled when its remaining amount, rounded to the lei decimals, lies
//    within `MoneyEpsilon` of zero; "only unpaid" keeps the others (overpaid ones too);
//  - a document whose client is blank or missing from the catalog is listed under the bare
//    code, or under "(fara client)", so that nothing drops out of the totals.
#include "commerce/open_items.h"
#include "frame/doc_outcome.h"
#include "documents/number_series.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;
struct TSettings;

namespace ReceivablesMsg {
inline const QString Caption = QStringLiteral("Facturi scadente");
inline const QString SelectCaption = QStringLiteral("Selectia facturilor neîncasate");
inline const QString PeriodCaption = QStringLiteral("Selectie restante");
inline const QString NoClient = QStringLiteral("(fara client)");
inline const QString PaymentIncomplete = QStringLiteral("Specificati data si suma achitata!");
inline const QString OpenError = QStringLiteral("Eroare survenita în deschiderea facturilor neîncasate!");
inline const char* SummingDocuments = "Selectez si insumez facturile...";
inline const char* SummingPayments = " Selectez si insumez platile...";
inline const char* Matching = " Asociez facturile cu platile...";
inline const char* SelectingUnpaid = " Selectez facturile neîncasate...";
inline const char* Done = " OK. Selectati clientul si factura neîncasata, apoi inserati înregistrarea de plata.";
// "Interval de timp incorect (<from> - <to>) !"
QString BadInterval(const QDate& from, const QDate& to);
// "Nu exista facturi emise [ de <name>] din <from> pîna în <to> !"
QString NoDocuments(const TLoggedUser& user, const QDate& from, const QDate& to);
// "[<name>: ]Facturi scadente emise din <from> pîna în <to>"
QString WindowCaption(const TLoggedUser& user, const QDate& from, const QDate& to);
}  // namespace ReceivablesMsg

// What the opening dialog chose.
struct TReceivablesPeriod {
    QDate From;
    QDate To;
    std::optional<QDate> DueBy;  // none: the due date is not looked at
    bool OnlyUnpaid = true;
};

// Refused with BadInterval when the period's start is after its end.
TOutcome CheckReceivablesPeriod(const TReceivablesPeriod& period);

// True when a document of this value with this much paid is settled: the difference,
// rounded to the lei decimals, lies within the money epsilon of zero.
bool IsSettled(double value, double paid, const TSettings& settings);

using TReceivableClient = TOpenItemPartner;
using TReceivableDoc = TOpenItem;
using TReceivableTotals = TOpenItemTotals;
using TClientPayment = TOpenItemPayment;

class TClientReceivables {
public:
    static constexpr const char* AnswerTable = "ANSW_P";

    TClientReceivables(TDatabase& db, const TSettings& settings, const TLoggedUser& user);

    // Rebuilds ANSW_P for the period. Refused with NoDocuments when no invoice or fiscal
    // receipt with lines falls in it (ANSW_P is then not left behind).
    TOutcome Build(const TReceivablesPeriod& period);
    // Status texts of the phases.
    std::function<void(const QString&)> OnStatus;

    // The SQL spelling of ANSW_P on the main connection.
    QString TableRef() const;
    // The clients of ANSW_P by name (Romanian order), then code. The SQL behind it, for a
    // query data set: columns "Client", "Nume_client"; one parameter, spelled
    // `placeholder`, for the text "(fara client)".
    std::vector<TReceivableClient> Clients() const;
    QString ClientsSql(const QString& placeholder = QStringLiteral("?")) const;
    // The documents of one client, by date and id.
    std::vector<TReceivableDoc> Documents(const QString& client) const;
    // Sums over ANSW_P: of one client, or of all when `client` is none.
    TReceivableTotals Totals(const std::optional<QString>& client = std::nullopt) const;

    // A payment needs its date (in the years 1..9999) and its amount (0, or a value that is
    // not a number, is no amount).
    static TOutcome CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount);
    // Stores a payment row (checked first); one transaction.
    TOutcome RecordPayment(const TClientPayment& payment);
    // The paid sum of one document of ANSW_P read again from its payments up to the end of
    // the period (after a payment of it was stored, changed or removed).
    void RefreshPaid(const TReceivablesPeriod& period, const QString& client, double contor);
    // The payments of one document, by date and entry order.
    std::vector<TClientPayment> Payments(const QString& client, double contor) const;

    // The cash receipt number of a document's payments of one day (drawn once, then the
    // same for every reprint and every payment of that document on that day).
    TSeriesNumber ReceiptNumber(double contor, const QDate& paymentDate);

    TDatabase& Database() const { return m_db; }
    TOpenItems& Items() { return m_items; }

private:
    void status(const char* text);
    TDatabase& m_db;
    TOpenItems m_items;
    const TSettings& m_settings;
    TLoggedUser m_user;
};

// The indexes the receivables query searches by (created when missing).
void EnsureReceivableIndexes(TDatabase& db);
