// Time to create a whole new firm database through the validator (as at the first start in
// an empty directory), next to the plain SQL that creates the same tables and indexes, in
// alternating runs (min and median of each side).
// Usage: schema_create_bench [runs]   (SQLite, in a temporary folder)
#include "bench_engines.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QStringList statements;
    // Before every run, untimed: a new empty folder and validator for the program, a new
    // plain connection to an empty file for the baseline, and the first time after the
    // program made its database, that database's schema as SQL text.
    std::unique_ptr<QTemporaryDir> dir, dir2;
    std::unique_ptr<TDatabaseValidator> v;
    QSqlDatabase raw;
    auto reset = [&] {
        if (statements.isEmpty() && v) {
            TDatabase db("READ");
            db.SetDirectory(dir->path());
            db.Open();
            QSqlQuery q = db.ExecRaw("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
            while (q.next()) statements << q.value(0).toString();
        }
        dir = std::make_unique<QTemporaryDir>();
        v = std::make_unique<TDatabaseValidator>();
        v->SetTables(StoredSchema());
        v->SetTableLevel(7);
        v->SetBlockSize(4096);
        v->SetDirectory(dir->path());
        v->OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = true; };
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase("plain");
        dir2 = std::make_unique<QTemporaryDir>();
        raw = QSqlDatabase::addDatabase("QSQLITE", "plain");
        raw.setDatabaseName(dir2->path() + "/plain.sqlite");
        raw.open();
    };
    std::printf("(load average %s)\n", qPrintable(BenchLoadAverage()));
    const TPairedTimes t = TimeAlternatingRuns(
        runs, reset, [&] { v->Validate(); },
        [&] {
            QSqlQuery q(raw);
            q.exec("PRAGMA journal_mode=WAL");
            q.exec("PRAGMA synchronous=NORMAL");
            for (const QString& s : statements) q.exec(s.contains("COLLATE RO_CI") ? QString(s).replace("COLLATE RO_CI", "COLLATE NOCASE") : s);
        });
    raw.close();
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("plain");
    std::printf("tables: %d, statements: %lld, runs: %d of each, alternating\n", StoredSchema().Count(),
                (long long)statements.size(), runs);
    PrintPaired("validator / the same statements plain", t);
    return 0;
}
