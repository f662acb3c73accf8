// The sales pivots by agent and by warehouse over a large firm: the pivot built (the
// period's lines summed into the answer table, the cross-tab of the groups, the captions)
// and every row of it read as the form reads them, next to the plainest fast means of the
// same figures: one grouped statement over the period's lines (prepared once, every row
// read), the rows turned into one row per warehouse (and agent) in memory, and those rows
// inserted into a table of one column per group with one prepared INSERT, then read back.
//
//   QT_QPA_PLATFORM=offscreen sales_pivot_bench [lines] [groups]
//                      SQLite in a temporary directory (default 1,000,000 issue lines on
//                      200,000 documents, 200 article groups, 10 warehouses, 30 agents)
//   GP_BENCH_PG="host=... port=... user=..." sales_pivot_bench [lines] [groups]
//                      also on a throwaway PostgreSQL database of that server
//
// Both sides are timed in alternating pairs (TimeAlternating) after one untimed run of
// each; the grand totals of both are printed, and must agree.
#include "bench_engines.h"
#include "controls/program_utils.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"
#include "reports/report_run.h"
#include "reports/sales_pivots.h"
#include "schema/database_validator.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <cmath>
#include <cstdio>
#include <map>

namespace {
constexpr int kWarehouses = 10;  // the last one is missing from "Gest"
constexpr int kAgents = 30;      // and lines of an agent missing from the users, and without agent
const QDate kStart(2025, 1, 1);
constexpr int kDays = 365;

QString warehouse(int w) { return QStringLiteral("G%1").arg(w); }
QString group(int g) { return QStringLiteral("GR%1").arg(g, 3, 10, QChar('0')); }
QString agent(int a) { return QStringLiteral("A%1").arg(a, 2, 10, QChar('0')); }

void fill(TDatabase& db, int lines, int groups)
{
    const int docs = std::max(1, lines / 5);
    QRandomGenerator rnd(7);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)");
    for (int w = 0; w + 1 < kWarehouses; ++w) {
        q.bindValue(0, warehouse(w));
        q.bindValue(1, QStringLiteral("Depozitul %1").arg(w));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\") VALUES (?, ?)");
    for (int g = 0; g < groups; ++g) {
        if (g % 50 == 49) continue;  // a few groups missing from the catalog
        q.bindValue(0, group(g));
        q.bindValue(1, QStringLiteral("Grupa %1").arg(groups - g));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"User\" (\"Init\", \"Name\", \"Acces\") VALUES (?, ?, 0)");
    for (int a = 0; a < kAgents; ++a) {
        q.bindValue(0, agent(a));
        q.bindValue(1, QStringLiteral("Agentul %1").arg(a));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Agent\") "
              "VALUES (?, ?, ?, 'FCT', ?, ?)");
    for (int d = 1; d <= docs; ++d) {
        const QDate day = kStart.addDays(d % kDays);
        const int a = int(rnd.bounded(kAgents + 2));
        q.bindValue(0, double(d));
        q.bindValue(1, day);
        q.bindValue(2, double(d));
        q.bindValue(3, day);
        q.bindValue(4, a < kAgents ? QVariant(agent(a))
                                   : a == kAgents ? QVariant(QStringLiteral("XY")) : QVariant(QMetaType(QMetaType::QString)));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_vinzare\", \"Pret_vz_echiv_USD\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < lines; ++i) {
        const double qty = 1 + rnd.bounded(10);
        const double price = 10 + rnd.bounded(90);
        q.bindValue(0, double(1 + qint64(i) * docs / lines));
        q.bindValue(1, double(i + 1));
        q.bindValue(2, warehouse(int(rnd.bounded(kWarehouses))));
        q.bindValue(3, group(int(rnd.bounded(groups))));
        q.bindValue(4, QStringLiteral("A%1").arg(i % 5000));
        q.bindValue(5, qty);
        q.bindValue(6, price);
        q.bindValue(7, price / 5);
        BenchExec(q, db);
    }
    q.finish();
    tr.Commit();
}

// The program's way: the pivot built and every row read as the form reads it. Returns the
// sum of the row totals.
double programPivot(TDatabase& db, TPivotKind kind, const QDate& from, const QDate& to, int* rowCount, int* cols)
{
    TSalesPivot pivot(db, kind);
    pivot.Build(from, to);
    TQueryRows rows(db);
    pivot.BindRows(rows);
    const int fields = (kind == TPivotKind::ByAgent ? 4 : 2) + pivot.ColumnCount() + 1;
    const int total = rows.FieldIndex(QStringLiteral("Total"));
    double sum = 0;
    int n = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        for (int f = 0; f < fields; ++f) (void)rows.Value(f);
        sum += rows.Value(total).toDouble();
        ++n;
    }
    if (rowCount) *rowCount = n;
    if (cols) *cols = pivot.GroupCount();
    return sum;
}

