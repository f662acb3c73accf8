/*
 * Lets a report walk an open dataset record by record, addressing fields by position; reading past
 * the end or outside the field range gives a null value.
 */
#include "platform/report/dataset_source.h"

TDataSetReportSource::TDataSetReportSource(TDataSet& dataSet, const QString& name) : m_ds(dataSet)
{
    Name = name.isEmpty() ? dataSet.Name : name;
}

void TDataSetReportSource::First()
{
    if (!m_ds.Active())
        m_ds.Open();
    m_ds.First();
}

int TDataSetReportSource::FieldIndex(const QString& name) const
{
    TField* f = m_ds.FindField(name);
    if (!f)
        return -1;
    // FindField gives the field object but no position, so the position is found by comparing
    // addresses.
    for (int i = 0; i < m_ds.FieldCount(); ++i)
        if (&m_ds.Fields(i) == f)
            return i;
    return -1;
}

QVariant TDataSetReportSource::Value(int field) const
{
    if (field < 0 || field >= m_ds.FieldCount() || Eof())
        return QVariant();
    const TField& f = m_ds.Fields(field);
    return f.IsNull() ? QVariant() : f.Value();
}

// An inactive dataset answers -1, which keeps it apart from an open one with 0 records.
int TDataSetReportSource::RecordCount() const
{
    return m_ds.Active() ? m_ds.RecordCount() : -1;
}

QString TDataSetReportSource::DisplayMask(int field) const
{
    if (field < 0 || field >= m_ds.FieldCount())
        return QString();
    return m_ds.Fields(field).DisplayFormat;
}
