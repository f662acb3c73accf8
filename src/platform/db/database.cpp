#include "platform/db/database.h"

#include <QScopeGuard>
#include "platform/db/collation.h"
#include "platform/db/pg_probe.h"
#include "platform/db/value_text.h"
#include "platform/core/ini_file.h"
#include "platform/core/files.h"
#include "platform/core/heap.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <sqlite3.h>
#include <libpq-fe.h>
#include <optional>
#include <unordered_map>
#include <vector>

// Statements prepared on a connection, kept for the next run of the same text. The cache is
// bounded: when full, the statement used least recently goes.
struct TStatementCache {
    struct Entry {
        std::unique_ptr<QSqlQuery> q;
        quint64 lastUse = 0;
    };
    static constexpr int Capacity = 256;
    std::unordered_map<QString, Entry> entries;
    quint64 tick = 0;

    QSqlQuery* find(const QString& sql)
    {
        auto it = entries.find(sql);
        if (it == entries.end()) return nullptr;
        it->second.lastUse = ++tick;
        return it->second.q.get();
    }
    QSqlQuery* add(const QString& sql, std::unique_ptr<QSqlQuery> q)
    {
        if (int(entries.size()) >= Capacity) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it)
                if (it->second.lastUse < oldest->second.lastUse) oldest = it;
            entries.erase(oldest);
        }
        Entry& e = entries[sql];
        e.q = std::move(q);
        e.lastUse = ++tick;
        return e.q.get();
    }
    void remove(const QString& sql) { entries.erase(sql); }
    void clear() { entries.clear(); }
};
#include <cmath>

struct TConnectionShared {
    QString qtName;
    TEngine engine = TEngine::SQLite;
    int depth = 0;
    bool doomed = false;
    bool open = false;
    QString pgOptions;
    TStatementCache statements;
    // SQLite: reads of one row and the layer's own changes kept as the engine's own
    // statements (see FirstRow, ExecCountedRaw).
    sqlite3* handle = nullptr;
    std::unordered_map<QString, sqlite3_stmt*> kept;
    void forgetKept()
    {
        for (auto& [sql, stmt] : kept) sqlite3_finalize(stmt);
        kept.clear();
    }
    // Moves on with every change made through this connection and every transaction
    // boundary: a record read at the same value inside a transaction is still as read.
    quint64 serial = 1;
    quint64 transactions = 0;  // outermost transactions begun on this connection
    // PostgreSQL: the client library's connection, and the statements prepared through it
    // (see PgRunKept), kept by their text with the server's name for them and the types the
    // server gave their values.
    pg_conn* pg = nullptr;
    struct PgKept {
        QByteArray name;
        std::vector<unsigned> types;
        quint64 lastUse = 0;
    };
    static constexpr int PgKeptCapacity = 256;
    std::unordered_map<QString, PgKept> pgKept;
    quint64 pgTick = 0, pgNames = 0;
    int pgBackend = 0;                   // the server process they were prepared in
    std::vector<QByteArray> pgReleased;  // let go here, still held by the server
    // The settings of the planning, once prepared (PgRunKept): for the session, and for the
    // transaction in progress alone (TPgPlanning).
    QByteArray pgPlanning[4];
    // Inside a transaction a statement planned once leaves the transaction's planning
    // generic for the next one (statements of the write path come in runs); the first
    // statement planned for its values puts it back (PgPlanEachRun). `pgGenericMaybe`: it
    // may be generic; `pgGenericSure`: it is; `pgGenericSet`: it was made so in this
    // transaction (a savepoint given up may bring that back); `pgGenericIn`: the number of
    // that transaction. Its end takes its own setting with it.
    bool pgGenericMaybe = false, pgGenericSure = false, pgGenericSet = false;
    quint64 pgGenericIn = 0;
    void forgetGeneric() { pgGenericMaybe = pgGenericSure = pgGenericSet = false; }
    void settleGeneric()
    {
        if (depth == 0 || pgGenericIn != transactions) forgetGeneric();
    }
    // a savepoint given up: the transaction's planning is again what it was at the savepoint
    void genericUndone()
    {
        pgGenericSure = false;
        pgGenericMaybe = pgGenericSet;
    }
    void forgetPgKept()
    {
        for (auto& [sql, k] : pgKept) pgReleased.push_back(k.name);
        pgKept.clear();
    }
};

void RemoveStalePrivateFiles(const QString& dir)
{
    static const QRegularExpression re(QStringLiteral("^answ_(\\d+)\\.sqlite(-journal)?$"));
    RemoveLeftByEndedProcesses(dir, re);
}

namespace {
QAtomicInt g_connCounter;
quint64 g_catalogGeneration = 1;

QString newConnName(const QString& base)
{
    return QStringLiteral("gp_%1_%2_%3").arg(base).arg(QCoreApplication::applicationPid()).arg(g_connCounter.fetchAndAddRelaxed(1));
}

constexpr int kSqliteBusyTimeoutMs = 15000;  // the engine's own wait for a lock

// Key seeks are prepared once and run with many values: a PostgreSQL session plans each
// run with its values, so a seek never falls back to a generic plan that scans the table.
// (Statements naming one record by its key are planned once: see PgRunKept.)
constexpr const char* PgSessionPlanning = "SET plan_cache_mode TO force_custom_plan";
constexpr const char* PgTransactionPlanning = "SET LOCAL plan_cache_mode TO force_custom_plan";

bool isSqliteBusy(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    return code == "5" || code == "6" || (code.toInt() & 0xff) == 5 ||
           e.databaseText().contains("database is locked") || e.databaseText().contains("database table is locked");
}

const QSet<QString>& sqlKeywords()
{
    static const QSet<QString> k = [] {
        QSet<QString> s;
        for (const char* w : {"select", "from", "where", "group", "by", "order", "and", "or", "not", "null", "is",
                              "in", "like", "between", "as", "on", "join", "inner", "left", "right", "outer", "full",
                              "cross", "union", "all", "distinct", "having", "insert", "into", "values", "update",
                              "set", "delete", "create", "table", "index", "drop", "alter", "add", "column", "primary",
                              "key", "unique", "asc", "desc", "case", "when", "then", "else", "end", "exists", "sum",
                              "count", "min", "max", "avg", "cast", "upper", "lower", "coalesce", "limit", "offset",
                              "true", "false", "escape", "date", "integer", "varchar", "char", "double", "precision",
                              "float", "boolean", "smallint", "text", "numeric", "real", "with", "default", "nulls",
                              "first", "last", "using", "collate", "trim", "substring", "substr", "extract", "year",
                              "month", "day", "if", "except", "intersect", "temporary", "temp", "rename", "to",
                              "returning", "natural", "any", "some", "round", "abs", "length", "timestamp", "time"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return k;
}
}  // namespace

QString QuoteIdent(const QString& name)
{
    QString n = name;
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString NormalizeTableName(const QString& spelling, QString* alias)
{
    if (alias) alias->clear();
    // the usual case, a stored name: nothing to take off
    bool plain = !spelling.isEmpty() && !spelling.front().isSpace() && !spelling.back().isSpace();
    for (QChar c : spelling)
        if (c == '"' || c == '\'' || c == ':' || c == '/' || c == '\\' || c == '.') {
            plain = false;
            break;
        }
    if (plain) return spelling;
    QString s = spelling.trimmed();
    if (s.size() >= 2 && (s.startsWith('"') && s.endsWith('"')) )
        s = s.mid(1, s.size() - 2);
    if (s.size() >= 2 && s.startsWith('\'') && s.endsWith('\''))
        s = s.mid(1, s.size() - 2);
    if (alias) alias->clear();
    // ":ALIAS:Name"
    static const QRegularExpression aliasRe(QStringLiteral("^:([^:]+):(.*)$"));
    auto m = aliasRe.match(s);
    if (m.hasMatch()) {
        if (alias) *alias = m.captured(1).toUpper();
        s = m.captured(2);
    }
    // folders
    int slash = std::max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
    if (slash >= 0) s = s.mid(slash + 1);
    // extension
    static const QRegularExpression extRe(QStringLiteral("\\.(db|dbf)$"), QRegularExpression::CaseInsensitiveOption);
    s.remove(extRe);
    return s;
}

QString BlankCondition(const QString& e) { return QStringLiteral("(%1 IS NULL OR %1 = '')").arg(e); }
QString NotBlankCondition(const QString& e) { return QStringLiteral("(%1 IS NOT NULL AND %1 <> '')").arg(e); }

// ---------------------------------------------------------------------------------------
TDatabase::TDatabase(QString name) : m_name(std::move(name)) {}

TDatabase::~TDatabase()
{
    try {
        Close();
    } catch (...) {
    }
    if (m_private) m_private->m_main = nullptr;
    if (m_main && m_main->m_private == this) m_main->m_private = nullptr;
}

void TDatabase::SetDirectory(const QString& dir)
{
    QString d = dir.isEmpty() ? dir : IncludeTrailingPathDelimiter(QDir::fromNativeSeparators(dir));
    if (d == m_directory) return;
    bool was = Connected();
    if (was) Close();
    m_directory = d;
    if (was) Open();
}

void TDatabase::SetPrivateOf(TDatabase* main)
{
    if (m_main == main) return;
    bool was = Connected();
    if (was) Close();
    if (m_main) m_main->m_private = nullptr;
    m_main = main;
    if (main) main->m_private = this;
    if (was && main && main->Connected()) Open();
}

bool TDatabase::Connected() const
{
    if (m_main) return m_privateAttached && m_main->Connected();
    return m_conn && m_conn->open;
}

TEngine TDatabase::Engine() const
{
    if (m_main) return m_main->Engine();
    return m_conn ? m_conn->engine : TEngine::SQLite;
}

QSqlDatabase TDatabase::Connection() const
{
    if (m_main) return m_main->Connection();
    if (!m_conn || !m_conn->open) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name));
    return QSqlDatabase::database(m_conn->qtName, false);
}

void TDatabase::Open()
{
    KeepFreedHeap();
    if (Connected()) return;
    if (m_main) {
        if (!m_main->Connected()) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name) + ": " + m_main->DatabaseName());
        attachPrivate();
        return;
    }
    if (m_directory.isEmpty()) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name) + ": directorul nu este stabilit");
    QString pg = FindFileNoCase(m_directory + PgConnectionFileName);
    if (!pg.isEmpty() && QFileInfo::exists(pg))
        openPostgres();
    else
        openSQLite();
    m_catalog = Catalog();
    if (m_private && !m_private->m_directory.isEmpty()) {
        try {
            m_private->attachPrivate();
        } catch (...) {
        }
    }
}

