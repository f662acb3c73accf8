// Stock at a date over a million document lines, and the whole "Situatia stocurilor" to PDF.
//
//   stock_at_date_bench [lines]   SQLite in a temporary directory (default 1,000,000 lines,
//                                 about 50,000 keys: 10 warehouses x 5,000 articles)
//   GP_BENCH_PG="host=... port=... user=..." stock_at_date_bench [lines]
//                                 also on a throwaway PostgreSQL database of that server
//
// Prints TStockAtDate::Build (ANSW_ST written) next to the bare aggregate query computing
// the same sums (prepared once, every row read), five runs of each in alternation, with min
// and median and their ratio (GP_BENCH_ONLY=stock stops there), then the report's pages per second to PDF and the peak memory before and after.
#include "bench_engines.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {
// Runs f once and returns its wall time in milliseconds, read in nanoseconds so that short work
// keeps its fraction: 2,500,000 ns gives 2.5. An exception from f passes through and no time is
// returned.
double timeMs(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// On Linux ru_maxrss is the process's high-water mark in kilobytes. It does not fall when memory
// is freed, so two readings show only growth beyond the earlier peak.
long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A position number k from 0 to 49,999 stands for one warehouse and article: k / kArticles is the
// warehouse, k % kArticles the article, and the article % kGroups its group. So 12,345 is
// warehouse G2, article A02345, group GR5.
constexpr int kWarehouses = 10, kArticles = 5000, kGroups = 20;

void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// Fills masters, then headers, then lines inside one transaction, so that the inserts do not each
// pay for a commit. The generator's seed is fixed: the same line count gives the same data on each
// engine and in each run, which keeps checksums comparable.
void fill(TDatabase& db, int lines)
{
    QRandomGenerator rnd(42);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)");
    for (int w = 0; w < kWarehouses; ++w) {
        q.bindValue(0, QStringLiteral("G%1").arg(w));
        q.bindValue(1, QStringLiteral("Gestiunea %1").arg(w));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\") VALUES (?, ?)");
    for (int g = 0; g < kGroups; ++g) {
        q.bindValue(0, QStringLiteral("GR%1").arg(g));
        q.bindValue(1, QStringLiteral("Grupa %1").arg(g));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\", \"Pret_vinzare\", \"Moneda\") "
              "VALUES (?, ?, ?, 'buc', ?, ?)");
    for (int a = 0; a < kArticles; ++a) {
        q.bindValue(0, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(1, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        q.bindValue(2, QStringLiteral("Articolul %1").arg(a));
        q.bindValue(3, 10.0 + a % 90);
        // Every third article is priced in EUR, the others get a typed null. Article 4 becomes
        // GR4, A00004, price 14, no currency.
        q.bindValue(4, a % 3 == 0 ? QVariant(QStringLiteral("EUR")) : QVariant(QMetaType(QMetaType::QString)));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Curs\" (\"Valuta\", \"Data\", \"Curs\") VALUES ('EUR', ?, 4.97)");
    // The rate bears the earliest date a header can get, so no dated document precedes it.
    q.bindValue(0, QDate(2025, 1, 1));
    exec(q, db);

    const int headers = 10000;
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, 'FCT', ?)");
    // Header -1 has no date and carries the opening stock. The receipts half of kBare accepts a
    // null date, so its lines count at whatever date is asked.
    q.bindValue(0, -1.0);
    q.bindValue(1, QVariant(QMetaType(QMetaType::QDate)));
    q.bindValue(2, -1.0);
    exec(q, db);
    QSqlQuery o(db.Connection());
    o.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, 'FCT', ?)");
    for (int h = 1; h <= headers; ++h) {
        // Dates run over 700 days from the start. The date asked in run() lies 243 days after it,
        // so remainders 0 to 243 pass, about 35% of the headers, and the date test has rows to
        // reject.
        const QDate d = QDate(2025, 1, 1).addDays(h % 700);
        // Each number h exists both as a receipt and as an issue header, so a line on either side
        // can take any header from 1 to 10,000 and still find its partner in the join.
        for (QSqlQuery* x : {&q, &o}) {
            x->bindValue(0, double(h));
            x->bindValue(1, d);
            x->bindValue(2, double(h));
            exec(*x, db);
        }
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie_lei\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    o.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Initial stock: one line per key; then receipts and issues spread over the headers.
    int n = 0;
    // With fewer lines than positions only the first ones get stock, and the loop below adds
    // nothing. Position 5,007 becomes G1, GR7, A00007 with 100 pieces at price 12.
    for (int k = 0; k < kWarehouses * kArticles && n < lines; ++k, ++n) {
        const int a = k % kArticles;
        q.bindValue(0, -1.0);
        q.bindValue(1, double(k + 1));
        q.bindValue(2, QStringLiteral("G%1").arg(k / kArticles));
        q.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(4, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        q.bindValue(5, 100.0);
        q.bindValue(6, 5.0 + a % 50);
        exec(q, db);
    }
    // Of every five lines three are receipts and two are issues. The price depends on the article
    // alone, so once all positions have opening stock these lines add to existing groups and the
    // key count stays at 50,000.
    for (int i = 0; n < lines; ++i, ++n) {
        const bool in = i % 5 < 3;
        const int k = int(rnd.bounded(kWarehouses * kArticles));
        const int a = k % kArticles;
        QSqlQuery& x = in ? q : o;
        x.bindValue(0, double(1 + i % headers));
        // Starts far above the opening stock's secondary counters, which end at 50,000.
        x.bindValue(1, double(1000000 + i));
        x.bindValue(2, QStringLiteral("G%1").arg(k / kArticles));
        x.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        x.bindValue(4, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        // The upper bound is excluded: receipts bring 1 to 10 pieces, issues take 1 to 6.
        x.bindValue(5, double(1 + rnd.bounded(in ? 10 : 6)));
        x.bindValue(6, 5.0 + a % 50);
        exec(x, db);
    }
    q.finish();
    o.finish();
    tr.Commit();
}

// The same sums by the plainest fast means: the aggregate statement alone, every row read.
const char* kBare =
    "SELECT g, gr, a, p, COALESCE(SUM(qo), 0), COALESCE(SUM(qi), 0) FROM ("
    "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, COALESCE(I.\"Cod_articol\", '') AS a, "
    "COALESCE(I.\"Pret_achizitie_lei\", 0) AS p, 0 AS qo, I.\"Cantitate\" AS qi FROM \"Item_in\" I "
    "JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL) "
    "UNION ALL SELECT COALESCE(I.\"Cod_gestiune\", ''), COALESCE(I.\"Cod_grupa\", ''), COALESCE(I.\"Cod_articol\", ''), "
    "COALESCE(I.\"Pret_achizitie\", 0), I.\"Cantitate\", 0 FROM \"Item_out\" I "
    "JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ?"
    ") S GROUP BY g, gr, a, p";

void run(TDatabase& db, int lines, const char* engine)
{
    std::printf("== %s, %d document lines\n", engine, lines);
    CreateStoredSchema(db);
    std::printf("%-44s %10.1f ms\n", "building the firm (plain SQL)", timeMs([&] { fill(db, lines); }));
    // Gives PostgreSQL's planner statistics on the freshly loaded tables before anything is timed.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    const QDate date(2025, 9, 1);
    int keys = 0;
    double checksum = 0;
    QSqlQuery bareQ(db.Connection());
    // Forward-only reading lets Qt drop each row once read instead of caching the whole result.
    bareQ.setForwardOnly(true);
    bareQ.prepare(kBare);
    // the service and the bare aggregate in alternating runs, five of each
    const TPairedTimes t = TimeAlternating(
        5,
        [&](int) {
            // The service is constructed inside the timed part, so each run pays for its setup as
            // well as for Build.
            TStockAtDate s(db, settings);
            if (!s.Build(date, {}).Ok()) throw std::runtime_error("no stock");
        },
        [&](int) {
            // One date for each half of the union: receipts first, issues second.
            bareQ.bindValue(0, date);
            bareQ.bindValue(1, date);
            exec(bareQ, db);
            // Reset in each run, so the printed checksum is that of the last run and not a total
            // of all five. A group with 112 received and 9 issued adds 103.
            checksum = 0;
            while (bareQ.next()) checksum += bareQ.value(5).toDouble() - bareQ.value(4).toDouble();
            bareQ.finish();
        });
    {
        // Counts what the last Build left in the table, hence after the timing and outside it.
        QSqlQuery c = db.ExecRaw("SELECT COUNT(*) FROM " + db.PrivateDatabase()->TableRef("ANSW_ST"));
        if (c.next()) keys = c.value(0).toInt();
        c.finish();
    }
    PrintPaired("stock at a date into ANSW_ST", t);
    std::printf("(%d keys, checksum %.0f, load %s)\n", keys, checksum, qPrintable(BenchLoadAverage()));
    if (qEnvironmentVariable("GP_BENCH_ONLY") == "stock") return;

    // The report to PDF page by page (no page kept), as printing without a preview runs.
    const long before = peakKb();
    QTemporaryDir out;
    double rows = 0;
    {
        // Walks the report's rows without drawing them, to show how much of the PDF time is data.
        // This form is built before its clock starts, while the PDF timing below includes building
        // its own.
        TQRStRep form(db, settings);
        form.Date = date;
        rows = timeMs([&] {
            form.Rows().CheckRates();
            for (form.Rows().First(); !form.Rows().Eof(); form.Rows().Next()) {}
        });
    }
    const double pdf = timeMs([&] {
        TQRStRep form(db, settings);
        form.Date = date;
        form.Rows().CheckRates();
        if (!form.Rep.SaveToPdf(out.path() + "/stoc.pdf")) throw std::runtime_error(form.Rep.LastError.toStdString());
    });
    // Must be read before Prepare below, whose pages would otherwise count in the PDF's peak.
    const long afterPdf = peakKb();
    // Counts pages on a separate form, outside the timing; the count stays 0 if Prepare returns
    // nothing.
    int pages = 0;
    {
        TQRStRep form(db, settings);
        form.Date = date;
        if (auto p = form.Rep.Prepare()) pages = p->PageCount();
    }
    // Pages per second divides by the time in seconds: 500 pages in 2,000 ms print as 250.
    std::printf("%-44s %10.1f ms   %d pages   %.0f pages/s   peak memory %ld -> %ld MB   (rows alone %.1f ms)\n",
                "\"Situatia stocurilor\" to PDF", pdf, pages, pages / (pdf / 1000), before / 1024, afterPdf / 1024, rows);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    // A full QApplication, because drawing report text needs Qt's GUI side for fonts.
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        ForEachBenchSession("gp_stock_bench", [&](TDatabase& db, const char* engine) { run(db, lines, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
