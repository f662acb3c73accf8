/*
 * Gives a database test its own directories and, on PostgreSQL, its own database, and clears them
 * away afterwards. SetUp reads the server from the environment, creates the database over a
 * short-lived admin connection, writes the connection file and only then connects the session.
 * TearDown closes the connections before it drops the database and deletes the directories. The
 * table and query helpers need the connected session, so they belong in the test body.
 */
#include "support/db_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>

std::string TestEngineName(const ::testing::TestParamInfo<TestEngine>& info)
{
    return info.param == TestEngine::SQLite ? "SQLite" : "PostgreSQL";
}

PgServer TestPgServer()
{
    PgServer s;
    const QString conninfo = qEnvironmentVariable("GP_TEST_PG").trimmed();
    if (conninfo.isEmpty()) return s;
    for (const QString& part : conninfo.split(' ', Qt::SkipEmptyParts)) {
        // The first equals sign splits the pair, so a value may hold more of them but no space; a
        // part without one is ignored.
        const int eq = part.indexOf('=');
        if (eq < 0) continue;
        const QString k = part.left(eq).toLower(), v = part.mid(eq + 1);
        if (k == "host") s.host = v;
        else if (k == "port") s.port = v.toInt();
        else if (k == "user") s.user = v;
        else if (k == "password") s.password = v;
    }
    if (s.host.isEmpty()) s.host = "127.0.0.1";
    s.valid = true;
    return s;
}

namespace {
template <typename F>
void withAdmin(const PgServer& server, F f)
{
    static int counter = 0;
    // Qt registers connections by name for the whole process, so each call takes a new name.
    const QString conn = QStringLiteral("gp_test_admin_%1").arg(++counter);
    {
        // The handle lives in an inner block because removeDatabase must run after the last copy
        // of it is gone.
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", conn);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName("postgres");
        if (!db.open()) {
            QString t = db.lastError().text();
            // The block has not ended here, so the handle is emptied by hand before the connection
            // is removed.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(conn);
            throw std::runtime_error("cannot reach the test PostgreSQL server: " + t.toStdString());
        }
        f(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}
}  // namespace

QString CreateTestPgDatabase(const PgServer& server)
{
    static int counter = 0;
    const QString name = QStringLiteral("gpt_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++counter)
                             .arg(QRandomGenerator::global()->bounded(1000000));
    withAdmin(server, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // PostgreSQL accepts an encoding other than the template's only with template0.
        if (!q.exec("CREATE DATABASE \"" + name + "\" TEMPLATE template0 ENCODING 'UTF8'"))
            throw std::runtime_error("CREATE DATABASE failed: " + q.lastError().text().toStdString());
    });
    return name;
}

void DropTestPgDatabase(const PgServer& server, const QString& name)
{
    withAdmin(server, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        q.exec("DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)");
    });
}

void WritePgConnectionFile(const QString& workingDir, const PgServer& server, const QString& database)
{
    QFile f(workingDir + PgConnectionFileName);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The last three values go in with one call, so a percent sign in a password is not taken for
    // a placeholder.
    QString text = QStringLiteral("[PostgreSQL]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                       .arg(server.host).arg(server.port).arg(database, server.user, server.password);
    f.write(text.toUtf8());
}

void DbTest::SetUp()
{
    if (IsPg()) {
        m_pg = TestPgServer();
        if (!m_pg.valid) {
            // FAIL and GTEST_SKIP both return from SetUp, but TearDown still runs, with no
            // database name and no directory.
            if (qEnvironmentVariable("CI") == "true") FAIL() << "GP_TEST_PG is not set in CI: the PostgreSQL tests must run";
            GTEST_SKIP() << "PostgreSQL tests skipped: GP_TEST_PG is not set (./test.sh starts a server)";
        }
    }
    m_dir = std::make_unique<TestDir>();
    WorkingDir = m_dir->path() + "work/";
    PrivateDir = m_dir->path() + "priv/";
    QDir().mkpath(WorkingDir);
    QDir().mkpath(PrivateDir);
    if (IsPg()) {
        m_pgDatabase = CreateTestPgDatabase(m_pg);
        WritePgConnectionFile(WorkingDir, m_pg, m_pgDatabase);
    }
    Session().ConnectDirectories(WorkingDir, PrivateDir, true);
}

void DbTest::TearDown()
{
    for (auto& d : m_others) d->Close();
    m_others.clear();
    Session().CloseAll();
    if (!m_pgDatabase.isEmpty()) DropTestPgDatabase(m_pg, m_pgDatabase);
    m_dir.reset();
}

TDatabase& DbTest::Db() const { return Session().Database("TSTOCK"); }
TDatabase& DbTest::Priv() const { return Session().Database("BNV_PRIV"); }

TDatabase& DbTest::OtherConnection(const QString& name)
{
    auto db = std::make_unique<TDatabase>(name);
    db->SetDirectory(WorkingDir);
    db->Open();
    // The vector holds pointers, so a reference returned earlier stays valid when it grows.
    m_others.push_back(std::move(db));
    return *m_others.back();
}

void DbTest::MakeTable(const QString& name, const QString& fields, const QString& primaryKey, const TIndexDefs& secondary,
                       TDatabase* db)
{
    TIndexDefs idx;
    // The primary index goes first and has no name; an empty key makes a table without one.
    if (!primaryKey.isEmpty()) idx.emplace_back(QString(), primaryKey, ixPrimary | ixUnique);
    for (const TIndexDef& d : secondary) idx.push_back(d);
    (db ? *db : Db()).CreateTable(name, ParseFieldDefs(fields), idx);
}

QVariant DbTest::Scalar(const QString& sql, const QVariantList& params) { return Db().Scalar(sql, params); }
