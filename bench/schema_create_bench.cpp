// Time to create a whole new firm database through the validator (as at the first start in
// an empty directory), next to the plain SQL that creates the same tables and indexes.
// Usage: schema_create_bench [runs]   (SQLite, in a temporary folder)
#include "platform/db/database.h"
#include "schema/database_validator.h"
#include "schema/stored_schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> viaValidator, plain;
    QStringList statements;
    for (int r = 0; r < runs; ++r) {
        QTemporaryDir dir;
        TDatabaseValidator v;
        v.SetTables(StoredSchema());
        v.SetTableLevel(7);
        v.SetBlockSize(4096);
        v.SetDirectory(dir.path());
        v.OnAbsentDatabase = [](TDatabaseValidator&, const QString&, bool& create, QString&) { create = true; };
        QElapsedTimer t;
        t.start();
        v.Validate();
        viaValidator.push_back(t.nsecsElapsed() / 1e6);

        if (statements.isEmpty()) {
            // The same schema as SQL text, read back from the database just made.
            TDatabase db("READ");
            db.SetDirectory(dir.path());
            db.Open();
            QSqlQuery q = db.ExecRaw("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
            while (q.next()) statements << q.value(0).toString();
        }
        QTemporaryDir dir2;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "plain");
            raw.setDatabaseName(dir2.path() + "/plain.sqlite");
            raw.open();
            QElapsedTimer t2;
            t2.start();
            QSqlQuery q(raw);
            q.exec("PRAGMA journal_mode=WAL");
            q.exec("PRAGMA synchronous=NORMAL");
            for (const QString& s : statements) q.exec(s.contains("COLLATE RO_CI") ? QString(s).replace("COLLATE RO_CI", "COLLATE NOCASE") : s);
            plain.push_back(t2.nsecsElapsed() / 1e6);
            raw.close();
        }
        QSqlDatabase::removeDatabase("plain");
    }
    std::sort(viaValidator.begin(), viaValidator.end());
    std::sort(plain.begin(), plain.end());
    const double a = viaValidator[viaValidator.size() / 2], b = plain[plain.size() / 2];
    std::printf("tables: %d, statements: %lld, runs: %d\n", StoredSchema().Count(), (long long)statements.size(), runs);
    std::printf("whole database through the validator: %.1f ms (median)\n", a);
    std::printf("same statements as plain SQL:        %.1f ms (median)\n", b);
    std::printf("ratio: %.2f\n", b > 0 ? a / b : 0.0);
    return 0;
}
