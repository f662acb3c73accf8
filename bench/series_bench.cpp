// Drawing document ids and series numbers against the plainest fast way to do the same work
// through Qt's own SQL classes.
//
//   series_bench [draws]          default 10,000 draws
//   GP_BENCH_PG="host=... port=... user=..." series_bench    also on PostgreSQL
//
// Each draw is its own transaction on both sides, as a document's draw is. The baseline is
// a `QSqlQuery` prepared once for each statement: for a series number, in a transaction that
// takes the same lock (SQLite's write lock at its start; PostgreSQL the same advisory lock),
// one INSERT ... SELECT MAX + 1; a stored number is read with one SELECT of both columns; a
// document id is one UPDATE ... RETURNING. The two sides run in alternating chunks of 1,000
// draws; min and median of the chunks are printed.
// On PostgreSQL the baseline's statements with values (the series number's INSERT, the stored
// number's SELECT) run as the server's default planning runs them (planned once after a few
// runs, as in any plain program; the program's session plans every run for its values); for
// information the stored numbers are timed again against the baseline planned each run, as
// the program's session would run it (the series numbers are not: a second round would draw
// other numbers). The document id's UPDATE has no values: one plan in any setting.
#include "bench_engines.h"
#include "documents/counters.h"
#include "documents/number_series.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

// One statement prepared once on the connection, run with values.
struct TBareStatement {
    TDatabase& db;
    QSqlQuery q;
    QString sql;
    TBareStatement(TDatabase& d, const QString& text) : db(d), q(d.Connection()), sql(text)
    {
        q.setForwardOnly(true);
        if (!q.prepare(sql)) db.raiseError(q.lastError(), sql);
    }
    QSqlQuery& Run(const QVariantList& values = {})
    {
        for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
        if (!q.exec()) db.raiseError(q.lastError(), sql);
        return q;
    }
};

void run(TDatabase& db, const char* engine, int draws)
{
    const int chunk = 1000;
    const int chunks = std::max(1, draws / chunk);
    std::printf("== %s, %d draws in %d alternating chunks\n", engine, chunks * chunk, chunks);
    CreateStoredSchema(db);
    TSettings s;
    s.InvoiceSeries = "FA";
    s.InvoiceFirstNumber = 1;
    s.InvoiceLastNumber = 1e9;
    const bool pg = db.Engine() == TEngine::PostgreSQL;
    {
        // the program's draws keep its statements; prepare them outside the timing, as the
        // baseline's are
        NextInvoiceNumber(db, s, 1e8);
        db.Exec("DELETE FROM \"Fctser\"");
    }

    // SQLite: the write lock at the start, as the program takes it (a prepared statement);
    // PostgreSQL cannot prepare BEGIN: Qt's own transaction calls.
    std::optional<TBareStatement> beginStmt, commitStmt;
    if (!pg) {
        beginStmt.emplace(db, "BEGIN IMMEDIATE");
        commitStmt.emplace(db, "COMMIT");
    }
    QSqlDatabase connection = db.Connection();
    auto begin = [&] {
        if (beginStmt) beginStmt->Run();
        else if (!connection.transaction()) db.raiseError(connection.lastError(), "BEGIN");
    };
    auto commit = [&] {
        if (commitStmt) commitStmt->Run();
        else if (!connection.commit()) db.raiseError(connection.lastError(), "COMMIT");
    };
    std::optional<TBareStatement> lock;
    if (pg) lock.emplace(db, "SELECT pg_advisory_xact_lock(1)");
    TBareStatement draw(db, "INSERT INTO \"Fctser\" (\"Contor\", \"Serie\", \"Number\") SELECT CAST(? AS DOUBLE PRECISION), "
                            "CAST(? AS VARCHAR(10)), COALESCE(MAX(\"Number\"), 0) + 1 FROM \"Fctser\" WHERE \"Serie\" = ?");
    // series numbers: the program draws documents 1.., the baseline documents 1,000,001..
    const TPairedTimes numbers = TimeAlternating(
        chunks,
        [&](int c) {
            for (int i = c * chunk + 1; i <= (c + 1) * chunk; ++i) {
                const TSeriesNumber n = NextInvoiceNumber(db, s, i);
                if (!n.Ok) throw std::runtime_error(n.Message.toStdString());
            }
        },
        [&](int c) {
            BenchWithDefaultPlanning(db, [&] {
                for (int i = c * chunk + 1; i <= (c + 1) * chunk; ++i) {
                    begin();
                    if (lock) lock->Run().next();
                    draw.Run({1e6 + i, s.InvoiceSeries, s.InvoiceSeries});
                    commit();
                }
            });
        });
    PrintPaired("series numbers", numbers);

    // stored numbers asked again (reprints)
    TBareStatement stored(db, "SELECT \"Serie\", \"Number\" FROM \"Fctser\" WHERE \"Contor\" = ?");
    double sum = 0;
    auto storedProgram = [&](int c) {
        for (int i = c * chunk + 1; i <= (c + 1) * chunk; ++i) sum += NextInvoiceNumber(db, s, i).Number;
    };
    auto storedBare = [&](int c) {
        for (int i = c * chunk + 1; i <= (c + 1) * chunk; ++i) {
            QSqlQuery& q = stored.Run({1e6 + i});
            if (q.next()) sum += q.value(1).toDouble();
            q.finish();
        }
    };
    PrintPaired("stored numbers again", TimeAlternating(chunks, storedProgram, [&](int c) {
                    BenchWithDefaultPlanning(db, [&] { storedBare(c); });
                }));
    if (pg) PrintPaired("(information) planned each run", TimeAlternating(chunks, storedProgram, storedBare));

    // document ids
    TDocCounters counters(db);
    counters.Draw(TCounterKind::Out);
    TBareStatement next(db, "UPDATE \"Counter\" SET \"NewCounterOut\" = COALESCE(\"NewCounterOut\", 0) + 1 RETURNING \"NewCounterOut\"");
    const TPairedTimes ids = TimeAlternating(
        chunks,
        [&](int) {
            for (int i = 0; i < chunk; ++i) counters.Draw(TCounterKind::Out);
        },
        [&](int) {
            for (int i = 0; i < chunk; ++i) {
                begin();
                QSqlQuery& q = next.Run();
                if (q.next()) sum += q.value(0).toDouble();
                q.finish();
                commit();
            }
        });
    PrintPaired("document ids", ids);
    std::printf("(checksum %.0f)\n", sum);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int draws = argc > 1 ? std::atoi(argv[1]) : 10000;
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, draws); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
