// Stock recalculation over a million document lines (about 50,000 stock keys) next to the
// bare INSERT ... SELECT ... GROUP BY that computes the same sums into an empty table, in
// three alternating pairs of whole runs (min and median of each side).
//
//   build/bench/recalc_bench [lines] [keys]
//   GP_BENCH_PG="host=... port=... user=..." also runs it on PostgreSQL.
#include "bench_engines.h"
#include "stock/stock_recalc.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The same aggregation written plainly: receipts plus, issues minus, by the six key fields.
const char* const kBare = R"(INSERT INTO "Bare" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent", "Cantitate")
SELECT "G", "Gr", "A", "P", "L", "Ag", SUM("Q") FROM (
  SELECT COALESCE(I."Cod_gestiune", '') AS "G", COALESCE(I."Cod_grupa", '') AS "Gr", COALESCE(I."Cod_articol", '') AS "A",
         COALESCE(I."Pret_achizitie_lei", 0) AS "P", COALESCE(I."Lot", '') AS "L", COALESCE(I."Agent", '') AS "Ag", I."Cantitate" AS "Q"
    FROM "Item_in" I INNER JOIN "Doc_in" D ON D."Contor" = I."Contor"
  UNION ALL
  SELECT COALESCE(O."Cod_gestiune", ''), COALESCE(O."Cod_grupa", ''), COALESCE(O."Cod_articol", ''),
         COALESCE(O."Pret_achizitie", 0), COALESCE(O."Lot", ''), COALESCE(O."Agent", ''), -O."Cantitate"
    FROM "Item_out" O INNER JOIN "Doc_out" D ON D."Contor" = O."Contor"
) "M" GROUP BY "G", "Gr", "A", "P", "L", "Ag" HAVING SUM("Q") > 0.00001 OR SUM("Q") < -0.00001)";

void run(TDatabase& db, const char* engine, int lines, int keys)
{
    CreateStoredSchema(db);
    // The six key columns form the primary key, so the bare insert also pays for a unique index.
    // They cannot be NULL there, which the COALESCE calls in kBare ensure.
    db.Exec(R"(CREATE TABLE "Bare" ("Cod_gestiune" VARCHAR(4), "Cod_grupa" VARCHAR(8), "Cod_articol" VARCHAR(30),
               "Pret_achizitie" DOUBLE PRECISION, "Lot" VARCHAR(30), "Agent" VARCHAR(3), "Cantitate" DOUBLE PRECISION,
               PRIMARY KEY ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent")))");
    QRandomGenerator rng(7);
    // Each number from 1 to docs gets both a receipt header and an issue header.
    const int docs = std::max(1, lines / 20);
    const double fill = BenchMs([&] {
        TTransaction tr(db);
        QSqlQuery hin(db.Connection()), hout(db.Connection()), lin(db.Connection()), lout(db.Connection());
        hin.prepare(R"(INSERT INTO "Doc_in" ("Contor") VALUES (?))");
        hout.prepare(R"(INSERT INTO "Doc_out" ("Contor") VALUES (?))");
        lin.prepare(R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot", "Agent", "Cantitate", "Pret_achizitie_lei") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        lout.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Lot", "Agent", "Cantitate", "Pret_achizitie") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (int d = 1; d <= docs; ++d) {
            // Values are bound by position, and after each exec() the next addBindValue starts
            // again at the first placeholder.
            hin.addBindValue(d);
            hin.exec();
            hout.addBindValue(d);
            hout.exec();
        }
        for (int i = 0; i < lines; ++i) {
            // k alone decides warehouse, group, article, lot and price, and k % 4 with k / 4
            // identifies it, so there are at most as many stock keys as asked. k = 9 gives
            // warehouse 02, GR9, ART2, lot L2 and price 5.5.
            const int k = int(rng.bounded(keys));
            // Three lines in five are receipts. By default a key gets about 12 receipts and 8
            // issues of similar quantities, so most balances end above zero.
            const bool receipt = i % 5 < 3;
            QSqlQuery& q = receipt ? lin : lout;
            q.addBindValue(1 + i % docs);
            q.addBindValue(i);
            q.addBindValue(QStringLiteral("%1").arg(k % 4 + 1, 2, 10, QChar('0')));
            q.addBindValue(QStringLiteral("GR%1").arg(k % 10));
            q.addBindValue(QStringLiteral("ART%1").arg(k / 4));
            q.addBindValue(k % 3 ? QVariant(QString()) : QVariant(QStringLiteral("L%1").arg(k % 7)));
            q.addBindValue(QVariant(QString()));
            q.addBindValue(double(1 + rng.bounded(10)));
            // Prices go from 1.0 to 9.0 in halves, which a double holds exactly, so equal prices
            // group together although the price is part of the key.
            q.addBindValue(1.0 + (k % 17) * 0.5);
            q.exec();
        }
        tr.Commit();
    });
    std::printf("%s: %d lines, about %d keys, filled in %.0f ms (load average %s)\n", engine, lines, keys, fill,
                qPrintable(BenchLoadAverage()));

    TSettings settings;
    // Overwritten by each recalculation; the count printed at the end is that of the last run.
    int rows = 0;
    // three alternating pairs of whole runs (each side empties its table first, as it must)
    const TPairedTimes t = TimeAlternating(
        3,
        [&](int) {
            TStockRecalc recalc(db, settings);
            rows = recalc.Run().Rows;
        },
        [&](int) {
            // Emptying and refilling share one transaction, and both are timed. Without the
            // DELETE, the second run would collide with the primary key.
            TTransaction tr(db);
            QSqlQuery(db.Connection()).exec(R"(DELETE FROM "Bare")");
            QSqlQuery q(db.Connection());
            q.exec(QString::fromUtf8(kBare));
            tr.Commit();
        });
    // Read after the pairs, so it counts what the last bare run left. The two counts are printed
    // side by side for the reader; no code compares them.
    const QVariant bareRows = db.Scalar(R"(SELECT COUNT(*) FROM "Bare")");
    PrintPaired("recalculation / INSERT ... GROUP BY", t);
    std::printf("%s: recalculation %d rows, bare %d rows\n", engine, rows, bareRows.toInt());
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 50000;
    // An exception on one engine ends the whole program with code 1, so the engines after it are
    // not measured.
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, lines, keys); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
