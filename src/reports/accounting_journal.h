#pragma once
// The accounting summary of a period, "Centralizator pe conturi": the receipt and issue
// lines registered in the period become double-entry postings (debit account, credit
// account, amount) per warehouse in five operations, from the accounts every line carries
// and the partner's account (supplier's creditor account, client's account).
//
// Lines whose document has no partner, or a partner missing from its catalog, are still
// posted, with an empty partner account, and are listed at the end of the report under
// "Linii fara partener" (per document and warehouse). A blank amount counts 0; postings
// whose amount is within the money epsilon of zero are dropped. Warehouses are told apart
// by code and printed by name (the bare code when the warehouse is not in the catalog).
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <functional>

class TDatabase;
class TReportRun;

namespace AccountingMsg {
inline const char* Receipts = " Prelucrez intrarile...";
inline const char* Supply = " Aprovizionare...";
inline const char* Issues = " Prelucrez iesirile...";
inline const char* Sales = " Desfacere...";
inline const char* Load = " Incarcare gestiune...";
inline const char* Discharge = " Descarcare de gestiune...";
inline const char* Excise = " Accize...";
inline const char* Listing = " Listez...";
inline const char* NoPartner = "Linii fara partener";
}  // namespace AccountingMsg

// The operation labels (22 characters each, as stored in `Grup`).
namespace AccountingGroup {
inline const char* Supply = "1. APROVIZIONARE      ";
inline const char* Sales = "2. DESFACERE          ";
inline const char* Load = "3. INCARCARE GESTIUNE ";
inline const char* Discharge = "4. DESCARCARE GESTIUNE";
inline const char* Excise = "5. ACCIZE             ";
}  // namespace AccountingGroup

// The excise expense account of the excise postings.
inline const char* kExciseExpenseAccount = "635         ";

class TAccountingEntries {
public:
    // One record per posting: Cod_gestiune, Cont_debitor, Cont_creditor, Valoare, Grup.
    static constexpr const char* AnswerTable = "ANSW_C";
    // The lines without partner, per document and warehouse: Sursa ("I" receipt, "O"
    // issue), Contor, Cod_gestiune, Valoare (purchase value of receipts, sale value of
    // issues), TVA.
    static constexpr const char* NoPartnerTable = "ANSW_CNP";
    // The per-line sums by warehouse and accounts (one pass over the lines each).
    static constexpr const char* ReceiptSums = "ANSW_CI1";
    static constexpr const char* IssueSums = "ANSW_CO1";

    TAccountingEntries(TDatabase& db, const TSettings& settings);

    // Rebuilds the answer tables for the lines whose header is registered in the period.
    void Build(const QDate& from, const QDate& to);
    std::function<void(const QString&)> OnStatus;

    // The SQL spelling of an answer table on the main connection.
    QString TableRef(const char* table) const;
    static QStringList AnswerTables();

private:
    void status(const char* text);
    TDatabase& m_db;
    const TSettings& m_settings;
};

// The report form over ANSW_C and ANSW_CNP (built before).
class TRepCont {
public:
    TRepCont(TDatabase& db, const TSettings& settings, const QDate& from, const QDate& to);
    TQuickRep Rep;
    TQueryRows& Rows() { return m_rows; }

private:
    TQueryRows m_rows;
};

// The period dialog, then the postings built under the processing form; the run drops
// the answer tables when it ends. False when the dialog was cancelled.
bool BuildAccountingEntries(TReportRun& run, QDateTime& fromDate, QDateTime& toDate);

// The run procedure: True when the report reached preview or print.
bool RunAccountingJournalReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
