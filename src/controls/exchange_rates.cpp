#include "controls/exchange_rates.h"

#include "controls/wait_cursor.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QSqlQuery>
#include <map>
#include <set>
#include <utility>

QString CurrencyCode(const QString& code)
{
    qsizetype first = 0, last = code.size();
    while (first < last && code[first] == QLatin1Char(' ')) ++first;
    while (last > first && code[last - 1] == QLatin1Char(' ')) --last;
    return code.mid(first, last - first).toUpper();
}

bool IsDomesticCurrency(const QString& code)
{
    const QString c = CurrencyCode(code);
    return c.isEmpty() || c == QLatin1String("LEI") || c == QLatin1String("RON");
}

namespace {
const char* const kDomesticCodes[] = {"LEI", "RON"};

// On PostgreSQL UPPER and TRIM cost a call of the language rules and a new text per value
// (over a million lines about a tenth of the open items' whole statement). The codes of the
// rule spelled as stored are matched first; of the rest only a value whose first byte may
// begin a domestic code after TRIM and UPPER goes to them: a blank or control character (or
// nothing), the first letter of a code in either case, or a byte beyond ASCII (whose case
// the language rules decide). Any other value begins with an ASCII character that no
// upper-casing turns into a code's first letter, so it is foreign. The bytes are compared
// in their own order (COLLATE "C") by one chain of comparisons.
QString mayBeDomesticPg(const QString& e)
{
    std::set<char> first;
    for (const char* code : kDomesticCodes) {
        first.insert(QChar::fromLatin1(code[0]).toUpper().toLatin1());
        first.insert(QChar::fromLatin1(code[0]).toLower().toLatin1());
    }
    const QString c = e + QStringLiteral(" COLLATE \"C\"");
    QString chain = QStringLiteral("CASE");
    bool firstStep = true;
    for (char f : first) {
        chain += QStringLiteral(" WHEN %1 < '%2' THEN %3 WHEN %1 < '%4' THEN TRUE")
                     .arg(c, QChar::fromLatin1(f), firstStep ? c + QStringLiteral(" < '!'") : QStringLiteral("FALSE"),
                          QChar::fromLatin1(char(f + 1)));
        firstStep = false;
    }
    return chain + QStringLiteral(" ELSE %1 >= CHR(127) END").arg(c);
}
}  // namespace

// Written with the blank test apart (not as COALESCE(...) IN ...): PostgreSQL then estimates
// how many lines pass from the column's statistics instead of guessing a handful, and plans
// a sum over most of the lines as such (merged in key order, not hashed and spilled).
QString DomesticCurrencyCondition(const TDatabase& db, const QString& e, QVariantList& params)
{
    const QString rule = QStringLiteral("UPPER(TRIM(%1)) IN ('', ?, ?)").arg(e);
    if (db.IsSQLite()) {
        params << kDomesticCodes[0] << kDomesticCodes[1];
        return QStringLiteral("(%1 IS NULL OR %2)").arg(e, rule);
    }
    // the codes as stored, then those of the rule
    params << kDomesticCodes[0] << kDomesticCodes[1] << kDomesticCodes[0] << kDomesticCodes[1];
    return QStringLiteral("(%1 IS NULL OR %1 IN (?, ?) OR (%2 AND %3))").arg(e, mayBeDomesticPg(e), rule);
}

// The plain rule on both engines (so it needs no database): its group key cases every foreign line anyway, and the
// server's estimate of the negated tests above falls to a third of the lines, for which it
// plans the currency window's sum hashed and sorted after, slower than in key order.
QString ForeignCurrencyCondition(const QString& e, QVariantList& params)
{
    params << kDomesticCodes[0] << kDomesticCodes[1];
    return QStringLiteral("(%1 IS NOT NULL AND UPPER(TRIM(%1)) NOT IN ('', ?, ?))").arg(e);
}

namespace {
// Remembered latest rates: (database directory, currency) -> rate.
std::map<std::pair<QString, QString>, double>& rateCache()
{
    static std::map<std::pair<QString, QString>, double> cache;
    return cache;
}

QString cacheKeyOf(const TDatabase& db)
{
    return db.DatabaseName().toUpper() + QLatin1Char('|') + db.Directory();
}

bool readRate(const QVariantList& row, TRate& rate)
{
    if (row.size() < 2)
        return false;
    rate.Date = row[0].toDate();
    rate.Curs = row[1].toDouble();
    return true;
}
}  // namespace

