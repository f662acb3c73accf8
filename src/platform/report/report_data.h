#pragma once
// The data a report walks: a forward cursor over records whose fields are read by
// index. The database layer's datasets are adapted to it; reports built in memory
// (and the tests) use TMemoryDataSource.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class TReportDataSource {
public:
    virtual ~TReportDataSource() = default;

    // Moves to the first record (re-applying any master link) / to the next one.
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // Field position by name, without regard to letter case; -1 when there is none.
    virtual int FieldIndex(const QString& name) const = 0;
    // The current record's value of a field (a null QVariant for a blank value).
    virtual QVariant Value(int field) const = 0;
    // Number of records, -1 when not known.
    virtual int RecordCount() const { return -1; }
    // The field's own display mask, used by data-bound texts that have none (empty: none).
    virtual QString DisplayMask(int field) const { return QString(); }

    // The name used for this source in expressions ("QFact.Numar").
    QString Name;
};

// Records held in memory. A master link makes First() keep only the records whose
// link fields equal the master's current values, as a detail dataset does.
class TMemoryDataSource : public TReportDataSource {
public:
    TMemoryDataSource() = default;
    TMemoryDataSource(const QString& name, const QStringList& fields);

    void SetFields(const QStringList& fields);
    void Append(const QVariantList& record);
    void Clear();

    // Keeps only records whose `detailFields` equal the master's `masterFields`.
    void SetMasterLink(TReportDataSource* master, const QStringList& masterFields,
                       const QStringList& detailFields);

    void First() override;
    void Next() override;
    bool Eof() const override;
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;
    int RecordCount() const override;

    // How many times First() was called (tests check that linked sources re-open).
    int FirstCalls = 0;

private:
    bool matchesMaster(const QVariantList& record) const;
    void skipUnmatched();

    QStringList m_fields;
    std::vector<QVariantList> m_records;
    size_t m_pos = 0;
    TReportDataSource* m_master = nullptr;
    std::vector<int> m_masterIdx;
    std::vector<int> m_detailIdx;
};
