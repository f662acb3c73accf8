#pragma once
// Runs a benchmark on a fresh SQLite database in a temporary directory and, when
// GP_BENCH_PG="host=... port=... user=... [password=...]" is set, on a throwaway database
// of that PostgreSQL server (created and dropped here).
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <stdexcept>
#include <vector>

// Runs a prepared statement; a failure raises the engine's error as the program would.
inline void BenchExec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

inline double BenchMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// The median of three timed runs, in milliseconds.
inline double BenchMedian3(const std::function<void()>& f)
{
    double t[3];
    for (double& x : t) x = BenchMs(f);
    std::sort(t, t + 3);
    return t[1];
}

// The load average of the machine now (the first figure of /proc/loadavg), to print beside
// the times: on a shared machine it says how far they can be trusted.
inline QString BenchLoadAverage()
{
    QFile f("/proc/loadavg");
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(' ', 0, 2);
}

// The times of the program's way and of the baseline, chunk by chunk.
struct TPairedTimes {
    std::vector<double> program, bare;

    static double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Ratio() const { return Median(bare) > 0 ? Median(program) / Median(bare) : 0; }
    double MinRatio() const { return Min(bare) > 0 ? Min(program) / Min(bare) : 0; }
};

// Times the program's way and the baseline in alternating chunks (program, baseline,
// program, baseline, ...): on a machine whose load changes while it runs, a change weighs on
// both alike, which timing one block after the other does not give. `program(i)` and
// `bare(i)` each do chunk i of `chunks`; the order within each pair alternates too.
inline TPairedTimes TimeAlternating(int chunks, const std::function<void(int)>& program, const std::function<void(int)>& bare)
{
    TPairedTimes t;
    for (int i = 0; i < chunks; ++i) {
        if (i % 2 == 0) {
            t.program.push_back(BenchMs([&] { program(i); }));
            t.bare.push_back(BenchMs([&] { bare(i); }));
        } else {
            t.bare.push_back(BenchMs([&] { bare(i); }));
            t.program.push_back(BenchMs([&] { program(i); }));
        }
    }
    return t;
}

// The same for whole runs that change what they work on: `reset()`, untimed, puts the data
// back before every run of either side, so that every run does the same work.
inline TPairedTimes TimeAlternatingRuns(int runs, const std::function<void()>& reset, const std::function<void()>& program,
                                        const std::function<void()>& bare)
{
    TPairedTimes t;
    auto one = [&](const std::function<void()>& f, std::vector<double>& into) {
        reset();
        into.push_back(BenchMs(f));
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            one(program, t.program);
            one(bare, t.bare);
        } else {
            one(bare, t.bare);
            one(program, t.program);
        }
    }
    return t;
}

// Whether the measurement `name` is to run: GP_BENCH_ONLY unset, or naming it among others
// separated by ",".
inline bool BenchWanted(const char* name)
{
    const QString only = qEnvironmentVariable("GP_BENCH_ONLY");
    return only.isEmpty() || only.split(',').contains(QString::fromUtf8(name));
}

// How many chunks each side of a paired timing runs: GP_BENCH_CHUNKS, else `fallback`.
inline int BenchChunks(int fallback = 3)
{
    const int n = qEnvironmentVariableIntValue("GP_BENCH_CHUNKS");
    return n > 0 ? n : fallback;
}

// One line: min and median of a chunk on each side and the ratio of the medians (and of the mins).
inline void PrintPaired(const char* what, const TPairedTimes& t)
{
    std::printf("%-40s program min %9.2f median %9.2f ms   bare min %9.2f median %9.2f ms   ratio %5.2f (mins %5.2f)\n", what,
                TPairedTimes::Min(t.program), TPairedTimes::Median(t.program), TPairedTimes::Min(t.bare),
                TPairedTimes::Median(t.bare), t.Ratio(), t.MinRatio());
    std::fflush(stdout);
}

// The program's way and the baseline timed in BenchChunks() alternating chunks, each chunk
// one whole run, printed on one line.
inline TPairedTimes BenchPaired(const char* what, const std::function<void()>& program, const std::function<void()>& bare)
{
    const TPairedTimes t = TimeAlternating(BenchChunks(), [&](int) { program(); }, [&](int) { bare(); });
    PrintPaired(what, t);
    return t;
}

// Runs `f` on a PostgreSQL database with the server's default planning of prepared
// statements (`plan_cache_mode` at its default: a statement run with values is planned for
// them a few times, then once for good when that plan is no dearer), as a plain program's
// session runs them, and puts the session's own setting back after, whatever happens. The
// program's session plans every run for its values: a baseline timed on its connection
// would otherwise pay that planning at each run. Inside a transaction the change lasts
// until the transaction's end at most. On SQLite it only runs `f`.
inline void BenchWithDefaultPlanning(TDatabase& db, const std::function<void()>& f)
{
    if (!db.PgConnection()) return f();
    // (straight through Qt's driver: the layer's own tracking of the planning sees nothing)
    auto exec = [&](const QString& sql) {
        QSqlQuery q(db.Connection());
        q.setForwardOnly(true);
        if (!q.exec(sql)) db.raiseError(q.lastError(), sql);
        return q.next() ? q.value(0).toString() : QString();
    };
    const QString own = exec("SHOW plan_cache_mode");
    if (!QStringList{"auto", "force_custom_plan", "force_generic_plan"}.contains(own))
        throw std::runtime_error("plan_cache_mode " + own.toStdString() + " not known");
    const QString scope = PQtransactionStatus(db.PgConnection()) != PQTRANS_IDLE ? "SET LOCAL" : "SET";
    exec(scope + " plan_cache_mode TO DEFAULT");
    const QString back = scope + " plan_cache_mode TO " + own;  // (one of the server's own names)
    try {
        f();
    } catch (...) {
        try {
            exec(back);
        } catch (...) {
            // (a transaction the failure aborted takes a local setting with it)
        }
        throw;
    }
    exec(back);
}

