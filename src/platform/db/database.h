#pragma once
// Database connections of the program.
//
// TSTOCK is the firm's database in the working directory: the SQLite file "gestiune.sqlite"
// or, when the directory holds the connection file "gestiune.pg", the PostgreSQL database
// that file names. BNV_PRIV is the private place of the running program for answer tables:
// it shares TSTOCK's connection so that answer tables join main tables in one statement
// (SQLite: a private database file in the private directory, attached as "priv";
// PostgreSQL: temporary tables of the session).
//
// Table names may be given in their old spellings ("Stoc.DB", "\"Gest.db\"",
// ":TSTOCK:Stoc.db", ":BNV_PRIV:ANSW.DB", quoted paths); the layer maps them to the stored
// names, also inside SQL text (RewriteSQL).
#include "platform/db/db_errors.h"
#include "platform/db/fields.h"

#include <QSqlDatabase>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class TDataSet;

enum class TEngine { SQLite, PostgreSQL };

inline const char* SQLiteFileName = "gestiune.sqlite";
inline const char* PgConnectionFileName = "gestiune.pg";
// Removes the answer-table files ("answ_<process>.sqlite") of programs no longer running
// from a private directory.
void RemoveStalePrivateFiles(const QString& dir);

// Double-quotes an identifier ("Cod fiscal", "Group").
QString QuoteIdent(const QString& name);
// A value as a statement binds it for the engine (SQLite: dates as ISO text, flags as 0/1);
// throws what the engines would refuse or alter (characters they cannot keep, dates out of
// range) alike on both.
QVariant BindableValue(const QVariant& v, bool sqlite);
// The stored table name of an old spelling: drops an alias prefix (":TSTOCK:"), folders,
// quotes and the file extension. ":BNV_PRIV:ANSW.DB" -> "ANSW".
QString NormalizeTableName(const QString& spelling, QString* alias = nullptr);
// A condition that is true when the expression is blank: NULL or the empty text
// (blank text is NULL outside primary keys and '' inside them).
QString BlankCondition(const QString& sqlExpr);
QString NotBlankCondition(const QString& sqlExpr);

struct TConnectionShared;

// One row of a PostgreSQL read taken straight from the client library (TDatabase::PgReadRaw),
// each value in the server's text.
class TPgRow {
public:
    int Columns() const;
    unsigned ColumnType(int c) const;  // the server's type (oid) of column c
    bool IsNull(int c) const;
    const char* Text(int c) const;
    int Length(int c) const;
    // The value as Qt's PostgreSQL driver gives it (by the column's type: text, number, date...).
    QVariant Value(int c) const;

private:
    friend class TDatabase;
    TPgRow(const struct pg_result* res, int row) : m_res(res), m_row(row) {}
    const struct pg_result* m_res;
    int m_row;
};

// What a statement does, from its first word: Read returns rows (SELECT, WITH, VALUES, a change
// with RETURNING), Write changes rows and returns none (INSERT, UPDATE, DELETE), Other is
// anything else (transactions, schema, settings).
enum class TStatementKind { Read, Write, Other };
TStatementKind StatementKind(const QString& sql);

class TDatabase {
public:
    explicit TDatabase(QString name);
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    const QString& DatabaseName() const { return m_name; }

    // The directory this connection stands for (working or private directory).
    QString Directory() const { return m_directory; }
    // Re-points the connection; an open connection is closed and opened on the new place.
    void SetDirectory(const QString& dir);
    // SQLite: create the database file when the directory holds none (otherwise Open fails).
    bool CreateIfMissing = false;

    // Makes this connection the private place (answer tables) of `main`.
    void SetPrivateOf(TDatabase* main);
    bool IsPrivate() const { return m_main != nullptr; }
    TDatabase* MainDatabase() const { return m_main; }
    TDatabase* PrivateDatabase() const { return m_private; }

    void Open();
    void Close();
    bool Connected() const;
    TEngine Engine() const;
    bool IsSQLite() const { return Engine() == TEngine::SQLite; }
    QSqlDatabase Connection() const;

    // Transactions; nested calls join the outer transaction (as savepoints): a nested Commit
    // keeps its work for the outer Commit, a nested Rollback undoes only the nested work.
    void StartTransaction();
    // How long an SQLite write transaction waits for another program's write lock before
    // StartTransaction gives up with the engine's "database is locked" error.
    int WriteLockWaitMs = 60000;
    void Commit();
    void Rollback();
    bool InTransaction() const;
    // Tells the outermost transaction in progress from every other one (0 outside one).
    quint64 TransactionNumber() const;
    // A number that moves on with every change made through this connection and every
    // transaction boundary. On SQLite, a record read inside a write transaction at the
    // number the connection still shows is as the database holds it.
    quint64 StateSerial() const;
    void NoteWrite();  // for statements run on Connection() outside this class

