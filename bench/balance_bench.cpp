// The balance, the verification balance and the record card over a million document lines
// and 200,000 keys, each next to the bare aggregate computing the same opening, in, out and
// final figures; then cards to PDF page by page, with peak memory, for two numbers of pages.
//
//   balance_bench [lines]   SQLite in a temporary directory (default 1,000,000 lines,
//                           10 warehouses x 10,000 articles x 2 (price, agent and lot))
//   GP_BENCH_PG="host=... port=... user=..." balance_bench [lines]
//                           also on a throwaway PostgreSQL database of that server
//
// The balances and the bare aggregate run as whole runs in three alternating pairs (min and
// median of each side); the bare aggregate is prepared once and every row is read.
#include "bench_engines.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/balance.h"
#include "reports/balance_reports.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {
// The resident peak since the last reset (/proc/self/clear_refs), in MB.
long peakMb()
{
    std::ifstream s("/proc/self/status");
    std::string line;
    // The line reads like "VmHWM:   204800 kB". substr(6) drops the label, stol skips the blanks
    // and stops at the unit, and dividing by 1024 turns 204800 kB into 200 MB.
    while (std::getline(s, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    // Where /proc has no such line the figure is 0, and the benchmark goes on without a memory
    // reading.
    return 0;
}
// Writing 5 to clear_refs makes the kernel set the peak back to what is resident now, so the next
// peakMb() tells the high point of one step and not of the whole process. If the write fails
// nothing is reported, and the peak keeps its earlier value.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Warehouses x articles x 2 variants give the 200,000 keys. Article a belongs to group a %
// kGroups; fill() and the selections in run() must both keep to that rule, or the selected pairs
// of group and code would match no article.
constexpr int kWarehouses = 10, kArticles = 10000, kGroups = 20;

void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// Five digits with leading zeros, so that codes sort as text in the order of their numbers: 42
// gives A00042.
QString art(int a)
{
    return QStringLiteral("A%1").arg(a, 5, 10, QChar('0'));
}

// Fills the firm in one transaction: warehouses, groups, articles, document headers, then the
// lines that refer to them. The fixed seed repeats the same random sequence, so both engines are
// measured on the same data.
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
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\") VALUES (?, ?, ?, 'buc')");
    for (int a = 0; a < kArticles; ++a) {
        q.bindValue(0, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(1, art(a));
        // The numbers in the names run against the codes (A00000 is "Articolul 10000"), so
        // ordering by name is real work and not the order of insertion.
        q.bindValue(2, QStringLiteral("Articolul %1").arg(kArticles - a));
        exec(q, db);
    }
    const int headers = 20000;
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Data\") VALUES (?, ?, 'FCT', ?, ?)");
    // Header -1 has a null date and carries the opening stock. The bare aggregate joins lines to
    // headers and counts an undated incoming line as opening, so without this header the opening
    // lines would drop out.
    q.bindValue(0, -1.0);
    q.bindValue(1, QVariant(QMetaType(QMetaType::QDate)));
    q.bindValue(2, -1.0);
    q.bindValue(3, QVariant(QMetaType(QMetaType::QDate)));
    exec(q, db);
    // A second statement, because the headers and later the lines go to the incoming and outgoing
    // tables by turns, with both inserts kept prepared.
    QSqlQuery o(db.Connection());
    o.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Data\") VALUES (?, ?, 'FCT', ?, ?)");
    for (int h = 1; h <= headers; ++h) {
        // The dates cover 730 days, from 2024-07-01 to 2026-06-30, so the year 2025 measured in
        // run() has documents before, inside and after it.
        const QDate d = QDate(2024, 7, 1).addDays(h % 730);
        for (QSqlQuery* x : {&q, &o}) {
            x->bindValue(0, double(h));
            x->bindValue(1, d);
            x->bindValue(2, double(h));
            x->bindValue(3, d);
            exec(*x, db);
        }
    }
    // The two line tables differ only in the name of the price column, which takes the place of
    // %1; the order of the values stays the same, so one bind() serves both.
    const QString cols = "(\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Cantitate\", "
                         "\"%1\", \"Agent\", \"Lot\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    q.prepare("INSERT INTO \"Item_in\" " + cols.arg("Pret_achizitie_lei"));
    o.prepare("INSERT INTO \"Item_out\" " + cols.arg("Pret_achizitie"));
    // A key: warehouse, article and variant (0: price 5 + a % 50, no agent or lot; 1: that
    // price + 0.25, agent "AG", lot "L1").
    auto bind = [&](QSqlQuery& x, double contor, double sec, int key, double qty) {
        // The variant is the lowest digit of the key, then the article, then the warehouse. Key
        // 20003 gives w = 20003 / 20000 = 1, a = 10001 % 10000 = 1 and v = 1: warehouse G1,
        // article A00001, price 5 + 1 + 0.25 = 6.25.
        const int w = key / (kArticles * 2), a = (key / 2) % kArticles, v = key % 2;
        x.bindValue(0, contor);
        x.bindValue(1, sec);
        x.bindValue(2, QStringLiteral("G%1").arg(w));
        x.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        x.bindValue(4, art(a));
        x.bindValue(5, qty);
        x.bindValue(6, 5.0 + a % 50 + (v ? 0.25 : 0));
        x.bindValue(7, v ? QVariant(QStringLiteral("AG")) : QVariant(QMetaType(QMetaType::QString)));
        x.bindValue(8, v ? QVariant(QStringLiteral("L1")) : QVariant(QMetaType(QMetaType::QString)));
        exec(x, db);
    };
    const int keys = kWarehouses * kArticles * 2;
    int n = 0;
    // Each key first gets an opening line of 100 on header -1. With fewer lines asked for than
    // keys, only the first keys get one and there are no movements at all.
    for (int k = 0; k < keys && n < lines; ++k, ++n) bind(q, -1.0, double(k + 1), k, 100.0);
    // Two of every five movements are incoming, of 1 to 10 pieces, and three are outgoing, of 1 to
    // 6. On average that is 11 in against 10.5 out, so stocks stay near the opening 100. Secondary
    // numbers start at 1000000, above those of the opening lines.
    for (int i = 0; n < lines; ++i, ++n) {
        const bool in = i % 5 < 2;
        bind(in ? q : o, double(1 + i % headers), double(1000000 + i), int(rnd.bounded(keys)),
             double(1 + rnd.bounded(in ? 10 : 6)));
    }
    q.finish();
    o.finish();
    tr.Commit();
}

