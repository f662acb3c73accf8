#pragma once
// The state and intents of the receivables window "Facturi scadente": the opening choices
// kept for the run, the build of the answer table, the caption, the client search, the
// cash receipt of a payment and the lists run from the window's buttons. No widgets: the
// window binds to it and shows what it answers; printing and the lists are hooks.
#include "commerce/client_receivables.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What the opening dialog shows and answers; kept for the run (the dialog's own state).
struct TPayDialogState {
    QDate From;
    QDate To;
    QDate DueBy;
    bool DueLimit = false;    // "&Include numai facturile scadente  pîna la data :"
    bool OnlyUnpaid = true;   // "&Afiseaza numai facturile neîncasate"
    // The period these choices give: no due-by limit when the box is not ticked.
    TReceivablesPeriod Period() const;
};

// The printing and the lists reached from the window. Unset: the command does nothing.
struct TPayHooks {
    // Prints (after the print settings dialog) the cash receipt `number` of the payments of
    // document `contor` on `paymentDate`.
    std::function<void(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, double number,
                       const QDate& paymentDate)>
        PrintReceipt;
    // "&Restante" / "&Listeaza": every client's open documents of the window's period.
    std::function<void(QWidget* owner, const QDate& from, const QDate& to)> AllClientsReport;
    // "Rest per c&lient": one client's open documents of the window's period.
    std::function<void(QWidget* owner, const QString& client, const QDate& from, const QDate& to)> ClientReport;
    // "Rest per &perioada": one client's documents dated within the dialog's period.
    std::function<void(QWidget* owner, const QString& client, const QDate& from, const QDate& to)> ClientPeriodReport;
};
// The hooks new windows take: the receipt goes to the print settings dialog and the cash
// receipt form `PrintPaymentReceipt`; the lists are those of commerce/payment_reports.h over
// the window's answer table. Tests replace them.
TPayHooks& DefaultPayHooks();

// The payment a receipt is asked for.
struct TPaymentKey {
    QString Client;
    double Contor = 0;
    QDate Date;
};

// What asking for a receipt came to; the window shows Warning, then Message.
struct TReceiptOutcome {
    bool Printed = false;
    double Number = 0;
    QString Warning;
    QString Message;
    bool IsError = false;
};

class TClientPaymentsModel {
public:
    TClientPaymentsModel(TDatabase& db, const TSettings& settings, const TLoggedUser& user, const QDate& today);

    // Builds the answer table for the period; refused with the interval or the empty-period
    // message (the window is then not opened).
    TOutcome Open(const TReceivablesPeriod& period);
    const TReceivablesPeriod& Period() const { return m_period; }
    QString Caption() const;

    TClientReceivables& Service() { return m_service; }
    TPayHooks& Hooks() { return m_hooks; }

    // The client the one-client lists are run for (the current row of the clients list).
    void SetCurrentClient(const QString& code) { m_client = code; }
    const QString& CurrentClient() const { return m_client; }

    // A new payment row: dated today.
    QDate NewPaymentDate() const { return m_today; }
    // A payment row may be stored only with its date and its amount.
    TOutcome CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount) const
    {
        return TClientReceivables::CheckPayment(date, amount);
    }

    // A payment of the document was stored, changed or removed: its paid and remaining
    // sums follow.
    void PaymentsChanged(const QString& client, double contor) { m_service.RefreshPaid(m_period, client, contor); }
    // The receipt of the current payment: nothing at all when there is none; otherwise its
    // number (the stored one of that document and day, else drawn), then the print hook.
    TReceiptOutcome PrintReceipt(QWidget* owner, const std::optional<TPaymentKey>& current);

    void AllClientsReport(QWidget* owner);
    void ClientReport(QWidget* owner);
    // "Rest per &perioada" after its dialog: the list runs only when the dialog was
    // confirmed.
    void ClientPeriodReport(QWidget* owner, bool confirmed, const QDate& from, const QDate& to);

private:
    TClientReceivables m_service;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    TReceivablesPeriod m_period;
    QString m_client;
    TPayHooks m_hooks;
};
