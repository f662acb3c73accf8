#pragma once
// The sales pivots of a period: "Situatie Vinzari Filiala / Agent / Produs" (one row per
// warehouse and agent, values at the reference-currency price) and "Situatie Vinzari pe
// Gestiuni/Grupe " (one row per warehouse, values at the lei sale price), one column per
// article group and the row total, printed in series of eight columns, one print job per
// series after the question "Listez seria N".
//
// Every issue line of the period counts (any document type). The lines are summed per
// warehouse, agent and group into an answer table (one set-based statement); the cross-tab
// (`TCrossTab`, controls) turns the groups into columns. Nothing vanishes: a line without
// agent, an agent missing from the users and a warehouse missing from its catalog keep their
// rows (left joins; a blank agent is one value, printed "(fara agent)"; a missing name prints
// as the bare code), and a group missing from its catalog keeps its column, headed by its
// code, so every caption stands over its own column.
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <memory>

class TDatabase;
class TCrossTab;
class TQRPrintableGrid;

enum class TPivotKind { ByAgent, ByWarehouse };

namespace SalesPivotMsg {
inline const char* NothingToPrint = "Nimic de listat";
QString Series(int number);  // "Listez seria 2"
}  // namespace SalesPivotMsg

class TSalesPivot {
public:
    static constexpr int SeriesWidth = 8;

    TSalesPivot(TDatabase& db, TPivotKind kind);
    ~TSalesPivot();
    TSalesPivot(const TSalesPivot&) = delete;
    TSalesPivot& operator=(const TSalesPivot&) = delete;

    TPivotKind Kind() const { return m_kind; }
    TDatabase& Database() const { return m_db; }
    // The answer table of the summed lines (the cross-tab built from it goes with the pivot).
    QString LinesTable() const;

    // Sums the issue lines registered in the period and builds the cross-tab.
    void Build(const QDate& from, const QDate& to);

    // Group columns of the last build, and the printable columns: the groups and the total.
    int GroupCount() const;
    int ColumnCount() const { return GroupCount() > 0 ? GroupCount() + 1 : 0; }
    int SeriesCount() const { return (ColumnCount() + SeriesWidth - 1) / SeriesWidth; }
    // One caption per printable column: the group's name (its code when the group is not in
    // the catalog), then "Grand Total" (by agent) or "Total" (by warehouse).
    const QStringList& Captions() const { return m_captions; }
    // The group code of column c.
    QString GroupCode(int c) const;

    // The rows: "Cod_gestiune", ("Agent"), "Gestiune" (name or code), ("NumeAgent"), then
    // "Gr0" ... one per group column, and "Total" (the row's sum over every group).
    void BindRows(TQueryRows& rows) const;
    // The row field of printable column c.
    static QString ColumnField(int c, int groupCount);

private:
    TDatabase& m_db;
    TPivotKind m_kind;
    std::unique_ptr<TCrossTab> m_crossTab;
    QStringList m_captions;
};

// The printed form of one series (0-based) of a built pivot.
class TSalesPivotForm {
public:
    TSalesPivotForm(const TSalesPivot& pivot, const QDate& from, const QDate& to, int series);
    TQuickRep Rep;
    TQueryRows& Rows() { return m_rows; }

private:
    TQueryRows m_rows;
};

// The run procedures: True when at least one series reached preview or print.
bool RunAgentGroupSalesReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
bool RunWarehouseGroupSalesReport(QWidget* owner, QDateTime& fromDate, QDateTime& toDate);