void TDatabase::openSQLite()
{
    QString file = FindFileNoCase(m_directory + SQLiteFileName);
    // An empty file is no database yet: opening it would write to it, so only a
    // connection allowed to create one opens it.
    if (file.isEmpty() || !QFileInfo::exists(file) || QFileInfo(file).size() == 0) {
        if (!CreateIfMissing) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_directory + SQLiteFileName));
        file = m_directory + SQLiteFileName;
    }
    auto conn = std::make_shared<TConnectionShared>();
    conn->qtName = newConnName(m_name);
    conn->engine = TEngine::SQLite;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn->qtName);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kSqliteBusyTimeoutMs));
        if (!db.open()) {
            QString t = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn->qtName);
            throw EDBEngineError(QString(DbMsg::CannotConnect).arg(file), t);
        }
        RegisterSQLiteCollation(db);
    }
    m_conn = conn;
    m_conn->open = true;
    try {
        ExecRaw("PRAGMA journal_mode=WAL");
        ExecRaw("PRAGMA synchronous=NORMAL");
        ExecRaw("PRAGMA foreign_keys=OFF");
    } catch (...) {
        Close();
        throw;
    }
}

void TDatabase::openPostgres()
{
    QString file = FindFileNoCase(m_directory + PgConnectionFileName);
    TIniFile ini(file);
    QString host = ini.ReadString("PostgreSQL", "Host", "localhost");
    int port = ini.ReadInteger("PostgreSQL", "Port", 5432);
    QString dbname = ini.ReadString("PostgreSQL", "Database", "");
    QString user = ini.ReadString("PostgreSQL", "User", "");
    QString pass = ini.ReadString("PostgreSQL", "Password", "");
    auto conn = std::make_shared<TConnectionShared>();
    conn->qtName = newConnName(m_name);
    conn->engine = TEngine::PostgreSQL;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", conn->qtName);
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(dbname);
        db.setUserName(user);
        db.setPassword(pass);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(PostgresAnswerTimeout()));
        // A server that takes the connection and never answers would hold the client
        // library for one time-out per attempt: one look, one message.
        if (!PostgresServerAnswers(host, port)) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn->qtName);
            throw EDBEngineError(QStringLiteral("Serverul PostgreSQL %1:%2 nu raspunde (asteptat %3 secunde)")
                                     .arg(host).arg(port).arg(PostgresAnswerTimeout()),
                                 QStringLiteral("no answer within %1 s").arg(PostgresAnswerTimeout()));
        }
        if (!db.open()) {
            QString t = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn->qtName);
            throw EDBEngineError(QStringLiteral("Nu se poate face legatura cu serverul PostgreSQL %1:%2, baza de date %3")
                                     .arg(host).arg(port).arg(dbname),
                                 t);
        }
    }
    m_conn = conn;
    m_conn->open = true;
    try {
        ExecRaw("SET client_min_messages TO WARNING");
        ExecRaw("SET DateStyle TO ISO, YMD");
        ExecRaw(PgSessionPlanning);
        EnsurePostgresObjects(*this);
    } catch (...) {
        Close();
        throw;
    }
}

void TDatabase::attachPrivate()
{
    if (m_privateAttached || !m_main) return;
    if (m_main->IsSQLite()) {
        if (m_directory.isEmpty()) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name) + ": directorul nu este stabilit");
        QDir().mkpath(m_directory);
        m_privateFile = m_directory + QStringLiteral("answ_%1.sqlite").arg(QCoreApplication::applicationPid());
        // A file with our process number is left over from an earlier run; so are the
        // files of programs no longer running.
        QFile::remove(m_privateFile);
        QFile::remove(m_privateFile + "-journal");
        RemoveStalePrivateFiles(m_directory);
        m_main->ExecRaw("ATTACH DATABASE ? AS priv", {m_privateFile});
        m_main->ExecRaw("PRAGMA priv.journal_mode=MEMORY");
        m_main->ExecRaw("PRAGMA priv.synchronous=OFF");
    }
    m_privateAttached = true;
    m_catalog = Catalog();
}

void TDatabase::detachPrivate()
{
    if (!m_privateAttached || !m_main) return;
    m_privateAttached = false;
    if (m_main->Connected()) {
        if (m_main->IsSQLite()) {
            try {
                m_main->ExecRaw("DETACH DATABASE priv");
            } catch (...) {
            }
        } else {
            // Answer tables of this private place go with it.
            try {
                for (const QString& t : TableNames()) m_main->ExecRaw("DROP TABLE IF EXISTS pg_temp." + QuoteIdent(t));
            } catch (...) {
            }
        }
    }
    if (!m_privateFile.isEmpty()) {
        QFile::remove(m_privateFile);
        QFile::remove(m_privateFile + "-journal");
        m_privateFile.clear();
    }
}

void TDatabase::Close()
{
    if (m_main) {
        detachPrivate();
        return;
    }
    if (!m_conn) return;
    if (m_private) m_private->detachPrivate();
    QString name = m_conn->qtName;
    m_conn->open = false;
    m_conn->statements.clear();
    m_conn->forgetKept();
    m_conn.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(name);
    m_catalog = Catalog();
}

// ---------------------------------------------------------------------------------------
void TDatabase::StartTransaction()
{
    if (m_main) return m_main->StartTransaction();
    if (!Connected()) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name));
    if (m_conn->depth > 0) {
        // A nested call joins the outer transaction through a savepoint, so that its own
        // failure can be undone without giving up the outer work.
        execControl(QStringLiteral("SAVEPOINT gp_sp%1").arg(m_conn->depth));
        ++m_conn->depth;
        return;
    }
    if (IsSQLite()) {
        // The write lock is taken at once, so a transaction never has to upgrade a read
        // lock (which fails under concurrent writers); other writers wait for us.
        QElapsedTimer t;
        t.start();
        // The engine itself waits up to its busy time-out inside BEGIN; a shorter wait asked
        // for by the caller lowers that time-out for this one statement.
        const bool shortWait = WriteLockWaitMs < kSqliteBusyTimeoutMs;
        auto busyTimeout = [this](int ms) { QSqlQuery(Connection()).exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)); };
        if (shortWait) busyTimeout(WriteLockWaitMs);
        const auto restore = qScopeGuard([&] {
            if (shortWait) busyTimeout(kSqliteBusyTimeoutMs);
        });
        for (;;) {
            QSqlQuery q(Connection());
            if (q.exec("BEGIN IMMEDIATE")) break;
            QSqlError e = q.lastError();
            if (isSqliteBusy(e) && t.elapsed() < WriteLockWaitMs) {
                QThread::msleep(20);
                continue;
            }
            raiseError(e, "BEGIN IMMEDIATE");
        }
    } else {
        ExecRaw("BEGIN");
    }
    m_conn->depth = 1;
    m_conn->doomed = false;
    ++m_conn->serial;
    ++m_conn->transactions;
}

