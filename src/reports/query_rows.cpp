/*
 * Feeds a report from a SELECT, one row at a time, with computed values placed behind the query's
 * own columns. Setting a query only stores its text and names; First executes it and loads a row,
 * Next loads the following one, and Value reads from the loaded row. The report subclass rebuilds
 * its SELECT before each walk and works out its extra fields in one pass that the single fields
 * share. Currency rates are cached apart from the rows, for as long as their book lives.
 */
#include "reports/query_rows.h"

#include "controls/exchange_rates.h"
#include "platform/db/database.h"
#include "reports/stock_reports.h"

TQueryRows::TQueryRows(TDatabase& db, const QString& name) : m_db(db)
{
    Name = name;
}

TQueryRows::~TQueryRows()
{
    m_query.finish();
}

void TQueryRows::SetQuery(const QString& sql, const QVariantList& params, const QStringList& fields)
{
    m_query.finish();
    m_sql = sql;
    m_params = params;
    // Computed names survive a change of query and move behind the new columns: with 3 columns
    // replaced by 5, the first computed field goes from index 3 to 5. Date columns are kept as
    // plain indexes, so a different column order needs SetDateFields again.
    QStringList computed = m_fields.mid(m_dbFields);
    m_fields = fields;
    m_dbFields = int(fields.size());
    m_fields << computed;
    m_eof = true;
    m_fresh = false;
    m_row.clear();
}

void TQueryRows::AddComputed(const QString& field, TComputed compute)
{
    // Both lists grow together, which keeps field m_dbFields + c paired with m_computed[c].
    m_fields << field;
    m_computed.push_back(std::move(compute));
}

void TQueryRows::AddRowNumber(const QString& field)
{
    AddComputed(field, [this](const QVariantList&) { return QVariant(m_rowNumber); });
}

void TQueryRows::SetDateFields(const QStringList& fields)
{
    // Names are resolved to indexes here, so the query must be set first; unknown names and
    // computed fields are passed over.
    m_dateFields.clear();
    for (const QString& f : fields)
        if (const int i = FieldIndex(f); i >= 0 && i < m_dbFields) m_dateFields.push_back(i);
}

bool TQueryRows::IsEmpty()
{
    m_fresh = false;
    First();
    m_fresh = true;
    return m_eof;
}

void TQueryRows::First()
{
    if (m_fresh) {
        m_fresh = false;
        return;
    }
    // The count restarts before the fetch, which raises it to 1 for the first row.
    m_rowNumber = 0;
    m_query.finish();
    // SQLite steps through the rows as the report reads them; PostgreSQL's row-by-row
    // mode would allow no other statement on the connection until the last row.
    m_query = m_db.ExecRaw(m_sql, m_params, m_db.IsSQLite());
    m_eof = false;
    fetch();
}

void TQueryRows::Next()
{
    m_fresh = false;
    if (!m_eof) fetch();
}

void TQueryRows::fetch()
{
    // Forgets the previous row's computed values before reading; otherwise Value would return them
    // for the new row.
    m_computedDone.assign(m_computed.size(), false);
    m_computedValues.resize(m_computed.size());
    if (!m_query.next()) {
        m_row.clear();
        m_eof = true;
        m_query.finish();
        return;
    }
    if (m_row.size() != m_dbFields) {
        m_row.clear();
        m_row.reserve(m_dbFields);
        for (int i = 0; i < m_dbFields; ++i) m_row << QVariant();
    }
    for (int i = 0; i < m_dbFields; ++i) m_row[i] = m_query.value(i);
    for (int i : m_dateFields)
        if (!m_row[i].isNull() && m_row[i].typeId() != QMetaType::QDate) m_row[i] = m_row[i].toDate();
    ++m_rowNumber;
}

int TQueryRows::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant TQueryRows::Value(int field) const
{
    if (field < 0 || m_row.isEmpty()) return {};
    if (field < m_dbFields) return m_row[field];
    // With 4 query columns, field 5 is computed value 1.
    const size_t c = size_t(field - m_dbFields);
    if (c >= m_computed.size()) return {};
    if (!m_computedDone[c]) {
        m_computedValues[c] = m_computed[c](m_row);
        m_computedDone[c] = true;
    }
    return m_computedValues[c];
}

std::vector<QVariantList> TQueryRows::ReadAll()
{
    std::vector<QVariantList> rows;
    for (First(); !Eof(); Next()) {
        QVariantList r;
        for (int i = 0; i < m_fields.size(); ++i) r << Value(i);
        rows.push_back(r);
    }
    return rows;
}

int TQueryRows::CountRows()
{
    // Uses a statement of its own, so the walk in progress keeps its place.
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT COUNT(*) FROM (%1) X").arg(m_sql), m_params);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

// ---------------------------------------------------------------------------------------
QVariant TRateBook::Rate(const QString& currency)
{
    if (IsDomesticCurrency(currency)) return 1.0;
    const QString key = currency.trimmed().toUpper();
    auto it = m_rates.find(key);
    // A null entry counts as found too, so a currency without a rate is looked up once.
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
void TQueryReportRows::setFields(const QStringList& queryFields, const QStringList& computedFields)
{
    m_queryFields = queryFields;
    SetQuery(QString(), {}, queryFields);  // the names are known before the first walk
    // Each call appends these fields again, so a subclass calls this once.
    for (int i = 0; i < computedFields.size(); ++i)
        AddComputed(computedFields[i], [this, i](const QVariantList& row) { return computed(row).value(i); });
}

const QVariantList& TQueryReportRows::computed(const QVariantList& row)
{
    if (!m_computedValid) {
        QVariantList r = row;
        compute(r);
        // Keeps what compute appended: 4 columns grown to 6 leave the last 2. A field that compute
        // did not supply reads as an invalid value.
        m_computed = r.mid(row.size());
        m_computedValid = true;
    }
    return m_computed;
}

void TQueryReportRows::prepare()
{
    QVariantList params;
    const QString sql = select(params);
    SetQuery(sql, params, m_queryFields);
}

void TQueryReportRows::First()
{
    // Runs before the SELECT is built and opened, so select can rely on what it loaded.
    beforeFirst();
    prepare();
    m_computedValid = false;
    TQueryRows::First();
}

void TQueryReportRows::Next()
{
    m_computedValid = false;
    TQueryRows::Next();
}

int TQueryReportRows::CountRows()
{
    // Setting the query again closes an open walk; after counting, start over with First.
    prepare();
    return TQueryRows::CountRows();
}

QStringList TQueryReportRows::DistinctValues(const QString& field)
{
    QVariantList params;
    QStringList out;
    QSqlQuery q = Database().ExecRaw(
        QStringLiteral("SELECT DISTINCT X.%1 FROM (%2) X ORDER BY X.%1").arg(QuoteIdent(field), distinctSource(params)), params);
    while (q.next()) out << q.value(0).toString();
    q.finish();
    return out;
}