// The plain way: one grouped statement, the pivot in memory, the rows inserted into a plain
// table of one column per group and read back. Returns the sum of every cell.
double barePivot(TDatabase& db, TPivotKind kind, const QDate& from, const QDate& to)
{
    const bool byAgent = kind == TPivotKind::ByAgent;
    QSqlQuery g(db.Connection());
    g.setForwardOnly(true);
    g.prepare(byAgent ? "SELECT COALESCE(I.\"Cod_gestiune\", ''), COALESCE(D.\"Agent\", ''), COALESCE(I.\"Cod_grupa\", ''), "
                        "SUM(COALESCE(I.\"Pret_vz_echiv_USD\", 0) * COALESCE(I.\"Cantitate\", 0)) "
                        "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                        "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? GROUP BY 1, 2, 3"
                      : "SELECT COALESCE(I.\"Cod_gestiune\", ''), '', COALESCE(I.\"Cod_grupa\", ''), "
                        "SUM(COALESCE(I.\"Pret_vinzare\", 0) * COALESCE(I.\"Cantitate\", 0)) "
                        "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                        "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? GROUP BY 1, 3");
    g.bindValue(0, from);
    g.bindValue(1, to);
    BenchExec(g, db);
    std::map<QString, int> columns;
    std::map<std::pair<QString, QString>, std::map<QString, double>> cells;
    while (g.next()) {
        columns.emplace(g.value(2).toString(), 0);
        cells[{g.value(0).toString(), g.value(1).toString()}][g.value(2).toString()] = g.value(3).toDouble();
    }
    g.finish();
    int c = 0;
    for (auto& [code, index] : columns) index = c++;

    TDatabase& priv = AnswerPlace(db);
    const QString table = priv.TableRef(QStringLiteral("BARE_PIVOT"));
    QStringList defs{"\"g\" VARCHAR(4)", "\"a\" VARCHAR(3)"}, names{"\"g\"", "\"a\""}, marks{"?", "?"};
    for (int i = 0; i < c; ++i) {
        defs << QStringLiteral("\"c%1\" DOUBLE PRECISION").arg(i);
        names << QStringLiteral("\"c%1\"").arg(i);
        marks << "?";
    }
    db.ExecRaw("DROP TABLE IF EXISTS " + table);
    db.ExecRaw("CREATE TABLE " + table + " (" + defs.join(", ") + ", PRIMARY KEY (\"g\", \"a\"))");
    {
        TTransaction tr(db);
        QSqlQuery ins(db.Connection());
        ins.prepare("INSERT INTO " + table + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")");
        for (const auto& [key, row] : cells) {
            ins.bindValue(0, key.first);
            ins.bindValue(1, key.second);
            for (int i = 0; i < c; ++i) ins.bindValue(2 + i, QVariant(QMetaType(QMetaType::Double)));
            for (const auto& [code, v] : row) ins.bindValue(2 + columns[code], v);
            BenchExec(ins, db);
        }
        ins.finish();
        tr.Commit();
    }
    double sum = 0;
    QSqlQuery r(db.Connection());
    r.setForwardOnly(true);
    r.prepare("SELECT * FROM " + table + " ORDER BY \"g\", \"a\"");
    BenchExec(r, db);
    while (r.next())
        for (int i = 0; i < c; ++i) sum += r.value(2 + i).toDouble();
    r.finish();
    db.ExecRaw("DROP TABLE " + table);
    return sum;
}

void run(TDatabase& db, int lines, int groups, const char* engine)
{
    std::printf("== %s, %d issue lines, %d documents, %d groups\n", engine, lines, std::max(1, lines / 5), groups);
    CreateStoredSchema(db);
    std::printf("%-40s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines, groups); }));
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    const QDate from = kStart, to = kStart.addDays(kDays);
    for (TPivotKind kind : {TPivotKind::ByAgent, TPivotKind::ByWarehouse}) {
        const bool byAgent = kind == TPivotKind::ByAgent;
        int rows = 0, cols = 0;
        double programSum = 0, bareSum = 0;
        auto program = [&](int) { programSum = programPivot(db, kind, from, to, &rows, &cols); };
        auto bare = [&](int) { bareSum = barePivot(db, kind, from, to); };
        program(0);
        bare(0);
        const TPairedTimes t = TimeAlternating(3, program, bare);
        PrintPaired(byAgent ? "pivot by agent" : "pivot by warehouse", t);
        std::printf("    (%d rows, %d group columns; grand total %.2f, bare %.2f%s; load %s)\n", rows, cols, programSum,
                    bareSum, std::fabs(programSum - bareSum) < 1e-6 * std::max(1.0, std::fabs(bareSum)) ? "" : " DIFFER",
                    qPrintable(BenchLoadAverage()));
    }
}
}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    QGuiApplication app(argc, argv);
    SetupLocale();
    const int lines = argc > 1 ? std::max(10, atoi(argv[1])) : 1000000;
    const int groups = argc > 2 ? std::clamp(atoi(argv[2]), 1, 250) : 200;
    try {
        ForEachBenchSession("gp_pivot_bench", [&](TDatabase& db, const char* engine) { run(db, lines, groups, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
