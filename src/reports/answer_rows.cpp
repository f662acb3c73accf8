/*
 * Reads a query's result as report records, block by block, with no statement left open in
 * between. In both readers fetch() builds the SELECT and readRows() runs it to the end, after
 * which Value() serves fields of the current row. TAnswerRows pages on from the last key it saw,
 * while TAnswerLines loads a range of master numbers and shows the run that equals the master's
 * current one. First() has to come before Next() and Value(), as both readers start out at Eof.
 */
#include "reports/answer_rows.h"

#include "platform/db/database.h"

namespace {
int fieldIndex(const QStringList& fields, const QString& name)
{
    // Case is ignored. An unknown name gives -1, which both Value() methods answer with an empty
    // QVariant.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void readRows(TDatabase& db, const QString& sql, const QVariantList& params, int columns,
              std::vector<QVariantList>& rows)
{
    rows.clear();
    QSqlQuery q = db.ExecRaw(sql, params);
    while (q.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i) row << q.value(i);
        rows.push_back(std::move(row));
    }
    q.finish();
}
}  // namespace

TAnswerRows::TAnswerRows(TDatabase& db, QString name, QStringList fields, QStringList columns, QString from,
                         QString where, QVariantList params)
    : m_db(db), m_fields(std::move(fields)), m_columns(std::move(columns)), m_from(std::move(from)),
      m_where(std::move(where)), m_params(std::move(params))
{
    Name = std::move(name);
}

int TAnswerRows::FieldIndex(const QString& name) const
{
    return fieldIndex(m_fields, name);
}

QVariant TAnswerRows::Value(int field) const
{
    if (m_eof || m_pos >= m_block.size() || field < 0 || field >= int(m_block[m_pos].size())) return {};
    return m_block[m_pos][size_t(field)];
}

void TAnswerRows::fetch()
{
    m_pos = 0;
    // A short block was the last one, so the walk ends here without another statement.
    if (m_end) {
        m_block.clear();
        return;
    }
    QVariantList params{m_lastKey};
    params += m_params;
    const QString key = m_columns.first();
    readRows(m_db,
             QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ?%4 ORDER BY %3 LIMIT %5")
                 .arg(m_columns.join(", "), m_from, key, m_where)
                 .arg(BlockSize),
             params, int(m_columns.size()), m_block);
    ++BlocksRead;
    // With 1000 rows and a BlockSize of 500 the second block is still full, so a third, empty one
    // is read before the end is known.
    if (int(m_block.size()) < BlockSize) m_end = true;
    if (!m_block.empty()) m_lastKey = m_block.back().first();
}

void TAnswerRows::First()
{
    m_end = false;
    // The first block takes keys above 0, so the numbering has to start at 1 or higher.
    m_lastKey = QVariant(0);
    fetch();
    m_eof = m_block.empty();
}

void TAnswerRows::Next()
{
    if (m_eof) return;
    if (m_pos + 1 < m_block.size()) {
        ++m_pos;
        return;
    }
    fetch();
    m_eof = m_block.empty();
}

// ---------------------------------------------------------------------------------------
TAnswerLines::TAnswerLines(TDatabase& db, QString name, QStringList fields, QStringList columns, QString from,
                           QString order, TReportDataSource* master, QString masterField, QString where,
                           QVariantList params)
    : m_db(db), m_fields(std::move(fields)), m_columns(std::move(columns)), m_from(std::move(from)),
      m_order(std::move(order)), m_where(std::move(where)), m_params(std::move(params)), m_master(master),
      m_masterField(std::move(masterField))
{
    Name = std::move(name);
}

int TAnswerLines::FieldIndex(const QString& name) const
{
    return fieldIndex(m_fields, name);
}

QVariant TAnswerLines::Value(int field) const
{
    if (m_eof || field < 0 || field >= int(m_block[m_pos].size())) return {};
    return m_block[m_pos][size_t(field)];
}

void TAnswerLines::fetch(double from)
{
    m_low = from;
    m_high = from + BlockSpan;
    QVariantList params{m_low, m_high};
    params += m_params;
    const QString number = m_columns.first();
    readRows(m_db,
             QStringLiteral("SELECT %1 FROM %2 WHERE %3 > ? AND %3 <= ?%4 ORDER BY %3, %5")
                 .arg(m_columns.join(", "), m_from, number, m_where, m_order),
             params, int(m_columns.size()), m_block);
    ++BlocksRead;
    m_loaded = true;
    m_pos = 0;
}

void TAnswerLines::First()
{
    const double master = m_master->Value(m_master->FieldIndex(m_masterField)).toDouble();
    if (!m_loaded || master <= m_low || master > m_high) {
        // The range opens just below the master's number: with a BlockSpan of 256, master 1 loads
        // 1 to 256 and master 257 loads 257 to 512.
        fetch(master - 1);
    } else if (master < m_current) {
        m_pos = 0;  // the master walks again
    }
    m_current = master;
    while (m_pos < m_block.size() && number() < master) ++m_pos;
    // For a master without lines the scan stops on a higher number and m_pos waits there: with
    // lines for 3 and 5, master 4 is at Eof and master 5 starts on its own first line.
    m_eof = m_pos >= m_block.size() || number() != master;
}

void TAnswerLines::Next()
{
    if (m_eof) return;
    ++m_pos;
    m_eof = m_pos >= m_block.size() || number() != m_current;
}
