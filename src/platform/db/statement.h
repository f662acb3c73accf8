#pragma once
// One statement prepared once and run many times with new values, and batches of such runs
// in one transaction: the set-based path for bulk work (stock deltas, recalculations,
// answer tables, imports), where a dataset would read and check every row it writes.
//
//   TPreparedStatement upd(db, "UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" + ? WHERE \"Cod\" = ?");
//   TTransaction tr(db);
//   for (const Line& l : lines) upd.Exec({l.delta, l.code});
//   tr.Commit();
//
//   ExecBatch(db, "INSERT INTO \"ANSW\" VALUES (?, ?)", rows);   // the same in one call
#include "platform/db/database.h"

#include <QSqlQuery>
#include <memory>
#include <vector>

class TPreparedStatement {
public:
    // The text goes through RewriteSQL (old table spellings, bare names) when first run;
    // values are `?` placeholders, bound in order at each run.
    TPreparedStatement(TDatabase& db, QString sql);
    ~TPreparedStatement();
    TPreparedStatement(const TPreparedStatement&) = delete;
    TPreparedStatement& operator=(const TPreparedStatement&) = delete;

    // Runs with these values. The rows of a read are read from Query() until the next run
    // or Finish(). Throws EKeyViolation or EDBEngineError as TDatabase::Exec does.
    void Exec(const QVariantList& params = {});
    // First column of the first row (invalid QVariant when none); the statement is finished.
    QVariant Scalar(const QVariantList& params = {});
    // Rows changed by the last run of a change.
    int RowsAffected() const;
    QSqlQuery& Query();
    // Lets go of the rows of a read (SQLite ends its read of the database).
    void Finish();
    // The text as it runs (after the rewrite).
    const QString& SQL() const { return m_sql; }

private:
    void prepare();

    TDatabase& m_db;
    QString m_text;
    QString m_sql;
    QString m_connection;  // the connection it was prepared on (a reopened one prepares again)
    std::unique_ptr<QSqlQuery> m_q;
};

// Runs one statement once for each list of values, in one transaction (joining an outer
// one); returns the rows changed in all. The first failure undoes the whole batch and is
// thrown as TDatabase::Exec throws it.
int ExecBatch(TDatabase& db, const QString& sql, const std::vector<QVariantList>& rows);
