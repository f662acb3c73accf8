#pragma once
// The stock-at-a-date reports over ANSW_ST: "Situatia stocurilor" with purchase and sale
// value in lei (TQRStRep), the same in the article's currency, in lei and in the reference
// currency (TQRStRepUSD), and "Situatia soldurilor în gestiunea :" with purchase value
// only under the firm heading (TQRStRep1); their run procedures.
#include "controls/exchange_rates.h"
#include "frame/code_selection.h"
#include "frame/defaults.h"
#include "platform/report/report.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QVariantList>
#include <memory>

class TDatabase;

enum class TStockReportKind { Value, Currency, Balance };

// The printed rows of a stock report read from ANSW_ST (one forward pass of one query,
// so memory does not grow with the report), with the computed fields:
// Cantitate = QIn - QOut; Valoare = purchase value in lei (Currency: sale value in the
// article's currency); VVal = sale value in lei without VAT (mark-up mode: purchase value
// x (percent / 100 + 1); otherwise sale price x the latest rate of the article's currency,
// lei and an empty currency counting as 1); DifVal = VVal - Valoare; ValoareLei = VVal;
// ValoareUSD = ValoareLei / the latest rate of the reference currency; PretVanzare and
// MonedaVanzare, the sale price and its currency as printed. A value whose rate is missing
// is empty.
class TStockReportRows : public TReportDataSource {
public:
    TStockReportRows(TDatabase& db, const TSettings& settings, TStockReportKind kind);
    ~TStockReportRows() override;

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;

    // Reads the rates the rows need; answers the currencies that have none.
    QStringList CheckRates();
    // How many rows the report prints.
    int CountRows();

private:
    QString select(QVariantList& params) const;
    // Reads every rate the rows need before the rows are read (nothing else may run on the
    // connection while a forward-only result is being read).
    void loadRates();
    void fetch();
    QVariant rate(const QString& currency);

    TDatabase& m_db;
    const TSettings& m_settings;
    TStockReportKind m_kind;
    QStringList m_fields;
    int m_dbFields = 0;
    QSqlQuery m_query;
    bool m_eof = true;
    QVariantList m_row;
    QHash<QString, QVariant> m_rates;
    bool m_ratesLoaded = false;
};

// The report forms. Each builds its bands over the rows at construction; `Date` is the
// as-of date printed in the heading.
class TQRStRepBase {
public:
    virtual ~TQRStRepBase() = default;
    TQuickRep Rep;
    QDate Date;
    TStockReportRows& Rows() { return *m_rows; }

protected:
    TQRStRepBase(TDatabase& db, const TSettings& settings, TStockReportKind kind);
    // Page header (title, warehouse name, "la data" and the date), page footer.
    void addHeading(const QString& title, double width);
    TQRExpr* addSum(TQRBand* band, const QString& name, const QString& field, double left, double width);
    std::unique_ptr<TStockReportRows> m_rows;
    const TSettings& m_settings;
};

class TQRStRep : public TQRStRepBase {
public:
    TQRStRep(TDatabase& db, const TSettings& settings);
};

class TQRStRepUSD : public TQRStRepBase {
public:
    TQRStRepUSD(TDatabase& db, const TSettings& settings);
};

class TQRStRep1 : public TQRStRepBase {
public:
    TQRStRep1(TDatabase& db, const TSettings& settings);
};

// The warning shown once per run when rates are missing.
QString MissingRatesMessage(const QStringList& currencies);

class TReportRun;
// The warehouse and date dialogs, then ANSW_ST built under the processing form; the run
// drops ANSW_ST when it ends. True when ANSW_ST was built; False when a dialog was
// cancelled or no receipt was found (after the warning).
bool StockAtDateQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses);

// The run procedures: True when the report reached preview or print.
bool RunStockValueReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockCurrencyReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockAtDateReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
