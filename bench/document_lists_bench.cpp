// The document lists over a million lines, and the daily sales over 10,000 sales rows and
// 100,000 stock keys, each next to the bare statements returning the same rows.
//
//   document_lists_bench [lines] [pdf]   SQLite in a temporary directory (default 1,000,000
//                                        issue lines and as many receipt lines); with "pdf"
//                                        also the issues by article to PDF page by page
//   GP_BENCH_PG="host=... port=... user=..." document_lists_bench [lines] [pdf]
//                                        also on a throwaway PostgreSQL database
//   GP_BENCH_ONLY="issue documents,daily sales"   only the named measurements
//
// Each listing: walks of its rows (the statement built from the listing's description,
// every field read, the computed document text made) against runs of the plain statement a
// programmer would write for the same rows (every column read), in three alternating pairs
// of whole runs, with min and median of each side and their ratio. Daily sales: ANSW_ST built for the
// last day and the report's rows walked, against one plain statement summing the same
// sales and stock figures from the document lines.
#include "bench_engines.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/daily_sales.h"
#include "reports/document_lists.h"
#include "reports/stock_at_date.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
// The maximum resident set size is a high-water mark for the process, so it does not fall when
// memory is released. Growth between two calls shows only what exceeded the highest use so far.
// Linux reports it in kilobytes, hence the division by 1024.
long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// Runs a statement already prepared and bound. On failure the driver's error goes to `raiseError`
// together with the SQL text, so the message can be traced to one of the many statements here.
void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// `kGroups` ties articles to groups: wherever an article number `a` is written, its group is `a %
// kGroups`, so article 123 is in GR3 in the catalogue and on every line. Change that rule in one
// place only and the joins on group and code stop matching.
constexpr int kWarehouses = 10, kArticles = 10000, kGroups = 20, kClients = 2000, kAgents = 20, kHeaders = 50000;

// Padding to five digits makes text order equal number order: 7 gives A00007, which sorts before
// A00010. `kArticles` can grow to 100,000 before codes get longer and this stops holding.
QString art(int a)
{
    return QStringLiteral("A%1").arg(a, 5, 10, QChar('0'));
}

