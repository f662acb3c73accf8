/*
 * Keeps sales targets as one row per key, group, year and month, and compares them with the sales
 * found in the issue lines. The SQL is put together from the table and column names in a
 * TTargetDimension, so the same code serves "Target" and "TargetA", while values are bound as
 * parameters. Constructing a TSalesTargets first makes sure the unique key exists, because
 * EnsureMonths leans on it to skip months already there. SetTarget and SetCurrency only update, so
 * EnsureMonths has to run before them for a new key. TTargetAchievement only reads.
 */
#include "commerce/sales_targets.h"

#include "documents/doc_checks.h"

#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <set>

namespace {
// Double quotes let names such as "User" and "Target$Luna" pass as identifiers. A quote inside a
// name is not doubled, so pass only the fixed names of a TTargetDimension.
QString q(const QString& name)
{
    return '"' + name + '"';
}

// A null counts as 0; SUM gives one when no row matches.
double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}
}  // namespace

// Returns the one static object of this side. Callers may keep the reference, and the target
// window compares addresses to tell the two sides apart, so do not hand out copies.
const TTargetDimension& TTargetDimension::Warehouses()
{
    // The values follow the field order of TTargetDimension. The key column is "Cod_gest" in the
    // target table but "Cod_gestiune" in the issue lines, hence the separate SalesKeyField.
    static const TTargetDimension d{"Target", "Cod_gest", "Cod_grupa", "Cod_gestiune", "Gest", "Cod", "Denumire",
                                    "Target$Luna", "Gestiunea", TargetMsg::NoWarehouse};
    return d;
}

const TTargetDimension& TTargetDimension::Agents()
{
    static const TTargetDimension d{"TargetA", "Agent", "Cod_Grupa", "Agent", "User", "Init", "Name",
                                    "TargetA$Luna", "Agentul", TargetMsg::NoAgent};
    return d;
}

// Leaves `year` untouched when the text is refused.
TOutcome ParseTargetYear(const QString& text, int& year)
{
    const QString t = text.trimmed();
    // Four characters at most, so toInt below cannot overflow.
    bool digits = !t.isEmpty() && t.size() <= 4;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps just 0 to 9.
    for (QChar c : t) digits = digits && c.isDigit() && c.unicode() < 128;
    // Text that is not a number becomes 0, which lies below FirstTargetYear, so one test refuses
    // both "20a4" and "2001".
    const int y = digits ? t.toInt() : 0;
    if (y < FirstTargetYear) return TOutcome::Refused(TargetMsg::BadYear, "EditAn");
    year = y;
    return TOutcome::Success();
}

TOutcome ParseTargetValue(const QString& text, double& value)
{
    QString t = text.trimmed();
    // Blanks may group the digits: "1 250,5" becomes "1250.5" and reads as 1250.5.
    t.remove(' ');
    // Either separator is read as the decimal one; a number holds at most one of them.
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.count('.') > 1 || !std::isfinite(v) || v < 0) return TOutcome::Refused(TargetMsg::BadTarget, "Target");
    value = v;
    return TOutcome::Success();
}

bool IsYearEditChar(QChar c)
{
    // The codes are the control characters backspace, tab, form feed and carriage return. The year
    // edit's event filter asks only about printable characters, so there the digit test alone
    // decides.
    return (c.isDigit() && c.unicode() < 128) || c.unicode() == 8 || c.unicode() == 9 || c.unicode() == 12 ||
           c.unicode() == 13;
}

void EnsureTargetKey(TDatabase& db, const TTargetDimension& dim)
{
    // Looked at once per database and run.
    static std::set<std::pair<QString, QString>> ensured;
    // Directory and table together, so each database and each of the two tables gets its own
    // check.
    const auto seen = std::make_pair(db.Directory(), dim.Table);
    if (ensured.count(seen)) return;
    const TIndexDefs have = db.GetIndexDefs(dim.Table);
    // "Target$Luna" gives "Luna". An index listed under either the short or the full name counts
    // as present.
    const QString shortName = dim.IndexName.section('$', 1);
    const bool present = std::any_of(have.begin(), have.end(), [&](const TIndexDef& d) {
        return d.Name.compare(shortName, Qt::CaseInsensitive) == 0 || d.Name.compare(dim.IndexName, Qt::CaseInsensitive) == 0;
    });
    if (!present) {
        // Merging the duplicates and creating the index are committed together; the index could
        // not be created while duplicates remain.
        TTransaction tr(db);
        // One column list serves the grouping, the insert and the index, so result columns 0 to 3
        // are the key in that same order.
        const QString key = QStringLiteral("%1, %2, \"An\", \"Luna\"").arg(q(dim.KeyField), q(dim.GroupField));
        // MAX skips nulls, so a currency held by just one of the duplicates survives: 100 in LEI
        // and 250 without a currency become 250 in LEI.
        QSqlQuery dup = db.Exec(QStringLiteral("SELECT %1, MAX(\"Target\"), MAX(\"Moneda\") FROM %2 "
                                               "GROUP BY %1 HAVING COUNT(*) > 1")
                                    .arg(key, q(dim.Table)));
        std::vector<QVariantList> rows;
        while (dup.next()) rows.push_back({dup.value(0), dup.value(1), dup.value(2), dup.value(3), dup.value(4), dup.value(5)});
        // The rows are copied out and the query closed before the same table is changed below.
        dup.finish();
        for (const QVariantList& r : rows) {
            // Deletes every copy of the month, since the copies share the key; the insert then
            // puts back the single merged row.
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ? AND \"An\" = ? AND \"Luna\" = ?")
                        .arg(q(dim.Table), q(dim.KeyField), q(dim.GroupField)),
                    {r[0], r[1], r[2], r[3]});
            db.Exec(QStringLiteral("INSERT INTO %1 (%2, \"Target\", \"Moneda\") VALUES (?, ?, ?, ?, ?, ?)")
                        .arg(q(dim.Table), key),
                    r);
        }
        // IF NOT EXISTS covers another workstation creating the index after the check above.
        db.Exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(q(dim.IndexName), q(dim.Table), key));
        tr.Commit();
    }
    // Noted only at the end, so a call left by an exception is tried again next time.
    ensured.insert(seen);
}

