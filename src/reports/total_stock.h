#pragma once
// Stock over all warehouses: the total stock of every article at a date with a column per
// warehouse (TTotalStockRepUSD) or without (TTStockRepUSD), and the critical stock, the
// articles whose current stock is below the catalog's minimum (TRepStMinForm).
#include "controls/cross_tab.h"
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <memory>

class TReportRun;

namespace TotalStockMsg {
inline const char* Crosstabing = "Crosstabing...";
inline const char* Totals = " Totaluri...";
// Under the warehouse columns when there are more warehouses than columns.
inline const char* HiddenWarehouses = "Alte %1 gestiuni nu au coloana in raport; cantitatea le cuprinde.";
}  // namespace TotalStockMsg

// The cross-tab of ANSW_ST (as TStockAtDate::BuildTotal makes it): one row per article,
// one column per warehouse code holding its stock.
void OpenWarehouseColumns(TCrossTab& ct);

// The rows of the total stock reports: one per article with stock at the date, its group,
// catalog data and Den (the name, then "; " and the description when there is one), sorted
// within the group as `sortOrder` says ("Denumire", "Descriere"). Cantitate is the stock
// over all warehouses; Valoare the sale value in the article's currency, ValoareLei in lei
// (the latest rate), ValoareUSD in the reference currency; in mark-up mode the purchase
// value raised by the catalog's percent, in lei. With a cross-tab, G1..G4 hold the stock of
// its first four warehouse columns (0 where none), bound by warehouse code.
class TTotalStockRows : public TQueryReportRows {
public:
    static constexpr int WarehouseColumns = 4;
    TTotalStockRows(TDatabase& db, const TSettings& settings, const QStringList& sortOrder, const TCrossTab* warehouses);

    // Reads the rates the rows need; answers the currencies that have none.
    QStringList CheckRates();
    // The headings of the warehouse columns printed: each warehouse's name, or its code
    // when the warehouse table does not hold it.
    QStringList WarehouseHeadings() const;
    // Warehouses that have stock but no column of their own.
    int HiddenWarehouses() const;

protected:
    QString select(QVariantList& params) const override;
    QString distinctSource(QVariantList& params) const override;
    void beforeFirst() override;
    void compute(QVariantList& row) override;

private:
    const TSettings& m_settings;
    QStringList m_sortOrder;
    const TCrossTab* m_ct;
    int m_shown = 0;
    TRateBook m_rates;
    bool m_ratesRead = false;
};

// The report forms; `Date` is printed in the title.
class TTotalStockFormBase {
public:
    virtual ~TTotalStockFormBase() = default;
    TQuickRep Rep;
    QDate Date;
    TTotalStockRows& Rows() { return *m_rows; }

protected:
    TTotalStockFormBase(TDatabase& db, const TSettings& settings, const QStringList& sortOrder, const TCrossTab* warehouses);
    std::unique_ptr<TTotalStockRows> m_rows;
};

// Landscape, four warehouse columns headed by the warehouses' names.
class TTotalStockRepUSD : public TTotalStockFormBase {
public:
    TTotalStockRepUSD(TDatabase& db, const TSettings& settings, const QStringList& sortOrder, const TCrossTab& warehouses);
};

// Portrait, the same columns and totals without the warehouse columns.
class TTStockRepUSD : public TTotalStockFormBase {
public:
    TTStockRepUSD(TDatabase& db, const TSettings& settings, const QStringList& sortOrder);
};

// The critical stock: every catalog article whose stock over all warehouses, prices and
// lots (0 without any stock row) is below its minimum by more than the stock epsilon (a
// stock at its minimum is not critical); its group's name (the code when the group table
// does not hold it). Ordered by group name and article code.
class TCriticalStockRows : public TQueryReportRows {
public:
    TCriticalStockRows(TDatabase& db, double stockEpsilon);

protected:
    QString select(QVariantList& params) const override;

private:
    double m_epsilon;
};

class TRepStMinForm {
public:
    TRepStMinForm(TDatabase& db, const TSettings& settings);
    TQuickRep Rep;
    TCriticalStockRows& Rows() { return m_rows; }

private:
    TCriticalStockRows m_rows;
};

// The date dialog, then ANSW_ST for every warehouse, and the warehouse cross-tab when
// one is given; the run drops ANSW_ST when it ends. False on cancel or when no receipt
// is dated up to the date (after the warning).
bool TotalStockQuery(TReportRun& run, QDateTime& date, TCrossTab* warehouses);

bool RunTotalStockReport(QWidget* owner, QDateTime& date);
bool RunTotalStockNoWarehouseReport(QWidget* owner, QDateTime& date);
bool RunCriticalStockReport(QWidget* owner);
