// Sales targets of a large firm: the achievement report's figures over the issue lines of a
// period against the bare aggregate of the same sales.
//
//   targets_bench [lines]   SQLite in a temporary directory (default 1,000,000 issue lines
//                           on 200,000 documents over two years, 40 warehouses, 50 groups)
//   GP_BENCH_PG="host=... port=... user=..." targets_bench [lines]
//                           also on a throwaway PostgreSQL database of that server
//
// The report and the bare aggregate run in five alternating pairs (the order within each pair
// alternating too); it prints the median and the fastest run of each and the ratios.
#include "bench_engines.h"
#include "commerce/sales_targets.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <algorithm>
#include <cstdio>

namespace {
void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

constexpr int kWarehouses = 40, kGroups = 50;
const QDate kStart(2023, 1, 1);
constexpr int kDays = 730;

QString warehouse(int i) { return QStringLiteral("G%1").arg(i, 2, 10, QChar('0')); }
QString group(int i) { return QStringLiteral("GR%1").arg(i, 2, 10, QChar('0')); }

void fill(TDatabase& db, int lines)
{
    const int docs = std::max(1, lines / 5);
    QRandomGenerator rnd(42);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data\", \"Tip\") VALUES (?, ?, 'FCT')");
    for (int d = 1; d <= docs; ++d) {
        q.bindValue(0, double(d));
        q.bindValue(1, kStart.addDays(qint64(d) * kDays / docs));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_vinzare\") VALUES (?, ?, ?, ?, 'A', ?, ?)");
    for (int i = 0; i < lines; ++i) {
        q.bindValue(0, double(1 + qint64(i) * docs / lines));
        q.bindValue(1, double(i + 1));
        q.bindValue(2, warehouse(int(rnd.bounded(kWarehouses))));
        q.bindValue(3, group(int(rnd.bounded(kGroups))));
        q.bindValue(4, double(1 + rnd.bounded(10)));
        q.bindValue(5, double(10 + rnd.bounded(90)));
        exec(q, db);
    }
    q.finish();
    tr.Commit();
    // Monthly targets of every warehouse and group for both years, through the service.
    TSalesTargets t(db, TTargetDimension::Warehouses());
    TTransaction tr2(db);
    for (int w = 0; w < kWarehouses; ++w)
        for (int g = 0; g < kGroups; ++g)
            for (int y : {2023, 2024}) t.EnsureMonths({warehouse(w), group(g), y}, "LEI");
    db.Exec("UPDATE \"Target\" SET \"Target\" = 1000");
    tr2.Commit();
}

// The sales of the period per warehouse and group, by the plainest fast means.
const char* kBare =
    "SELECT I.\"Cod_gestiune\", I.\"Cod_grupa\", SUM(I.\"Cantitate\" * I.\"Pret_vinzare\") "
    "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? GROUP BY I.\"Cod_gestiune\", I.\"Cod_grupa\"";

void run(TDatabase& db, int lines, const char* engine)
{
    std::printf("== %s, %d issue lines (load average %s)\n", engine, lines, qPrintable(BenchLoadAverage()));
    CreateStoredSchema(db);
    std::printf("%-36s %10.1f ms\n", "building the firm", BenchMs([&] { fill(db, lines); }));
    db.ExecRaw("CREATE INDEX IF NOT EXISTS \"Doc_out$ByDocDate\" ON \"Doc_out\" (\"Data\")");
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    struct Case {
        const char* name;
        QDate from, to;
    };
    const Case cases[] = {{"whole year 2024", {2024, 1, 1}, {2024, 12, 31}},
                          {"one month", {2024, 3, 1}, {2024, 3, 31}}};
    for (const Case& c : cases) {
        size_t rows = 0;
        const TPairedTimes t = TimeAlternating(
            5, [&](int) { rows = TTargetAchievement(db, TTargetDimension::Warehouses()).Build(c.from, c.to).size(); },
            [&](int) {
                QSqlQuery q(db.Connection());
                q.setForwardOnly(true);
                q.prepare(kBare);
                q.bindValue(0, c.from);
                q.bindValue(1, c.to);
                exec(q, db);
                double sum = 0;
                while (q.next()) sum += q.value(2).toDouble();
                q.finish();
            });
        PrintPaired(qPrintable(QStringLiteral("%1 (%2 rows)").arg(c.name).arg(rows)), t);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(10, atoi(argv[1])) : 1000000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, lines, engine); });
    return 0;
}
