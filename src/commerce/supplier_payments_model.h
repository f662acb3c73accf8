#pragma once
// The state and intents of the payables windows "Plati scadente in lei" and "Plati scadente
// in valuta": the opening choices kept for the run, the build of the window's own answer
// table, the caption, the payment checks and the lists run from the window's buttons
// (hooks, each given this window's payables so it prints exactly the rows shown).
#include "commerce/supplier_payables.h"

#include <QDate>
#include <QString>
#include <functional>

class QWidget;

// What the opening dialog shows and answers; kept for the run.
struct TFPayDialogState {
    QDate From;
    QDate To;
    bool OnlyUnpaid = true;          // "&Afiseaza numai facturile neachitate"
    bool IncludeEquivalents = false; // "Include echivalentele în lei al facturilor în valuta" (lei only)
    TPayablesPeriod Period() const { return {From, To, OnlyUnpaid, IncludeEquivalents}; }
};

// The lists reached from the windows. Unset: the command does nothing.
struct TFPayHooks {
    // Lei "&Listeaza": every supplier's open documents of the window.
    std::function<void(QWidget* owner, const TSupplierPayables& payables)> AllSuppliersReport;
    // Lei "&Rest Per Furnizor": one supplier's open documents with their payments.
    std::function<void(QWidget* owner, const TSupplierPayables& payables, const QString& supplier)> SupplierReport;
    // Lei "Rest In &Perioada": one supplier's documents dated within the dialog's period.
    std::function<void(QWidget* owner, const TSupplierPayables& payables, const QString& supplier, const QDate& from,
                       const QDate& to)>
        SupplierPeriodReport;
    // Currency "&Listeaza": every supplier's open currency documents, per currency.
    std::function<void(QWidget* owner, const TSupplierPayables& payables)> CurrencyReport;
};
// The hooks new windows take: the payment lists of commerce/payment_reports.h. Tests
// replace them.
TFPayHooks& DefaultFPayHooks();

class TSupplierPaymentsModel {
public:
    TSupplierPaymentsModel(TDatabase& db, const TSettings& settings, TPayablesKind kind, const QDate& today,
                           const QString& table = QString());

    // Builds the answer table for the period; refused with the interval or the empty-period
    // message (the window is then not opened).
    TOutcome Open(const TPayablesPeriod& period);
    const TPayablesPeriod& Period() const { return m_service.Period(); }
    QString Caption() const { return PayablesMsg::WindowCaption(Period().From, Period().To); }

    TSupplierPayables& Service() { return m_service; }
    const TSupplierPayables& Service() const { return m_service; }
    TFPayHooks& Hooks() { return m_hooks; }

    void SetCurrentSupplier(const QString& code) { m_supplier = code; }
    const QString& CurrentSupplier() const { return m_supplier; }

    QDate NewPaymentDate() const { return m_today; }
    // A payment of the row was stored, changed or removed: its paid sum is read again.
    void PaymentsChanged(const QString& supplier, double contor, const QString& currency)
    {
        m_service.Items().RefreshPaid(Period().To, supplier, contor, currency);
    }
    TOutcome CheckPayment(const std::optional<QDate>& date, const std::optional<double>& amount,
                          const QString& account) const
    {
        return m_service.CheckPayment(date, amount, account);
    }

    void AllSuppliersReport(QWidget* owner);
    void SupplierReport(QWidget* owner);
    // "Rest In &Perioada" after its dialog: the list runs only when the dialog was confirmed.
    void SupplierPeriodReport(QWidget* owner, bool confirmed, const QDate& from, const QDate& to);

private:
    TSupplierPayables m_service;
    QDate m_today;
    QString m_supplier;
    TFPayHooks m_hooks;
};