// ---------------------------------------------------------------------------------------

TSalesTargets::TSalesTargets(TDatabase& db, const TTargetDimension& dim) : m_db(db), m_dim(dim)
{
    // Constructing the service can therefore write to the database. The dimension is held by
    // reference and must outlive the object.
    EnsureTargetKey(m_db, m_dim);
}

// Blanks are trimmed only for the test; the key is used in the SQL as given. The form also calls
// this to learn whether the choice is complete, since an unreadable year reaches it as 0.
TOutcome TSalesTargets::CheckKey(const TTargetKey& key) const
{
    if (key.Key.trimmed().isEmpty()) return TOutcome::Refused(m_dim.NoKeyMessage, "ComboGest");
    if (key.Group.trimmed().isEmpty()) return TOutcome::Refused(TargetMsg::NoGroup, "ComboGrup");
    if (key.Year < FirstTargetYear) return TOutcome::Refused(TargetMsg::BadYear, "EditAn");
    return TOutcome::Success();
}

TOutcome TSalesTargets::CheckCurrency(const QString& currency)
{
    return CheckTextFits(currency.trimmed(), 3, QStringLiteral("Moneda"), QStringLiteral("Moneda"));
}

TOutcome TSalesTargets::EnsureMonths(const TTargetKey& key, const QString& currency)
{
    if (TOutcome o = CheckKey(key); !o) return o;
    if (TOutcome o = CheckCurrency(currency); !o) return o;
    TJoinTransaction tr(m_db);
    // The conflict is on the unique key, so a month that already has target 100 keeps both its 100
    // and its currency. `currency` reaches only the months added here.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2, %3, \"An\", \"Luna\", \"Target\", \"Moneda\") "
                                       "VALUES (?, ?, ?, ?, 0, ?) ON CONFLICT DO NOTHING")
                            .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField));
    // A blank currency is stored as null, not as empty text.
    const QVariant cur = currency.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(currency.trimmed());
    for (int month = 1; month <= 12; ++month) m_db.Exec(sql, {key.Key, key.Group, key.Year, month, cur});
    tr.Commit();
    return TOutcome::Success();
}

std::vector<TTargetMonth> TSalesTargets::Months(const TTargetKey& key) const
{
    // Holds only the months that exist, so it is empty for a key EnsureMonths never handled. A
    // null target reads as 0.
    std::vector<TTargetMonth> out;
    QSqlQuery r = m_db.Exec(QStringLiteral("SELECT \"Luna\", \"Target\", \"Moneda\" FROM %1 "
                                           "WHERE %2 = ? AND %3 = ? AND \"An\" = ? ORDER BY \"Luna\"")
                                .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField)),
                            {key.Key, key.Group, key.Year});
    while (r.next()) out.push_back({r.value(0).toInt(), num(r.value(1)), r.value(2).toString()});
    return out;
}

TOutcome TSalesTargets::SetTarget(const TTargetKey& key, int month, double target)
{
    if (TOutcome o = CheckKey(key); !o) return o;
    if (month < 1 || month > 12) return TOutcome::Refused(TargetMsg::BadMonth, "Luna");
    // NaN would pass the test for negative values, hence the separate finite test.
    if (!std::isfinite(target) || target < 0) return TOutcome::Refused(TargetMsg::BadTarget, "Target");
    // A month without a row is not created: the update matches nothing and the outcome is still a
    // success.
    m_db.Exec(QStringLiteral("UPDATE %1 SET \"Target\" = ? WHERE %2 = ? AND %3 = ? AND \"An\" = ? AND \"Luna\" = ?")
                  .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField)),
              {target, key.Key, key.Group, key.Year, month});
    return TOutcome::Success();
}

