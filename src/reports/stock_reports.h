#pragma once
// The stock-at-a-date reports over ANSW_ST: "Situatia stocurilor" with purchase and sale
// value in lei (TQRStRep), the same in the article's currency, in lei and in the reference
// currency (TQRStRepUSD), and "Situatia soldurilor în gestiunea :" with purchase value
// only under the firm heading (TQRStRep1); their run procedures.
#include "controls/exchange_rates.h"
#include "frame/code_selection.h"
#include "frame/defaults.h"
#include "platform/report/report.h"
#include "reports/query_rows.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QVariantList>
#include <functional>
#include <memory>

class TDatabase;

// Value, Currency and Balance read ANSW_ST as TStockAtDate::Build makes it; LotValue and
// LotCurrency as BuildWithLots makes it (LotCurrency adds the purchase prices of one lot
// together); Agent and AgentLot as BuildByAgent makes it (without and with lots).
enum class TStockReportKind { Value, Currency, Balance, LotValue, LotCurrency, Agent, AgentLot };

// The printed rows of a stock report read from ANSW_ST (one forward pass of one query,
// so memory does not grow with the report), with the computed fields:
// Cantitate = QIn - QOut; Valoare = purchase value in lei (Currency: sale value in the
// article's currency); VVal = sale value in lei without VAT (mark-up mode: purchase value
// x (percent / 100 + 1); otherwise sale price x the latest rate of the article's currency,
// lei and an empty currency counting as 1); DifVal = VVal - Valoare; ValoareLei = VVal;
// ValoareUSD = ValoareLei / the latest rate of the reference currency; PretVanzare and
// MonedaVanzare, the sale price and its currency as printed. A value whose rate is missing
// is empty. Lot, Agent and Den_agent (AgentCaption: "(fara agent)" for lines without one,
// the agent's name, else the initials) where the kind has them.
class TStockReportRows : public TQueryReportRows {
public:
    TStockReportRows(TDatabase& db, const TSettings& settings, TStockReportKind kind);

    // Reads the rates the rows need; answers the currencies that have none.
    QStringList CheckRates();

protected:
    QString select(QVariantList& params) const override;
    QString distinctSource(QVariantList& params) const override;
    // Reads every rate the rows need before the rows are read.
    void beforeFirst() override;
    void compute(QVariantList& row) override;

private:
    bool lots() const;
    bool agents() const;
    bool grouped() const;
    // FROM the answer table A with its catalog row C; WHERE the rows with stock.
    QString withCatalog() const;
    QString withStock(QVariantList& params) const;

    const TSettings& m_settings;
    TStockReportKind m_kind;
    TRateBook m_rates;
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
    // Page header (title, the warehouse's name or the field given, "la data" and the
    // date), page footer.
    void addHeading(const QString& title, double width, const QString& nameField = QStringLiteral("Den_gestiune"));
    // The purchase and sale value layout (TQRStRep), with a "Lot" column and headed by
    // agent (a page per agent, warehouse headings, agent totals) where asked.
    void buildValueLayout(const char* saleTitle, bool lot, bool byAgent);
    // The currency layout (TQRStRepUSD), with a "Lot" column where asked; `decimals`
    // (0: the design masks) sets the places of the price, the value and its sums.
    void buildCurrencyLayout(bool lot, int decimals);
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

// Stock per lot: TQRStRep with the lot (ANSW_ST from BuildWithLots).
class TQrStLotRep : public TQRStRepBase {
public:
    TQrStLotRep(TDatabase& db, const TSettings& settings);
};

// Stock per lot in the article's currency: TQRStRepUSD with the lot, the purchase prices of
// one lot added together; price and value masks with the currency decimals of the settings.
class TQrStValLotRep : public TQRStRepBase {
public:
    TQrStValLotRep(TDatabase& db, const TSettings& settings);
};

// Stock per agent: "Situatia stocurilor pe agentul :", a page per agent, totals per group,
// warehouse and agent (ANSW_ST from BuildByAgent).
class TQRStAgRep : public TQRStRepBase {
public:
    TQRStAgRep(TDatabase& db, const TSettings& settings);
};

// Stock per agent and lot.
class TQrAgLotRep : public TQRStRepBase {
public:
    TQrAgLotRep(TDatabase& db, const TSettings& settings);
};

// The warning shown once per run when rates are missing.
QString MissingRatesMessage(const QStringList& currencies);
// The report expression of a total of `field` (of the report's rows "Q") whose values may be
// blank (a value needing a rate that does not exist): the sum of the values there are, and
// blank, like the cells it adds up, when none of its rows has one.
QString SumOfValuesExpr(const QString& field);

class TReportRun;
class TStockAtDate;
struct TOutcome;
// The date dialog on the report date (kept at midnight); False on cancel.
bool AskReportDate(TReportRun& run, QDateTime& date);
// Builds ANSW_ST under the processing form with the statuses of the computation; the run
// drops it when it ends. A refusal is shown as a warning and answers False.
bool BuildStockAnswer(TReportRun& run, const std::function<TOutcome(TStockAtDate&)>& build);
// The warehouse and date dialogs, then ANSW_ST built under the processing form; the run
// drops ANSW_ST when it ends. True when ANSW_ST was built; False when a dialog was
// cancelled or no receipt was found (after the warning).
bool StockAtDateQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses);

// The run procedures: True when the report reached preview or print.
bool RunStockValueReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockCurrencyReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockAtDateReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);

// The agent, warehouse and date dialogs, then ANSW_ST by agent (with lots when `lots`).
bool StockAtDateByAgentQuery(TReportRun& run, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents,
                             bool lots);

bool RunStockByLotReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockByLotCurrencyReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses);
bool RunStockByAgentReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents);
bool RunStockByAgentLotReport(QWidget* owner, QDateTime& date, TCodeSelection& warehouses, TCodeSelection& agents);
