// The receipt service's work against the bare SQL doing the same.
//
//   receipt_bench              SQLite in a temporary directory
//   GP_BENCH_PG="host=... port=... user=..." receipt_bench
//                              also on a throwaway PostgreSQL database of that server
//
// 1. Posting a 100-line receipt with serials and orders off: new document, 100 lines, each
//    with its stock row, and the header, through the receipt service inside one transaction
//    and again with one transaction per line as the editor commits them; next to the bare
//    statements, each prepared once: the header insert, 100 line inserts with 100 stock
//    upserts, in one transaction and again in one transaction per line.
// 2. One line of 10,000 units with serials on: the service's post (the line, its stock row and
//    10,000 serial rows) next to the bare line insert, stock upsert and one set-based insert
//    numbering the 10,000 serial rows, in one transaction.
// Each comparison runs in five alternating pairs of whole runs, printed with min and median
// of each side and their ratio. On PostgreSQL the bare statements of the 100-line receipts
// run as the server's default planning runs them (planned once after a few runs, as in any
// plain program; the program's session plans every run for its values); after the two, for
// information, each again against them planned each run, as the program's session would run
// them. The serial units' bare statements run once each: their planning is left as it is.
//
//   receipt_bench lines        the first part only (for profiling)
#include "bench_engines.h"
#include "documents/receipt_service.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {
const int kLines = 100;
const int kUnits = 10000;
QString art(int i) { return QStringLiteral("A%1").arg(i, 5, 10, QChar('0')); }

void seed(TDatabase& db)
{
    CreateStoredSchema(db);
    db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
    QSqlQuery cat(db.Connection());
    cat.prepare(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Cont_marfa") VALUES ('GR', ?, 'x', 19, '371'))");
    db.StartTransaction();
    for (int i = 0; i < kLines; ++i) {
        cat.bindValue(0, art(i));
        cat.exec();
    }
    db.Commit();
}

ReceiptLine line(double contor, int i, double qty)
{
    ReceiptLine l;
    l.Contor = contor;
    l.Warehouse = "G1";
    l.Group = "GR";
    l.Article = art(i);
    l.LeiPrice = 10;
    l.Qty = qty;
    l.Vat = 3.8;
    l.GoodsAccount = "371";
    l.Agent = "AB";
    return l;
}

// One receipt posted through a service made for it (the service is made untimed).
void postThroughService(TDatabase& db, TReceiptService& svc, bool oneTransaction)
{
    std::optional<TTransaction> tr;
    if (oneTransaction) tr.emplace(db);
    ReceiptHeader h = svc.NewDocument(QDate(2026, 3, 10)).Header;
    for (int i = 0; i < kLines; ++i)
        if (!svc.PostLine(line(h.Contor, i, 2)).Outcome) std::printf("refused!\n");
    if (!svc.PostHeader(h)) std::printf("header refused!\n");
    if (tr) tr->Commit();
}

const char* const kStockUpsert =
    R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent", "Cantitate")
       VALUES ('G1', 'GR', ?, 10, '', 'AB', ?) ON CONFLICT ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie",
       "Lot", "Agent") DO UPDATE SET "Cantitate" = "Stoc"."Cantitate" + excluded."Cantitate")";
const char* const kLineInsert =
    R"(INSERT INTO "Item_in" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
       "Pret_achizitie_lei", "TVA", "Cont_marfa", "Agent", "Serii") VALUES (?, ?, 'G1', 'GR', ?, ?, 10, 3.8, '371', 'AB', ?))";

void postBare(TDatabase& db, double contor, bool perLine)
{
    {
        QSqlQuery h(db.Connection()), l(db.Connection()), st(db.Connection());
        db.StartTransaction();
        h.prepare(R"(INSERT INTO "Doc_in" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data") VALUES (?, '2026-03-10', ?, 'PRE', '2026-03-10'))");
        l.prepare(kLineInsert);
        st.prepare(kStockUpsert);
        h.addBindValue(contor);
        h.addBindValue(contor);
        if (!h.exec()) db.raiseError(h.lastError(), "header");
        if (perLine) db.Commit();
        for (int i = 0; i < kLines; ++i) {
            if (perLine) db.StartTransaction();
            l.addBindValue(contor);
            l.addBindValue(double(i + 1));
            l.addBindValue(art(i));
            l.addBindValue(2.0);
            l.addBindValue(false);
            if (!l.exec()) db.raiseError(l.lastError(), "line");
            st.addBindValue(art(i));
            st.addBindValue(2.0);
            if (!st.exec()) db.raiseError(st.lastError(), "stock");
            if (perLine) db.Commit();
        }
        if (!perLine) db.Commit();
    }
}