void TDatabase::Commit()
{
    if (m_main) return m_main->Commit();
    if (!m_conn || m_conn->depth == 0) return;
    if (--m_conn->depth > 0) {
        execControl(QStringLiteral("RELEASE SAVEPOINT gp_sp%1").arg(m_conn->depth));
        return;
    }
    if (m_conn->doomed) {
        m_conn->doomed = false;
        try {
            ExecRaw("ROLLBACK");
        } catch (...) {
        }
        throw EDatabaseError(DbMsg::TransactionFailed);
    }
    try {
        execControl(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            ExecRaw("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
}

// Transaction control run at every line of a document. SQLite keeps these statements
// prepared like any other; PostgreSQL cannot prepare them, so they go as plain text.
void TDatabase::execControl(const QString& sql)
{
    if (!IsSQLite()) {
        ExecRaw(sql);
        return;
    }
    NoteWrite();
    QSqlQuery* q = CachedStatement(sql);
    if (!q->exec()) {
        const QSqlError e = q->lastError();
        q->finish();
        raiseError(e, sql);
    }
    q->finish();
}

void TDatabase::Rollback()
{
    if (m_main) return m_main->Rollback();
    if (!m_conn || m_conn->depth == 0) return;
    if (--m_conn->depth > 0) {
        // undo the nested work only; the outer transaction goes on
        const QString sp = QStringLiteral("gp_sp%1").arg(m_conn->depth);
        try {
            ExecRaw("ROLLBACK TO SAVEPOINT " + sp);
            m_conn->doomed = false;  // back to a sound state
            m_conn->genericUndone();
            ExecRaw("RELEASE SAVEPOINT " + sp);
        } catch (...) {
        }
        return;
    }
    m_conn->doomed = false;
    try {
        ExecRaw("ROLLBACK");
    } catch (...) {
    }
}

void TDatabase::NoteWrite()
{
    if (m_main) return m_main->NoteWrite();
    if (m_conn) ++m_conn->serial;
}

quint64 TDatabase::StateSerial() const
{
    if (m_main) return m_main->StateSerial();
    return m_conn ? m_conn->serial : 0;
}

quint64 TDatabase::TransactionNumber() const
{
    if (m_main) return m_main->TransactionNumber();
    return m_conn && m_conn->depth > 0 ? m_conn->transactions : 0;
}

bool TDatabase::InTransaction() const
{
    if (m_main) return m_main->InTransaction();
    return m_conn && m_conn->depth > 0;
}

TTransaction::~TTransaction()
{
    if (!m_done) {
        try {
            m_db.Rollback();
        } catch (...) {
        }
    }
}

void TTransaction::Commit()
{
    m_done = true;
    m_db.Commit();
}

// ---------------------------------------------------------------------------------------
bool IsLockBusyError(const EDBEngineError& e)
{
    const QString& code = e.EngineCode();
    return code == "55P03" || code == "5" || code == "6" || (code.toInt() & 0xff) == 5 ||
           e.EngineText().contains("database is locked");
}

// The message for a value SQLite's check of `field` refused in the statement `sql`.
static QString checkRefusal(const TDatabase& db, const QString& field, const QString& sql)
{
    // SQLite names a column's type and width check after the column; the table is the
    // one the statement writes.
    static const QRegularExpression target(QStringLiteral(R"(^\s*(?:INSERT(?:\s+OR\s+\w+)?\s+INTO|REPLACE\s+INTO|UPDATE(?:\s+OR\s+\w+)?)\s+((?:"[^"]+"|\w+)(?:\.(?:"[^"]+"|\w+))?))"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = target.match(sql);
    if (m.hasMatch()) {
        QString table = m.captured(1);
        table = table.mid(table.lastIndexOf('.') + 1).remove('"');
        try {
            for (const TFieldDef& f : db.GetFieldDefs(table))
                if (f.Name.compare(field, Qt::CaseInsensitive) == 0) {
                    if (f.DataType == ftString)
                        return QString(DbRefusal::TextTooLongFor).arg(f.Name).arg(f.Size > 0 ? f.Size : 255);
                    break;
                }
        } catch (const EDatabaseError&) {
        }
    }
    return QString(DbRefusal::ValueRefusedFor).arg(field);
}

void TDatabase::DoomTransaction() const
{
    if (Engine() != TEngine::PostgreSQL) return;
    TConnectionShared* c = m_main ? m_main->m_conn.get() : m_conn.get();
    if (c && c->depth > 0) c->doomed = true;
}

void TDatabase::raiseError(const QSqlError& e, const QString& sql) const
{
    // A failed statement leaves a PostgreSQL transaction unusable up to its last savepoint:
    // its COMMIT would quietly undo everything, so it must not pass for a success.
    DoomTransaction();
    const QString code = e.nativeErrorCode();
    const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    bool key = false;
    if (Engine() == TEngine::PostgreSQL) {
        key = code == "23505";
    } else {
        key = code == "1555" || code == "2067" || text.contains("UNIQUE constraint failed") ||
              text.contains("PRIMARY KEY must be unique") || text.contains("is not unique");
    }
    if (key) throw EKeyViolation(DbMsg::KeyViolation, text, code);
    if (Engine() == TEngine::SQLite && text.startsWith(QLatin1String("CHECK constraint failed: ")))
        throw EDBEngineError(checkRefusal(*this, text.mid(25).trimmed(), sql), text, code);
    if (Engine() == TEngine::PostgreSQL && code == "22001") {
        throw EDBEngineError(QStringLiteral("Valoare prea lunga pentru un camp de tip text"), text, code);
    }
    throw EDBEngineError(DbMsg::EngineError, text, code);
}

// Whether a value bound before is exactly the one to bind now: same type, same value.
static bool sameBoundValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || a.typeId() != b.typeId() || a.isNull() != b.isNull()) return false;
    if (a.isNull()) return true;
    switch (a.typeId()) {
    case QMetaType::QString:
        return *static_cast<const QString*>(a.constData()) == *static_cast<const QString*>(b.constData());
    case QMetaType::Double: {
        const double x = *static_cast<const double*>(a.constData()), y = *static_cast<const double*>(b.constData());
        return x == y && std::signbit(x) == std::signbit(y);
    }
    case QMetaType::Int: return *static_cast<const int*>(a.constData()) == *static_cast<const int*>(b.constData());
    case QMetaType::LongLong:
        return *static_cast<const qlonglong*>(a.constData()) == *static_cast<const qlonglong*>(b.constData());
    default: return false;
    }
}

QVariant BindableValue(const QVariant& v, bool sqlite)
{
    // What an engine would refuse or alter is refused here, alike on both.
    if (v.typeId() == QMetaType::QString && HasForbiddenChar(v.toString())) throw EDatabaseError(DbMsg::ForbiddenCharValue);
    if ((v.typeId() == QMetaType::QDate && !v.isNull() && !StorableDate(v.toDate())) ||
        (v.typeId() == QMetaType::QDateTime && !v.isNull() && !StorableDate(v.toDateTime().date())))
        throw EDatabaseError(QString(DbRefusal::DateOutOfRange).arg(DateValueText(v)));
    if (sqlite && v.typeId() == QMetaType::QDate)
        return v.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v.toDate().toString(Qt::ISODate));
    if (sqlite && v.typeId() == QMetaType::Bool)
        return v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toBool() ? 1 : 0);
    return v;
}

static void bindAll(QSqlQuery& q, const QVariantList& params, bool sqlite)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant bound = BindableValue(params[i], sqlite);
        // A kept statement holds the values of its last run (the drivers pass them all to
        // the engine at every run): a value that is the same is not bound again, which
        // spares the bookkeeping Qt does for every bind.
        if (sameBoundValue(q.boundValue(i), bound)) continue;
        q.bindValue(i, bound);
    }
}

static bool isSchemaChange(const QString& sql)
{
    int i = 0;
    while (i < sql.size() && sql[i].isSpace()) ++i;
    const QString head = sql.mid(i, 6).toUpper();
    return head.startsWith("CREATE") || head.startsWith("DROP") || head.startsWith("ALTER");
}

// The first word of a statement (past blanks and opening parentheses); `end` is where it ends.
static QStringView firstWord(const QString& sql, int* end = nullptr)
{
    int i = 0;
    const int n = int(sql.size());
    while (i < n && (sql[i].isSpace() || sql[i] == '(')) ++i;
    int j = i;
    while (j < n && sql[j].isLetter()) ++j;
    if (end) *end = j;
    return QStringView(sql).mid(i, j - i);
}

// What a statement is, from its first word: rows to read, a change without rows to read
// (kept prepared by the connection), or anything else (run as it comes).
TStatementKind StatementKind(const QString& sql)
{
    int j = 0;
    const int n = int(sql.size());
    const QStringView head = firstWord(sql, &j);
    auto is = [&](const char* w) { return head.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; };
    if (is("select") || is("with") || is("values")) return TStatementKind::Read;
    if (is("insert") || is("update") || is("delete")) {
        // A change that hands rows back (RETURNING, as a whole word) is read like a query.
        // A plain scan: it runs for every statement, and a case-blind search costs several
        // times more on texts of a few hundred characters.
        static const char word[] = "returning";
        const int len = int(sizeof word) - 1;
        auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        const QChar* d = sql.constData();
        for (int at = j; at + len <= n; ++at) {
            if ((d[at].unicode() | 0x20) != 'r') continue;
            int k = 1;
            while (k < len && (d[at + k].unicode() | 0x20) == word[k]) ++k;
            if (k == len && !wordChar(d[at - 1]) && (at + len == n || !wordChar(d[at + len])))
                return TStatementKind::Read;
        }
        return TStatementKind::Write;
    }
    return TStatementKind::Other;
}

// True for a statement that may change rows although it hands rows back: a change with
// RETURNING, or a WITH (which may hold one). Everything but a plain SELECT or VALUES.
static bool mayChangeRows(const QString& sql, TStatementKind kind)
{
    if (kind != TStatementKind::Read) return true;
    const QStringView head = firstWord(sql);
    return head.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 &&
           head.compare(QLatin1String("values"), Qt::CaseInsensitive) != 0;
}

void TDatabase::ExecPrepared(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    execPrepared(q, sql, params, StatementKind(sql));
}

