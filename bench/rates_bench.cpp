// Exchange-rate lookups on a long rate history: FindRate against the same query prepared
// once by hand, in ten alternating chunks of the lookups (min and median of each side), and
// the query plan of the lookup (it must stay an index seek). On PostgreSQL the query prepared
// by hand runs as the server's default planning runs it (planned once after a few runs, as in
// any plain program; the program's session plans every run for its values), and, for
// information, again as the program's session would run it (planned each run).
//
//   build/bench/rates_bench [rates] [lookups] [workdir]
//   GP_BENCH_PG="host=... port=... user=..." build/bench/rates_bench ...   (on PostgreSQL)
#include "bench_engines.h"
#include "controls/exchange_rates.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rates = argc > 1 ? atoi(argv[1]) : 100000;
    const int lookups = argc > 2 ? atoi(argv[2]) : 2000;
    QTemporaryDir tmp;
    const QString dir = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.path() + "/work/";
    QDir().mkpath(dir);
    const auto pg = TBenchPgServer::FromEnvironment();
    QString pgName;
    if (pg) {
        pgName = pg->CreateDatabase("gp_rates");
        pg->WriteConnectionFile(dir, pgName);
    }

    TDatabase& db = Session().Database("TSTOCK");
    db.CreateIfMissing = true;
    db.SetDirectory(dir);
    db.Open();
    db.DropTable("Curs");
    db.CreateTable("Curs", ParseFieldDefs("Valuta A3, Data D, Curs N"), {TIndexDef("", "Valuta;Data", ixPrimary | ixUnique)});

    // 10 currencies, one rate per day going back from today.
    const QStringList currencies = {"EUR", "USD", "GBP", "CHF", "JPY", "HUF", "PLN", "CZK", "SEK", "NOK"};
    const int perCurrency = rates / int(currencies.size());
    const QDate last = QDate(2026, 12, 1);
    QElapsedTimer t;
    t.start();
    {
        TTransaction tr(db);
        for (const QString& c : currencies)
            for (int d = 0; d < perCurrency; ++d)
                db.Exec(R"(INSERT INTO "Curs" ("Valuta", "Data", "Curs") VALUES (?, ?, ?))",
                        {c, last.addDays(-d), 4.0 + d * 1e-5});
        tr.Commit();
    }
    std::printf("engine: %s, rates: %d (%d currencies), fill: %lld ms (load average %s)\n", db.IsSQLite() ? "SQLite" : "PostgreSQL",
                perCurrency * int(currencies.size()), int(currencies.size()), (long long)t.elapsed(),
                qPrintable(BenchLoadAverage()));

    // The plan of the lookup.
    const QString lookup = R"(SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" = ? AND "Data" <= ? ORDER BY "Data" DESC LIMIT 1)";
    // (PostgreSQL does not prepare EXPLAIN: the plan is asked there for fixed values.)
    QSqlQuery plan = db.IsSQLite()
        ? db.Exec("EXPLAIN QUERY PLAN " + lookup, {"EUR", last.addDays(-500)})
        : db.Exec(R"(EXPLAIN SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" = 'EUR' AND "Data" <= DATE '2025-06-01' )"
                  R"(ORDER BY "Data" DESC LIMIT 1)");
    std::printf("plan:");
    while (plan.next())
        std::printf(" %s;", plan.value(db.IsSQLite() ? 3 : 0).toString().toUtf8().constData());
    std::printf("\n");

    QRandomGenerator rng(42);
    std::vector<std::pair<QString, QDate>> asks;
    for (int i = 0; i < lookups; ++i)
        asks.emplace_back(currencies[int(rng.bounded(currencies.size()))], last.addDays(-int(rng.bounded(perCurrency + 30)) + 10));

    // The lookups in ten alternating chunks: FindRate, and the same query prepared once by hand.
    const int chunks = std::min(10, std::max(1, lookups));
    auto range = [&](int c) { return std::pair{size_t(lookups) * c / chunks, size_t(lookups) * (c + 1) / chunks}; };
    double sum1 = 0, sum2 = 0;
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    q.prepare(lookup);
    QSqlQuery first(db.Connection());
    first.setForwardOnly(true);
    first.prepare(R"(SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" = ? ORDER BY "Data" LIMIT 1)");
    auto program = [&](int ch) {
        for (auto [i, end] = range(ch); i < end; ++i) {
            TRate r;
            if (FindRate(db, asks[i].first, asks[i].second, r))
                sum1 += r.Curs;
        }
    };
    auto bare = [&](int ch) {
        for (auto [i, end] = range(ch); i < end; ++i) {
            const auto& [c, d] = asks[i];
            q.bindValue(0, c);
            q.bindValue(1, db.IsSQLite() ? QVariant(d.toString(Qt::ISODate)) : QVariant(d));
            q.exec();
            if (q.next()) {
                sum2 += q.value(1).toDouble();
            } else {
                first.bindValue(0, c);
                first.exec();
                if (first.next()) sum2 += first.value(1).toDouble();
                first.finish();
            }
            q.finish();
        }
    };
    const TPairedTimes times =
        TimeAlternating(chunks, program, [&](int ch) { BenchWithDefaultPlanning(db, [&] { bare(ch); }); });
    PrintPaired(qPrintable(QStringLiteral("FindRate, chunks of %1 lookups").arg(lookups / chunks)), times);
    if (pg) PrintPaired("(information) planned each run", TimeAlternating(chunks, program, bare));
    std::printf("same answers: %s\n", qFuzzyCompare(sum1, sum2) ? "yes" : "NO");

    ClearRateCache();
    t.restart();
    double s = 0;
    for (int i = 0; i < 100000; ++i)
        s += LastRate(db, currencies[i % currencies.size()]);
    std::printf("LastRate: 100000 calls in %.1f ms (cached after the first per currency)\n", t.nsecsElapsed() / 1e6);
    db.Close();
    if (pg) pg->DropDatabase(pgName);
    return s > 0 ? 0 : 1;
}
