// Stock deltas through the stock service against the bare statements doing the same work.
//
//   stock_bench [rows] [deltas]     default 1,000,000 stock rows and 100,000 deltas
//   GP_BENCH_PG="host=... port=... user=..." stock_bench    also on PostgreSQL
//
// Both sides post the same deltas (about 1% on positions that do not exist yet, so they
// insert) inside one transaction that is rolled back afterwards; after an untimed warm-up
// each side runs twice, alternating, and the better time of each is compared. The bare side runs the
// same three statements (update adding the delta, insert-or-add, delete within the
// epsilon), each prepared once.
#include "bench_engines.h"
#include "stock/stock_service.h"
#include "frame/defaults.h"
#include "platform/db/statement.h"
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

    auto serviceRun = [&] {
        TStockService stock(db, settings);
        db.StartTransaction();
        for (const Delta& w : work) stock.Apply(rule, w.key, w.delta);
        db.Rollback();
    };

    auto bareRun = [&] {
        TPreparedStatement upd(db, "UPDATE \"Stoc\" SET \"Cantitate\" = COALESCE(\"Cantitate\", 0) + ? WHERE \"Cod_gestiune\" = ? "
                                   "AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? AND \"Lot\" = ? "
                                   "AND \"Agent\" = ? RETURNING \"Cantitate\"");
        TPreparedStatement ups(db, "INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", "
                                   "\"Lot\", \"Agent\", \"Cantitate\", \"Cod_bare\") VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                                   "ON CONFLICT (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", "
                                   "\"Agent\") DO UPDATE SET \"Cantitate\" = COALESCE(\"Stoc\".\"Cantitate\", 0) + "
                                   "excluded.\"Cantitate\" RETURNING \"Cantitate\"");
        TPreparedStatement del(db, "DELETE FROM \"Stoc\" WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? "
                                   "AND \"Pret_achizitie\" = ? AND \"Lot\" = ? AND \"Agent\" = ?");
        db.StartTransaction();
        for (const Delta& w : work) {
            const StockKey& k = w.key;
            QVariant q = upd.Scalar({w.delta, k.Warehouse, k.Group, k.Article, k.Price, k.Lot, k.Agent});
            if (!q.isValid())
                q = ups.Scalar({k.Warehouse, k.Group, k.Article, k.Price, k.Lot, k.Agent, w.delta,
                                QVariant(QMetaType(QMetaType::QString))});
            if (std::fabs(q.toDouble()) < eps) del.Exec({k.Warehouse, k.Group, k.Article, k.Price, k.Lot, k.Agent});
        }
        db.Rollback();
    };
    // one untimed run warms the caches; then each side twice, alternating, the better kept
    bareRun();
    double service = 1e300, bare = 1e300;
    for (int round = 0; round < 2; ++round) {
        service = std::min(service, BenchMs(serviceRun));
        bare = std::min(bare, BenchMs(bareRun));
    }
    std::printf("%-34s service %10.1f ms   bare SQL %10.1f ms   ratio %5.2f\n", "stock deltas", service, bare,
                bare > 0 ? service / bare : 0.0);
    std::fflush(stdout);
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