    // Runs SQL (names rewritten, values bound in order). Throws EKeyViolation or EDBEngineError.
    QSqlQuery Exec(const QString& sql, const QVariantList& params = {}, bool forwardOnly = true);
    // First column of the first row (invalid QVariant when no row).
    QVariant Scalar(const QString& sql, const QVariantList& params = {});
    // A statement naming its one record by a whole unique key (a read of that record, an
    // insert, a change or a delete of it): as Scalar and Exec, but on PostgreSQL with a plan
    // made once for any values, as the datasets' own such statements run (PgRunKept's
    // planOnce), where the session plans every other statement for its values at each run.
    QVariant ScalarByKey(const QString& sql, const QVariantList& params = {});
    void ExecByKey(const QString& sql, const QVariantList& params = {});
    // The values of the first row (empty when no row); kept prepared as Scalar is.
    QVariantList FirstRow(const QString& sql, const QVariantList& params = {});
    // The same for a read the layer built itself (no name rewrite; on SQLite through the
    // engine's own kept statement).
    QVariantList FirstRowRaw(const QString& sql, const QVariantList& params = {});
    // Runs a change the layer built itself (INSERT, UPDATE or DELETE without RETURNING; no
    // name rewrite), kept prepared as Exec's are, and returns the number of rows it changed.
    int ExecCountedRaw(const QString& sql, const QVariantList& params = {});
    // Same without the name rewrite (for SQL the layer built itself).
    QSqlQuery ExecRaw(const QString& sql, const QVariantList& params = {}, bool forwardOnly = true);
    QVariant ScalarRaw(const QString& sql, const QVariantList& params = {});
    // A read without the name rewrite, kept prepared as Scalar's are: read its rows, then
    // finish() it (the statement stays owned by the connection).
    QSqlQuery* ReadCachedRaw(const QString& sql, const QVariantList& params = {});
    // PostgreSQL: a read the layer built itself, sent with its values straight through the
    // client library: planned for these values, in one round trip, nothing kept prepared,
    // each row handed to `row` as it arrives (as Qt's driver reads forward, but without
    // Qt's value of every column at every row). False, with nothing run, when a value is
    // of a kind only Qt's driver binds (bytes, times) or the connection is not free
    // (PgConnectionFree): such a read goes through ExecRaw.
    bool PgReadRaw(const QString& sql, const QVariantList& params, const std::function<void(const TPgRow&)>& row);
    // PostgreSQL: a statement the layer built itself (no name rewrite) run through the client
    // library's own prepared statement, kept on the connection by its text (a bounded cache
    // emptied on a schema change, as the one behind Exec), with the values sent as text: the
    // server parses and plans no statement text at each run, as it does for Qt's driver's
    // EXECUTE with every value written into it. The values' types are those the server gives
    // them from the text, as for Qt's prepared statements. Each row of the answer goes to
    // `row` (TPgRow; Value(c) as Qt's driver gives it); returns the rows changed (or read).
    // Refusals come as from the other calls. Nothing runs, and nullopt comes back, for a
    // value of a kind only Qt's driver binds (bytes, times) or whose text the server would
    // read otherwise than Qt's driver's literal (1.5 into a whole number), and while the
    // connection is still reading another statement's rows: run it through Qt then.
    // `planOnce`: the statement names its one record by a key (a key read of one record, an
    // INSERT, a change by the record's key): its plan is the same for any values, so the
    // server plans it once and keeps that plan, where the session has every other kept
    // statement planned again for its values at each run (seeks over skewed keys). Inside a
    // transaction the planning is left generic after it for the next such statement (a
    // dataset's write path runs them in runs); `alone`: put back at once, in the same round
    // trip (a statement among others the caller runs planned for their values).
    std::optional<int> PgRunKept(const QString& sql, const QVariantList& params,
                                 const std::function<void(const TPgRow&)>& row = {}, bool planOnce = false, bool alone = false);
    // PostgreSQL: before a statement with values planned for them (any but PgRunKept's planned
    // once): puts back the planning of each run where a statement planned once inside the
    // transaction left it generic. The layer's own paths call it; so does any code running a
    // prepared statement straight through Qt's driver.
    void PgPlanEachRun();
    // PostgreSQL: whether the client library's connection is free for a statement sent
    // through it directly (PgRunKept, a copy). The end of an answer Qt's driver left unread
    // (after a read finished early, after a refusal) is taken first; false while another
    // statement's rows are still being read or a copy is in progress.
    bool PgConnectionFree();
    // The client library's connection behind a PostgreSQL connection (null on SQLite).
    struct pg_conn* PgConnection() const;
    // Changes (INSERT/UPDATE/DELETE) and Scalar reads keep their prepared statement on the
    // connection for the next run of the same text (a bounded cache that lets the least
    // recently used go); a schema change empties it. For many runs of one statement see
    // TPreparedStatement and ExecBatch (statement.h).

