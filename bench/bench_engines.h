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
#include <functional>

inline double BenchMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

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
    const QString pg = qEnvironmentVariable("GP_BENCH_PG");
    if (pg.isEmpty()) return;
    QString host = "127.0.0.1", user, pass;
    int port = 5432;
    for (const QString& part : pg.split(' ', Qt::SkipEmptyParts)) {
        const QString k = part.section('=', 0, 0), v = part.section('=', 1);
        if (k == "host") host = v;
        else if (k == "port") port = v.toInt();
        else if (k == "user") user = v;
        else if (k == "password") pass = v;
    }
    const QString name = QStringLiteral("gp_bench_%1").arg(QCoreApplication::applicationPid());
    auto admin = [&](const QString& sql) {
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
    };
    admin("CREATE DATABASE " + name);
    {
        QTemporaryDir dir;
        QFile f(dir.path() + "/" + PgConnectionFileName);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral("[PostgreSQL]\nHost=%1\nPort=%2\nDatabase=%3\nUser=%4\nPassword=%5\n")
                    .arg(host).arg(port).arg(name, user, pass).toUtf8());
        f.close();
        TDatabase db("BENCHPG");
        db.SetDirectory(dir.path());
        db.Open();
        run(db, "PostgreSQL");
        db.Close();
    }
    admin("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}
