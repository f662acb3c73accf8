#include "reports/answer_rows.h"

#include "platform/db/database.h"

TAnswerRows::TAnswerRows(TDatabase& db, QString name, QStringList fields, QStringList columns, QString from,
                         QString where, QVariantList params)
    : m_db(db), m_fields(std::move(fields)), m_columns(std::move(columns)), m_from(std::move(from)),
      m_where(std::move(where)), m_params(std::move(params))
{
    Name = std::move(name);
}

void TAnswerRows::LinkTo(TReportDataSource* master, const QString& masterField, const QString& field)
{
    m_master = master;
    m_masterFieldName = masterField;
    m_masterField = -1;
    m_linkField = FieldIndex(field);
}

int TAnswerRows::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant TAnswerRows::Value(int field) const
{
    if (m_eof || m_pos >= m_block.size() || field < 0 || field >= int(m_block[m_pos].size())) return {};
    return m_block[m_pos][size_t(field)];
}

void TAnswerRows::restart()
{
    m_block.clear();
    m_pos = 0;
    m_end = false;
    m_started = true;
    m_lastKey = QVariant(0);
    fetch();
}

void TAnswerRows::fetch()
{
    m_block.clear();
    m_pos = 0;
    if (m_end) return;
    const QString key = m_columns.first();
    QVariantList params{m_lastKey};
    params += m_params;
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ?%4 ORDER BY %3 LIMIT %5")
                            .arg(m_columns.join(", "), m_from, key, m_where)
                            .arg(BlockSize);
    QSqlQuery q = m_db.ExecRaw(sql, params);
    const int n = int(m_columns.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << q.value(i);
        m_block.push_back(std::move(row));
    }
    q.finish();
    ++BlocksRead;
    if (int(m_block.size()) < BlockSize) m_end = true;
    if (!m_block.empty()) m_lastKey = m_block.back().first();
}

bool TAnswerRows::advance()
{
    if (m_pos + 1 < m_block.size()) {
        ++m_pos;
        return true;
    }
    fetch();
    return !m_block.empty();
}

QVariant TAnswerRows::masterKey() const
{
    if (!m_master) return {};
    return m_master->Value(m_master->FieldIndex(m_masterFieldName));
}

void TAnswerRows::settleLinked()
{
    const double master = masterKey().toDouble();
    // rows of earlier master records the walk left behind
    while (!m_block.empty() && m_block[m_pos][size_t(m_linkField)].toDouble() < master)
        if (!advance()) break;
    m_eof = m_block.empty() || m_block[m_pos][size_t(m_linkField)].toDouble() != master;
}

void TAnswerRows::First()
{
    if (!m_master) {
        restart();
        m_eof = m_block.empty();
        return;
    }
    const double master = masterKey().toDouble();
    // A new walk of the master reads the lines again from the start.
    if (!m_started || master <= m_lastMaster) restart();
    m_lastMaster = master;
    settleLinked();
}

void TAnswerRows::Next()
{
    if (m_eof) return;
    if (!advance()) {
        m_eof = true;
        return;
    }
    if (m_master)
        m_eof = m_block[m_pos][size_t(m_linkField)].toDouble() != masterKey().toDouble();
}