// Masters, headers spread over two years, `lines` issue lines and as many receipt lines.
void fill(TDatabase& db, int lines)
{
    // The fixed seed gives each engine and each run the same data, as long as the draws below keep
    // their number and order.
    QRandomGenerator rnd(42);
    // One transaction holds the whole load; without it each insert would be committed on its own,
    // which is very slow for this many rows.
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)");
    for (int w = 0; w < kWarehouses; ++w) {
        q.bindValue(0, QStringLiteral("G%1").arg(w));
        q.bindValue(1, QStringLiteral("Gestiunea %1").arg(w));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\") VALUES (?, ?)");
    // Articles with `a % 20 == 19` still point to GR19, so the listings also meet lines whose
    // group name is missing.
    for (int g = 0; g < kGroups - 1; ++g) {  // the last group has no row
        q.bindValue(0, QStringLiteral("GR%1").arg(g));
        q.bindValue(1, QStringLiteral("Grupa %1").arg(g));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Unitate_masura\") VALUES (?, ?, ?, 'buc')");
    // Articles 9900 to 9999 are still drawn for document lines below. A left join to the catalogue
    // keeps those lines with an empty name and unit; an inner join would drop them.
    for (int a = 0; a < kArticles - 100; ++a) {  // the last hundred articles were deleted
        q.bindValue(0, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(1, art(a));
        q.bindValue(2, QStringLiteral("Articolul %1").arg(a));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES (?, ?)");
    for (int c = 0; c < kClients; ++c) {
        q.bindValue(0, QStringLiteral("C%1").arg(c));
        q.bindValue(1, QStringLiteral("Clientul %1").arg(c));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES (?, ?)");
    for (int c = 0; c < kClients; ++c) {
        q.bindValue(0, QStringLiteral("F%1").arg(c));
        q.bindValue(1, QStringLiteral("Furnizorul %1").arg(c));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"User\" (\"Init\", \"Name\", \"Acces\") VALUES (?, ?, 2)");
    for (int u = 0; u < kAgents; ++u) {
        q.bindValue(0, QStringLiteral("U%1").arg(u));
        q.bindValue(1, QStringLiteral("Agentul %1").arg(u));
        exec(q, db);
    }
    // A second query object, so that the receipt and issue inserts can both stay prepared while
    // the loops below alternate between them.
    QSqlQuery o(db.Connection());
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Data\", \"Furnizor\") "
              "VALUES (?, ?, ?, ?, ?, ?)");
    o.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Data\", \"Client\", \"Agent\") "
              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Picked by `h % 5`, so three headers in five are FCT, one is AE and one is CF.
    const char* types[] = {"FCT", "FCT", "FCT", "AE", "CF"};
    for (int h = 1; h <= kHeaders; ++h) {
        // Offsets run from 0 to 699 days, so the dates end on 2026-12-01. That keeps every header
        // inside the period `runLists` asks for and before the March 2027 sales of `fillDaily`.
        const QDate d = QDate(2025, 1, 1).addDays(h % 700);
        q.bindValue(0, double(h));
        q.bindValue(1, d);
        q.bindValue(2, QStringLiteral("FCT"));
        q.bindValue(3, double(h));
        q.bindValue(4, d);
        q.bindValue(5, QStringLiteral("F%1").arg(h % kClients));
        exec(q, db);
        o.bindValue(0, double(h));
        o.bindValue(1, d);
        o.bindValue(2, QString::fromLatin1(types[h % 5]));
        o.bindValue(3, double(h));
        o.bindValue(4, d);
        o.bindValue(5, QStringLiteral("C%1").arg(h % kClients));
        // Because 20 divides 2000, a client always comes with the same agent: C45 appears only on
        // headers of U5.
        o.bindValue(6, QStringLiteral("U%1").arg(h % kAgents));
        exec(o, db);
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie_lei\", \"TVA\", \"Valuta\", \"Pret_achizitie_valuta\", \"Pret_echiv_USD\", \"Agent\") "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    o.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie\", \"Pret_vinzare\", \"TVA\", \"Pret_vz_echiv_USD\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Nulls that still carry their type, so that a missing text or number is bound as null of the
    // column's kind rather than as an empty string or zero.
    const QVariant noText(QMetaType(QMetaType::QString)), noNum(QMetaType(QMetaType::Double));
    for (int i = 0; i < lines; ++i) {
        const int h = 1 + i % kHeaders;
        // Each pass writes one receipt line and one issue line under the same header number, with
        // article, quantity and warehouse drawn separately for each. Positions 0 to 6 mean the
        // same in both inserts; from 7 on they differ, so they are bound in the branches below.
        for (QSqlQuery* x : {&q, &o}) {
            const int a = int(rnd.bounded(kArticles));
            const double qty = double(1 + rnd.bounded(9));
            // The price depends on the article alone and lies between 5 and 54: article 123 costs
            // 5 + 23 = 28 on every line.
            const double price = 5.0 + a % 50;
            x->bindValue(0, double(h));
            x->bindValue(1, double(1 + i / kHeaders));
            x->bindValue(2, QStringLiteral("G%1").arg(rnd.bounded(kWarehouses)));
            x->bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
            x->bindValue(4, art(a));
            x->bindValue(5, qty);
            x->bindValue(6, price);
            if (x == &q) {
                // As `kHeaders` is a multiple of 10, the missing TVA falls on whole documents:
                // headers 1, 11, 21 and so on have it on none of their lines. In the bare
                // statements both SUM of TVA and SUM of value plus TVA are then null for such a
                // document.
                x->bindValue(7, i % 10 == 0 ? noNum : QVariant(qty * price * 0.19));
                // Every fourth receipt line is in a currency. Since 4 also divides `kHeaders`, a
                // receipt is either wholly in EUR or wholly without a currency, and text and both
                // prices are filled or null together.
                const bool cur = i % 4 == 0;
                x->bindValue(8, cur ? QVariant(QStringLiteral("EUR")) : noText);
                x->bindValue(9, cur ? QVariant(price / 5) : noNum);
                x->bindValue(10, cur ? QVariant(price / 4) : noNum);
                x->bindValue(11, QStringLiteral("U%1").arg(i % kAgents));
            } else {
                // From here the positions belong to the issue insert: 7 is the sale price, 30%
                // above the purchase price, and TVA moves to 8. A purchase price of 10 gives 13.
                x->bindValue(7, price * 1.3);
                x->bindValue(8, i % 10 == 0 ? noNum : QVariant(qty * price * 1.3 * 0.19));
                x->bindValue(9, price * 1.3 / 4.5);
            }
            exec(*x, db);
        }
    }
    // Both statements are released before the commit, so none is left active on the connection
    // when the transaction ends.
    q.finish();
    o.finish();
    tr.Commit();
}

// The plain statements: the joins a programmer would write for the same rows, names by
// plain left joins, sums by the columns themselves.
struct TBare {
    // The listing to build, whose rows `sql` has to match for the ratio to mean anything.
    TDocList kind;
    // Serves both as the label in the output and as the name that `BenchWanted` checks.
    const char* name;
    // Must hold exactly two placeholders, the first day and then the last, because `walkBare`
    // binds those two by position.
    const char* sql;
};
const char* const kOutJoins = "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" ";
// Masters are joined with LEFT JOIN because `fill` leaves one group and a hundred articles without
// a row. The grouped statements repeat the names in GROUP BY next to the codes, since PostgreSQL
// refuses a selected column that is neither grouped nor aggregated.
const TBare kBare[] = {
    {TDocList::OutDocs, "issue documents",
     "SELECT I.\"Cod_gestiune\", W.\"Denumire\", D.\"Client\", CL.\"Nume_client\", D.\"Contor\", D.\"Data_inregistrarii\", "
     "D.\"Numar\", D.\"Tip\", D.\"Data\", SUM(I.\"Cantitate\" * I.\"Pret_achizitie\"), SUM(I.\"Cantitate\" * I.\"Pret_vinzare\"), "
     "SUM(I.\"TVA\"), SUM(I.\"Cantitate\" * I.\"Pret_vinzare\" + I.\"TVA\") "
     "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = D.\"Client\" WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "GROUP BY I.\"Cod_gestiune\", W.\"Denumire\", D.\"Client\", CL.\"Nume_client\", D.\"Contor\", D.\"Data_inregistrarii\", "
     "D.\"Numar\", D.\"Tip\", D.\"Data\" ORDER BY I.\"Cod_gestiune\", CL.\"Nume_client\", D.\"Client\", D.\"Data_inregistrarii\", "
     "D.\"Numar\", D.\"Contor\""},
    {TDocList::OutByArticle, "issues by article",
     "SELECT I.\"Cod_gestiune\", W.\"Denumire\", I.\"Cod_grupa\", G.\"Denumire\", I.\"Cod_articol\", C.\"Denumire\", "
     "C.\"Unitate_masura\", D.\"Client\", CL.\"Nume_client\", D.\"Contor\", D.\"Data_inregistrarii\", D.\"Numar\", D.\"Tip\", "
     "D.\"Data\", I.\"Contor_secundar\", I.\"Cantitate\", I.\"Pret_achizitie\", I.\"Pret_vinzare\", "
     "I.\"Cantitate\" * I.\"Pret_achizitie\", I.\"Cantitate\" * I.\"Pret_vinzare\", I.\"TVA\", "
     "I.\"Cantitate\" * I.\"Pret_vinzare\" + I.\"TVA\" "
     "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = I.\"Cod_grupa\" "
     "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = I.\"Cod_grupa\" AND C.\"Cod\" = I.\"Cod_articol\" "
     "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = D.\"Client\" WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "ORDER BY I.\"Cod_gestiune\", I.\"Cod_grupa\", I.\"Cod_articol\", CL.\"Nume_client\", D.\"Tip\", D.\"Data\", D.\"Numar\", "
     "D.\"Contor\", I.\"Contor_secundar\""},
    {TDocList::OutMarkup, "issue totals and mark-up",
     "SELECT I.\"Cod_gestiune\", W.\"Denumire\", I.\"Cod_grupa\", G.\"Denumire\", I.\"Cod_articol\", C.\"Denumire\", "
     "SUM(I.\"Cantitate\"), SUM(I.\"Cantitate\" * I.\"Pret_achizitie\"), SUM(I.\"Cantitate\" * I.\"Pret_vinzare\"), "
     "SUM(I.\"Cantitate\" * (I.\"Pret_vinzare\" - I.\"Pret_achizitie\")) "
     "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = I.\"Cod_grupa\" "
     "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = I.\"Cod_grupa\" AND C.\"Cod\" = I.\"Cod_articol\" "
     "WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "GROUP BY I.\"Cod_gestiune\", W.\"Denumire\", I.\"Cod_grupa\", G.\"Denumire\", I.\"Cod_articol\", C.\"Denumire\" "
     "ORDER BY I.\"Cod_gestiune\", I.\"Cod_grupa\", I.\"Cod_articol\""},
    {TDocList::AgentSales, "sales by agent",
     "SELECT D.\"Agent\", U.\"Name\", I.\"Cod_gestiune\", W.\"Denumire\", D.\"Client\", CL.\"Nume_client\", D.\"Contor\", "
     "D.\"Data_inregistrarii\", D.\"Numar\", D.\"Tip\", D.\"Data\", SUM(I.\"Cantitate\" * I.\"Pret_vinzare\"), "
     "SUM(I.\"Cantitate\" * I.\"Pret_vinzare\" + I.\"TVA\") "
     "FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = D.\"Client\" LEFT JOIN \"User\" U ON U.\"Init\" = D.\"Agent\" "
     "WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "GROUP BY D.\"Agent\", U.\"Name\", I.\"Cod_gestiune\", W.\"Denumire\", D.\"Client\", CL.\"Nume_client\", D.\"Contor\", "
     "D.\"Data_inregistrarii\", D.\"Numar\", D.\"Tip\", D.\"Data\" "
     "ORDER BY D.\"Agent\", I.\"Cod_gestiune\", D.\"Data_inregistrarii\", D.\"Client\", D.\"Contor\""},
    {TDocList::InDocs, "receipt documents",
     "SELECT I.\"Cod_gestiune\", W.\"Denumire\", D.\"Furnizor\", F.\"Nume_furnizor\", D.\"Contor\", D.\"Data_inregistrarii\", "
     "D.\"Numar\", D.\"Tip\", D.\"Data\", I.\"Contor_secundar\", I.\"Cod_articol\", I.\"Cantitate\", I.\"Pret_achizitie_lei\", "
     "I.\"TVA\", I.\"Cantitate\" * I.\"Pret_achizitie_lei\", I.\"Cantitate\" * I.\"Pret_achizitie_lei\" + I.\"TVA\" "
     "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Furn\" F ON F.\"Cod_furnizor\" = D.\"Furnizor\" WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "ORDER BY I.\"Cod_gestiune\", D.\"Furnizor\", D.\"Data_inregistrarii\", D.\"Numar\", D.\"Contor\", I.\"Contor_secundar\""},
    {TDocList::InBySupplier, "receipts by supplier",
     "SELECT I.\"Cod_gestiune\", W.\"Denumire\", D.\"Furnizor\", F.\"Nume_furnizor\", I.\"Cod_grupa\", I.\"Cod_articol\", "
     "C.\"Denumire\", C.\"Unitate_masura\", SUM(I.\"Cantitate\"), SUM(I.\"Cantitate\" * I.\"Pret_achizitie_lei\") "
     "FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" LEFT JOIN \"Gest\" W ON W.\"Cod\" = I.\"Cod_gestiune\" "
     "LEFT JOIN \"Furn\" F ON F.\"Cod_furnizor\" = D.\"Furnizor\" "
     "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = I.\"Cod_grupa\" AND C.\"Cod\" = I.\"Cod_articol\" "
     "WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? "
     "GROUP BY I.\"Cod_gestiune\", W.\"Denumire\", D.\"Furnizor\", F.\"Nume_furnizor\", I.\"Cod_grupa\", I.\"Cod_articol\", "
     "C.\"Denumire\", C.\"Unitate_masura\" ORDER BY I.\"Cod_gestiune\", D.\"Furnizor\", I.\"Cod_grupa\", I.\"Cod_articol\""},
};

// Every row read, every column touched.
int walkBare(TDatabase& db, const QString& sql, const QDate& from, const QDate& to)
{
    QSqlQuery q(db.Connection());
    // Set before the statement runs, so that Qt need not keep rows already passed; a million
    // cached rows would otherwise be part of the measurement.
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(0, from);
    q.bindValue(1, to);
    exec(q, db);
    const int n = q.record().count();
    int rows = 0;
    while (q.next()) {
        // The values are thrown away, but fetching them is the point: the listing's side reads its
        // fields too, and skipping it here would make the bare side look faster.
        for (int i = 0; i < n; ++i) (void)q.value(i);
        ++rows;
    }
    q.finish();
    return rows;
}

// Walks a source from first to last row and returns the row count, zero when it starts at the end.
int walkRows(TReportDataSource& rows)
{
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        // Forty is a fixed bound rather than the source's field count; the widest bare statement
        // has 22 columns. A field at index 40 or above would be neither read nor measured.
        for (int i = 0; i < 40; ++i) (void)rows.Value(i);
        ++n;
    }
    return n;
}

void runLists(TDatabase& db, bool pdf)
{
    TSettings settings;
    // Covers every header date `fill` writes, so the date filter removes nothing and the listings
    // run over the full set of lines.
    const QDate from(2025, 1, 1), to(2026, 12, 31);
    TDocListChoices ch;
    ch.From = from;
    ch.To = to;
    for (const TBare& b : kBare) {
        if (!BenchWanted(b.name)) continue;
        // Set by reference from inside the timed runs, so they keep the counts of the last run.
        // Printed side by side, they reveal a listing and a bare statement that do not return the
        // same number of rows.
        int rows = 0, bareRows = 0;
        const TPairedTimes t = TimeAlternating(
            3,
            [&](int) {
                // Built inside the timed part, so that making the statement from its description
                // counts as the listing's cost.
                TDocListRows r(db, settings, b.kind, ch);
                rows = walkRows(r);
            },
            [&](int) { bareRows = walkBare(db, QString::fromUtf8(b.sql), from, to); });
        PrintPaired(b.name, t);
        std::printf("%-40s (%d rows, bare %d)\n", "", rows, bareRows);
        // Shows each result as soon as it is ready, even when the output goes to a file or pipe,
        // which is buffered in blocks.
        std::fflush(stdout);
    }
    // The other listings, the statement alone (their bare forms are of the same shapes).
    for (TDocList k : {TDocList::OutDocsCurrency, TDocList::OutByClient, TDocList::OutArticleSearch, TDocList::InDocsCurrency,
                       TDocList::InByArticle, TDocList::InByAgent}) {
        // These have no entry in `kBare`, so the name to give in GP_BENCH_ONLY is the layout's own
        // report name.
        if (!BenchWanted(qPrintable(DocListLayout(k, settings).ReportName))) continue;
        int rows = 0;
        const double list = BenchMedian3([&] {
            TDocListRows r(db, settings, k, ch);
            rows = walkRows(r);
        });
        std::printf("%-28s %10.1f ms   (%d rows)\n", qPrintable(DocListLayout(k, settings).ReportName), list, rows);
        std::fflush(stdout);
    }
    if (pdf) {
        // The directory and the PDF in it are removed when this block ends, also when the export
        // throws.
        QTemporaryDir out;
        const long before = peakMb();
        int pages = 0;
        const double ms = BenchMs([&] {
            // The timing covers building the form as well as writing the file.
            TDocListForm form(db, settings, TDocList::OutByArticle, ch);
            if (!form.Rep.SaveToPdf(out.path() + "/list.pdf")) throw std::runtime_error(form.Rep.LastError.toStdString());
        });
        {
            QFile f(out.path() + "/list.pdf");
            // Despite its name, `pages` holds the file size in whole kilobytes: 2,560,000 bytes
            // gives 2500. `size()` looks the file up by name, so it need not be opened.
            pages = int(f.size() / 1024);
        }
        std::printf("%-28s %10.1f ms   PDF %d KB   peak memory %ld -> %ld MB\n", "issues by article to PDF", ms, pages, before,
                    peakMb());
    }
}

// Daily sales: 100,000 stock keys (10 warehouses x 10,000 articles, one initial-stock
// line each), 10,000 invoice lines in the period, each its own (warehouse, article, agent,
// price), issues before it.
void fillDaily(TDatabase& db)
{
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    // A receipt header without a date carries the initial stock. The bare daily statement counts
    // it through its `IS NULL` test, while a BETWEEN on the date leaves it out.
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (-1, NULL, 'FCT', -1)");
    exec(q, db);
    q.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\", \"Agent\") VALUES (?, ?, 'FCT', ?, ?)");
    for (int h = 0; h < 100; ++h) {
        // Numbers start at 900,000, well above `kHeaders`, so they cannot meet the headers written
        // by `fill`.
        q.bindValue(0, double(900000 + h));
        q.bindValue(1, QDate(2027, 3, 1).addDays(h % 28));
        q.bindValue(2, double(h));
        q.bindValue(3, QStringLiteral("U%1").arg(h % kAgents));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie_lei\") VALUES (-1, ?, ?, ?, ?, 100, 5)");
    // One counter covers every pair of warehouse and article: the quotient is the warehouse, the
    // remainder the article. 23,456 gives G2 and A03456, in group GR16.
    for (int k = 0; k < kWarehouses * kArticles; ++k) {
        const int a = k % kArticles;
        q.bindValue(0, double(k + 1));
        q.bindValue(1, QStringLiteral("G%1").arg(k / kArticles));
        q.bindValue(2, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(3, art(a));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie\", \"Pret_vz_echiv_USD\") VALUES (?, ?, ?, ?, ?, 2, 5, ?)");
    for (int s = 0; s < 10000; ++s) {
        // 7 and 10,000 share no factor, so the 10,000 sales hit 10,000 different articles: sale
        // 1429 gives 10,003 % 10,000 = 3. No two lines fall into the same group, and the report
        // has one row per sale.
        const int a = (s * 7) % kArticles;
        q.bindValue(0, double(900000 + s % 100));
        q.bindValue(1, double(1 + s / 100));
        q.bindValue(2, QStringLiteral("G%1").arg(s % kWarehouses));
        q.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(4, art(a));
        q.bindValue(5, 3.0 + s % 3);
        exec(q, db);
    }
    q.finish();
    tr.Commit();
}

// S sums the period's FCT sales by warehouse, article, agent and price. K is the stock of the
// article in that warehouse at the last day, T its stock over all warehouses; both add receipts
// and subtract issues. UNION ALL matters there, as plain UNION would merge equal lines and lose
// quantity. `K.st + S.qo` puts the row's own sales back on the stock. The six placeholders are the
// first day, then the last day five times.
const char* kBareDaily =
    "SELECT S.g, S.gr, S.a, S.agent, S.p, S.qo, S.qo * S.p, W.\"Denumire\", G.\"Denumire\", C.\"Denumire\", "
    "C.\"Unitate_masura\", U.\"Name\", K.st, K.st + S.qo, T.st FROM ("
    "SELECT I.\"Cod_gestiune\" AS g, I.\"Cod_grupa\" AS gr, I.\"Cod_articol\" AS a, D.\"Agent\" AS agent, "
    "I.\"Pret_vz_echiv_USD\" AS p, SUM(I.\"Cantitate\") AS qo FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
    "WHERE D.\"Data_inregistrarii\" BETWEEN ? AND ? AND D.\"Tip\" = 'FCT' "
    "GROUP BY I.\"Cod_gestiune\", I.\"Cod_grupa\", I.\"Cod_articol\", D.\"Agent\", I.\"Pret_vz_echiv_USD\") S "
    "LEFT JOIN \"Gest\" W ON W.\"Cod\" = S.g LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = S.gr "
    "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = S.gr AND C.\"Cod\" = S.a LEFT JOIN \"User\" U ON U.\"Init\" = S.agent "
    "LEFT JOIN (SELECT g, gr, a, SUM(q) AS st FROM ("
    "SELECT I.\"Cod_gestiune\" AS g, I.\"Cod_grupa\" AS gr, I.\"Cod_articol\" AS a, I.\"Cantitate\" AS q FROM \"Item_in\" I "
    "JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL "
    "UNION ALL SELECT I.\"Cod_gestiune\", I.\"Cod_grupa\", I.\"Cod_articol\", -I.\"Cantitate\" FROM \"Item_out\" I "
    "JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ?) X GROUP BY g, gr, a) K "
    "ON K.g = S.g AND K.gr = S.gr AND K.a = S.a "
    "LEFT JOIN (SELECT gr, a, SUM(q) AS st FROM ("
    "SELECT I.\"Cod_grupa\" AS gr, I.\"Cod_articol\" AS a, I.\"Cantitate\" AS q FROM \"Item_in\" I "
    "JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL "
    "UNION ALL SELECT I.\"Cod_grupa\", I.\"Cod_articol\", -I.\"Cantitate\" FROM \"Item_out\" I "
    "JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" WHERE D.\"Data_inregistrarii\" <= ?) X GROUP BY gr, a) T "
    "ON T.gr = S.gr AND T.a = S.a "
    "ORDER BY S.g, S.gr, S.a, S.agent, S.p";

// Adds its own data on top of what `fill` wrote, with fixed header numbers, so it is meant to run
// once per database.
void runDaily(TDatabase& db)
{
    fillDaily(db);
    // Refreshes PostgreSQL's planner statistics after the bulk insert; otherwise plans would rest
    // on figures from before these rows.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    const QDate from(2027, 3, 1), to(2027, 3, 31);
    int rows = 0, bareRows = 0;
    double checksum = 0, bareChecksum = 0;
    const TPairedTimes t = TimeAlternating(
        3,
        [&](int) {
            TStockAtDate stock(db, settings);
            // The stock is built for the last day before the rows are opened, and inside the timed
            // part, because the bare statement also works out its stock figures within its own
            // time.
            if (!stock.Build(to, {}).Ok()) throw std::runtime_error("no stock");
            TDailySalesChoices ch;
            ch.From = from;
            ch.To = to;
            // The bare statement returns detail rows only, so the totals are switched off to keep
            // the two sides comparable.
            ch.Totals = false;
            TDailySalesRows r(db, ch);
            // Looked up once before the walk, so that no search by name is repeated for each row.
            const int crt = r.FieldIndex("StocCrt"), tot = r.FieldIndex("StocTotal");
            // The same variables serve every repeat; without the reset the counts and checksums of
            // three runs would add up.
            rows = 0;
            checksum = 0;
            for (r.First(); !r.Eof(); r.Next()) {
                for (int i = 0; i < 20; ++i) (void)r.Value(i);
                // Adds the two stock figures of each row, matching columns 12 and 14 of the bare
                // statement. Equal checksums show that both sides arrive at the same stock, not
                // just the same number of rows.
                checksum += r.Value(crt).toDouble() + r.Value(tot).toDouble();
                ++rows;
            }
        },
        [&](int) {
            QSqlQuery q(db.Connection());
            q.setForwardOnly(true);
            q.prepare(kBareDaily);
            // Only position 0 gets the first day; positions 1 to 5 get the last.
            for (int i = 0; i < 6; ++i) q.bindValue(i, i < 2 ? (i ? to : from) : to);
            exec(q, db);
            bareRows = 0;
            bareChecksum = 0;
            while (q.next()) {
                for (int i = 0; i < 15; ++i) (void)q.value(i);
                bareChecksum += q.value(12).toDouble() + q.value(14).toDouble();
                ++bareRows;
            }
            q.finish();
        });
    PrintPaired("daily sales", t);
    std::printf("%-40s (%d rows, bare %d, checksums %.0f / %.0f)\n", "", rows, bareRows, checksum, bareChecksum);
    std::fflush(stdout);
}

// The order matters: the schema must exist before `fill`, and the lists are measured before
// `runDaily` enlarges the same tables.
void run(TDatabase& db, int lines, bool pdf, const char* engine)
{
    std::printf("== %s, %d issue lines and %d receipt lines (load average %s)\n", engine, lines, lines,
                qPrintable(BenchLoadAverage()));
    CreateStoredSchema(db);
    // The data is loaded while the arguments of this print are evaluated, so removing the line
    // would leave the tables empty.
    std::printf("%-28s %10.1f ms\n", "building the firm", BenchMs([&] { fill(db, lines); }));
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    runLists(db, pdf);
    // Tested before the call, so leaving out daily sales also saves loading its 100,000 stock
    // lines.
    if (BenchWanted("daily sales")) runDaily(db);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Text that is not a number becomes 0 here. The arguments go by position, so `pdf` given alone
    // means zero lines and no PDF; the line count has to come first.
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const bool pdf = argc > 2 && QString(argv[2]) == "pdf";
    try {
        ForEachBenchSession("gp_lists_bench", [&](TDatabase& db, const char* engine) { run(db, lines, pdf, engine); });
    } catch (const std::exception& e) {
        // An exception that gets this far ends the run with exit code 1; results already printed
        // stay valid, as each was flushed when it was ready.
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
