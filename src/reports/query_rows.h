#pragma once
// Report rows read straight from one SQL query, forward, with computed fields appended per
// row: memory stays flat however many pages the report has. A report form binds its texts
// to the fields by name (query columns first, then the computed ones).
#include "platform/report/report_data.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

class TDatabase;

// The latest rate of each currency a report needs, read once per report: the domestic
// currency (empty, "LEI", "RON") is 1; a currency without any rate is null, and a value
// that needs it prints empty.
class TRateBook {
public:
    explicit TRateBook(TDatabase& db) : m_db(db) {}
    QVariant Rate(const QString& currency);
    // The currencies among these without a rate (upper case, each once).
    QStringList Missing(const QStringList& currencies);

private:
    TDatabase& m_db;
    QHash<QString, QVariant> m_rates;
};

class TQueryReportRows : public TReportDataSource {
public:
    explicit TQueryReportRows(TDatabase& db);
    ~TQueryReportRows() override;

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;

    // How many rows the report prints.
    int CountRows();
    // The distinct values of one of the query's columns.
    QStringList DistinctValues(const QString& field);

protected:
    // The query and its values.
    virtual QString select(QVariantList& params) const = 0;
    // Runs before the first row is read (nothing may run on the connection while a
    // forward-only result is read, so rates and the like are read here).
    virtual void beforeFirst() {}
    // Appends the computed fields to a row read from the query.
    virtual void compute(QVariantList& row) { (void)row; }
    // Sets the field names: the query's columns, then the computed fields.
    void setFields(const QStringList& queryFields, const QStringList& computedFields);

    TDatabase& m_db;

private:
    void fetch();
    QStringList m_fields;
    int m_dbFields = 0;
    QSqlQuery m_query;
    bool m_eof = true;
    QVariantList m_row;
};