bool FindRate(TDatabase& db, const QString& currency, const QDate& date, TRate& rate)
{
    TWaitCursor wait;
    const QString code = CurrencyCode(currency);
    // The latest rate on or before the date: one seek on the primary key (Valuta, Data).
    // (kept prepared by the connection: a document asks once per line)
    if (readRate(db.FirstRow(QStringLiteral(R"(SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" = ? AND "Data" <= ? )"
                                            R"(ORDER BY "Data" DESC LIMIT 1)"),
                             {code, date}),
                 rate))
        return true;
    // Every rate is later: the earliest one.
    if (readRate(db.FirstRow(QStringLiteral(R"(SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" = ? ORDER BY "Data" LIMIT 1)"),
                             {code}),
                 rate))
        return true;
    // Rates stored under another spelling of the code: the same choice in one read.
    return readRate(db.FirstRow(QStringLiteral(R"(SELECT "Data", "Curs" FROM "Curs" WHERE UPPER(TRIM("Valuta")) = ? )"
                                               R"(ORDER BY CASE WHEN "Data" <= ? THEN 0 ELSE 1 END, )"
                                               R"(CASE WHEN "Data" <= ? THEN "Data" END DESC, "Data" LIMIT 1)"),
                                {code, date, date}),
                    rate);
}

bool FindRate(TTable& table, const QString& dateField, const QString& currency, const QDateTime& date)
{
    TRate rate;
    if (!FindRate(table.Database(), currency, date.date(), rate))
        return false;
    Q_UNUSED(dateField);  // the table's primary index is (Valuta, Data)
    // The rate's own record: under the code as CurrencyCode writes it, or its stored spelling.
    if (table.FindKey({CurrencyCode(currency), rate.Date})) return true;
    const QVariant stored = table.Database().Scalar(
        QStringLiteral(R"(SELECT "Valuta" FROM "Curs" WHERE UPPER(TRIM("Valuta")) = ? AND "Data" = ? ORDER BY "Valuta" LIMIT 1)"),
        {CurrencyCode(currency), rate.Date});
    return stored.isValid() && table.FindKey({stored, rate.Date});
}

namespace {
// The latest rate of a currency (by CurrencyCode), when it has one.
QVariant latestRate(TDatabase& db, const QString& code)
{
    const QVariant v = db.Scalar(
        QStringLiteral(R"(SELECT "Curs" FROM "Curs" WHERE "Valuta" = ? ORDER BY "Data" DESC LIMIT 1)"), {code});
    if (v.isValid()) return v;
    return db.Scalar(
        QStringLiteral(R"(SELECT "Curs" FROM "Curs" WHERE UPPER(TRIM("Valuta")) = ? ORDER BY "Data" DESC LIMIT 1)"), {code});
}
}  // namespace

double LastRate(TDatabase& db, const QString& currency)
{
    auto& cache = rateCache();
    const QString code = CurrencyCode(currency);
    const auto key = std::make_pair(cacheKeyOf(db), code);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    TWaitCursor wait;
    const QVariant v = latestRate(db, code);
    const double value = v.isValid() ? v.toDouble() : 0.0;
    cache.emplace(key, value);
    return value;
}

std::optional<double> FoundLastRate(TDatabase& db, const QString& currency)
{
    auto& cache = rateCache();
    const QString code = CurrencyCode(currency);
    const auto key = std::make_pair(cacheKeyOf(db), code);
    if (auto it = cache.find(key); it != cache.end() && it->second != 0)
        return it->second;
    const QVariant v = latestRate(db, code);
    if (!v.isValid() || v.isNull() || v.toDouble() == 0) return std::nullopt;
    cache[key] = v.toDouble();
    return v.toDouble();
}

double LastRate(TTable& table, const QString& currency)
{
    return LastRate(table.Database(), currency);
}

void ClearRateCache()
{
    rateCache().clear();
}

int RateCacheSize()
{
    return int(rateCache().size());
}
