#pragma once
// The rows of one SELECT as the records of a report, read forward as the report walks
// them (on SQLite the engine steps through the rows, so memory does not grow with the
// report), with computed fields filled from each row as it is read. Column names are
// the query's own; computed fields follow them.
#include "platform/report/report_data.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <functional>

class TDatabase;

class TQueryRows : public TReportDataSource {
public:
    explicit TQueryRows(TDatabase& db, const QString& name = QStringLiteral("Q"));
    ~TQueryRows() override;
    TQueryRows(const TQueryRows&) = delete;
    TQueryRows& operator=(const TQueryRows&) = delete;

    // The statement and its bound values (SQL built by the caller, names already quoted).
    void SetQuery(const QString& sql, const QVariantList& params);
    const QString& Sql() const { return m_sql; }
    const QVariantList& Params() const { return m_params; }
    // Fields computed from each row: `names` are appended after the query's columns and
    // `compute` appends their values to the row it is given (the query's values in order).
    void SetComputed(const QStringList& names, std::function<void(QVariantList& row)> compute);
    // Columns read as dates (SQLite hands dates over as text).
    void SetDateFields(const QStringList& names) { m_dateNames = names; m_dateFields.clear(); }

    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int FieldIndex(const QString& name) const override;
    QVariant Value(int field) const override;

    // Whether the statement gives no row. It runs the statement and reads its first row,
    // which the next First() takes over instead of running it again.
    bool IsEmpty();
    int CountRows();

private:
    void describe() const;
    void describe(const class QSqlRecord& record) const;
    void fetch();

    TDatabase& m_db;
    QString m_sql;
    QVariantList m_params;
    QStringList m_computedNames;
    QStringList m_dateNames;
    std::vector<int> m_dateFields;
    bool m_fresh = false;  // run, and positioned on its first row
    std::function<void(QVariantList&)> m_compute;
    mutable QStringList m_fields;
    mutable int m_dbFields = -1;
    QSqlQuery m_query;
    bool m_eof = true;
    QVariantList m_row;
};