void TDatabase::execPrepared(QSqlQuery& q, const QString& sql, const QVariantList& params, TStatementKind kind)
{
    if (mayChangeRows(sql, kind)) NoteWrite();
    const bool sqlite = IsSQLite();
    if (!sqlite && !params.isEmpty()) PgPlanEachRun();
    bindAll(q, params, sqlite);
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (q.exec()) return;
        QSqlError e = q.lastError();
        q.finish();
        // Outside a transaction a locked database is waited for (inside one we hold the lock).
        if (sqlite && !InTransaction() && isSqliteBusy(e) && t.elapsed() < 60000) {
            QThread::msleep(20);
            continue;
        }
        raiseError(e, sql);
    }
}

QSqlQuery* TDatabase::CachedStatement(const QString& sql)
{
    if (m_main) return m_main->CachedStatement(sql);
    Connection();  // throws when closed
    TStatementCache& cache = m_conn->statements;
    if (QSqlQuery* q = cache.find(sql)) return q;
    auto q = std::make_unique<QSqlQuery>(Connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        QSqlError e = q->lastError();
        raiseError(e, sql);
    }
    return cache.add(sql, std::move(q));
}

void TDatabase::ForgetStatements()
{
    if (m_main) return m_main->ForgetStatements();
    if (!m_conn) return;
    m_conn->statements.clear();
    m_conn->forgetKept();
    m_conn->forgetPgKept();
}

QSqlQuery* TDatabase::execCached(const QString& sql, const QVariantList& params, TStatementKind kind)
{
    QSqlQuery* q = CachedStatement(sql);
    try {
        execPrepared(*q, sql, params, kind);
    } catch (const EDBEngineError& e) {
        // Another program changed a table under a kept PostgreSQL plan: prepare it again once.
        if (e.EngineCode() != "0A000" || InTransaction()) throw;
        (m_main ? m_main : this)->m_conn->statements.remove(sql);
        q = CachedStatement(sql);
        execPrepared(*q, sql, params, kind);
    }
    return q;
}

QSqlQuery TDatabase::ExecRaw(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    if (isSchemaChange(sql)) InvalidateCatalog();
    const TStatementKind kind = StatementKind(sql);
    if (forwardOnly && kind == TStatementKind::Write) {
        // A change leaves nothing to read but its counts: the prepared statement is kept.
        QSqlQuery* q = execCached(sql, params, kind);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        return QSqlQuery(*q);
        QT_WARNING_POP
    }
    if (mayChangeRows(sql, kind)) NoteWrite();  // also transaction boundaries and savepoints
    QSqlQuery q(Connection());
    q.setForwardOnly(forwardOnly);
    const bool sqlite = IsSQLite();
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool ok;
        if (params.isEmpty()) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            if (ok) {
                if (!sqlite) PgPlanEachRun();
                bindAll(q, params, sqlite);
                ok = q.exec();
            }
        }
        if (ok) return q;
        QSqlError e = q.lastError();
        // Outside a transaction a locked database is waited for (inside one we hold the lock).
        if (sqlite && !InTransaction() && isSqliteBusy(e) && t.elapsed() < 60000) {
            q.finish();
            QThread::msleep(20);
            continue;
        }
        raiseError(e, sql);
    }
}

void TDatabase::FillTable(const QString& table, const QStringList& columns, const QStringList& key, const QString& select,
                          const QVariantList& params)
{
    QStringList names;
    for (const QString& c : columns) names << QuoteIdent(c);
    QString rows = select;
    if (Engine() == TEngine::PostgreSQL) {
        // Texts sorted by their bytes: equal texts stay together as under any collation, and
        // the sort spares the language rules (a call of the C library per comparison).
        TFieldDefs fields;
        TIndexDefs indexes;
        CachedTableDefs(table, fields, indexes);
        QStringList order;
        for (const QString& k : key) {
            const qsizetype i = columns.indexOf(k, Qt::CaseInsensitive);
            if (i < 0) continue;
            QString term = "X." + names[i];
            for (const TFieldDef& f : fields)
                if (f.Name.compare(k, Qt::CaseInsensitive) == 0 && IsTextType(f.DataType)) term += " COLLATE \"C\"";
            order << term;
        }
        if (!order.isEmpty())
            rows = QStringLiteral("SELECT * FROM (%1) X (%2) ORDER BY %3").arg(select, names.join(", "), order.join(", "));
    }
    ExecRaw(QStringLiteral("INSERT INTO %1 (%2) %3").arg(TableRef(table), names.join(", "), rows), params);
}

void TDatabase::CountTable(const QString& table)
{
    if (Engine() != TEngine::PostgreSQL) return;
    // The server's own upkeep never looks at a temporary table. A sample of 3,000 rows (the
    // default takes 30,000) tells the planner the size and the spread of the values it plans
    // joins and searches by, at a tenth of the cost.
    TJoinTransaction tr(*this);
    ExecRaw(QStringLiteral("SET LOCAL default_statistics_target = 10"));
    ExecRaw("ANALYZE " + TableRef(table));
    ExecRaw(QStringLiteral("SET LOCAL default_statistics_target TO DEFAULT"));  // for the rest of a caller's transaction
    tr.Commit();
}

QSqlQuery TDatabase::Exec(const QString& sql, const QVariantList& params, bool forwardOnly)
{
    return ExecRaw(RewriteSQL(sql), params, forwardOnly);
}

QVariant TDatabase::ScalarRaw(const QString& sql, const QVariantList& params)
{
    const TStatementKind kind = StatementKind(sql);
    if (kind == TStatementKind::Other) {
        QSqlQuery q = ExecRaw(sql, params);
        QVariant v;
        if (q.next()) v = q.value(0);
        q.finish();
        return v;
    }
    QSqlQuery* q = execCached(sql, params, kind);
    QVariant v;
    if (q->next()) v = q->value(0);
    q->finish();  // the kept statement holds no rows (nor an open read) between runs
    return v;
}

QVariant TDatabase::Scalar(const QString& sql, const QVariantList& params)
{
    return ScalarRaw(RewriteSQL(sql), params);
}

QVariant TDatabase::ScalarByKey(const QString& sql, const QVariantList& params)
{
    const QString text = RewriteSQL(sql);
    if (Engine() == TEngine::PostgreSQL) {
        QVariant v;  // (a row's value is valid even when NULL: the first row's is kept)
        const auto take = [&](const TPgRow& row) {
            if (!v.isValid()) v = row.Value(0);
        };
        if (PgRunKept(text, params, take, true, true)) return v;
    }
    return ScalarRaw(text, params);
}

void TDatabase::ExecByKey(const QString& sql, const QVariantList& params)
{
    const QString text = RewriteSQL(sql);
    if (Engine() == TEngine::PostgreSQL && PgRunKept(text, params, {}, true, true)) return;
    ExecRaw(text, params).finish();
}

QSqlQuery* TDatabase::ReadCachedRaw(const QString& sql, const QVariantList& params)
{
    return execCached(sql, params, TStatementKind::Read);
}

// The text Qt's SQLite driver binds for a value that is neither a number nor bytes.
static QString sqliteText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    default: return v.toString();
    }
}

// A statement run straight through SQLite's own statement, kept by its text: its first row
// goes to `row` (when given); returns the number of rows it changed. Qt's result describes
// every column again at every run (names, declared types, fields), which costs several
// times the read itself on a short keyed read. Values are bound as bindAll binds them and
// come back as Qt's SQLite driver gives them.
int TDatabase::sqliteRun(const QString& sql, const QVariantList& params, QVariantList* row)
{
    if (m_main) return m_main->sqliteRun(sql, params, row);
    if (!m_conn || !m_conn->open) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name));
    TConnectionShared& c = *m_conn;
    if (!c.handle) {
        const QVariant h = Connection().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) c.handle = *static_cast<sqlite3* const*>(h.data());
        if (!c.handle) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_name));
    }
    auto fail = [&](int code) {
        const int ext = sqlite3_extended_errcode(c.handle);
        raiseError(QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(c.handle)),
                             QSqlError::StatementError, QString::number(ext ? ext : code)),
                   sql);
    };
    sqlite3_stmt* stmt = nullptr;
    if (auto it = c.kept.find(sql); it != c.kept.end()) {
        stmt = it->second;
    } else {
        if (c.kept.size() >= 256) c.forgetKept();  // the tables' own reads and changes come here too
        const int rc = sqlite3_prepare16_v3(c.handle, sql.utf16(), int(sql.size()) * 2, SQLITE_PREPARE_PERSISTENT, &stmt,
                                            nullptr);
        if (rc != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            fail(rc);
        }
        c.kept.emplace(sql, stmt);
    }
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() { sqlite3_reset(s); }
    } reset{stmt};
    sqlite3_clear_bindings(stmt);
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        throw EDBEngineError(DbMsg::EngineError, QStringLiteral("Parameter count mismatch"), QString());
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = BindableValue(params[i], true);
        int rc = SQLITE_OK;
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::UnknownType: rc = sqlite3_bind_null(stmt, i + 1); break;
        case QMetaType::Double: rc = sqlite3_bind_double(stmt, i + 1, v.toDouble()); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort: rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // in the database's own encoding, which the engine would otherwise convert to
            const QByteArray t = sqliteText(v).toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) break;
        if (rc == SQLITE_DONE) return sqlite3_changes(c.handle);
        // Outside a transaction a locked database is waited for (inside one we hold the lock).
        if ((rc & 0xff) == SQLITE_BUSY && !InTransaction() && t.elapsed() < 60000) {
            sqlite3_reset(stmt);
            QThread::msleep(20);
            continue;
        }
        fail(rc);
    }
    if (!row) return 0;
    const int n = sqlite3_column_count(stmt);
    row->reserve(n);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER: *row << QVariant(qlonglong(sqlite3_column_int64(stmt, i))); break;
        case SQLITE_FLOAT: *row << QVariant(sqlite3_column_double(stmt, i)); break;
        case SQLITE_NULL: *row << QVariant(QMetaType(QMetaType::QString)); break;
        case SQLITE_BLOB:
            *row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
            break;
        default:
            *row << QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                               sqlite3_column_bytes(stmt, i)));
            break;
        }
    }
    return 0;
}