    // Fills a table of this connection (an answer table just created or emptied) with the
    // rows of one SELECT (no name rewrite) giving `columns` in order; `key` names the table's
    // primary key fields. On PostgreSQL the rows go in in key order: its grouping hashes rows
    // into no order, and a key index taking several 100,000 rows at random places costs
    // more than sorting them first (which also leaves the table cheap to read back in key
    // order); text key fields sort by their bytes. On SQLite the rows go in as the SELECT
    // gives them (its grouping already hands them over sorted by the grouped terms: group
    // in key order, or order the SELECT).
    void FillTable(const QString& table, const QStringList& columns, const QStringList& key, const QString& select,
                   const QVariantList& params = {});
    // Brings the engine's figures of a table just filled up to date (PostgreSQL: ANALYZE of a
    // small sample, in the transaction in progress when there is one; SQLite: nothing, its
    // planner needs none for an answer table read by its key). Without them PostgreSQL plans
    // a temporary table's joins for a guess of its size.
    void CountTable(const QString& table);

    // Maps old table spellings inside SQL text to the stored names (private tables to
    // their private place); also quotes bare table and field names known to the database.
    QString RewriteSQL(const QString& sql) const;
    // The SQL spelling of a table of this connection ("Stoc" -> "\"Stoc\"",
    // private: "\"priv\".\"ANSW\"" or "pg_temp.\"ANSW\"").
    QString TableRef(const QString& table) const;
    // The stored name of a table: old spellings mapped, letter case as stored when it exists.
    QString ResolveTableName(const QString& table) const;
    // True when the table is among the names read from the engine (cached).
    bool IsKnownTable(const QString& table) const;

    // Schema
    bool TableExists(const QString& table) const;
    QStringList TableNames() const;
    void CreateTable(const QString& table, const TFieldDefs& fields, const TIndexDefs& indexes, bool temporary = false);
    void DropTable(const QString& table);  // no error when absent
    void RenameTable(const QString& from, const QString& to);
    void AddIndex(const QString& table, const TIndexDef& index);
    void DropIndex(const QString& table, const QString& indexName);
    void AddColumn(const QString& table, const TFieldDef& field);
    // Reads the definitions back from the engine: fields with type, size and required flag
    // in stored order; indexes (primary index first, named "") with fields and options.
    void GetTableDefs(const QString& table, TFieldDefs& fields, TIndexDefs& indexes) const;
    TFieldDefs GetFieldDefs(const QString& table) const;
    // The same, kept from an earlier read until this program changes the schema (datasets use it).
    void CachedTableDefs(const QString& table, TFieldDefs& fields, TIndexDefs& indexes) const;
    TIndexDefs GetIndexDefs(const QString& table) const;
    // SQL type declared for a field definition on this engine.
    QString SqlTypeFor(const TFieldDef& f) const;
    // SQLite keeps any value in any column: each column gets the check of its declared
    // type and width (PostgreSQL's types refuse the same values). Empty on PostgreSQL and
    // for fields that need none.
    QString TypeCheckSql(const TFieldDef& f) const;
    // Fields of a table whose column lacks its type check (tables made before the checks,
    // or by hand); always empty on PostgreSQL.
    QStringList UncheckedFields(const QString& table) const;
    void InvalidateCatalog();

    // Open datasets on this connection.
    int OpenDataSetCount() const { return m_openDataSets; }

    // Internal (datasets)
    void dataSetOpened() { ++m_openDataSets; }
    void dataSetClosed() { --m_openDataSets; }
    [[noreturn]] void raiseError(const class QSqlError& e, const QString& sql) const;
    // A statement failed on this connection outside the layer's own calls: a PostgreSQL
    // transaction in progress can then no longer commit.
    void DoomTransaction() const;
    QString schemaPrefix() const;  // "" or the qualified prefix of private tables
    QString collationClause() const;  // COLLATE for case-insensitive ordering

