// The issue editor's work against the bare SQL doing the same.
//
//   issue_bench [lines]        SQLite in a temporary directory (default 1,000,000 lines)
//   GP_BENCH_PG="host=... port=... user=..." issue_bench [lines]
//                              also on a throwaway PostgreSQL database of that server
//
// 1. Posting a 100-line invoice through the editor model (new document, each line typed and
//    posted with its stock effect in its own transaction, kind "FCT" for a client, header
//    with its payment) next to the bare statements, each prepared once and binding the values
//    the editor writes: the header insert, 100 line inserts with 100 stock updates and the
//    payment, all in one transaction, and again with one transaction per line as the editor
//    commits them; and the editor inside one outer transaction. Each comparison runs in five
//    alternating pairs of whole invoices, printed with min and median of each side. On
//    PostgreSQL the bare statements run as the server's default planning runs them (planned
//    once after a few runs, as in any plain program; the program's session plans every run
//    for its values); after the three, for information, each comparison again against them
//    planned each run, as the program's session would run them.
// 2. Opening the editor on the newest document (the newest own document, its header,
//    payment and lines) on a small database and on one with [lines] lines: the time must
//    not grow with the size.
#include "bench_engines.h"
#include "documents/issue_editor_model.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {
double median3(const std::function<double()>& f)
{
    double a[3] = {f(), f(), f()};
    std::sort(a, a + 3);
    return a[1];
}

const int kLines = 100;
QString art(int i) { return QStringLiteral("A%1").arg(i, 5, 10, QChar('0')); }

void seed(TDatabase& db)
{
    CreateStoredSchema(db);
    db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
    db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Lock") VALUES ('C1', 'Client', ?))", {false});
    QSqlQuery cat(db.Connection()), st(db.Connection());
    cat.prepare(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA", "Coef_accize", "Cont_marfa") VALUES ('GR', ?, 'x', 19, 0, '371'))");
    st.prepare(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent", "Cantitate") VALUES ('G1', 'GR', ?, 10, '', '', 1000000))");
    db.StartTransaction();
    for (int i = 0; i < kLines; ++i) {
        cat.bindValue(0, art(i));
        cat.exec();
        st.bindValue(0, art(i));
        st.exec();
    }
    db.Commit();
}

TIssueEditorModel::Hooks quietHooks()
{
    TIssueEditorModel::Hooks hooks;
    hooks.Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    hooks.Notify = [](const QString&, TMsgDlgType) {};
    return hooks;
}

// One invoice typed and posted through a model made for it (the model is made untimed).
void postThroughModel(TDatabase& db, TIssueEditorModel& m, bool oneTransaction = false)
{
    std::optional<TTransaction> tr;
    if (oneTransaction) tr.emplace(db);
    m.NewDocument();
    if (!m.SetClient("C1")) std::printf("client refused!\n");
    for (int i = 0; i < kLines; ++i) {
        m.NewLine();
        m.SetLineField("Cod_grupa", "GR");
        m.SetLineField("Cod_articol", art(i));
        m.SetLineField("Pret_achizitie", 10.0);
        m.SetLineField("Pret_vinzare", 15.0);
        m.SetLineField("Cantitate", 2.0);
        if (!m.PostLine()) std::printf("refused!\n");
    }
    m.SetType("FCT");
    m.SetPaid(100.0);
    if (!m.PostHeader()) std::printf("header refused!\n");
    if (tr) tr->Commit();
}

// The same rows written by plain prepared statements: every value the editor writes is
// bound (a program posting any line binds its values), nothing is read back.
void postBare(TDatabase& db, double contor, bool perLine)
{
    {
        QSqlQuery h(db.Connection()), line(db.Connection()), stock(db.Connection()), pay(db.Connection());
        db.StartTransaction();
        h.prepare(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Agent", "Client") VALUES (?, ?, ?, ?, ?, ?, ?))");
        line.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate",
                        "Pret_achizitie", "Pret_vinzare", "Pret_vz_echiv_USD", "TVA", "Cont_marfa", "Cont_cheltuieli",
                        "Cont_TVA_Iesiri", "Cont_accize", "Acciza", "Cont_adaos", "Cont_venituri", "Lot", "Agent", "Cod_bare")
                        VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        stock.prepare(R"(UPDATE "Stoc" SET "Cantitate" = "Cantitate" + ? WHERE "Cod_gestiune" = ? AND "Cod_grupa" = ?
                         AND "Cod_articol" = ? AND "Pret_achizitie" = ? AND "Lot" = ? AND "Agent" = ?)");
        pay.prepare(R"(INSERT INTO "Clnpay" ("Cod_client", "Contor_document", "Data_platii", "Suma") VALUES (?, ?, ?, ?))");
        const QString d = QStringLiteral("2026-03-10");
        const QVariant nullText(QMetaType(QMetaType::QString));
        for (const QVariant& v : {QVariant(contor), QVariant(d), QVariant(1.0), QVariant(QStringLiteral("FCT")), QVariant(d),
                                  QVariant(QStringLiteral("AB")), QVariant(QStringLiteral("C1"))})
            h.addBindValue(v);
        if (!h.exec()) db.raiseError(h.lastError(), "header");
        if (perLine) db.Commit();
        for (int i = 0; i < kLines; ++i) {
            if (perLine) db.StartTransaction();
            for (const QVariant& v : {QVariant(contor), QVariant(double(i + 1)), QVariant(QStringLiteral("G1")),
                                      QVariant(QStringLiteral("GR")), QVariant(art(i)), QVariant(2.0), QVariant(10.0),
                                      QVariant(15.0), QVariant(0.0), QVariant(5.7), QVariant(QStringLiteral("371")), nullText,
                                      nullText, nullText, QVariant(0.0), nullText, nullText, nullText, nullText, nullText})
                line.addBindValue(v);
            if (!line.exec()) db.raiseError(line.lastError(), "line");
            for (const QVariant& v : {QVariant(-2.0), QVariant(QStringLiteral("G1")), QVariant(QStringLiteral("GR")),
                                      QVariant(art(i)), QVariant(10.0), QVariant(QString("")), QVariant(QString(""))})
                stock.addBindValue(v);
            if (!stock.exec()) db.raiseError(stock.lastError(), "stock");
            if (perLine) db.Commit();
        }
        if (perLine) db.StartTransaction();
        for (const QVariant& v : {QVariant(QStringLiteral("C1")), QVariant(contor), QVariant(d), QVariant(100.0)})
            pay.addBindValue(v);
        pay.exec();
        db.Commit();
    }
}