// ---- PostgreSQL reads straight through the client library

int TPgRow::Columns() const { return PQnfields(m_res); }
unsigned TPgRow::ColumnType(int c) const { return PQftype(m_res, c); }
bool TPgRow::IsNull(int c) const { return PQgetisnull(m_res, m_row, c); }
const char* TPgRow::Text(int c) const { return PQgetvalue(m_res, m_row, c); }
int TPgRow::Length(int c) const { return PQgetlength(m_res, m_row, c); }

QVariant TPgRow::Value(int c) const
{
    // the server's type numbers (oid), and what Qt's PostgreSQL driver makes of each
    enum : unsigned {
        Bool = 16, Bytea = 17, Int8 = 20, Int2 = 21, Regproc = 24, Int4 = 23, Xid = 28, Cid = 29, Float4 = 700,
        Float8 = 701, Abstime = 702, Reltime = 703, Date = 1082, Time = 1083, Timestamp = 1114, TimestampTz = 1184,
        TimeTz = 1266, Numeric = 1700, Void = 2278
    };
    const unsigned type = ColumnType(c);
    QMetaType::Type meta = QMetaType::QString;
    switch (type) {
    case Bool: meta = QMetaType::Bool; break;
    case Int8: meta = QMetaType::LongLong; break;
    case Int2: case Int4: case Void: case Regproc: case Xid: case Cid: meta = QMetaType::Int; break;
    case Numeric: case Float4: case Float8: meta = QMetaType::Double; break;
    case Abstime: case Reltime: case Date: meta = QMetaType::QDate; break;
    case Time: case TimeTz: meta = QMetaType::QTime; break;
    case Timestamp: case TimestampTz: meta = QMetaType::QDateTime; break;
    case Bytea: meta = QMetaType::QByteArray; break;
    default: break;
    }
    if (IsNull(c)) return QVariant(QMetaType(meta));
    const char* val = Text(c);
    const int len = Length(c);
    switch (meta) {
    case QMetaType::Bool: return QVariant(val[0] == 't');
    case QMetaType::LongLong: return QByteArray::fromRawData(val, len).toLongLong();
    case QMetaType::Int: return QByteArray::fromRawData(val, len).toInt();
    case QMetaType::Double: {
        bool ok = false;
        const double d = QByteArray::fromRawData(val, len).toDouble(&ok);
        if (ok) return d;
        if (qstricmp(val, "NaN") == 0) return qQNaN();
        if (qstricmp(val, "Infinity") == 0) return qInf();
        if (qstricmp(val, "-Infinity") == 0) return -qInf();
        return QVariant();
    }
    case QMetaType::QDate: return QDate::fromString(QString::fromLatin1(val, len), Qt::ISODate);
    case QMetaType::QTime: return QTime::fromString(QString::fromLatin1(val, len), Qt::ISODate);
    case QMetaType::QDateTime: {
        // a time without its zone is UTC (the driver sets the session's zone to UTC)
        const QString t = QString::fromLatin1(val, len);
        const QStringView time = QStringView(t).mid(11);
        if (time.contains(u'-') || time.contains(u'+') || time.endsWith(u'Z')) return QDateTime::fromString(t, Qt::ISODate);
        return QDateTime::fromString(t + u'Z', Qt::ISODate);
    }
    case QMetaType::QByteArray: {
        size_t n = 0;
        unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(val), &n);
        QByteArray b(reinterpret_cast<const char*>(data), qsizetype(n));
        PQfreemem(data);
        return b;
    }
    default: return QString::fromUtf8(val, len);
    }
}

// The statement's "?" marks as the server's "$1", "$2", ... (quoted text and names kept as they are).
static QByteArray pgNumberedMarks(const QString& sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote;
    int n = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
            continue;
        }
        out += c;
    }
    return out.toUtf8();
}

PGconn* TDatabase::PgConnection() const
{
    if (m_main) return m_main->PgConnection();
    if (m_conn && m_conn->pg) return m_conn->pg;
    const QVariant h = Connection().driver()->handle();
    // (Qt names the type by its declaration or by the structure behind it)
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) return nullptr;
    m_conn->pg = *static_cast<PGconn* const*>(h.data());
    return m_conn->pg;
}

bool TDatabase::PgConnectionFree()
{
    PGconn* conn = PgConnection();
    if (!conn) return false;
    // Qt's driver leaves the end of a statement's answer unread (after the rows a caller read
    // and finished, or after a refusal): it is taken here, as Qt's driver takes it before each
    // statement it runs. Another statement still handing over its rows, or a copy in
    // progress, keeps the connection: a statement then goes through Qt's driver, which sets
    // such rows aside before each statement, as it always has.
    while (PQtransactionStatus(conn) == PQTRANS_ACTIVE) {
        PGresult* left = PQgetResult(conn);
        if (!left) break;
        const ExecStatusType st = PQresultStatus(left);
        PQclear(left);
        if (st == PGRES_SINGLE_TUPLE || st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) return false;
    }
    return PQtransactionStatus(conn) != PQTRANS_ACTIVE && !PQisBusy(conn);
}

namespace {
// Values bound through the client library: each as the server's text (nullptr: NULL),
// refused as every bound value is. `Set` is false for a value of a kind only Qt's driver
// binds (bytes, times).
struct TPgValues {
    std::vector<QByteArray> text;
    std::vector<const char*> values;
    std::vector<int> kinds;  // each value's type (QMetaType), UnknownType for NULL

    bool Set(const QVariantList& params)
    {
        const size_t n = size_t(params.size());
        text.assign(n, QByteArray());
        values.assign(n, nullptr);
        kinds.assign(n, QMetaType::UnknownType);
        for (size_t i = 0; i < n; ++i) {
            const QVariant v = BindableValue(params[qsizetype(i)], false);
            if (!v.isValid() || v.isNull()) continue;
            QByteArray& t = text[i];
            switch (v.typeId()) {
            case QMetaType::QString: t = v.toString().toUtf8(); break;
            case QMetaType::Double: {
                const double d = v.toDouble();
                if (std::isnan(d)) t = "NaN";
                else if (std::isinf(d)) t = d > 0 ? "Infinity" : "-Infinity";
                // a negative zero as 0, as Qt's driver writes it
                else if (d == 0) t = "0";
                else t = QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
                break;
            }
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort: t = QByteArray::number(v.toLongLong()); break;
            case QMetaType::ULongLong: t = QByteArray::number(v.toULongLong()); break;
            case QMetaType::Bool: t = v.toBool() ? "true" : "false"; break;
            case QMetaType::QDate: t = v.toDate().toString(Qt::ISODate).toLatin1(); break;
            default: return false;
            }
            values[i] = t.constData();
            kinds[i] = v.typeId();
        }
        return true;
    }

    // Whether each value's text reads, into the type the server gave its place, as the value
    // Qt's driver writes into the statement's text would: a text or a date is a quoted
    // literal there, read by the place's own type; a number or a logical value is a typed
    // literal converted to it (1.5 into a whole number is rounded there, refused here).
    bool FitTypes(const std::vector<unsigned>& types) const
    {
        // the server's type numbers
        enum : unsigned { Bool = 16, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Float4 = 700, Float8 = 701, BpChar = 1042,
                          VarChar = 1043, Numeric = 1700 };
        if (types.size() != kinds.size()) return false;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const unsigned t = types[i];
            switch (kinds[i]) {
            case QMetaType::UnknownType:
            case QMetaType::QString:
            case QMetaType::QDate: break;
            case QMetaType::Double:
                if (t != Float8 && t != Float4 && t != Numeric) return false;
                break;
            case QMetaType::Bool:
                if (t != Bool) return false;
                break;
            default:  // whole numbers
                if (t != Int4 && t != Int8 && t != Int2 && t != Float8 && t != Float4 && t != Numeric && t != Text &&
                    t != VarChar && t != BpChar)
                    return false;
            }
        }
        return true;
    }
};

// A failure of the client library worded as Qt's driver words it.
QSqlError pgError(PGconn* conn, const PGresult* res, const char* what)
{
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const QString code = QString::fromLatin1(state ? state : "");
    // (the result's own words: in a pipeline the connection's are those of a later result)
    const char* own = res ? PQresultErrorMessage(res) : nullptr;
    QString msg = QString::fromUtf8(own && *own ? own : PQerrorMessage(conn));
    if (state) msg += QStringLiteral("(%1)").arg(code);
    return QSqlError(QString::fromLatin1(what), msg, QSqlError::StatementError, code);
}
}  // namespace

