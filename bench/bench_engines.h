#pragma once
// Runs a benchmark on a fresh SQLite database in a temporary directory and, when
// GP_BENCH_PG="host=... port=... user=... [password=...]" is set, on a throwaway database
// of that PostgreSQL server (created and dropped here).
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <optional>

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
    void DropDatabase(const QString& name) const { Admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"); }
};

inline void ForEachBenchEngine(const std::function<void(TDatabase&, const char*)>& run)
{
    {
        QTemporaryDir dir;
        TDatabase db("BENCH");
        db.CreateIfMissing = true;
        db.SetDirectory(dir.path());
        db.Open();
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
        run(db, "PostgreSQL");
        db.Close();
    }
    pg->DropDatabase(name);
}
