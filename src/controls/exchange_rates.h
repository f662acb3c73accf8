#pragma once
// Exchange rates of the table `Curs` (Valuta, Data, Curs = lei per unit of the currency;
// primary key Valuta, Data).
//
// FindRate answers the rate valid on a date: the latest rate on or before it, or, when
// every rate of the currency is later, the earliest one. It is one index seek on the
// primary key (ORDER BY "Data" DESC LIMIT 1 among the rates up to the date), with a
// second seek for the earliest rate only when there is none up to the date.
//
// Currencies are matched by CurrencyCode: the code asked for and the codes stored are
// taken without blanks around and in upper case. The code as CurrencyCode writes it is
// sought on the key first; rates stored under another spelling ("eur") are found by one
// read over the table only when that finds nothing.
//
// LastRate answers the latest rate of a currency and keeps it for the rest of the run,
// per database: the cache is keyed by the database's directory, and ClearRateCache()
// empties it (the start-up code calls it whenever the working directory changes).
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

class TDatabase;
class TTable;

struct TRate {
    QDate Date;
    double Curs = 0;
};

// A currency code as every comparison takes it: without the blanks around it (blanks only,
// as SQL's TRIM takes them off), in upper case. "usd " and "USD" are one currency.
QString CurrencyCode(const QString& code);
// The domestic currency: an empty code, "LEI" or "RON", by the rule of CurrencyCode.
// Everything that splits lei from currency decides by this one rule.
bool IsDomesticCurrency(const QString& code);
// The same rule as an SQL condition on `sqlExpr` (a currency column) for the engine of `db`,
// and its negation (one text on both engines); their values are appended to `params` in the
// order the condition uses them.
QString DomesticCurrencyCondition(const TDatabase& db, const QString& sqlExpr, QVariantList& params);
QString ForeignCurrencyCondition(const QString& sqlExpr, QVariantList& params);

// The rate of `currency` valid on `date`; false when the currency has no rate at all.
bool FindRate(TDatabase& db, const QString& currency, const QDate& date, TRate& rate);
// The same on a caller's table over `Curs` (opened on its primary index): on true the
// table is positioned on the rate's record; on false its position is unchanged and must
// not be used. `dateField` names the table's date field.
bool FindRate(TTable& table, const QString& dateField, const QString& currency, const QDateTime& date);

// The latest rate of `currency` (0 when it has none), remembered for the rest of the run.
double LastRate(TDatabase& db, const QString& currency);
double LastRate(TTable& table, const QString& currency);
// The latest rate of `currency` when it has one; a rate found is remembered as LastRate's
// are, a currency without a rate is not (a rate added later is found).
std::optional<double> FoundLastRate(TDatabase& db, const QString& currency);

// Forgets every remembered rate (a change of working directory calls it).
void ClearRateCache();
// How many rates are remembered (for checks).
int RateCacheSize();
