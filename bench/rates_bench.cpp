// Exchange-rate lookups on a long rate history: FindRate against a full scan of the
// currency's rates, and the query plan of the lookup (it must stay an index seek).
//
//   build/bench/rates_bench [rates] [lookups] [workdir]
#include "controls/exchange_rates.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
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
    std::printf("engine: %s, rates: %d (%d currencies), fill: %lld ms\n", db.IsSQLite() ? "SQLite" : "PostgreSQL",
                perCurrency * int(currencies.size()), int(currencies.size()), (long long)t.elapsed());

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

    t.restart();
    double sum1 = 0;
    for (const auto& [c, d] : asks) {
        TRate r;
        if (FindRate(db, c, d, r))
            sum1 += r.Curs;
    }
    const double findMs = t.nsecsElapsed() / 1e6;

    // The same answer by reading every rate of the currency (what a scan costs), on the
    // first lookups only: a scan is slow.
    const int scans = std::min(lookups, 100);
    double sum1Part = 0;
    for (int i = 0; i < scans; ++i) {
        TRate r;
        if (FindRate(db, asks[size_t(i)].first, asks[size_t(i)].second, r))
            sum1Part += r.Curs;
    }
    t.restart();
    double sum2 = 0;
    for (int i = 0; i < scans; ++i) {
        const auto& [c, d] = asks[size_t(i)];
        QSqlQuery q = db.Exec(R"(SELECT "Data", "Curs" FROM "Curs" WHERE "Valuta" || '' = ?)", {c});
        QDate best, earliest;
        double bestRate = 0, earliestRate = 0;
        while (q.next()) {
            const QDate qd = q.value(0).toDate();
            if (qd <= d && (!best.isValid() || qd > best)) { best = qd; bestRate = q.value(1).toDouble(); }
            if (!earliest.isValid() || qd < earliest) { earliest = qd; earliestRate = q.value(1).toDouble(); }
        }
        sum2 += best.isValid() ? bestRate : earliestRate;
    }
    const double scanMs = t.nsecsElapsed() / 1e6;
    const double findEach = findMs * 1000 / lookups, scanEach = scanMs * 1000 / scans;
    std::printf("FindRate: %d lookups in %.1f ms (%.1f us each); full scan: %.1f us each; scan/FindRate %.0fx; same answers: %s\n",
                lookups, findMs, findEach, scanEach, scanEach / findEach, qFuzzyCompare(sum1Part, sum2) ? "yes" : "NO");
    Q_UNUSED(sum1);

    ClearRateCache();
    t.restart();
    double s = 0;
    for (int i = 0; i < 100000; ++i)
        s += LastRate(db, currencies[i % currencies.size()]);
    std::printf("LastRate: 100000 calls in %.1f ms (cached after the first per currency)\n", t.nsecsElapsed() / 1e6);
    db.Close();
    return s > 0 ? 0 : 1;
}
