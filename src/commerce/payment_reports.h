#pragma once
// The seven lists of open invoices run from the receivables and payables windows. Each
// reads the answer table of the window that runs it (so it prints exactly the rows that
// window shows, with its period and "only unpaid" choice), joined to the partners'
// catalog (a partner missing from it prints under the bare code, a blank one under
// "(fara client)" / "(fara furnizor)") and, for the one-partner lists, to the payment rows:
//
//   TUFRepForm       all clients          TFurnFactForm     all suppliers in lei
//   TUF1RepForm      one client           TFurnFact1Form    one supplier in lei
//   TUF2RepForm      one client, dated    TFurnFact2Form    one supplier in lei, dated
//                    within a period                        within a period
//   TFurnFactValForm all suppliers in currency, per currency
//
// The one-partner lists print a document once per payment row, its amounts repeated; the
// totals per partner and the grand total count every document once (its amounts are summed
// from its first row only, a figure of the query). Currency amounts are totalled per
// currency, never across currencies. Amount masks: "#,##0." followed by one "#" per decimal
// (`LeiDecimals` for the client lists, `CurrencyDecimals` for the supplier ones).
#include "commerce/open_items.h"
#include "frame/defaults.h"
#include "frame/users.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <memory>
#include <tuple>
#include <vector>

class QWidget;

enum class TPaymentList { Clients, Client, ClientPeriod, Suppliers, Supplier, SupplierPeriod, SupplierCurrency };

namespace PaymentListMsg {
inline const char* SelectingClients = " Selectez facturile neîncasate...";
inline const char* SelectingSuppliers = " Selectez facturile neachitate...";
inline const char* Done = " OK.";
}  // namespace PaymentListMsg

// "#,##0." followed by `decimals` times "#".
QString PaymentListMask(int decimals);

// What one list is run on.
struct TPaymentListArgs {
    TPaymentList List = TPaymentList::Clients;
    QDate From;           // the window's period (the dialog's one for the dated lists)
    QDate To;
    QString Partner;      // the one-partner lists
};

class TPaymentListForm {
public:
    // `items`: the running window's open items (its answer table).
    TPaymentListForm(const TOpenItems& items, const TSettings& settings, const TLoggedUser& user,
                     const TPaymentListArgs& args);
    TQuickRep Rep;
    TQueryRows& Rows() { return m_rows; }
    const QString& Mask() const { return m_mask; }
    // The currency list's totals per currency, read from the data (currency, value, paid).
    std::vector<std::tuple<QString, double, double>> CurrencyTotals() const;

private:
    bool payments() const;
    bool dated() const;
    bool onePartner() const;
    bool clients() const;
    const TOpenItems& m_items;
    TPaymentListArgs m_args;
    QString m_mask;
    TQueryRows m_rows;
};

// The run routine of every list: the print settings dialog (Cancel: nothing), the status
// texts, the form, preview or print. True when it reached preview or print.
bool RunPaymentList(QWidget* owner, const TOpenItems& items, const TPaymentListArgs& args);

// The routines under their own names.
bool RunUFReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to);
bool RunUF1Report(QWidget* owner, const TOpenItems& items, const QString& client, const QDate& from, const QDate& to);
bool RunUF2Report(QWidget* owner, const TOpenItems& items, const QString& client, const QDate& from, const QDate& to);
bool RunFurnFactReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to);
bool RunFurnFact1Report(QWidget* owner, const TOpenItems& items, const QString& supplier, const QDate& from,
                        const QDate& to);
bool RunFurnFact2Report(QWidget* owner, const TOpenItems& items, const QString& supplier, const QDate& from,
                        const QDate& to);
bool RunFurnFactValReport(QWidget* owner, const TOpenItems& items, const QDate& from, const QDate& to);
