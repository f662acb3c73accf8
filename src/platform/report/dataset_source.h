#pragma once
// A database dataset as the records of a report. Sub-details over a detail dataset
// follow their master through the dataset's own master link.

#include "platform/db/dataset.h"
#include "platform/report/report_data.h"

class TDataSetReportSource : public TReportDataSource {
public:
    // The source takes the dataset's name for expressions unless `name` is given.
    explicit TDataSetReportSource(TDataSet& dataSet, const QString& name = QString());

    void First() override;
    void Next() override { m_ds.Next(); }
    bool Eof() const override { return !m_ds.Active() || m_ds.Eof(); }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;
    int RecordCount() const override;
    // The field's DisplayFormat.
    QString DisplayMask(int field) const override;

    TDataSet& DataSet() const { return m_ds; }

private:
    TDataSet& m_ds;
};