// The same figures by the plainest fast means: one aggregate, every row read.
QString bare(bool agentAndLot)
{
    // Without agent and lot both columns are the constant '', so the grouping and the column
    // positions stay the same for either balance.
    const QString al = agentAndLot ? QStringLiteral("COALESCE(I.\"Agent\", '') AS ag, COALESCE(I.\"Lot\", '') AS l")
                                 : QStringLiteral("'' AS ag, '' AS l");
    // Outgoing quantities before the period enter qb with a minus sign, so SUM(qb) is the opening
    // stock; an opening of 100 with 10 in and 6 out ends at 104. mv marks lines inside the period,
    // which keeps a key that opened at zero but moved. The one arg() call fills %1 in both halves
    // of the union.
    return QStringLiteral(
               "SELECT g, gr, a, p, ag, l, SUM(qb), SUM(ri), SUM(ro), SUM(qb) + SUM(ri) - SUM(ro) FROM ("
               "SELECT COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, COALESCE(I.\"Cod_articol\", '') AS a, "
               "COALESCE(I.\"Pret_achizitie_lei\", 0) AS p, %1, "
               "CASE WHEN D.\"Data_inregistrarii\" IS NULL OR D.\"Data_inregistrarii\" < ? THEN I.\"Cantitate\" ELSE 0 END AS qb, "
               "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN I.\"Cantitate\" ELSE 0 END AS ri, 0 AS ro, "
               "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN 1 ELSE 0 END AS mv "
               "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
               "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL) "
               "UNION ALL SELECT COALESCE(I.\"Cod_gestiune\", ''), COALESCE(I.\"Cod_grupa\", ''), COALESCE(I.\"Cod_articol\", ''), "
               "COALESCE(I.\"Pret_achizitie\", 0), %1, "
               "CASE WHEN D.\"Data_inregistrarii\" < ? THEN -I.\"Cantitate\" ELSE 0 END, 0, "
               "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN I.\"Cantitate\" ELSE 0 END, "
               "CASE WHEN D.\"Data_inregistrarii\" >= ? THEN 1 ELSE 0 END "
               "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ?"
               ") S GROUP BY g, gr, a, p, ag, l HAVING SUM(qb) <> 0 OR SUM(mv) > 0")
        .arg(al);
}