bool TDatabase::PgReadRaw(const QString& sql, const QVariantList& params, const std::function<void(const TPgRow&)>& row)
{
    if (m_main) return m_main->PgReadRaw(sql, params, row);
    if (!m_conn || !m_conn->open || m_conn->engine != TEngine::PostgreSQL) return false;
    TPgValues values;
    if (!values.Set(params)) return false;
    PGconn* conn = PgConnection();
    // (another statement still handing over its rows keeps the connection: through Qt then)
    if (!conn || !PgConnectionFree()) return false;
    if (mayChangeRows(sql, StatementKind(sql))) NoteWrite();
    if (!params.isEmpty()) PgPlanEachRun();
    if (!PQsendQueryParams(conn, pgNumberedMarks(sql).constData(), int(params.size()), nullptr, values.values.data(),
                           nullptr, nullptr, 0))
        raiseError(QSqlError(QStringLiteral("QPSQL: Unable to send query"), QString::fromUtf8(PQerrorMessage(conn)),
                             QSqlError::StatementError),
                   sql);
    PQsetSingleRowMode(conn);
    // the statement's results are all taken, whatever happens while its rows are read
    struct Drain {
        PGconn* c;
        ~Drain()
        {
            while (PGresult* left = PQgetResult(c)) PQclear(left);
        }
    } drain{conn};
    QSqlError failure;
    bool failed = false;
    while (PGresult* res = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_SINGLE_TUPLE || (status == PGRES_TUPLES_OK && !failed)) {
            // a row at a time; all of them at once when the row-by-row mode was refused
            struct Clear {
                PGresult* r;
                ~Clear() { PQclear(r); }
            } clear{res};
            for (int r = 0, n = PQntuples(res); r < n; ++r) row(TPgRow(res, r));
            continue;
        }
        if (!failed) {
            failure = pgError(conn, res, "QPSQL: Unable to create query");
            failed = true;
        }
        PQclear(res);
    }
    if (failed) raiseError(failure, sql);
    return true;
}

// Deallocates on the server the kept statements this connection let go, a batch at a time.
// Inside a transaction behind a savepoint: a statement the server no longer holds (dropped
// by a DEALLOCATE or DISCARD from outside the layer) then refuses nothing of the caller's.
static void releasePgKept(TConnectionShared& c, PGconn* conn)
{
    const PGTransactionStatusType st = PQtransactionStatus(conn);
    if (st != PQTRANS_IDLE && st != PQTRANS_INTRANS) return;  // (a failed transaction runs nothing: later)
    const bool inTransaction = st == PQTRANS_INTRANS;
    QByteArray text = inTransaction ? "SAVEPOINT gp_release; " : "";
    for (const QByteArray& name : c.pgReleased) text += "DEALLOCATE " + name + "; ";
    if (inTransaction) text += "RELEASE SAVEPOINT gp_release";
    PGresult* r = PQexec(conn, text.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok && inTransaction) PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT gp_release; RELEASE SAVEPOINT gp_release"));
    c.pgReleased.clear();
}

// The settings of the planning kept prepared on a connection: planned once (a generic plan)
// or for each run's values, for the session or for the transaction in progress alone.
enum TPgPlanning { ppNone = -1, ppOnce, ppEach, ppOnceHere, ppEachHere };

static bool preparePlanning(TConnectionShared& c, PGconn* conn)
{
    if (!c.pgPlanning[0].isEmpty()) return true;
    const char* const texts[4] = {"SET plan_cache_mode TO force_generic_plan", PgSessionPlanning,
                                  "SET LOCAL plan_cache_mode TO force_generic_plan", PgTransactionPlanning};
    // (names not used before on the connection: preparing them cannot fail a caller's
    // transaction for a name taken)
    QByteArray names[4];
    for (int i = 0; i < 4; ++i) {
        names[i] = "gp_k" + QByteArray::number(++c.pgNames);
        PGresult* r = PQprepare(conn, names[i].constData(), texts[i], 0, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (!ok) {
            for (int k = 0; k < i; ++k) c.pgReleased.push_back(names[k]);
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) c.pgPlanning[i] = names[i];
    return true;
}

// Runs a kept statement with a setting of the planning sent before it and/or after it, all
// together (one round trip; the settings are statements kept on the connection too, which
// spares the server their parsing). Whatever the statement's fate the setting is as its
// caller expects after: put back by the last one, or, when the statement is refused, undone
// with the transaction (or savepoint) the refusal aborts. Returns the statement's result, or
// the first refusal (a setting's own refusal, a statement the server forgot, forgets the
// settings on the connection too); null when the connection would not take them at once
// (then run it alone).
static PGresult* execPreparedPlanned(TConnectionShared& c, PGconn* conn, TPgPlanning before, const char* name, int n,
                                     const char* const* values, TPgPlanning after)
{
    if (!preparePlanning(c, conn)) return nullptr;
    if (!PQenterPipelineMode(conn)) return nullptr;
    auto sendSetting = [&](TPgPlanning p) {
        return p == ppNone || PQsendQueryPrepared(conn, c.pgPlanning[p].constData(), 0, nullptr, nullptr, nullptr, 0);
    };
    const int own = before == ppNone ? 0 : 1;  // the statement's place among those sent
    const bool sent = sendSetting(before) && PQsendQueryPrepared(conn, name, n, values, nullptr, nullptr, 0) &&
                      sendSetting(after) && PQpipelineSync(conn);
    PGresult* mine = nullptr;     // the statement's own result
    PGresult* refusal = nullptr;  // the first refusal, whichever of them
    if (sent) {
        // each statement's results end with a null; the whole with the synchronisation point
        for (int query = 0, nulls = 0; nulls < 8;) {
            PGresult* r = PQgetResult(conn);
            if (!r) {
                ++query;
                ++nulls;
                if (PQstatus(conn) != CONNECTION_OK) break;
                continue;
            }
            nulls = 0;
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            if (st == PGRES_FATAL_ERROR && !refusal) {
                refusal = r;
                // the settings forgotten by the server (dropped from outside the layer)
                const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                if (query != own && state && qstrcmp(state, "26000") == 0)
                    for (QByteArray& name : c.pgPlanning) name = QByteArray();
            } else if (query == own && !mine) mine = r;
            else PQclear(r);
        }
    }
    const bool left = PQexitPipelineMode(conn);
    if (refusal) {
        PQclear(mine);
        return refusal;
    }
    if (mine && left) return mine;
    PQclear(mine);
    // (nothing of the statement came back: the connection's own failure tells why)
    return PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR);
}

void TDatabase::PgPlanEachRun()
{
    if (m_main) return m_main->PgPlanEachRun();
    if (!m_conn || !m_conn->pgGenericMaybe || !m_conn->pg) return;
    TConnectionShared& c = *m_conn;
    c.settleGeneric();
    if (!c.pgGenericMaybe) return;
    bool ok = false;
    if (PgConnectionFree()) {
        const PGTransactionStatusType st = PQtransactionStatus(c.pg);
        if (st == PQTRANS_IDLE) return c.forgetGeneric();  // (the transaction's end took the setting)
        if (st != PQTRANS_INTRANS) return;                  // a failed one runs nothing: its end tells
        PGresult* r = PQexec(c.pg, PgTransactionPlanning);
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    } else {
        // (another statement's rows still coming: Qt's driver sets them aside, as before its own)
        ok = QSqlQuery(Connection()).exec(QString::fromLatin1(PgTransactionPlanning));
    }
    if (ok) c.pgGenericMaybe = c.pgGenericSure = false;
}

std::optional<int> TDatabase::PgRunKept(const QString& sql, const QVariantList& params,
                                        const std::function<void(const TPgRow&)>& row, bool planOnce, bool alone)
{
    if (m_main) return m_main->PgRunKept(sql, params, row, planOnce, alone);
    if (!m_conn || !m_conn->open || m_conn->engine != TEngine::PostgreSQL) return std::nullopt;
    TConnectionShared& c = *m_conn;
    TPgValues values;
    if (!values.Set(params)) return std::nullopt;
    PGconn* conn = PgConnection();
    if (!conn || !PgConnectionFree()) return std::nullopt;
    // A connection made again (a new server process) holds none of the statements.
    if (const int backend = PQbackendPID(conn); backend != c.pgBackend) {
        c.pgKept.clear();
        c.pgReleased.clear();
        for (QByteArray& name : c.pgPlanning) name = QByteArray();
        c.forgetGeneric();
        c.pgBackend = backend;
    }
    if (c.pgReleased.size() >= 64) releasePgKept(c, conn);
    const bool changes = mayChangeRows(sql, StatementKind(sql));
    for (bool again = true;;) {
        auto it = c.pgKept.find(sql);
        if (it == c.pgKept.end()) {
            // prepared once: the values' types as the server infers them from the text, as for
            // the statements Qt's driver prepares, so that each run is planned alike
            if (int(c.pgKept.size()) >= c.PgKeptCapacity) {
                auto oldest = c.pgKept.begin();
                for (auto k = c.pgKept.begin(); k != c.pgKept.end(); ++k)
                    if (k->second.lastUse < oldest->second.lastUse) oldest = k;
                c.pgReleased.push_back(oldest->second.name);
                c.pgKept.erase(oldest);
            }
            TConnectionShared::PgKept k;
            k.name = "gp_k" + QByteArray::number(++c.pgNames);
            PGresult* r = PQprepare(conn, k.name.constData(), pgNumberedMarks(sql).constData(), 0, nullptr);
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                const QSqlError e = pgError(conn, r, "QPSQL: Unable to prepare statement");
                PQclear(r);
                raiseError(e, sql);
            }
            PQclear(r);
            r = PQdescribePrepared(conn, k.name.constData());
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                const QSqlError e = pgError(conn, r, "QPSQL: Unable to prepare statement");
                PQclear(r);
                c.pgReleased.push_back(k.name);
                raiseError(e, sql);
            }
            for (int i = 0, n = PQnparams(r); i < n; ++i) k.types.push_back(PQparamtype(r, i));
            PQclear(r);
            it = c.pgKept.emplace(sql, std::move(k)).first;
        }
        it->second.lastUse = ++c.pgTick;
        if (!values.FitTypes(it->second.types)) return std::nullopt;
        if (changes) NoteWrite();
        // Outside a transaction a statement planned once has the session's planning set around
        // it. Inside one the transaction's planning is left generic after it, for the next one
        // of a run; the first statement planned for its values puts it back before itself.
        c.settleGeneric();
        const bool inTransaction = c.depth > 0 && PQtransactionStatus(conn) == PQTRANS_INTRANS;
        TPgPlanning before = ppNone, after = ppNone;
        if (planOnce && !inTransaction) {
            before = ppOnce;
            after = ppEach;
        } else if (planOnce && alone) {
            // (the next statement most likely planned for its values: put back at once)
            before = c.pgGenericSure ? ppNone : ppOnceHere;
            after = ppEachHere;
        } else if (planOnce && !c.pgGenericSure) {
            before = ppOnceHere;
        } else if (!planOnce && c.pgGenericMaybe && !params.isEmpty()) {
            before = ppEachHere;
        }
        PGresult* res = before == ppNone && after == ppNone ? nullptr
                                         : execPreparedPlanned(c, conn, before, it->second.name.constData(), int(params.size()),
                                                               values.values.data(), after);
        if (res && before == ppOnceHere) {
            c.pgGenericMaybe = c.pgGenericSure = c.pgGenericSet = true;
            c.pgGenericIn = c.transactions;
        }
        if (res && (before == ppEachHere || after == ppEachHere)) c.pgGenericMaybe = c.pgGenericSure = false;
        if (!res) {
            if (before == ppEachHere) PgPlanEachRun();  // (the pipeline would not carry it)
            res = PQexecPrepared(conn, it->second.name.constData(), int(params.size()), values.values.data(), nullptr,
                                 nullptr, 0);
        }
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            if (row)
                for (int r = 0, n = PQntuples(res); r < n; ++r) row(TPgRow(res, r));
            const char* count = PQcmdTuples(res);
            return count && *count ? atoi(count) : PQntuples(res);
        }
        const QSqlError e = pgError(conn, res, "QPSQL: Unable to create query");
        const QString code = e.nativeErrorCode();
        if (code == QLatin1String("26000")) {
            // the server forgot it (the statements dropped from outside the layer): none
            // of the others is to be trusted either
            c.pgKept.clear();
            c.pgReleased.clear();
        } else if (code == QLatin1String("0A000")) {
            // another program changed a table under its plan
            c.pgReleased.push_back(it->second.name);
            c.pgKept.erase(it);
        } else {
            raiseError(e, sql);
        }
        // outside a transaction nothing was lost: prepared again, it runs once more
        if (!again || PQtransactionStatus(conn) != PQTRANS_IDLE) raiseError(e, sql);
        again = false;
    }
}