TOutcome TSalesTargets::SetCurrency(const TTargetKey& key, const QString& currency)
{
    if (TOutcome o = CheckKey(key); !o) return o;
    if (TOutcome o = CheckCurrency(currency); !o) return o;
    const QVariant cur = currency.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(currency.trimmed());
    // No month in the condition, so all months of the year share one currency.
    m_db.Exec(QStringLiteral("UPDATE %1 SET \"Moneda\" = ? WHERE %2 = ? AND %3 = ? AND \"An\" = ?")
                  .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField)),
              {cur, key.Key, key.Group, key.Year});
    return TOutcome::Success();
}

QString TSalesTargets::Currency(const TTargetKey& key) const
{
    // A null currency and a key without rows both come back as an empty string.
    return m_db
        .Scalar(QStringLiteral("SELECT \"Moneda\" FROM %1 WHERE %2 = ? AND %3 = ? AND \"An\" = ? ORDER BY \"Luna\"")
                    .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField)),
                {key.Key, key.Group, key.Year})
        .toString();
}

double TSalesTargets::YearTotal(const TTargetKey& key) const
{
    return num(m_db.Scalar(QStringLiteral("SELECT SUM(\"Target\") FROM %1 WHERE %2 = ? AND %3 = ? AND \"An\" = ?")
                               .arg(q(m_dim.Table), q(m_dim.KeyField), q(m_dim.GroupField)),
                           {key.Key, key.Group, key.Year}));
}

// ---------------------------------------------------------------------------------------

QString TargetPercentText(double sales, double target)
{
    if (target == 0) return QStringLiteral("-");
    // Sales of 150 against a target of 200 give 75.
    return FormatFloat("#,##0.00", sales * 100 / target);
}

TTargetAchievement::TTargetAchievement(TDatabase& db, const TTargetDimension& dim) : m_db(db), m_dim(dim) {}

std::vector<TTargetAchievementRow> TTargetAchievement::Build(const QDate& from, const QDate& to) const
{
    // Months are counted as year * 12 + month, so a period over the turn of a year takes
    // November and December of one year and January and February of the next.
    const int firstMonth = from.year() * 12 + from.month();
    // November 2024 to February 2025 gives 24299 to 24302, four months. A month the period only
    // touches counts with its whole target, while sales are taken by day.
    const int lastMonth = to.year() * 12 + to.month();
    // Targets and sales are summed apart before the join; joining the raw rows would count a sale
    // once per month row. For March to May, YT covers all twelve months and LT three. Catalogs are
    // joined from the left, so a key missing from its catalog still gets a line, without a name.
    const QString sql =
        QStringLiteral(
            "WITH T AS (SELECT %1 AS K, %2 AS G, "
            "SUM(CASE WHEN \"An\" * 12 + \"Luna\" BETWEEN ? AND ? THEN COALESCE(\"Target\", 0) ELSE 0 END) AS LT, "
            "SUM(COALESCE(\"Target\", 0)) AS YT "
            "FROM %3 WHERE \"An\" BETWEEN ? AND ? GROUP BY %1, %2), "
            "S AS (SELECT I.%4 AS K, I.\"Cod_grupa\" AS G, "
            "SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_vinzare\", 0)) AS V "
            "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
            "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? GROUP BY I.%4, I.\"Cod_grupa\") "
            "SELECT T.K, N.%6, T.G, R.\"Denumire\", T.YT, T.LT, COALESCE(S.V, 0) "
            "FROM T LEFT JOIN S ON S.K = T.K AND S.G = T.G "
            "LEFT JOIN %5 N ON N.%7 = T.K LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = T.G "
            "WHERE T.YT <> 0 ORDER BY T.K, T.G")
            .arg(q(m_dim.KeyField), q(m_dim.GroupField), q(m_dim.Table), q(m_dim.SalesKeyField), q(m_dim.KeyCatalog),
                 q(m_dim.KeyCatalogName), q(m_dim.KeyCatalogCode));
    // Bound in the order of the question marks: month range, year range, then the dates, both ends
    // included.
    QSqlQuery r = m_db.Exec(sql, {firstMonth, lastMonth, from.year(), to.year(), from, to});
    std::vector<TTargetAchievementRow> out;
    while (r.next()) {
        TTargetAchievementRow row;
        row.Key = r.value(0).toString();
        row.KeyName = r.value(1).toString();
        row.Group = r.value(2).toString();
        row.GroupName = r.value(3).toString();
        row.YearTarget = num(r.value(4));
        row.PeriodTarget = num(r.value(5));
        row.Sales = num(r.value(6));
        out.push_back(row);
    }
    return out;
}
