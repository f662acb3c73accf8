#include "reports/query_rows.h"

#include "platform/db/database.h"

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
    QStringList computed = m_fields.mid(m_dbFields);
    m_fields = fields;
    m_dbFields = int(fields.size());
    m_fields << computed;
    m_eof = true;
    m_row.clear();
}

void TQueryRows::AddComputed(const QString& field, TComputed compute)
{
    m_fields << field;
    m_computed.push_back(std::move(compute));
}

void TQueryRows::AddRowNumber(const QString& field)
{
    AddComputed(field, [this](const QVariantList&) { return QVariant(m_rowNumber); });
}

void TQueryRows::First()
{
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
    if (!m_eof) fetch();
}

void TQueryRows::fetch()
{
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
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT COUNT(*) FROM (%1) X").arg(m_sql), m_params);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}