int TDatabase::ExecCountedRaw(const QString& sql, const QVariantList& params)
{
    NoteWrite();
    if (IsSQLite()) return sqliteRun(sql, params, nullptr);
    QSqlQuery* q = execCached(sql, params, TStatementKind::Write);
    const int n = q->numRowsAffected();
    q->finish();
    return n;
}

QVariantList TDatabase::FirstRow(const QString& sql, const QVariantList& params)
{
    return FirstRowRaw(RewriteSQL(sql), params);
}

QVariantList TDatabase::FirstRowRaw(const QString& text, const QVariantList& params)
{
    QVariantList row;
    const TStatementKind kind = StatementKind(text);
    if (kind == TStatementKind::Read && IsSQLite()) {
        if (mayChangeRows(text, kind)) NoteWrite();
        sqliteRun(text, params, &row);
        return row;
    }
    if (kind == TStatementKind::Other) {
        QSqlQuery q = ExecRaw(text, params);
        if (q.next())
            for (int i = 0, n = q.record().count(); i < n; ++i) row << q.value(i);
        q.finish();
        return row;
    }
    QSqlQuery* q = execCached(text, params, kind);
    if (q->next())
        for (int i = 0, n = q->record().count(); i < n; ++i) row << q->value(i);
    q->finish();
    return row;
}

// ---------------------------------------------------------------------------------------
QString TDatabase::schemaPrefix() const
{
    if (!m_main) return {};
    return Engine() == TEngine::SQLite ? QStringLiteral("\"priv\".") : QStringLiteral("pg_temp.");
}

QString TDatabase::collationClause() const
{
    return Engine() == TEngine::SQLite ? QStringLiteral(" COLLATE RO_CI") : QStringLiteral(" COLLATE \"ro_ci\"");
}

QString TDatabase::CaseFoldExpr(const QString& sqlExpr) const
{
    if (Engine() == TEngine::SQLite)
        return "RO_UPPER(" + sqlExpr + ")";
    // The ICU root locale maps every letter, whatever the database's own locale.
    return "TRANSLATE(UPPER(CAST(" + sqlExpr + QString::fromUtf8(" AS TEXT) COLLATE \"und-x-icu\"), 'ŞŢ', 'ȘȚ')");
}

QString TDatabase::LikeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == '!' || c == '%' || c == '_') out += '!';
        out += c;
    }
    return out;
}

void TDatabase::InvalidateCatalog()
{
    // Kept plans may name what changed (PostgreSQL refuses a plan whose columns changed).
    ForgetStatements();
    m_catalog = Catalog();
    if (m_main) m_main->m_catalog = Catalog();
    if (m_private) m_private->m_catalog = Catalog();
}

void TDatabase::loadCatalog() const
{
    if (m_catalog.loaded) return;
    Catalog c;
    auto* self = const_cast<TDatabase*>(this);
    for (const QString& t : self->TableNames()) {
        c.tables[t.toLower()] = t;
    }
    // Column spellings of the whole database (used to quote bare names in old SQL).
    auto addColumn = [&c](const QString& table, const QString& column) {
        const QString low = column.toLower();
        auto [it, added] = c.columns.emplace(low, column);
        if (!added && it->second != column) c.ambiguous.insert(low);
        c.tableColumns[table.toLower()].emplace(low, column);
    };
    if (Engine() == TEngine::SQLite) {
        for (const auto& [low, t] : c.tables) {
            QSqlQuery q = self->ExecRaw(QStringLiteral("PRAGMA %1table_info(%2)").arg(schemaPrefix(), QuoteIdent(t)));
            while (q.next()) addColumn(t, q.value(1).toString());
        }
    } else {
        QString where = m_main ? QStringLiteral("c.relnamespace = pg_my_temp_schema()")
                               : QStringLiteral("c.relnamespace = current_schema()::regnamespace");
        QSqlQuery q = self->ExecRaw(
            "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE c.relkind = 'r' "
            "AND a.attnum > 0 AND NOT a.attisdropped AND " + where);
        while (q.next()) addColumn(q.value(0).toString(), q.value(1).toString());
    }
    c.loaded = true;
    m_catalog = std::move(c);
}

QString TDatabase::ResolveTableName(const QString& table) const
{
    QString n = NormalizeTableName(table);
    if (!Connected()) return n;
    loadCatalog();
    auto it = m_catalog.tables.find(n.toLower());
    return it == m_catalog.tables.end() ? n : it->second;
}

bool TDatabase::IsKnownTable(const QString& table) const
{
    if (!Connected()) return false;
    loadCatalog();
    return m_catalog.tables.count(NormalizeTableName(table).toLower()) > 0;
}

QString TDatabase::TableRef(const QString& table) const
{
    return schemaPrefix() + QuoteIdent(ResolveTableName(table));
}

TDatabase::Catalog::Catalog() { ++g_catalogGeneration; }

QString TDatabase::RewriteSQL(const QString& sql) const
{
    if (!Connected()) return sql;
    loadCatalog();
    TDatabase* privDb = m_main ? const_cast<TDatabase*>(this) : m_private;
    if (privDb && privDb->Connected()) privDb->loadCatalog();
    if (m_rewrittenGeneration != g_catalogGeneration) {
        m_rewritten.clear();
        m_rewrittenGeneration = g_catalogGeneration;
    }
    auto hit = m_rewritten.constFind(sql);
    if (hit != m_rewritten.constEnd()) return *hit;
    QString out = rewriteSQL(sql);
    if (m_rewritten.size() >= 2048) m_rewritten.clear();
    m_rewritten.insert(sql, out);
    return out;
}