// The PostgreSQL server named by GP_BENCH_PG="host=... port=... user=... [password=...]".
struct TBenchPgServer {
    QString host = "127.0.0.1", user, pass;
    int port = 5432;

    // Empty when GP_BENCH_PG is not set.
    static std::optional<TBenchPgServer> FromEnvironment()
    {
        const QString pg = qEnvironmentVariable("GP_BENCH_PG");
        if (pg.isEmpty()) return std::nullopt;
        TBenchPgServer s;
        for (const QString& part : pg.split(' ', Qt::SkipEmptyParts)) {
            const QString k = part.section('=', 0, 0), v = part.section('=', 1);
            if (k == "host") s.host = v;
            else if (k == "port") s.port = v.toInt();
            else if (k == "user") s.user = v;
            else if (k == "password") s.pass = v;
        }
        return s;
    }
    // Runs one statement on the server's maintenance database (CREATE / DROP DATABASE).
    void Admin(const QString& sql) const
    {
        {
            QSqlDatabase a = QSqlDatabase::addDatabase("QPSQL", "bench_admin");
            a.setHostName(host);
            a.setPort(port);
            a.setUserName(user);
            a.setPassword(pass);
            a.setDatabaseName("postgres");
            if (a.open()) QSqlQuery(a).exec(sql);
            a.close();
        }
        QSqlDatabase::removeDatabase("bench_admin");
    }
    // Writes the connection file that points a database directory at `database`.
    void WriteConnectionFile(const QString& dir, const QString& database) const
    {
        QFile f(dir + "/" + PgConnectionFileName);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[PostgreSQL]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                    .arg(host).arg(port).arg(database, user, pass).toUtf8());
    }
    // A fresh database named after `prefix` and this process (dropped by DropDatabase).
    QString CreateDatabase(const QString& prefix) const
    {
        const QString name = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        Admin("CREATE DATABASE " + name);
        return name;
    }
    // GP_BENCH_KEEP_DB=1 leaves it on the server (to look at its plans afterwards).
    void DropDatabase(const QString& name) const
    {
        if (qEnvironmentVariableIntValue("GP_BENCH_KEEP_DB") == 1) return;
        Admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    }
};

// GP_BENCH_NO_SQLITE=1 with GP_BENCH_PG: PostgreSQL alone.
inline bool BenchSkipSQLite()
{
    return qEnvironmentVariableIntValue("GP_BENCH_NO_SQLITE") == 1 && !qEnvironmentVariableIsEmpty("GP_BENCH_PG");
}

inline void ForEachBenchEngine(const std::function<void(TDatabase&, const char*)>& run)
{
    if (!BenchSkipSQLite()) {
        QTemporaryDir dir;
        TDatabase db("BENCH");
        db.CreateIfMissing = true;
        db.SetDirectory(dir.path());
        db.Open();
        std::printf("(load average %s)\n", qPrintable(BenchLoadAverage()));
        run(db, "SQLite");
        db.Close();
    }
    const auto pg = TBenchPgServer::FromEnvironment();
    if (!pg) return;
    const QString name = pg->CreateDatabase("gp_bench");
    {
        QTemporaryDir dir;
        pg->WriteConnectionFile(dir.path(), name);
        TDatabase db("BENCHPG");
        db.SetDirectory(dir.path());
        db.Open();
        std::printf("(load average %s)\n", qPrintable(BenchLoadAverage()));
        run(db, "PostgreSQL");
        db.Close();
    }
    pg->DropDatabase(name);
}

// The same through the program's session, with a working and a private directory of their
// own (the reports' answer tables go to the private one): database "TSTOCK" on SQLite, then on
// the PostgreSQL server of GP_BENCH_PG in a fresh database named after `pgPrefix`.
inline void ForEachBenchSession(const QString& pgPrefix, const std::function<void(TDatabase&, const char*)>& run)
{
    auto inSession = [&](const char* engine, bool embedded, const std::function<void(const QString& work)>& prepare) {
        QTemporaryDir dir;
        QDir().mkpath(dir.path() + "/work");
        QDir().mkpath(dir.path() + "/priv");
        prepare(dir.path() + "/work");
        Session().ConnectDirectories(dir.path() + "/work/", dir.path() + "/priv/", embedded);
        run(Session().Database("TSTOCK"), engine);
        Session().CloseAll();
    };
    if (!BenchSkipSQLite()) inSession("SQLite", true, [](const QString&) {});
    const auto pg = TBenchPgServer::FromEnvironment();
    if (!pg) return;
    const QString name = pg->CreateDatabase(pgPrefix);
    inSession("PostgreSQL", false, [&](const QString& work) { pg->WriteConnectionFile(work, name); });
    pg->DropDatabase(name);
}
