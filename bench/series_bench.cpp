// Drawing document ids and series numbers against the bare statements doing the same work.
//
//   series_bench [draws]          default 10,000 draws
//   GP_BENCH_PG="host=... port=... user=..." series_bench    also on PostgreSQL
//
// Each draw is its own transaction on both sides, as a document's draw is. The bare side
// runs the same statements prepared once: for a series number the look-up of the
// document's stored number, then in a transaction the lock (PostgreSQL), the look-up
// again, the maximum of the series and the insert; a stored number is read without one.
#include "bench_engines.h"
#include "documents/counters.h"
#include "documents/number_series.h"
#include "frame/defaults.h"
#include "platform/db/statement.h"
#include "schema/database_validator.h"

#include <cstdio>

namespace {

void report(const char* what, double service, double bare)
{
    std::printf("%-34s service %10.1f ms   bare SQL %10.1f ms   ratio %5.2f\n", what, service, bare,
                bare > 0 ? service / bare : 0.0);
    std::fflush(stdout);
}

void run(TDatabase& db, const char* engine, int draws)
{
    std::printf("== %s, %d draws\n", engine, draws);
    CreateStoredSchema(db);
    TSettings s;
    s.InvoiceSeries = "FA";
    s.InvoiceFirstNumber = 1;
    s.InvoiceLastNumber = 1e9;
    const bool pg = db.Engine() == TEngine::PostgreSQL;

    // series numbers: documents 1..draws through the routine, draws+1..2*draws bare
    const double service = BenchMs([&] {
        for (int i = 1; i <= draws; ++i) {
            const TSeriesNumber n = NextInvoiceNumber(db, s, i);
            if (!n.Ok) throw std::runtime_error(n.Message.toStdString());
        }
    });
    db.Exec("DELETE FROM \"Fctser\"");
    const double bare = BenchMs([&] {
        TPreparedStatement lock(db, "SELECT pg_advisory_xact_lock(?)");
        TPreparedStatement stored(db, "SELECT \"Number\" FROM \"Fctser\" WHERE \"Contor\" = ?");
        TPreparedStatement any(db, "SELECT 1 FROM \"Fctser\" LIMIT 1");
        TPreparedStatement max(db, "SELECT MAX(\"Number\") FROM \"Fctser\" WHERE \"Serie\" = ?");
        TPreparedStatement ins(db, "INSERT INTO \"Fctser\" (\"Contor\", \"Serie\", \"Number\") VALUES (?, ?, ?)");
        for (int i = 1; i <= draws; ++i) {
            if (stored.Scalar({double(i)}).isValid()) continue;
            TTransaction tr(db);
            if (pg) lock.Scalar({1});
            if (stored.Scalar({double(i)}).isValid()) continue;
            double n = 1;
            if (any.Scalar().isValid()) n = max.Scalar({s.InvoiceSeries}).toDouble() + 1;
            ins.Exec({double(i), s.InvoiceSeries, n});
            tr.Commit();
        }
    });
    report("series numbers", service, bare);

    // stored numbers asked again (reprints)
    const double again = BenchMs([&] {
        for (int i = 1; i <= draws; ++i) NextInvoiceNumber(db, s, i);
    });
    const double againBare = BenchMs([&] {
        TPreparedStatement num(db, "SELECT \"Number\" FROM \"Fctser\" WHERE \"Contor\" = ?");
        TPreparedStatement ser(db, "SELECT \"Serie\" FROM \"Fctser\" WHERE \"Contor\" = ?");
        for (int i = 1; i <= draws; ++i) {
            num.Scalar({double(i)});
            ser.Scalar({double(i)});
        }
    });
    report("stored numbers again", again, againBare);

    // document ids
    TDocCounters counters(db);
    const double ids = BenchMs([&] {
        for (int i = 0; i < draws; ++i) counters.Draw(TCounterKind::Out);
    });
    const double idsBare = BenchMs([&] {
        TPreparedStatement upd(db, "UPDATE \"Counter\" SET \"NewCounterIn\" = COALESCE(\"NewCounterIn\", 0) + 1 RETURNING \"NewCounterIn\"");
        for (int i = 0; i < draws; ++i) {
            TTransaction tr(db);
            upd.Scalar();
            tr.Commit();
        }
    });
    report("document ids", ids, idsBare);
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
