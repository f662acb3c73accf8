#pragma once
// The balance reports over ANSW_B: "Balanta intrarilor si iesirilor" (TBal1RepForm), the
// verification balance with the receipt and issue lines of the period under each row
// (TBal2RepForm), and the warehouse record card "Fisa de evidenta"
// (TRepFisaMagValoricFrm) with its running stock; their run procedures.
#include "frame/code_selection.h"
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/answer_rows.h"
#include "reports/balance.h"

#include <QDate>
#include <QDateTime>
#include <memory>

class TDatabase;
class TReportRun;

// "Grupa <groups> Cod <codes> Denumire <names>", each list as its codes in double quotes
// joined by commas; empty when every article is taken.
QString BalanceSelectionText(const TCodeSelection& groups, const TCodeSelection& codes, const TCodeSelection& names);

// The plain and the verification balance. Rows of ANSW_B with the catalog, in `Nr` order;
// the verification form lists under each row its receipt lines (`In`) and issue lines
// (`Out`) of ANSW_BF.
class TBalanceForm {
public:
    TBalanceForm(TDatabase& db, const TSettings& settings, TBalanceKind kind);
    TQuickRep Rep;
    QDate FromDate, ToDate;
    QString Selection;  // BalanceSelectionText; empty: every article
    TAnswerRows& Rows() { return *m_rows; }
    TAnswerLines* In() { return m_in.get(); }
    TAnswerLines* Out() { return m_out.get(); }

private:
    std::unique_ptr<TAnswerRows> m_rows;
    std::unique_ptr<TAnswerLines> m_in, m_out;
};

class TBal1RepForm : public TBalanceForm {
public:
    TBal1RepForm(TDatabase& db, const TSettings& settings) : TBalanceForm(db, settings, TBalanceKind::Plain) {}
};

class TBal2RepForm : public TBalanceForm {
public:
    TBal2RepForm(TDatabase& db, const TSettings& settings) : TBalanceForm(db, settings, TBalanceKind::Verification) {}
};

// "Fisa de evidenta": one card per row of ANSW_B (new page each) opening with its stock
// before the period ("Stoc initial"), then its lines of ANSW_BF in order with the
// quantities, their values at the card's price and the running stock.
class TRepFisaMagValoricFrm {
public:
    TRepFisaMagValoricFrm(TDatabase& db, const TSettings& settings);
    TQuickRep Rep;
    QDate FromDate, ToDate;
    TAnswerRows& Rows() { return *m_rows; }
    TAnswerLines& Lines() { return *m_lines; }

private:
    std::unique_ptr<TAnswerRows> m_rows;
    std::unique_ptr<TAnswerLines> m_lines;
};

// The warehouse and period dialogs, then ANSW_B (and for the verification kind ANSW_BF)
// built under the processing form for the articles picked; the run drops the tables when
// it ends. False when a dialog was cancelled.
bool BalanceQuery(TReportRun& run, TBalanceKind kind, QDateTime& fromDate, QDateTime& toDate,
                  TCodeSelection& warehouses, const TCodeSelection& groups, const TCodeSelection& codes);

// The run procedures: True when the report reached preview or print.
bool RunBalanceReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                      TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate);
bool RunVerifBalanceReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                           TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate);
bool RunWarehouseCardReport(QWidget* owner, TCodeSelection& warehouses, TCodeSelection& groups, TCodeSelection& codes,
                            TCodeSelection& names, QDateTime& fromDate, QDateTime& toDate);
