// Dataset layer against plain prepared SQL on a big table.
//
//   db_bench [rows]            SQLite in a temporary directory (default 1,000,000 rows)
//   GP_BENCH_PG="host=... port=... user=..." db_bench [rows]
//                              also on a throwaway PostgreSQL database of that server
//
// For each task it prints the dataset time, the plain SQL time and their ratio:
// 100,000 inserts (both in one transaction), opening a browse and reading its first 50
// rows (also on a small table: the time must not grow with the table), 10,000 find-key
// seeks, a full forward scan (five of each way, alternating; min and median), Exec and
// Scalar of a repeated statement, a prepared statement, and find-key + edit + post (with
// and without a before-post handler) against the plain prepared UPDATE.
// On PostgreSQL the plain statements with values run as the server's default planning runs
// them (planned once after a few runs, as in any plain program; the program's session plans
// every run for its values); each but the inserts (a second round would repeat their keys)
// is timed again, for information, planned each run as the program's session would run it.
// GP_BENCH_ONLY=scan builds the big table and runs the scan alone.
#include "bench_engines.h"
#include "platform/db/dataset.h"
#include "platform/db/statement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <functional>

namespace {
double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

void report(const char* what, double ds, double plain)
{
    std::printf("%-40s dataset %10.3f ms   plain SQL %10.3f ms   ratio %5.2f\n", what, ds, plain, plain > 0 ? ds / plain : 0.0);
    std::fflush(stdout);
}

// The plain side's time with its statements planned as the server's default planning plans
// them; on PostgreSQL with `again`, also, for information, as the program's session plans
// them (each run).
struct TPlainTimes {
    double ms = 0, eachRun = -1;
};
TPlainTimes timePlain(TDatabase& db, const std::function<void()>& f, bool again = true)
{
    TPlainTimes t;
    t.ms = timeMs([&] { BenchWithDefaultPlanning(db, f); });
    if (again && db.PgConnection()) t.eachRun = timeMs(f);
    return t;
}

void report(const char* what, double ds, const TPlainTimes& plain)
{
    report(what, ds, plain.ms);
    if (plain.eachRun >= 0) report("(information) planned each run", ds, plain.eachRun);
}

QString key(int i) { return QStringLiteral("A%1").arg(i, 7, 10, QChar('0')); }
QString gest(int i) { return QStringLiteral("G%1").arg(i % 10); }

void fill(TDatabase& db, const QString& table, int rows)
{
    db.CreateTable(table, ParseFieldDefs("Cod_gestiune A4, Cod_articol A30, Denumire A60, Pret N, Cantitate N"),
                   {TIndexDef("", "Cod_gestiune;Cod_articol", ixPrimary | ixUnique)});
    QSqlQuery q(db.Connection());
    db.StartTransaction();
    q.prepare("INSERT INTO " + QuoteIdent(table) + " VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        q.bindValue(0, gest(i));
        q.bindValue(1, key(i));
        q.bindValue(2, QStringLiteral("Articol %1").arg(i));
        q.bindValue(3, double(i % 1000) / 10);
        q.bindValue(4, double(i % 37));
        if (!q.exec()) db.raiseError(q.lastError(), "fill");
    }
    q.finish();
    db.Commit();
}

// A full forward scan of "Big", the table's pages read one after the other, against one plain
// statement reading every row; five scans of each, alternating. Returns a checksum.
double scan(TDatabase& db)
{
    double total = 0;
    int n1 = 0, n2 = 0;
    const TPairedTimes scan = TimeAlternating(
        5,
        [&](int) {
            n1 = 0;
            TTable t;
            t.SetDatabase(&db);
            t.TableName = "Big";
            t.Open();
            TField& q = t.FieldByName("Cantitate");
            TField& c = t.FieldByName("Cod_articol");
            for (t.First(); !t.Eof(); t.Next()) {
                total += q.AsFloat() + c.AsString().size();
                ++n1;
            }
        },
        [&](int) {
            n2 = 0;
            QSqlQuery q(db.Connection());
            q.setForwardOnly(true);
            q.exec("SELECT * FROM \"Big\" ORDER BY \"Cod_gestiune\", \"Cod_articol\"");
            while (q.next()) {
                // a record is read whole, as the dataset does
                QVariant v[5];
                for (int f = 0; f < 5; ++f) v[f] = q.value(f);
                total += v[4].toDouble() + v[1].toString().size();
                ++n2;
            }
        });
    PrintPaired(QStringLiteral("full forward scan (%1 / %2 rows)").arg(n1).arg(n2).toUtf8().constData(), scan);
    return total;
}

void run(TDatabase& db, int rows, const char* engine)
{
    std::printf("== %s, %d rows\n", engine, rows);
    double t = timeMs([&] { fill(db, "Big", rows); });
    std::printf("%-40s %10.1f ms\n", "building the table (plain SQL)", t);
    if (qEnvironmentVariable("GP_BENCH_ONLY") == "scan") {
        std::printf("(checksum %.1f)\n", scan(db));
        return;
    }
    fill(db, "Small", 1000);
    const int inserts = std::min(100000, rows / 10 + 1);
    db.CreateTable("InsDs", ParseFieldDefs("Cod_gestiune A4, Cod_articol A30, Denumire A60, Pret N, Cantitate N"),
                   {TIndexDef("", "Cod_gestiune;Cod_articol", ixPrimary | ixUnique)});
    db.CreateTable("InsSql", ParseFieldDefs("Cod_gestiune A4, Cod_articol A30, Denumire A60, Pret N, Cantitate N"),
                   {TIndexDef("", "Cod_gestiune;Cod_articol", ixPrimary | ixUnique)});

    // 1. inserts
    double ds = timeMs([&] {
        TTable t;
        t.SetDatabase(&db);
        t.TableName = "InsDs";
        t.Open();
        TTransaction tr(db);
        TField& g = t.FieldByName("Cod_gestiune");
        TField& c = t.FieldByName("Cod_articol");
        TField& d = t.FieldByName("Denumire");
        TField& p = t.FieldByName("Pret");
        TField& q = t.FieldByName("Cantitate");
        for (int i = 0; i < inserts; ++i) {
            t.Append();
            g.SetAsString(gest(i));
            c.SetAsString(key(i));
            d.SetAsString(QStringLiteral("Articol %1").arg(i));
            p.SetAsFloat(double(i % 1000) / 10);
            q.SetAsFloat(double(i % 37));
            t.Post();
        }
        tr.Commit();
    });
    const TPlainTimes inserted = timePlain(db, [&] {
        TTransaction tr(db);
        QSqlQuery q(db.Connection());
        q.prepare("INSERT INTO \"InsSql\" VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < inserts; ++i) {
            q.bindValue(0, gest(i));
            q.bindValue(1, key(i));
            q.bindValue(2, QStringLiteral("Articol %1").arg(i));
            q.bindValue(3, double(i % 1000) / 10);
            q.bindValue(4, double(i % 37));
            q.exec();
        }
        q.finish();
        tr.Commit();
    }, false);
    report(QStringLiteral("%1 inserts").arg(inserts).toUtf8().constData(), ds, inserted);

    // 2. open and first 50 rows, big and small table
    for (const char* table : {"Big", "Small"}) {
        const int reps = qEnvironmentVariableIntValue("GP_BENCH_OPEN_REPS") > 0 ? qEnvironmentVariableIntValue("GP_BENCH_OPEN_REPS") : 20;
        double sum = 0;
        ds = timeMs([&] {
            for (int r = 0; r < reps; ++r) {
                TTable t;
                t.SetDatabase(&db);
                t.TableName = table;
                t.Open();
                for (int i = 0; i < 50 && !t.Eof(); ++i) {
                    for (int f = 0; f < t.FieldCount(); ++f) sum += t.Fields(f).AsString().size();
                    if (i < 49) t.Next();  // the 50th row is the last one shown
                }
                t.Close();
            }
        }) / reps;
        const double plain = timeMs([&] {
            for (int r = 0; r < reps; ++r) {
                QSqlQuery q(db.Connection());
                q.setForwardOnly(true);
                q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"Cod_gestiune\", \"Cod_articol\" LIMIT 50").arg(table));
                while (q.next())
                    for (int f = 0; f < 5; ++f) sum += q.value(f).toString().size();
            }
        }) / reps;
        report(QStringLiteral("open + first 50 rows (%1)").arg(table).toUtf8().constData(), ds, plain);
    }

    // 3. find-key seeks
    const int seeks = 10000;
    std::vector<int> keys(seeks);
    for (int& k : keys) k = int(QRandomGenerator::global()->bounded(rows));
    double found = 0;
    ds = timeMs([&] {
        TTable t;
        t.SetDatabase(&db);
        t.TableName = "Big";
        t.Open();
        for (int k : keys)
            if (t.FindKey({gest(k), key(k)})) found += t.FieldByName("Cantitate").AsFloat();
    });
    const TPlainTimes seeksPlain = timePlain(db, [&] {
        QSqlQuery q(db.Connection());
        q.setForwardOnly(true);
        q.prepare("SELECT * FROM \"Big\" WHERE \"Cod_gestiune\" = ? AND \"Cod_articol\" = ?");
        for (int k : keys) {
            q.bindValue(0, gest(k));
            q.bindValue(1, key(k));
            q.exec();
            if (q.next()) found += q.value(4).toDouble();
            q.finish();
        }
    });
    report("10000 find-key seeks", ds, seeksPlain);

    // 4. full forward scan
    double total = scan(db);
    std::printf("(checksum %.1f %.1f)\n", found, total);

    // 5. statements run again and again through the connection: Exec of a change and
    //    Scalar of a read, each against the same statement prepared once by hand
    const int calls = 10000;
    const QString upd = "UPDATE \"Big\" SET \"Cantitate\" = \"Cantitate\" + ? WHERE \"Cod_gestiune\" = ? AND \"Cod_articol\" = ?";
    const QString sel = "SELECT \"Cantitate\" FROM \"Big\" WHERE \"Cod_gestiune\" = ? AND \"Cod_articol\" = ?";
    auto plainUpdate = [&](const char* sql, double delta) {
        TTransaction tr(db);
        QSqlQuery q(db.Connection());
        q.prepare(QString::fromUtf8(sql));
        for (int k : keys) {
            q.bindValue(0, delta);
            q.bindValue(1, gest(k));
            q.bindValue(2, key(k));
            if (!q.exec()) db.raiseError(q.lastError(), "update");
        }
        q.finish();
        tr.Commit();
    };
    TPlainTimes plain;
    for (int rep = 0; rep < 2; ++rep) {  // the first round warms the caches of both sides
        ds = timeMs([&] {
            TTransaction tr(db);
            for (int i = 0; i < calls; ++i) db.Exec(upd, {1.0, gest(keys[size_t(i)]), key(keys[size_t(i)])});
            tr.Commit();
        });
        plain = timePlain(db, [&] { plainUpdate(upd.toUtf8().constData(), -1.0); }, rep == 1);
    }
    report("Exec of one UPDATE, 10000 times", ds, plain);
    double s5 = 0;
    for (int rep = 0; rep < 2; ++rep) {
        ds = timeMs([&] {
            for (int i = 0; i < calls; ++i) s5 += db.Scalar(sel, {gest(keys[size_t(i)]), key(keys[size_t(i)])}).toDouble();
        });
        plain = timePlain(db, [&] {
            QSqlQuery q(db.Connection());
            q.setForwardOnly(true);
            q.prepare(sel);
            for (int i = 0; i < calls; ++i) {
                q.bindValue(0, gest(keys[size_t(i)]));
                q.bindValue(1, key(keys[size_t(i)]));
                q.exec();
                if (q.next()) s5 += q.value(0).toDouble();
                q.finish();
            }
        }, rep == 1);
    }
    report("Scalar of one SELECT, 10000 times", ds, plain);

    // 6. a prepared statement of the layer in one transaction against the same by hand
    ds = timeMs([&] {
        TPreparedStatement st(db, upd);
        TTransaction tr(db);
        for (int k : keys) st.Exec({1.0, gest(k), key(k)});
        tr.Commit();
    });
    plain = timePlain(db, [&] { plainUpdate(upd.toUtf8().constData(), -1.0); });
    report("TPreparedStatement UPDATE, 10000 rows", ds, plain);

    // 7. a stock-style change through a table: find the key, edit, add, post (one
    //    transaction), against the plain prepared UPDATE adding in the statement; then the
    //    same with a before-post handler that looks at the record
    for (int withHandler = 0; withHandler < 2; ++withHandler) {
        int seen = 0;
        ds = timeMs([&] {
            TTable t;
            t.SetDatabase(&db);
            t.TableName = "Big";
            if (withHandler)
                t.BeforePost = [&](TDataSet& d) {
                    if (d.FieldByName("Cantitate").AsFloat() < -1e9) Abort();
                    ++seen;
                };
            t.Open();
            TField& q = t.FieldByName("Cantitate");
            TTransaction tr(db);
            for (int k : keys) {
                if (!t.FindKey({gest(k), key(k)})) continue;
                t.Edit();
                q.SetAsFloat(q.AsFloat() + 1);
                t.Post();
            }
            tr.Commit();
        });
        plain = timePlain(db, [&] { plainUpdate(upd.toUtf8().constData(), -1.0); });
        report(withHandler ? "find-key + edit + post, before-post handler" : "find-key + edit + post, 10000 rows", ds, plain);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, rows, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
