#pragma once
// Many rows written into one table from the program (answer tables filled row by row).
//
// On PostgreSQL the rows travel as one COPY ... FROM STDIN: the values go as COPY's own
// text, a buffer at a time, instead of one SQL statement (and one parse of every value as an
// SQL literal) per handful of rows. On SQLite each row runs the engine's own kept INSERT.
// Either way the rows go into the connection's transaction in progress; the caller commits.
//
//   TBulkInsert ins(db, db.TableRef("ANSW"), {"Cod", "Cantitate"});
//   ins.Add({code, qty}); ...
//   ins.Finish();   // the rows are in the table (a refused value throws here or in Add)
//
// While the rows are being sent no other statement may run on the connection. A writer left
// unfinished (an exception on the way) gives up its rows: none of them is written.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TDatabase;

class TBulkInsert {
public:
    // `table` as statements name it (TDatabase::TableRef); `columns` unquoted, in the order
    // Add gives their values.
    TBulkInsert(TDatabase& db, QString table, QStringList columns);
    ~TBulkInsert();
    TBulkInsert(const TBulkInsert&) = delete;
    TBulkInsert& operator=(const TBulkInsert&) = delete;

    void Add(const QVariantList& row);
    void Finish();
    qint64 Count() const { return m_count; }
    // Whether the rows go through COPY (PostgreSQL with an idle connection).
    bool Copying() const { return m_copying; }

private:
    void start();
    void send();
    void abandon() noexcept;
    [[noreturn]] void fail(const QString& message, const QString& code);

    TDatabase& m_db;
    QString m_table;
    QStringList m_columns;
    QString m_insert;  // the one-row INSERT of the statement path
    void* m_pg = nullptr;  // PGconn* while copying
    bool m_started = false, m_copying = false, m_finished = false;
    bool m_open = false;  // a COPY is in progress on the connection
    QByteArray m_buffer;
    qint64 m_count = 0;
};
