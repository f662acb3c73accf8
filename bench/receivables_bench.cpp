// Client receivables of a large firm: the answer table ANSW_P and the first screen of the
// receivables window (the clients list and the first client's documents).
//
//   receivables_bench [lines]   SQLite in a temporary directory (default 1,000,000 issue
//                               lines on 200,000 documents, 100,000 payments, 2,000 clients)
//   GP_BENCH_PG="host=... port=... user=..." receivables_bench [lines]
//                               also on a throwaway PostgreSQL database of that server
//
// Times the whole period (every document) and one month against the bare aggregate query
// computing the same values and payments (every row read) in three alternating pairs of
// whole runs, and prints min and median of each side and their ratio.
#include "bench_engines.h"
#include "commerce/client_receivables.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <algorithm>
#include <cstdio>

namespace {

void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

constexpr int kClients = 2000;
const QDate kStart(2024, 1, 1);
constexpr int kDays = 730;

void fill(TDatabase& db, int lines)
{
    const int docs = std::max(1, lines / 5);
    const int payments = std::max(1, docs / 2);
    QRandomGenerator rnd(42);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\") VALUES (?, ?)");
    for (int c = 0; c < kClients; ++c) {
        q.bindValue(0, QStringLiteral("C%1").arg(c, 5, 10, QChar('0')));
        q.bindValue(1, QStringLiteral("Clientul %1").arg((c * 7919) % kClients));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Client\", "
              "\"Data_scadenta\", \"Agent\") VALUES (?, ?, ?, ?, ?, ?, ?, 'ADM')");
    for (int d = 1; d <= docs; ++d) {
        const QDate day = kStart.addDays(d % kDays);
        q.bindValue(0, double(d));
        q.bindValue(1, day);
        q.bindValue(2, double(d));
        q.bindValue(3, d % 10 == 0 ? QStringLiteral("AE") : (d % 4 == 0 ? QStringLiteral("CF") : QStringLiteral("FCT")));
        q.bindValue(4, day);
        q.bindValue(5, QStringLiteral("C%1").arg(int(rnd.bounded(kClients)), 5, 10, QChar('0')));
        q.bindValue(6, day.addDays(30));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie\", \"Pret_vinzare\", \"TVA\") VALUES (?, ?, 'G1', 'GR', ?, ?, 5, ?, ?)");
    // The lines of a document one after another, as documents are written.
    for (int i = 0; i < lines; ++i) {
        const double qty = 1 + rnd.bounded(10);
        const double price = 10 + rnd.bounded(90);
        q.bindValue(0, double(1 + qint64(i) * docs / lines));
        q.bindValue(1, double(i + 1));
        q.bindValue(2, QStringLiteral("A%1").arg(i % 5000));
        q.bindValue(3, qty);
        q.bindValue(4, price);
        q.bindValue(5, qty * price * 0.19);
        exec(q, db);
    }
    // Payments of the documents' own clients (half the documents), some in full.
    QSqlQuery c(db.Connection());
    c.prepare("SELECT \"Contor\", \"Client\", \"Data\" FROM \"Doc_out\" WHERE \"Contor\" <= ?");
    c.bindValue(0, double(payments));
    exec(c, db);
    std::vector<std::tuple<double, QString, QDate>> rows;
    while (c.next()) rows.emplace_back(c.value(0).toDouble(), c.value(1).toString(), c.value(2).toDate());
    c.finish();
    q.prepare("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES (?, ?, ?, ?)");
    for (const auto& [contor, client, day] : rows) {
        q.bindValue(0, client);
        q.bindValue(1, contor);
        q.bindValue(2, day.addDays(int(rnd.bounded(60))));
        q.bindValue(3, double(50 + rnd.bounded(3000)));
        exec(q, db);
    }
    q.finish();
    tr.Commit();
}

// The same values by the plainest fast means: one aggregate over the documents of the
// period and their lines, the payments joined already summed, every row read.
const char* kBare =
    "SELECT D.\"Client\", D.\"Contor\", SUM(I.\"Cantitate\" * I.\"Pret_vinzare\" + I.\"TVA\") AS v, MAX(P.s) "
    "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
    "LEFT JOIN (SELECT \"Cod_client\", \"Contor_document\", SUM(\"Suma\") AS s FROM \"Clnpay\" WHERE \"Data_platii\" <= ? "
    "GROUP BY \"Cod_client\", \"Contor_document\") P ON P.\"Cod_client\" = D.\"Client\" AND P.\"Contor_document\" = D.\"Contor\" "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND D.\"Tip\" IN ('FCT', 'CF') GROUP BY D.\"Client\", D.\"Contor\"";

void run(TDatabase& db, int lines, const char* engine)
{
    std::printf("== %s, %d issue lines, %d documents (load average %s)\n", engine, lines, std::max(1, lines / 5),
                qPrintable(BenchLoadAverage()));
    // The private place of the answer tables, as the program has it (SQLite: a file of its
    // own attached to the connection; PostgreSQL: temporary tables).
    QTemporaryDir privateDir;
    TDatabase priv("BENCH_PRIV");
    priv.SetDirectory(privateDir.path());
    priv.SetPrivateOf(&db);
    priv.Open();
    CreateStoredSchema(db);
    std::printf("%-44s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines); }));
    EnsureReceivableIndexes(db);
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    const TLoggedUser admin{"ADM", "Administrator", 0};
    struct Case {
        const char* name;
        QDate from, to;
    };
    const Case cases[] = {{"whole period, only unpaid", kStart, kStart.addDays(kDays)},
                          {"one month, only unpaid", kStart.addDays(300), kStart.addDays(330)}};
    for (const Case& c : cases) {
        int docs = 0;
        double build = 0, screen = 0;
        double checksum = 0;
        // three alternating pairs of whole runs
        const TPairedTimes t = TimeAlternating(
            3,
            [&](int) {
                TClientReceivables r(db, settings, admin);
                build = BenchMs([&] {
                    if (!r.Build({c.from, c.to, std::nullopt, true}).Ok()) throw std::runtime_error("no documents");
                });
                // The first screen: the clients and the first one's documents.
                screen = BenchMs([&] {
                    const auto clients = r.Clients();
                    if (!clients.empty()) docs = int(r.Documents(clients.front().Code).size());
                });
            },
            [&](int) {
                QSqlQuery q(db.Connection());
                q.setForwardOnly(true);
                q.prepare(kBare);
                q.bindValue(0, c.to);
                q.bindValue(1, c.from);
                q.bindValue(2, c.to);
                exec(q, db);
                checksum = 0;
                while (q.next()) checksum += q.value(2).toDouble() - q.value(3).toDouble();
                q.finish();
            });
        TClientReceivables r(db, settings, admin);
        PrintPaired(c.name, t);
        std::printf("%-40s (%d open documents; first client %d; last run: build %.1f ms, first screen %.1f ms)\n", "",
                    r.Totals().Documents, docs, build, screen);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::max(10, atoi(argv[1])) : 1000000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, lines, engine); });
    return 0;
}