// A service with a new document and its line of serial units, made untimed.
struct TSerialsRun {
    std::unique_ptr<TReceiptService> svc;
    ReceiptLine line;
};
TSerialsRun serialsRun(TDatabase& db, const TSettings& s)
{
    TSerialsRun r{std::make_unique<TReceiptService>(db, s, TLoggedUser{"AB", "Bench", 0}, QDate(2026, 3, 10)), {}};
    r.line = line(r.svc->NewDocument(QDate(2026, 3, 10)).Header.Contor, 0, kUnits);
    r.line.Serials = true;
    return r;
}

void serialsBare(TDatabase& db, double contor)
{
    {
        QSqlQuery l(db.Connection()), st(db.Connection()), ser(db.Connection());
        db.StartTransaction();
        l.prepare(kLineInsert);
        st.prepare(kStockUpsert);
        ser.prepare(R"(INSERT INTO "Serie" ("Contor", "ContorSec", "Grupa", "Cod_articol", "SerieFurn", "Serie")
                       WITH RECURSIVE "units"("i") AS (SELECT 1 UNION ALL SELECT "i" + 1 FROM "units" WHERE "i" < ?)
                       SELECT CAST(? AS DOUBLE PRECISION), 1, 'GR', CAST(? AS VARCHAR(30)), 0, "base"."m" + "units"."i"
                       FROM "units", (SELECT COALESCE(MAX("Serie"), 0) AS "m" FROM "Serie") "base")");
        l.addBindValue(contor);
        l.addBindValue(1.0);
        l.addBindValue(art(0));
        l.addBindValue(double(kUnits));
        l.addBindValue(true);
        if (!l.exec()) db.raiseError(l.lastError(), "line");
        st.addBindValue(art(0));
        st.addBindValue(double(kUnits));
        if (!st.exec()) db.raiseError(st.lastError(), "stock");
        ser.addBindValue(kUnits);
        ser.addBindValue(contor);
        ser.addBindValue(art(0));
        if (!ser.exec()) db.raiseError(ser.lastError(), "serials");
        db.Commit();
    }
}

void run(TDatabase& db, const char* engine, bool linesOnly)
{
    std::printf("== %s (load average %s)\n", engine, qPrintable(BenchLoadAverage()));
    seed(db);
    TSettings s;
    s.RoundToUnits = false;
    auto newService = [&] { return std::make_unique<TReceiptService>(db, s, TLoggedUser{"AB", "Bench", 0}, QDate(2026, 3, 10)); };
    postThroughService(db, *newService(), true);  // warm-up
    // Each comparison in five alternating pairs of whole receipts; the services are made
    // beforehand, untimed.
    const int pairs = 5;
    auto services = [&] {
        std::vector<std::unique_ptr<TReceiptService>> v;
        for (int i = 0; i < pairs; ++i) v.push_back(newService());
        return v;
    };
    double next = 5e8;
    // the bare statements as the server's default planning runs them; then, on PostgreSQL,
    // for information, as the program's session would run them (planned each run)
    const bool pg = db.PgConnection() != nullptr;
    for (int planning = 0; planning < (pg ? 2 : 1); ++planning)
        for (const bool oneTransaction : {true, false}) {
            auto svc = services();
            auto bare = [&](int) { postBare(db, next++, !oneTransaction); };
            const char* what = oneTransaction ? "100 lines: both in one transaction" : "100 lines: both a transaction a line";
            PrintPaired(planning ? QStringLiteral("(information) %1, planned each run").arg(what + 11).toUtf8().constData() : what,
                        TimeAlternating(
                            pairs, [&](int i) { postThroughService(db, *svc[size_t(i)], oneTransaction); },
                            [&](int i) {
                                if (planning) bare(i);
                                else BenchWithDefaultPlanning(db, [&] { bare(i); });
                            }));
        }
    if (linesOnly) return;
    s.SerialsEnabled = true;
    std::vector<TSerialsRun> serials;
    for (int i = 0; i < pairs; ++i) serials.push_back(serialsRun(db, s));
    PrintPaired("one line of 10,000 serial units", TimeAlternating(
                    pairs,
                    [&](int i) {
                        if (!serials[size_t(i)].svc->PostLine(serials[size_t(i)].line).Outcome) std::printf("refused!\n");
                    },
                    [&](int) { serialsBare(db, next++); }));
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool linesOnly = argc > 1 && QByteArray(argv[1]) == "lines";
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, linesOnly); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
