/*
 * Holds records in memory and walks them with one forward cursor, optionally filtered by the
 * current record of a master source. The cursor rests on a matching record or at the end, because
 * First and Next both skip forward past records that fail the link. The link compares against the
 * master's values at the moment of the call, so First must run again after the master moves.
 */
#include "platform/report/report_data.h"

TMemoryDataSource::TMemoryDataSource(const QString& name, const QStringList& fields)
{
    Name = name;
    m_fields = fields;
}

void TMemoryDataSource::SetFields(const QStringList& fields)
{
    m_fields = fields;
    m_records.clear();
    m_pos = 0;
}

void TMemoryDataSource::Append(const QVariantList& record)
{
    // Short records are padded with nulls up to the field count.
    QVariantList r = record;
    while (r.size() < m_fields.size())
        r.append(QVariant());
    m_records.push_back(std::move(r));
}

void TMemoryDataSource::Clear()
{
    m_records.clear();
    m_pos = 0;
}

void TMemoryDataSource::SetMasterLink(TReportDataSource* master, const QStringList& masterFields,
                                      const QStringList& detailFields)
{
    m_master = master;
    m_masterIdx.clear();
    m_detailIdx.clear();
    if (!master)
        return;
    // Names are paired by position and resolved to indexes here, so the fields of both sources
    // must be set before linking. Surplus names on either side are ignored.
    for (int i = 0; i < masterFields.size() && i < detailFields.size(); ++i) {
        m_masterIdx.push_back(master->FieldIndex(masterFields[i]));
        m_detailIdx.push_back(FieldIndex(detailFields[i]));
    }
}

bool TMemoryDataSource::matchesMaster(const QVariantList& record) const
{
    if (!m_master)
        return true;
    // A master without a current record has no details.
    if (m_master->Eof())
        return false;
    for (size_t i = 0; i < m_masterIdx.size(); ++i) {
        // A link field that was not found rejects every record instead of dropping the condition.
        if (m_masterIdx[i] < 0 || m_detailIdx[i] < 0)
            return false;
        const QVariant mv = m_master->Value(m_masterIdx[i]);
        const QVariant dv = record.value(m_detailIdx[i]);
        if (QVariant::compare(mv, dv) != QPartialOrdering::Equivalent)
            return false;
    }
    return true;
}

void TMemoryDataSource::skipUnmatched()
{
    while (m_pos < m_records.size() && !matchesMaster(m_records[m_pos]))
        ++m_pos;
}

void TMemoryDataSource::First()
{
    ++FirstCalls;
    m_pos = 0;
    skipUnmatched();
}

void TMemoryDataSource::Next()
{
    if (m_pos < m_records.size()) {
        ++m_pos;
        skipUnmatched();
    }
}

bool TMemoryDataSource::Eof() const
{
    return m_pos >= m_records.size();
}

int TMemoryDataSource::FieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TMemoryDataSource::Value(int field) const
{
    if (m_pos >= m_records.size() || field < 0)
        return QVariant();
    return m_records[m_pos].value(field);
}

int TMemoryDataSource::RecordCount() const
{
    // With a link the count is a full scan against the master's current record, and the cursor
    // stays put.
    if (!m_master)
        return int(m_records.size());
    int n = 0;
    for (const auto& r : m_records)
        if (matchesMaster(r))
            ++n;
    return n;
}
