#include "reports/query_rows.h"

#include "platform/db/database.h"

#include <QSqlRecord>

TQueryRows::TQueryRows(TDatabase& db, const QString& name) : m_db(db)
{
    Name = name;
}

TQueryRows::~TQueryRows()
{
    m_query.finish();
}

void TQueryRows::SetQuery(const QString& sql, const QVariantList& params)
{
    m_query.finish();
    m_sql = sql;
    m_params = params;
    m_dbFields = -1;
    m_fields.clear();
    m_eof = true;
    m_fresh = false;
}

void TQueryRows::SetComputed(const QStringList& names, std::function<void(QVariantList& row)> compute)
{
    m_computedNames = names;
    m_compute = std::move(compute);
    m_dbFields = -1;
    m_fields.clear();
}

void TQueryRows::describe() const
{
    if (m_dbFields >= 0) return;
    // The column names without reading a row.
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT * FROM (%1) X LIMIT 0").arg(m_sql), m_params);
    describe(q.record());
    q.finish();
}

void TQueryRows::describe(const QSqlRecord& r) const
{
    m_fields.clear();
    for (int i = 0; i < r.count(); ++i) m_fields << r.fieldName(i);
    m_dbFields = int(m_fields.size());
    m_fields << m_computedNames;
}

void TQueryRows::First()
{
    if (m_fresh) {
        m_fresh = false;
        return;
    }
    m_query.finish();
    // SQLite steps through the rows as the report reads them. PostgreSQL's client reads
    // the whole result at once: its row-by-row mode allows no other statement on the
    // connection until the last row, and a preview may walk the rows more than once.
    m_query = m_db.ExecRaw(m_sql, m_params, m_db.IsSQLite());
    if (m_dbFields < 0) describe(m_query.record());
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
    m_row.clear();
    if (!m_query.next()) {
        m_eof = true;
        m_query.finish();
        return;
    }
    for (int i = 0; i < m_dbFields; ++i) m_row << m_query.value(i);
    if (m_dateFields.empty())
        for (const QString& n : m_dateNames) m_dateFields.push_back(FieldIndex(n));
    for (int i : m_dateFields)
        if (i >= 0 && i < m_dbFields && !m_row[i].isNull() && m_row[i].typeId() != QMetaType::QDate)
            m_row[i] = m_row[i].toDate();
    if (m_compute) m_compute(m_row);
}

int TQueryRows::FieldIndex(const QString& name) const
{
    describe();
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant TQueryRows::Value(int field) const
{
    if (field < 0 || field >= m_row.size()) return {};
    return m_row[field];
}

bool TQueryRows::IsEmpty()
{
    m_fresh = false;
    First();
    m_fresh = true;
    return m_eof;
}

int TQueryRows::CountRows()
{
    QSqlQuery q = m_db.ExecRaw(QStringLiteral("SELECT COUNT(*) FROM (%1) X").arg(m_sql), m_params);
    const int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}
