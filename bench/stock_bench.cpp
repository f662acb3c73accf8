// Stock deltas through the stock service against the plainest fast way to do the same work
// through Qt's own SQL classes.
//
//   stock_bench [rows] [deltas]     default 1,000,000 stock rows and 100,000 deltas
//   GP_BENCH_PG="host=... port=... user=..." stock_bench    also on PostgreSQL
//
// Both sides post the same deltas (about 1% on positions that do not exist yet, so they
// insert), in alternating chunks of 10,000, each chunk inside one transaction that is rolled
// back afterwards; min and median of the chunks are printed. The baseline is one `QSqlQuery`
// prepared once that inserts the position or adds the delta to it and returns the quantity
// (INSERT ... ON CONFLICT DO UPDATE ... RETURNING), and the delete of a position left within
// the epsilon. On PostgreSQL the baseline runs them as the server's default planning runs
// them (planned once after a few runs, as in any plain program; the program's session plans
// every run for its values), and, for information, again as the program's session would run
// them (planned each run).
#include "bench_engines.h"
#include "stock/stock_service.h"
#include "frame/defaults.h"
#include "platform/db/statement.h"

#include <QSqlError>
#include <QSqlQuery>
#include "schema/database_validator.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

StockKey keyOf(int i)
{
    return StockKey{QStringLiteral("G%1").arg(i % 10), QStringLiteral("GR%1").arg(i % 50),
                    QStringLiteral("A%1").arg(i, 7, 10, QChar('0')), double(i % 97) + 0.5, QString(""), QString("")};
}

void fill(TDatabase& db, int rows)
{
    // 500 rows a statement, so that building the table does not dominate the run
    const int chunk = 500;
    QString sql = "INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", "
                  "\"Lot\", \"Agent\", \"Cantitate\") VALUES ";
    for (int j = 0; j < chunk; ++j) sql += j ? ", (?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?)";
    TPreparedStatement ins(db, sql);
    TTransaction tr(db);
    QVariantList values;
    for (int i = 0; i < rows; ++i) {
        const StockKey k = keyOf(i);
        values << k.Warehouse << k.Group << k.Article << k.Price << k.Lot << k.Agent << 1000.0;
        if (values.size() == chunk * 7) {
            ins.Exec(values);
            values.clear();
        }
    }
    for (int i = rows - values.size() / 7; i < rows; ++i) {
        const StockKey k = keyOf(i);
        db.Exec("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", "
                "\"Agent\", \"Cantitate\") VALUES (?, ?, ?, ?, ?, ?, ?)",
                {k.Warehouse, k.Group, k.Article, k.Price, k.Lot, k.Agent, 1000.0});
    }
    tr.Commit();
}

void run(TDatabase& db, const char* engine, int rows, int deltas)
{
    std::printf("== %s, %d stock rows, %d deltas\n", engine, rows, deltas);
    CreateStoredSchema(db);
    std::printf("%-34s %10.1f ms\n", "building Stoc (plain SQL)", BenchMs([&] { fill(db, rows); }));

    struct Delta {
        StockKey key;
        double delta;
    };
    std::vector<Delta> work;
    QRandomGenerator rnd(17);
    for (int i = 0; i < deltas; ++i) {
        const int row = (i % 100 == 0) ? rows + int(rnd.bounded(1000000)) : int(rnd.bounded(rows));
        double d = double(int(rnd.bounded(9)) - 4);
        if (d == 0) d = 1;
        work.push_back({keyOf(row), d});
    }

    TSettings settings;
    const TStockRule& rule = StockRule(TStockVariant::Receipt);
    const double eps = settings.StockEpsilon;

    const int chunk = std::min(10000, deltas);
    const int chunks = std::max(1, deltas / chunk);
    TStockService stock(db, settings);
    auto serviceRun = [&](int c) {
        db.StartTransaction();
        for (int i = c * chunk; i < (c + 1) * chunk; ++i) stock.Apply(rule, work[size_t(i)].key, work[size_t(i)].delta);
        db.Rollback();
    };

    QSqlQuery ups(db.Connection()), del(db.Connection());
    const QString upsSql = "INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", "
                           "\"Agent\", \"Cantitate\") VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (\"Cod_gestiune\", \"Cod_grupa\", "
                           "\"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\") DO UPDATE SET \"Cantitate\" = "
                           "COALESCE(\"Stoc\".\"Cantitate\", 0) + excluded.\"Cantitate\" RETURNING \"Cantitate\"";
    const QString delSql = "DELETE FROM \"Stoc\" WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? "
                           "AND \"Pret_achizitie\" = ? AND \"Lot\" = ? AND \"Agent\" = ?";
    ups.setForwardOnly(true);
    if (!ups.prepare(upsSql)) db.raiseError(ups.lastError(), upsSql);
    if (!del.prepare(delSql)) db.raiseError(del.lastError(), delSql);
    auto bareRun = [&](int c) {
        db.StartTransaction();
        for (int i = c * chunk; i < (c + 1) * chunk; ++i) {
            const StockKey& k = work[size_t(i)].key;
            const QVariantList key = {k.Warehouse, k.Group, k.Article, k.Price, k.Lot, k.Agent};
            for (int v = 0; v < 6; ++v) ups.bindValue(v, key[v]);
            ups.bindValue(6, work[size_t(i)].delta);
            if (!ups.exec() || !ups.next()) db.raiseError(ups.lastError(), upsSql);
            const double q = ups.value(0).toDouble();
            ups.finish();
            if (std::fabs(q) < eps) {
                for (int v = 0; v < 6; ++v) del.bindValue(v, key[v]);
                if (!del.exec()) db.raiseError(del.lastError(), delSql);
            }
        }
        db.Rollback();
    };
    // one untimed chunk of each warms the caches
    serviceRun(0);
    bareRun(0);
    PrintPaired("stock deltas (chunks of 10,000)", TimeAlternating(chunks, serviceRun, [&](int c) {
                    BenchWithDefaultPlanning(db, [&] { bareRun(c); });
                }));
    if (db.PgConnection()) PrintPaired("(information) planned each run", TimeAlternating(chunks, serviceRun, bareRun));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int deltas = argc > 2 ? std::atoi(argv[2]) : 100000;
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, rows, deltas); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