// The bare aggregate prepared once; each run binds the period and reads every row.
struct TBareBalance {
    TDatabase& db;
    QSqlQuery q;
    TBareBalance(TDatabase& d, bool agentAndLot) : db(d), q(d.Connection())
    {
        // Set before the statement is prepared, so that the driver need not keep rows already
        // read.
        q.setForwardOnly(true);
        if (!q.prepare(bare(agentAndLot))) db.raiseError(q.lastError(), q.lastQuery());
    }
    int Run(const QDate& from, const QDate& to)
    {
        int i = 0;
        // The values follow the placeholders: each half of the union compares with the start of
        // the period three times and with its end once. A change to the conditions in bare() must
        // be matched here.
        for (const QVariant& v : {QVariant(from), QVariant(from), QVariant(from), QVariant(to), QVariant(from),
                                  QVariant(from), QVariant(from), QVariant(to)})
            q.bindValue(i++, v);
        exec(q, db);
        int n = 0;
        double sum = 0;
        while (q.next()) {
            ++n;
            // Column 9 is the final stock. The sum is not returned; adding it up makes each row's
            // figure be fetched and converted, and not merely stepped over.
            sum += q.value(9).toDouble();
        }
        // Ends the result set, so the prepared statement holds nothing open until its next run.
        q.finish();
        return n;
    }
};

// The reports write their answer tables to the private database, so the table name is qualified
// through it.
int count(TDatabase& db, const char* table)
{
    return db.ScalarRaw("SELECT COUNT(*) FROM " + db.PrivateDatabase()->TableRef(table)).toInt();
}