    // An SQL expression giving `sqlExpr` in capitals with ş ţ as ș ț (CaseFoldText), for
    // case-insensitive LIKE on both engines: compare it with CaseFoldText of the pattern.
    QString CaseFoldExpr(const QString& sqlExpr) const;
    // Escapes the LIKE wildcards of a typed text (use with LikeEscapeClause).
    static QString LikeLiteral(const QString& text);
    static QString LikeEscapeClause() { return QStringLiteral(" ESCAPE '!'"); }
    QString pgConnectionOptions() const;
    // The statement kept prepared for this text (prepared now when it is not kept yet).
    // It stays owned by the connection; finish() it when its rows were read.
    QSqlQuery* CachedStatement(const QString& sql);
    void ForgetStatements();
    // Binds the values in order and runs a prepared statement (waits for a locked SQLite
    // database outside transactions; throws EKeyViolation or EDBEngineError).
    void ExecPrepared(QSqlQuery& q, const QString& sql, const QVariantList& params);

private:
    struct Catalog {
        Catalog();  // a new (empty) catalog anywhere makes every rewritten text stale
        bool loaded = false;
        std::map<QString, QString> tables;   // lower-case -> stored name
        std::map<QString, QString> columns;  // lower-case -> stored spelling (any table)
        // lower-case table -> its columns (lower-case -> stored spelling), kept for the names
        // that tables spell differently (`ambiguous`)
        std::map<QString, std::map<QString, QString>> tableColumns;
        std::set<QString> ambiguous;
        std::map<QString, std::pair<TFieldDefs, TIndexDefs>> defs;  // lower-case -> definitions read
    };
    void loadCatalog() const;
    QString rewriteSQL(const QString& sql) const;
    void execControl(const QString& sql);
    QSqlQuery* execCached(const QString& sql, const QVariantList& params, TStatementKind kind);
    int sqliteRun(const QString& sql, const QVariantList& params, QVariantList* row);
    void execPrepared(QSqlQuery& q, const QString& sql, const QVariantList& params, TStatementKind kind);
    void openSQLite();
    void openPostgres();
    void attachPrivate();
    void detachPrivate();
    void setupConnection();
    QString indexSqlName(const QString& table, const QString& index) const;
    void createIndexSql(const QString& table, const TIndexDef& index, const TFieldDefs& fields);

    QString m_name;
    QString m_directory;
    TDatabase* m_main = nullptr;      // set on a private connection
    TDatabase* m_private = nullptr;   // set on a main connection
    std::shared_ptr<TConnectionShared> m_conn;
    QString m_privateFile;
    bool m_privateAttached = false;
    int m_openDataSets = 0;
    mutable Catalog m_catalog;
    // Rewritten SQL by its text, valid while no catalog was emptied since (generation).
    mutable QHash<QString, QString> m_rewritten;
    mutable quint64 m_rewrittenGeneration = 0;
};

// True when the engine refused because another program holds a lock it waited for in vain
// (SQLite busy, PostgreSQL lock time-out).
bool IsLockBusyError(const EDBEngineError& e);

// Commits on Commit(); rolls back when destroyed uncommitted (an exception passed through).
class TTransaction {
public:
    explicit TTransaction(TDatabase& db) : m_db(db) { m_db.StartTransaction(); }
    ~TTransaction();
    void Commit();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

private:
    TDatabase& m_db;
    bool m_done = false;
};

// Joins the transaction in progress without a savepoint, or runs its own when there is none
// (or when `savepoint` asks for one inside the caller's). Without a savepoint, for work that
// refuses only before its first write: a failed statement is then the caller's to roll back
// with the rest of its transaction.
class TJoinTransaction {
public:
    explicit TJoinTransaction(TDatabase& db, bool savepoint = false)
    {
        if (savepoint || !db.InTransaction()) m_tr.emplace(db);
    }
    void Commit()
    {
        if (m_tr) m_tr->Commit();
    }

private:
    std::optional<TTransaction> m_tr;
};

// The database session: connections by name and the network control directory.
class TSession {
public:
    // The connection of that name, created (closed) when it does not exist yet.
    TDatabase& Database(const QString& name);
    TDatabase* FindDatabase(const QString& name) const;
    void RemoveDatabase(const QString& name);
    // Opens TSTOCK on the working directory and BNV_PRIV on the private directory.
    void ConnectDirectories(const QString& workingDir, const QString& privateDir, bool createIfMissing);
    void CloseAll();

    // Folder for the network control file of earlier versions; kept as a setting.
    QString NetFileDir;
    bool IsAnyDataSetOpen() const;

private:
    std::map<QString, std::unique_ptr<TDatabase>> m_databases;  // by upper-case name
};

TSession& Session();

// The SQL spelling of a private answer table on the TSTOCK connection.
QString PrivateTableRef(const QString& name);

// A field definition from an engine's declared column type ("VARCHAR(30)", "DOUBLE PRECISION", ...).
TFieldDef FieldDefFromDeclaredType(const QString& name, const QString& declared, int charLen = 0);
