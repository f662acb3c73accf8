#pragma once
// The listings of document lines of a period, straight from the document tables: issues
// by warehouse, client and document (in lei and in currency), issue totals by client,
// issues by article, issue totals with the trade mark-up, issues of the articles whose
// name holds a text, sales by agent, receipts by warehouse, supplier and document (in lei
// and in currency), receipts by supplier, by article and by agent.
//
// One description per listing says what differs: its lines (issues or receipts), the
// choices it filters on, whether it prints one row per line or sums per document or
// article, and its layout. Every choice becomes a bound condition (TCodeFilter); an empty
// choice means all. Nothing vanishes: lines whose article, group, partner, warehouse or
// agent is missing from its catalog are listed under the bare code, and a blank amount
// counts 0 in every sum.
#include "frame/code_selection.h"
#include "frame/defaults.h"
#include "reports/list_layout.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <memory>

class TDatabase;
class TCodeFilter;

enum class TDocList {
    OutDocs,            // TOut1FurnRepForm
    OutDocsCurrency,    // TOut1ValClnRepForm
    OutByClient,        // TOut2FurnRepForm
    OutByArticle,       // TOut3FurnRepForm
    OutMarkup,          // TOut4FurnRepForm
    OutArticleSearch,   // TOut5FurnRepForm
    AgentSales,         // TOutAgRep
    InDocs,             // TIn1FurnRepForm
    InDocsCurrency,     // TIn1ValFurnRepForm
    InBySupplier,       // TIn2FurnRepForm
    InByArticle,        // TIn3FurnRepForm
    InByAgent,          // TInAgRepForm
};

// What a listing is asked for. Empty selections mean all.
struct TDocListChoices {
    QDate From, To;  // registration dates of the headers, both days included
    TCodeSelection Warehouses;
    TCodeSelection Types;     // document types
    TCodeSelection Partners;  // clients (issues) or suppliers (receipts)
    TCodeSelection Agents;
    TCodeSelection Groups, Codes;  // articles: the i-th group with the i-th code
    QString NameText;              // article names holding this text
    bool InvoicesOnly = false;     // sales by agent: "FCT" and "CF" only
};

namespace DocListMsg {
inline const char* SearchCaption = "Criteriu de selectie";
inline const char* SearchPrompt = "Selectie articole care contin în denumire:";
inline const char* CentralizedQuestion = "Doriti sa se afiseze datele numai centralizat?";
}  // namespace DocListMsg

// The rows a listing prints, in its order, with the computed "Document" text (type,
// number and date of the document).
class TDocListRows : public TQueryRows {
public:
    TDocListRows(TDatabase& db, const TSettings& settings, TDocList kind, const TDocListChoices& choices);
    ~TDocListRows() override;
    TDocList Kind() const { return m_kind; }

private:
    TDocList m_kind;
    std::vector<std::unique_ptr<TCodeFilter>> m_filters;  // live as long as the statement
};

// The form of a listing: its rows and its report.
class TDocListForm {
public:
    TDocListForm(TDatabase& db, const TSettings& settings, TDocList kind, const TDocListChoices& choices);
    ~TDocListForm();
    TQuickRep Rep;
    TDocListRows& Rows() { return *m_rows; }
    // Issue totals by client: only the client totals, the client's name in a wide column.
    void SetCentralized(bool on);
    bool Centralized() const { return m_centralized; }

private:
    std::unique_ptr<TDocListRows> m_rows;
    std::unique_ptr<TListReport> m_layout;
    bool m_centralized = false;
};

// The layout of a listing (the reference currency titles the currency columns).
TListLayout DocListLayout(TDocList kind, const TSettings& settings);

// The run procedures: True when the listing reached preview or print.
bool RunOutDocsReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses, TCodeSelection& types);
bool RunOutDocsCurrencyReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                              TCodeSelection& types);
bool RunOutByClientReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses);
bool RunOutByArticleReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                           TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names);
bool RunOutMarkupReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses);
bool RunOutArticleSearchReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses);
bool RunAgentSalesReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& agents,
                         TCodeSelection& warehouses, bool invoicesOnly);
bool RunInDocsReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses, TCodeSelection& types);
bool RunInDocsCurrencyReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                             TCodeSelection& types);
bool RunInBySupplierReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses);
bool RunInByArticleReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& warehouses,
                          TCodeSelection& groups, TCodeSelection& codes, TCodeSelection& names);
bool RunInByAgentReport(QWidget* owner, QDateTime& from, QDateTime& to, TCodeSelection& agents,
                        TCodeSelection& warehouses);