void run(TDatabase& db, int lines, const char* engine, const QString& pdfDir)
{
    std::printf("== %s, %d document lines (load average %s)\n", engine, lines, qPrintable(BenchLoadAverage()));
    CreateStoredSchema(db);
    std::printf("%-46s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines); }));
    // Gives PostgreSQL's planner statistics on the tables just filled, which it might otherwise
    // not have yet when the first query runs.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    const QDate from(2025, 1, 1), to(2025, 12, 31);
    TBalanceRequest whole{from, to, {}, {}, {}};

    for (TBalanceKind kind : {TBalanceKind::Plain, TBalanceKind::Verification}) {
        const bool verif = kind == TBalanceKind::Verification;
        QElapsedTimer clock;
        // Time between the Details and Listing messages of a build. Each build restarts the clock,
        // so the figure printed is that of the last one; it stays 0 if Details is not announced.
        double linesMs = 0;
        TBareBalance bareQuery(db, verif);
        int bareRows = 0;
        // whole runs in alternating pairs (each build empties and fills the answer tables again)
        const TPairedTimes t = TimeAlternating(
            3,
            [&](int) {
                TBalance balance(db, settings);
                balance.OnStatus = [&](const QString& s) {
                    if (s == QString::fromUtf8(BalanceMsg::Details)) clock.start();
                    if (s == QString::fromUtf8(BalanceMsg::Listing) && clock.isValid())
                        linesMs = double(clock.nsecsElapsed()) / 1e6;
                };
                balance.Build(kind, whole);
            },
            [&](int) { bareRows = bareQuery.Run(from, to); });
        // Counted after the timing, from the tables the last build left. Printed beside the bare
        // row count, it lets the two sides be compared.
        const int keys = count(db, TBalance::AnswerTable);
        const int cardRows = verif ? count(db, TBalance::LinesTable) : 0;
        PrintPaired(verif ? "verification balance / card: ANSW_B+BF" : "balance: ANSW_B", t);
        std::printf("%-40s (%d keys, bare %d%s; lines %.0f ms)\n", "", keys, bareRows,
                    verif ? qPrintable(QStringLiteral(", %1 card rows").arg(cardRows)) : "", linesMs);
        std::fflush(stdout);
    }

    // The plain balance's rows read through the form's source (every block).
    {
        // The loop above ended with the verification balance, so the plain one is built again,
        // untimed, before the form reads it.
        TBalance(db, settings).Build(TBalanceKind::Plain, whole);
        TBal1RepForm form(db, settings);
        int n = 0;
        const double t = BenchMs([&] {
            for (form.Rows().First(); !form.Rows().Eof(); form.Rows().Next()) ++n;
        });
        std::printf("%-46s %10.1f ms   (%d rows)\n", "balance rows read a block at a time", t, n);
    }

    // Cards over the whole year to PDF page by page, for fewer and more articles.
    for (int articles : {25, 100}) {
        TCodeSelection groups, codes;
        // The two lists are filled in step, so each code stands at the same position as its group:
        // position 22 holds GR2 and A00022. Groups therefore repeat once there are more than 20
        // articles.
        for (int a = 0; a < articles; ++a) {
            groups.Codes << QStringLiteral("GR%1").arg(a % kGroups);
            codes.Codes << art(a);
        }
        TBalance(db, settings).Build(TBalanceKind::Verification, {from, to, {}, groups, codes});
        const int rows = count(db, TBalance::LinesTable);
        // Reset only after the build, so that its memory does not count in the peak shown for the
        // PDF.
        resetPeak();
        const long before = peakMb();
        int pages = 0;
        const double pdf = BenchMs([&] {
            TRepFisaMagValoricFrm form(db, settings);
            form.FromDate = from;
            form.ToDate = to;
            if (!form.Rep.SaveToPdf(QStringLiteral("%1/fisa_%2_%3.pdf").arg(pdfDir, engine).arg(articles)))
                throw std::runtime_error(form.Rep.LastError.toStdString());
        });
        {
            // A second form, outside the timed part, prepares the report just to count its pages;
            // the count stays 0 if nothing is prepared.
            TRepFisaMagValoricFrm form(db, settings);
            if (auto p = form.Rep.Prepare()) pages = p->PageCount();
        }
        std::printf("%-46s %10.1f ms   %d pages (%d rows)   %.0f pages/s   peak memory %ld -> %ld MB\n",
                    qPrintable(QStringLiteral("\"Fisa de evidenta\", %1 articles, to PDF").arg(articles)), pdf, pages,
                    rows, pages / (pdf / 1000), before, peakMb());
        std::fflush(stdout);
    }
    // The balances to PDF, the verification balance with its lines (one year).
    for (TBalanceKind kind : {TBalanceKind::Plain, TBalanceKind::Verification}) {
        const bool verif = kind == TBalanceKind::Verification;
        TCodeSelection groups, codes;
        for (int a = 0; a < 200; ++a) {
            groups.Codes << QStringLiteral("GR%1").arg(a % kGroups);
            codes.Codes << art(a);
        }
        // Build leaves its result in the answer tables and the form below is given only the kind
        // and the dates, so both must use the same kind and period.
        TBalance(db, settings).Build(kind, {from, to, {}, groups, codes});
        resetPeak();
        const long before = peakMb();
        const double pdf = BenchMs([&] {
            TBalanceForm form(db, settings, kind);
            form.FromDate = from;
            form.ToDate = to;
            if (!form.Rep.SaveToPdf(QStringLiteral("%1/%2_%3.pdf").arg(pdfDir, verif ? "balv" : "bal", engine)))
                throw std::runtime_error(form.Rep.LastError.toStdString());
        });
        std::printf("%-46s %10.1f ms   peak memory %ld -> %ld MB\n",
                    verif ? "verification balance, 200 articles, to PDF" : "balance, 200 articles, to PDF", pdf, before,
                    peakMb());
    }
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // An argument that is not a number counts as 0: the catalog and the headers are still created,
    // but no document lines.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const QString pdfDir = qEnvironmentVariable("GP_BENCH_PDF_DIR", QDir::tempPath());
    try {
        // SQLite runs first, so an exception there ends the program before PostgreSQL is tried.
        // The PDF files carry the engine's name and are not deleted here.
        ForEachBenchSession("gp_balance_bench", [&](TDatabase& db, const char* engine) { run(db, lines, engine, pdfDir); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