QString TDatabase::rewriteSQL(const QString& sql) const
{
    // Walks the text token by token: string literals stay; quoted names and bare words that
    // name a table (old spellings included) become the stored, quoted spelling; bare words
    // that name a column of the database are quoted as stored.
    if (!Connected()) return sql;
    loadCatalog();
    TDatabase* priv = m_main ? const_cast<TDatabase*>(this) : m_private;
    if (priv && priv->Connected()) priv->loadCatalog();
    auto mapTable = [&](const QString& spelling, bool quoted, bool& done) -> QString {
        QString alias;
        QString n = NormalizeTableName(spelling, &alias);
        done = false;
        static const QRegularExpression extRe(QStringLiteral("\\.(db|dbf)\"?$"), QRegularExpression::CaseInsensitiveOption);
        const bool hadExt = spelling.contains(extRe);
        if (alias == "BNV_PRIV" && priv) {
            done = true;
            return priv->TableRef(n);
        }
        if (!alias.isEmpty() || hadExt || quoted || true) {
            // private tables first when this is the private connection
            if (priv && priv->Connected()) {
                auto it = priv->m_catalog.tables.find(n.toLower());
                if (it != priv->m_catalog.tables.end() && (m_main || !m_catalog.tables.count(n.toLower()))) {
                    done = true;
                    return priv->schemaPrefix() + QuoteIdent(it->second);
                }
            }
            auto it = m_catalog.tables.find(n.toLower());
            if (it != m_catalog.tables.end()) {
                done = true;
                const TDatabase* owner = m_main ? m_main : this;
                return owner->schemaPrefix() + QuoteIdent(it->second);
            }
            if (!alias.isEmpty() || hadExt) {
                done = true;
                return QuoteIdent(n);
            }
        }
        return spelling;
    };
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    QChar prevSignificant;
    bool inFrom = false;
    bool createsIndex = false;
    QString lastWord;
    // Where a table name stands: after FROM/JOIN (and commas in a FROM list), INTO, UPDATE,
    // TABLE, EXISTS of a DROP/CREATE, and ON of a CREATE INDEX.
    auto tablePlace = [&] {
        return (inFrom && (lastWord == "from" || lastWord == "join" || prevSignificant == ',')) || lastWord == "into" ||
               lastWord == "update" || lastWord == "table" || lastWord == "exists" || lastWord == "truncate" ||
               (createsIndex && lastWord == "on");
    };
    // The stored spelling of a column; a name that tables spell differently takes the
    // spelling of a table the statement names.
    std::optional<std::vector<QString>> named;
    auto columnSpelling = [&](const QString& low) -> QString {
        for (const Catalog* cat : {&m_catalog, priv && priv->Connected() ? &priv->m_catalog : nullptr}) {
            if (!cat) continue;
            auto it = cat->columns.find(low);
            if (it == cat->columns.end()) continue;
            if (cat->ambiguous.count(low)) {
                if (!named) {
                    named.emplace();
                    static const QRegularExpression nameRe(QStringLiteral("\"([^\"]+)\"|([A-Za-z_][A-Za-z0-9_$]*)"));
                    for (auto m = nameRe.globalMatch(sql); m.hasNext();) {
                        const auto hit = m.next();
                        named->push_back(NormalizeTableName(hit.captured(1).isEmpty() ? hit.captured(2) : hit.captured(1)).toLower());
                    }
                }
                for (const QString& t : *named) {
                    auto tc = cat->tableColumns.find(t);
                    if (tc == cat->tableColumns.end()) continue;
                    auto c = tc->second.find(low);
                    if (c != tc->second.end()) return c->second;
                }
            }
            return it->second;
        }
        return QString();
    };
    while (i < n) {
        QChar c = sql[i];
        if (c == '\'') {
            int j = i + 1;
            while (j < n) {
                if (sql[j] == '\'') {
                    if (j + 1 < n && sql[j + 1] == '\'') { j += 2; continue; }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            prevSignificant = '\'';
            continue;
        }
        if (c == '"') {
            int j = sql.indexOf('"', i + 1);
            if (j < 0) j = n - 1;
            QString tok = sql.mid(i, j - i + 1);
            QString inner = tok.mid(1, tok.size() - 2);
            bool done = false;
            QString mapped;
            if (prevSignificant == '.') {
                // a qualified name (schema or alias in front): left as written
            } else if (inner.contains('.') || inner.contains(':') || inner.contains('/') || inner.contains('\\'))
                mapped = mapTable(tok, true, done);
            else {
                const QString low = inner.toLower();
                auto it = m_catalog.tables.find(low);
                bool privHas = priv && priv->Connected() && priv->m_catalog.tables.count(low);
                // a name that is also a column ("Grila") is a table only where a table stands
                const bool alsoColumn = m_catalog.columns.count(low) || (priv && priv->Connected() && priv->m_catalog.columns.count(low));
                if ((it != m_catalog.tables.end() || privHas) && (!alsoColumn || tablePlace()))
                    mapped = mapTable(tok, true, done);
            }
            out += done ? mapped : tok;
            i = j + 1;
            prevSignificant = '"';
            lastWord = QStringLiteral("\"");
            continue;
        }
        if (c == ':' && i + 1 < n && sql[i + 1] == ':') {  // cast
            out += "::";
            i += 2;
            continue;
        }
        if (c == ':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == '_')) {
            // ":ALIAS:Name.ext" or a parameter
            static const QRegularExpression aliasTok(QStringLiteral("^:(TSTOCK|BNV_PRIV):([^\\s,;()]+)"),
                                                     QRegularExpression::CaseInsensitiveOption);
            auto m = aliasTok.match(sql.mid(i, 300));
            if (m.hasMatch()) {
                bool done = false;
                out += mapTable(m.captured(0), false, done);
                i += m.capturedLength(0);
                continue;
            }
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c.isLetter() || c == '_') {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_' || sql[j] == '$')) ++j;
            // a file spelling: Name.DB
            int k = j;
            if (k < n && sql[k] == '.') {
                int e = k + 1;
                while (e < n && sql[e].isLetter()) ++e;
                QString ext = sql.mid(k + 1, e - k - 1).toLower();
                if (ext == "db" || ext == "dbf") j = e;
            }
            QString word = sql.mid(i, j - i);
            bool qualified = (prevSignificant == '.');
            const bool atTable = tablePlace();
            int after = j;
            while (after < n && sql[after].isSpace()) ++after;
            bool isCall = after < n && sql[after] == '(';
            QString low = word.toLower();
            QString repl = word;
            if (!qualified && !isCall && !sqlKeywords().contains(low)) {
                bool done = false;
                QString mapped;
                const bool isColumn = m_catalog.columns.count(low) ||
                                      (priv && priv->Connected() && priv->m_catalog.columns.count(low));
                if (atTable || word.contains('.') || !isColumn) mapped = mapTable(word, false, done);
                if (done) repl = mapped;
                else if (const QString col = columnSpelling(low); !col.isEmpty()) repl = QuoteIdent(col);
            } else if (qualified && !isCall) {
                if (const QString col = columnSpelling(low); !col.isEmpty()) repl = QuoteIdent(col);
            }
            out += repl;
            i = j;
            prevSignificant = 'a';
            if (low == "index" && lastWord != "\"") createsIndex = true;
            if (low == "from") inFrom = true;
            else if (low == "where" || low == "group" || low == "order" || low == "on" || low == "having" ||
                     low == "union" || low == "set" || low == "values" || low == "select" || low == "limit")
                inFrom = false;
            lastWord = low;
            continue;
        }
        if (c.isDigit()) {
            int j = i;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '.')) ++j;
            out += sql.mid(i, j - i);
            i = j;
            prevSignificant = '0';
            continue;
        }
        out += c;
        if (!c.isSpace()) prevSignificant = c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------
TSession& Session()
{
    static TSession s;
    // Qt's list of connections goes when the program ends, before this object would: the
    // session's connections are closed while the application object is taken down, so no
    // connection is closed against a list that is already gone.
    static const bool closedWithTheApplication = [] {
        qAddPostRoutine([] { Session().CloseAll(); });
        return true;
    }();
    (void)closedWithTheApplication;
    return s;
}

TDatabase& TSession::Database(const QString& name)
{
    auto& p = m_databases[name.toUpper()];
    if (!p) p = std::make_unique<TDatabase>(name.toUpper());
    return *p;
}

TDatabase* TSession::FindDatabase(const QString& name) const
{
    auto it = m_databases.find(name.toUpper());
    return it == m_databases.end() ? nullptr : it->second.get();
}

void TSession::RemoveDatabase(const QString& name) { m_databases.erase(name.toUpper()); }

void TSession::ConnectDirectories(const QString& workingDir, const QString& privateDir, bool createIfMissing)
{
    TDatabase& main = Database("TSTOCK");
    TDatabase& priv = Database("BNV_PRIV");
    priv.Close();
    main.Close();
    main.CreateIfMissing = createIfMissing;
    main.SetDirectory(workingDir);
    priv.SetDirectory(privateDir);
    priv.SetPrivateOf(&main);
    main.Open();
    priv.Open();
}

void TSession::CloseAll()
{
    for (auto& [n, db] : m_databases)
        if (db->IsPrivate()) db->Close();
    for (auto& [n, db] : m_databases) db->Close();
}

bool TSession::IsAnyDataSetOpen() const
{
    for (auto& [n, db] : m_databases)
        if (db->OpenDataSetCount() > 0) return true;
    return false;
}

QString PrivateTableRef(const QString& name)
{
    TDatabase* priv = Session().FindDatabase("BNV_PRIV");
    QString n = NormalizeTableName(name);
    if (priv && priv->IsPrivate()) return priv->schemaPrefix() + QuoteIdent(priv->Connected() ? priv->ResolveTableName(n) : n);
    return QuoteIdent(n);
}
