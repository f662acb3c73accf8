#include "reports/query_rows.h"

#include "controls/exchange_rates.h"
#include "platform/db/database.h"
#include "reports/stock_reports.h"

QVariant TRateBook::Rate(const QString& currency)
{
    if (IsDomesticCurrency(currency)) return 1.0;
    const QString key = currency.trimmed().toUpper();
    auto it = m_rates.find(key);
    if (it != m_rates.end()) return *it;
    const double r = LastRate(m_db, currency.trimmed());
    const QVariant v = r > 0 ? QVariant(r) : QVariant();
    m_rates.insert(key, v);
    return v;
}

QStringList TRateBook::Missing(const QStringList& currencies)
{
    QStringList missing;
    for (const QString& c : currencies)
        if (Rate(c).isNull() && !missing.contains(c.trimmed().toUpper())) missing << c.trimmed().toUpper();
    return missing;
}

// ---------------------------------------------------------------------------------------
TQueryReportRows::TQueryReportRows(TDatabase& db) : m_db(db) { Name = "Q"; }

TQueryReportRows::~TQueryReportRows()
{
    m_query.finish();
}

void TQueryReportRows::setFields(const QStringList& queryFields, const QStringList& computedFields)
{
    m_fields = queryFields;
    m_dbFields = int(queryFields.size());
    m_fields << computedFields;
}

void TQueryReportRows::First()
{
    m_query.finish();
    beforeFirst();
    QVariantList params;
    const QString sql = select(params);
    // SQLite steps through the rows as the report reads them; PostgreSQL's client reads the
    // whole result at once (its row-by-row mode allows no other statement meanwhile).
    m_query = m_db.ExecRaw(sql, params, m_db.IsSQLite());
    m_eof = false;
    fetch();
}

void TQueryReportRows::Next()
{
    if (!m_eof) fetch();
}

void TQueryReportRows::fetch()
{
    m_row.clear();
    if (!m_query.next()) {
        m_eof = true;
        m_query.finish();
        return;
    }
    for (int i = 0; i < m_dbFields; ++i) m_row << m_query.value(i);
    compute(m_row);
}

int TQueryReportRows::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant TQueryReportRows::Value(int field) const
{
    if (field < 0 || field >= m_row.size()) return {};
    return m_row[field];
}

int TQueryReportRows::CountRows()
{
    QVariantList params;
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT COUNT(*) FROM (%1) X").arg(select(params)), params);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

QStringList TQueryReportRows::DistinctValues(const QString& field)
{
    QVariantList params;
    QStringList out;
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT DISTINCT X.%1 FROM (%2) X").arg(QuoteIdent(field), select(params)), params);
    while (q.next()) out << q.value(0).toString();
    q.finish();
    return out;
}
