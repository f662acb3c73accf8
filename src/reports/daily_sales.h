#pragma once
// "Raport de vinzare": the invoiced quantities and values of a period per warehouse, group,
// article, agent and reference-currency price, beside three stock figures of the article at
// the period's last day: the warehouse's stock (StocCrt), the stock before the row's own
// sales (StocAnt = StocCrt + the row's quantity) and the stock in all warehouses
// (StocTotal). Two forms: with a warehouse choice and totals per warehouse and group
// (TOutZilRep), and over every warehouse with the grand total only (TOutZiNoTotRep).
//
// The warehouse stock comes from ANSW_ST (stock at a date), the total stock from one
// aggregate of the document lines; both are joined to the sales by key in one statement.
#include "frame/code_selection.h"
#include "frame/defaults.h"
#include "reports/list_layout.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <memory>

class TDatabase;
class TCodeFilter;

namespace DailySalesMsg {
inline const char* ComputingStock = "Se calculeaza stocul actual !";
inline const char* ComputingTotal = "Se calculeaza stocul total ! Asteptati...";
inline const char* Listing = "Listez !";
}  // namespace DailySalesMsg

struct TDailySalesChoices {
    QDate From, To;
    TCodeSelection Warehouses;  // empty: all
    bool Totals = true;         // totals per warehouse and group (the form with the warehouse choice)
};

// The rows of the report. ANSW_ST must hold the stock at `To` of the warehouses chosen.
class TDailySalesRows : public TQueryRows {
public:
    TDailySalesRows(TDatabase& db, const TDailySalesChoices& choices);
    ~TDailySalesRows() override;

private:
    std::unique_ptr<TCodeFilter> m_warehouses;
};

class TDailySalesForm {
public:
    TDailySalesForm(TDatabase& db, const TSettings& settings, const TDailySalesChoices& choices);
    ~TDailySalesForm();
    TQuickRep Rep;
    TDailySalesRows& Rows() { return *m_rows; }

private:
    std::unique_ptr<TDailySalesRows> m_rows;
    std::unique_ptr<TListReport> m_layout;
};

TListLayout DailySalesLayout(bool totals, const TSettings& settings);

// The run procedures: both dates start at today's date; True when the report reached
// preview or print.
bool RunDailySalesReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses);
bool RunDailySalesDetailReport(QWidget* owner, QDateTime& from, QDateTime& to);