// Adds documents of ten lines each until the line table holds `lines` lines.
void fillLines(TDatabase& db, int lines)
{
    const double base = db.Scalar(R"(SELECT COALESCE(MAX("Contor"), 0) FROM "Doc_out")").toDouble() + 1000;
    QSqlQuery h(db.Connection()), l(db.Connection());
    db.StartTransaction();
    h.prepare(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Agent") VALUES (?, '2026-01-05', ?, 'CHI', '2026-01-05', 'AB'))");
    l.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA") VALUES (?, ?, 'G1', 'GR', ?, 1, 10, 12, 2.28))");
    for (int d = 0; d < lines / 10; ++d) {
        h.addBindValue(base + d);
        h.addBindValue(double(d));
        if (!h.exec()) db.raiseError(h.lastError(), "fill header");
        for (int i = 0; i < 10; ++i) {
            l.addBindValue(base + d);
            l.addBindValue(double(i + 1));
            l.addBindValue(art(i));
            if (!l.exec()) db.raiseError(l.lastError(), "fill line");
        }
    }
    db.Commit();
    db.Exec(R"(UPDATE "Counter" SET "NewCounterOut" = ?)", {base + lines / 10});
}

double openNewest(TDatabase& db, const TSettings& s)
{
    return median3([&] {
        TIssueEditorModel m(db, s, {"AB", "Bench", 0}, QDate(2026, 3, 10));
        return BenchMs([&] {
            const double last = m.LastOwnDocument();
            m.Load(last);
            if (m.Lines().empty()) std::printf("no lines!\n");
        });
    });
}

void run(TDatabase& db, int lines, const char* engine)
{
    std::printf("== %s (load average %s)\n", engine, qPrintable(BenchLoadAverage()));
    seed(db);
    TSettings s;
    s.RoundToUnits = false;
    s.FiscalReceiptSeries = "CF";
    s.FiscalReceiptLastNumber = 1e9;
    s.InvoiceSeries = "FA";
    s.InvoiceLastNumber = 1e9;
    auto newModel = [&] { return std::make_unique<TIssueEditorModel>(db, s, TLoggedUser{"AB", "Bench", 0}, QDate(2026, 3, 10), quietHooks()); };
    postThroughModel(db, *newModel());  // warm-up
    // Each comparison in five alternating pairs of whole invoices; a model is made, untimed,
    // for every invoice posted through it.
    const int pairs = 5;
    auto models = [&] {
        std::vector<std::unique_ptr<TIssueEditorModel>> v;
        for (int i = 0; i < pairs; ++i) v.push_back(newModel());
        return v;
    };
    double next = 5e8;
    struct TComparison {
        const char* what;
        bool modelInOne, barePerLine;
    };
    const TComparison comparisons[] = {{"100 lines: both in one transaction", true, false},
                                       {"100 lines: model per line, bare one tx", false, false},
                                       {"100 lines: both a transaction a line", false, true}};
    // the bare statements as the server's default planning runs them; then, on PostgreSQL,
    // for information, as the program's session would run them (planned each run)
    const bool pg = db.PgConnection() != nullptr;
    for (int planning = 0; planning < (pg ? 2 : 1); ++planning)
        for (const TComparison& c : comparisons) {
            auto m = models();
            auto bare = [&](int) { postBare(db, next++, c.barePerLine); };
            PrintPaired(planning ? QStringLiteral("(information) %1, planned each run").arg(c.what + 11).toUtf8().constData() : c.what,
                        TimeAlternating(
                            pairs, [&](int i) { postThroughModel(db, *m[size_t(i)], c.modelInOne); },
                            [&](int i) {
                                if (planning) bare(i);
                                else BenchWithDefaultPlanning(db, [&] { bare(i); });
                            }));
        }
    const double small = openNewest(db, s);
    const double t = BenchMs([&] { fillLines(db, lines); });
    const double big = openNewest(db, s);
    std::printf("%-44s %9.2f ms (small database)   %9.2f ms (%d lines, filled in %.0f ms)   ratio %5.2f\n",
                "open on the newest document", small, big, lines, t, small > 0 ? big / small : 0.0);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(100, QString(argv[1]).toInt()) : 1000000;
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, lines, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
