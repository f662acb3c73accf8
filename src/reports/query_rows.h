#pragma once
// The rows of one SELECT as the records a report walks. The rows are read forward as the
// report prints them (on SQLite straight from the statement; PostgreSQL's client holds the
// whole result), so memory does not grow with the report. Fields computed from the row
// read come after the query's own columns. Every walk (First) runs the query again: a
// preview and a print that follows it read the same figures.
#include "platform/report/report_data.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

class TDatabase;

class TQueryRows : public TReportDataSource {
public:
    // Reads one computed value from the current row (fields by index of the query).
    using TComputed = std::function<QVariant(const QVariantList& row)>;

    TQueryRows(TDatabase& db, const QString& name = QStringLiteral("Q"));
    ~TQueryRows() override;
    TQueryRows(const TQueryRows&) = delete;
    TQueryRows& operator=(const TQueryRows&) = delete;

    // The SELECT (no name rewrite: table references as TableRef gives them), its values
    // and the names of its columns in order.
    void SetQuery(const QString& sql, const QVariantList& params, const QStringList& fields);
    void AddComputed(const QString& field, TComputed compute);
    // A field holding the row's place in the query's order (1 for the first row): the
    // same at every walk, whatever the report printed before.
    void AddRowNumber(const QString& field);
    // Columns read as dates (SQLite hands dates over as text).
    void SetDateFields(const QStringList& fields);

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;
    QVariant Value(const QString& field) const { return Value(FieldIndex(field)); }

    // All rows at once (tests and small lists).
    std::vector<QVariantList> ReadAll();
    // How many rows the query gives.
    int CountRows();
    // Whether the query gives no row. It runs the query and reads the first row, which the
    // next First() takes over instead of running the query again.
    bool IsEmpty();
    TDatabase& Database() const { return m_db; }

private:
    void fetch();

    TDatabase& m_db;
    QString m_sql;
    QVariantList m_params;
    QStringList m_fields;
    int m_dbFields = 0;
    std::vector<TComputed> m_computed;
    QSqlQuery m_query;
    bool m_eof = true;
    QVariantList m_row;
    qint64 m_rowNumber = 0;
    std::vector<int> m_dateFields;
    bool m_fresh = false;  // run by IsEmpty and still on its first row
    // Computed fields are worked out when first read for the current row.
    mutable std::vector<QVariant> m_computedValues;
    mutable std::vector<bool> m_computedDone;
};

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

// Rows whose query a subclass builds (select) and whose computed fields it works out all
// together from one row (compute), once per row; work that must not run while the rows are
// read (rates) goes in beforeFirst.
class TQueryReportRows : public TQueryRows {
public:
    explicit TQueryReportRows(TDatabase& db) : TQueryRows(db) {}
    void First() override;
    void Next() override;
    // How many rows the report prints.
    int CountRows();
    // The distinct values of one of the query's columns, in order.
    QStringList DistinctValues(const QString& field);

protected:
    virtual QString select(QVariantList& params) const = 0;
    // The rows DistinctValues reads: by default the report's own query. A subclass may give
    // a cheaper one holding the same values of the columns it is asked about (no order, no
    // grouping, no joins that only add other columns).
    virtual QString distinctSource(QVariantList& params) const { return select(params); }
    virtual void beforeFirst() {}
    // Appends the computed fields, in the order set, to a copy of the row read.
    virtual void compute(QVariantList& row) { (void)row; }
    // The query's columns, then the computed fields.
    void setFields(const QStringList& queryFields, const QStringList& computedFields);

private:
    void prepare();
    const QVariantList& computed(const QVariantList& row);
    QStringList m_queryFields;
    QVariantList m_computed;
    bool m_computedValid = false;
};
