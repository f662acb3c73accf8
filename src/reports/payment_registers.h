#pragma once
// The payment registers of a period, read straight from the payment tables joined to
// their documents: the collections register "Borderou încasări" over the client payments
// (TCashRepForm), the supplier payments in lei "Situatia platilor" (TSupPayRepForm) and
// in currency "Situatia platilor în valuta" (TSupPayValRepForm); their run procedures.
//
// Every payment row of the period is printed (two equal instalments of one day are two
// rows); a payment is listed when its document exists and names the same partner (a
// blank partner meets a blank partner). The running number and the type totals are
// computed from the data at every rendering, so a preview and the print after it agree.
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>

class TDatabase;

namespace PaymentRegisterMsg {
inline const char* AskCollections = " Selectati intervalul de timp pentru care doriti listarea încasarilor.";
inline const char* SelectingCollections = " Selectez încasarile...";
inline const char* AskPayments = " Selectati intervalul de timp pentru care doriti listarea platilor.";
inline const char* SelectingPayments = " Selectez platile...";
inline const char* Done = " OK.";
}  // namespace PaymentRegisterMsg

// The sums printed at the end of the collections register.
struct TCashTotals {
    double General = 0;         // every payment of the period
    double Invoices = 0;        // documents of type "FCT"
    double FiscalReceipts = 0;  // type "CF"
    double Receipts = 0;        // type "CHI"
};

class TPaymentRegisterForm {
public:
    virtual ~TPaymentRegisterForm() = default;
    TQuickRep Rep;
    TQueryRows& Rows() { return m_rows; }

protected:
    TPaymentRegisterForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to);
    // "<title> <from> pîna în <to>" on the title band.
    void addPeriodTitle(const QString& title);
    TQRExpr* addSum(TQRBand* band, const QString& name, double left, double width);
    // The column header and detail of the supplier registers.
    void addSupplierColumns(bool currency);
    TDatabase& m_db;
    const TSettings& m_settings;
    QDate m_from, m_to;
    TQueryRows m_rows;
};

class TCashRepForm : public TPaymentRegisterForm {
public:
    TCashRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to);
    // Read from the data (the same period and rows as the report).
    TCashTotals Totals() const;

private:
    QString fromWhere(QVariantList& params) const;
};

class TSupPayRepForm : public TPaymentRegisterForm {
public:
    TSupPayRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to);
};

class TSupPayValRepForm : public TPaymentRegisterForm {
public:
    TSupPayValRepForm(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to);
};

// The run procedures: True when the report reached preview or print. The collections
// register proposes today as both days and keeps the period chosen; the supplier
// registers start from the period given and keep nothing.
bool RunCashRegisterReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
bool RunSupplierPaymentsReport(QWidget* owner, QDateTime fromDate, QDateTime toDate);
bool RunSupplierPaymentsCurrencyReport(QWidget* owner, QDateTime fromDate, QDateTime toDate);
