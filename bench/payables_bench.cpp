// Supplier payables of a large firm, both windows: the answer table and the first screen
// (the suppliers list and the first supplier's documents) next to the bare aggregate query
// returning the same rows (two of them: exact currency codes, and the program's rule);
// then each of the seven lists of open invoices over 10,000 documents to PDF, in pages per
// second, next to a plain report of the same rows.
//
//   QT_QPA_PLATFORM=offscreen payables_bench [lines]   SQLite in a temporary directory
//                      (default 1,000,000 receipt lines on 200,000 documents, 100,000 payments)
//   GP_BENCH_PG="host=... port=... user=..." payables_bench [lines]
//                      also on a throwaway PostgreSQL database of that server
//   GP_BENCH_NO_LISTS=1 payables_bench ...   the windows only, without the lists to PDF
#include "bench_engines.h"
#include "commerce/client_receivables.h"
#include "commerce/payment_reports.h"
#include "commerce/supplier_payables.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
constexpr int kSuppliers = 2000;
const QDate kStart(2024, 1, 1);
// Day offsets wrap from 0 to 729, so documents run from 1 January 2024 to 30 December 2025 and
// kStart plus kDays lies just past the last one.
constexpr int kDays = 730;
// Indexed by line number modulo 5; a null entry becomes a NULL currency. At five lines to a
// document, each gets three lei lines (two NULL, one LEI), one EUR and one USD, so it has amounts
// for both windows.
const char* const kCurrencies[] = {nullptr, "LEI", "EUR", "USD", nullptr};

// Writes the firm in one transaction from a fixed random seed. 1,000 lines give 200 documents and
// 100 payments; the number of suppliers does not scale.
void fill(TDatabase& db, int lines)
{
    const int docs = std::max(1, lines / 5);
    const int payments = std::max(1, docs / 2);
    QRandomGenerator rnd(42);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\") VALUES (?, ?)");
    for (int c = 0; c < kSuppliers; ++c) {
        q.bindValue(0, QStringLiteral("S%1").arg(c, 5, 10, QChar('0')));
        // 7919 shares no factor with 2000, so the remainders visit each number once: names stay
        // unique but follow another order than the codes. S00001 is named Furnizorul 1919.
        q.bindValue(1, QStringLiteral("Furnizorul %1").arg((c * 7919) % kSuppliers));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Furnizor\") "
              "VALUES (?, ?, ?, 'FCT', ?, ?)");
    for (int d = 1; d <= docs; ++d) {
        const QDate day = kStart.addDays(d % kDays);
        q.bindValue(0, double(d));
        q.bindValue(1, day);
        q.bindValue(2, double(d));
        q.bindValue(3, day);
        q.bindValue(4, QStringLiteral("S%1").arg(int(rnd.bounded(kSuppliers)), 5, 10, QChar('0')));
        BenchExec(q, db);
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie_lei\", \"TVA\", \"Valuta\", \"Pret_achizitie_valuta\") "
              "VALUES (?, ?, 'G1', 'GR', ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < lines; ++i) {
        const double qty = 1 + rnd.bounded(10);
        const double price = 10 + rnd.bounded(90);
        const char* cur = kCurrencies[i % 5];
        q.bindValue(0, double(1 + qint64(i) * docs / lines));
        q.bindValue(1, double(i + 1));
        q.bindValue(2, QStringLiteral("A%1").arg(i % 5000));
        q.bindValue(3, qty);
        q.bindValue(4, price);
        q.bindValue(5, qty * price * 0.19);
        q.bindValue(6, cur ? QVariant(QString::fromUtf8(cur)) : QVariant(QMetaType(QMetaType::QString)));
        q.bindValue(7, price / 5);
        BenchExec(q, db);
    }
    QSqlQuery c(db.Connection());
    // Payments go to the lower half of the document numbers. Supplier and date are read back
    // because the supplier was drawn at random and not kept.
    c.prepare("SELECT \"Contor\", \"Furnizor\", \"Data\" FROM \"Doc_in\" WHERE \"Contor\" <= ?");
    c.bindValue(0, double(payments));
    BenchExec(c, db);
    std::vector<std::tuple<double, QString, QDate>> rows;
    while (c.next()) rows.emplace_back(c.value(0).toDouble(), c.value(1).toString(), c.value(2).toDate());
    c.finish();
    q.prepare("INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES (?, ?, ?, ?)");
    QSqlQuery v(db.Connection());
    v.prepare("INSERT INTO \"Splvpay\" (\"Cod_furn\", \"Contor_document\", \"Valuta\", \"Data_platii\", \"Suma\") "
              "VALUES (?, ?, ?, ?, ?)");
    int n = 0;
    for (const auto& [contor, supplier, day] : rows) {
        // Indexes 0, 1 and 2 pay in lei and index 3 in currency, then the cycle repeats. n is
        // already one higher on the lines below.
        QSqlQuery& w = (n++ % 4 == 3) ? v : q;
        int k = 0;
        w.bindValue(k++, supplier);
        w.bindValue(k++, contor);
        // The currency insert has one placeholder more, which is why k counts the positions. n is
        // 4, 8, 12 and so on here, so payments alternate between USD (4) and EUR (8).
        if (&w == &v) w.bindValue(k++, n % 8 == 0 ? QStringLiteral("EUR") : QStringLiteral("USD"));
        // Zero to 59 days after the document, so some payments fall past a window's end date and
        // its payment cut-off leaves them out.
        w.bindValue(k++, day.addDays(int(rnd.bounded(60))));
        w.bindValue(k++, double(50 + rnd.bounded(3000)));
        BenchExec(w, db);
    }
    q.finish();
    v.finish();
    tr.Commit();
}

// The same rows by the plainest fast means: one aggregate over the documents of the period
// and their lines, the payments joined already summed, every row read. The first two match
// currencies exactly ("LEI", "RON" and blank are lei; a currency is its code as typed): they
// give the program's rows on this firm only, whose codes are all capitals without blanks.
// The last two apply the program's own rule (any case, blanks around ignored), which gives
// its rows on any firm.
const char* kBareLei =
    "SELECT D.\"Furnizor\", D.\"Contor\", SUM(I.\"Cantitate\" * I.\"Pret_achizitie_lei\" + I.\"TVA\") AS v, MAX(P.s) "
    "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
    "LEFT JOIN (SELECT \"Cod_furn\", \"Contor_document\", SUM(\"Suma\") AS s FROM \"Splpay\" WHERE \"Data_platii\" <= ? "
    "GROUP BY \"Cod_furn\", \"Contor_document\") P ON P.\"Cod_furn\" = D.\"Furnizor\" AND P.\"Contor_document\" = D.\"Contor\" "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND (I.\"Valuta\" IS NULL OR I.\"Valuta\" IN ('LEI', 'RON')) "
    "GROUP BY D.\"Furnizor\", D.\"Contor\"";
// The join repeats the one payment total on each matching line of the document; MAX takes it once,
// where SUM would multiply it by the number of lines. Lines with a NULL currency drop out without
// a test, since NULL NOT IN (...) is not true.
const char* kBareCurrency =
    "SELECT D.\"Furnizor\", D.\"Contor\", I.\"Valuta\", SUM(I.\"Cantitate\" * I.\"Pret_achizitie_valuta\") AS v, MAX(P.s) "
    "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
    "LEFT JOIN (SELECT \"Cod_furn\", \"Contor_document\", \"Valuta\", SUM(\"Suma\") AS s FROM \"Splvpay\" "
    "WHERE \"Data_platii\" <= ? GROUP BY \"Cod_furn\", \"Contor_document\", \"Valuta\") P "
    "ON P.\"Cod_furn\" = D.\"Furnizor\" AND P.\"Contor_document\" = D.\"Contor\" AND P.\"Valuta\" = I.\"Valuta\" "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND I.\"Valuta\" NOT IN ('LEI', 'RON') "
    "GROUP BY D.\"Furnizor\", D.\"Contor\", I.\"Valuta\"";
// Differs from kBareLei in the currency test alone: " lei " and "Ron" count as lei here.
const char* kBareLeiRule =
    "SELECT D.\"Furnizor\", D.\"Contor\", SUM(I.\"Cantitate\" * I.\"Pret_achizitie_lei\" + I.\"TVA\") AS v, MAX(P.s) "
    "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
    "LEFT JOIN (SELECT \"Cod_furn\", \"Contor_document\", SUM(\"Suma\") AS s FROM \"Splpay\" WHERE \"Data_platii\" <= ? "
    "GROUP BY \"Cod_furn\", \"Contor_document\") P ON P.\"Cod_furn\" = D.\"Furnizor\" AND P.\"Contor_document\" = D.\"Contor\" "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND (I.\"Valuta\" IS NULL OR UPPER(TRIM(I.\"Valuta\")) IN ('', 'LEI', 'RON')) "
    "GROUP BY D.\"Furnizor\", D.\"Contor\"";
// The payment grouping, the join and the outer grouping must normalise the code in the same way.
// With payments grouped by the raw code, "EUR" and "eur" would give two P rows for one line, and
// the join would add that line twice.
const char* kBareCurrencyRule =
    "SELECT D.\"Furnizor\", D.\"Contor\", UPPER(TRIM(I.\"Valuta\")), SUM(I.\"Cantitate\" * I.\"Pret_achizitie_valuta\") AS v, "
    "MAX(P.s) FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
    "LEFT JOIN (SELECT \"Cod_furn\", \"Contor_document\", UPPER(TRIM(\"Valuta\")) AS cu, SUM(\"Suma\") AS s FROM \"Splvpay\" "
    "WHERE \"Data_platii\" <= ? GROUP BY \"Cod_furn\", \"Contor_document\", UPPER(TRIM(\"Valuta\"))) P "
    "ON P.\"Cod_furn\" = D.\"Furnizor\" AND P.\"Contor_document\" = D.\"Contor\" AND P.cu = UPPER(TRIM(I.\"Valuta\")) "
    "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND I.\"Valuta\" IS NOT NULL AND UPPER(TRIM(I.\"Valuta\")) NOT IN ('', 'LEI', 'RON') "
    "GROUP BY D.\"Furnizor\", D.\"Contor\", UPPER(TRIM(I.\"Valuta\"))";

void windows(TDatabase& db, const TSettings& settings)
{
    struct Case {
        const char* name;
        QDate from, to;
    };
    // The month runs from 27 October to 26 November 2024; the bare queries include both end dates.
    const Case cases[] = {{"whole period, only unpaid", kStart, kStart.addDays(kDays)},
                          {"one month, only unpaid", kStart.addDays(300), kStart.addDays(330)}};
    for (TPayablesKind kind : {TPayablesKind::Lei, TPayablesKind::Currency}) {
        for (const Case& c : cases) {
            int docs = 0;
            double build = 0, screen = 0;
            // Each run makes a new object, so nothing held in it carries over. build, screen and
            // docs are overwritten every time and end up with the last run's values, not averages.
            auto program = [&](int) {
                TSupplierPayables p(db, settings, kind);
                build = BenchMs([&] {
                    if (!p.Build({c.from, c.to, true, false}).Ok()) throw std::runtime_error("no documents");
                });
                screen = BenchMs([&] {
                    const auto suppliers = p.Suppliers();
                    if (!suppliers.empty()) docs = int(p.Documents(suppliers.front().Code).size());
                });
            };
            // sql is captured by value because the parameter is gone by the time the returned
            // closure runs; db and c outlive the closure and can stay references.
            auto bareWith = [&](const char* sql) {
                return [&db, &c, sql](int) {
                    QSqlQuery q(db.Connection());
                    q.setForwardOnly(true);
                    q.prepare(sql);
                    // Values follow the order of the placeholders in the text: the payment cut-off
                    // inside the join first, then the start and end of the document period. All
                    // four bare queries must keep this order.
                    q.bindValue(0, c.to);
                    q.bindValue(1, c.from);
                    q.bindValue(2, c.to);
                    BenchExec(q, db);
                    double checksum = 0;
                    while (q.next()) checksum += q.value(2).toDouble();
                    q.finish();
                };
            };
            const bool lei = kind == TPayablesKind::Lei;
            const std::function<void(int)> exact = bareWith(lei ? kBareLei : kBareCurrency);
            const std::function<void(int)> rule = bareWith(lei ? kBareLeiRule : kBareCurrencyRule);
            // one untimed run of each warms the caches; then three alternating pairs against each
            program(0);
            exact(0);
            rule(0);
            const QString what = QStringLiteral("%1 %2").arg(lei ? "lei" : "currency", c.name);
            // The program is timed afresh for each pairing, so with the warm-up it runs seven
            // times per case and each bare query four times.
            PrintPaired(qPrintable(what + ", bare exact codes"), TimeAlternating(3, program, exact));
            PrintPaired(qPrintable(what + ", bare same rule"), TimeAlternating(3, program, rule));
            TSupplierPayables p(db, settings, kind);
            std::printf("    (%d rows; first supplier %d; last run: build %.1f ms, first screen %.1f ms; load %s)\n",
                        p.Totals().Documents, docs, build, screen, qPrintable(BenchLoadAverage()));
        }
    }
}

// 10,000 receipts and 10,000 invoices of one partner each in one month, half of them paid
// (a quarter twice): every list prints all of them.
void reports(TDatabase& db, const TSettings& settings)
{
    // fill() dates its documents in 2024 and 2025, so this month holds just the documents inserted
    // below.
    const QDate from(2030, 1, 1), to(2030, 1, 31);
    {
        TTransaction tr(db);
        QSqlQuery q(db.Connection());
        q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Furnizor\") "
                  "VALUES (?, ?, ?, 'FCT', ?, 'RB')");
        QSqlQuery o(db.Connection());
        o.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Client\", "
                  "\"Agent\") VALUES (?, ?, ?, 'FCT', ?, 'RB', 'ADM')");
        QSqlQuery li(db.Connection());
        li.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cantitate\", \"Pret_achizitie_lei\", \"TVA\", "
                   "\"Valuta\", \"Pret_achizitie_valuta\") VALUES (?, ?, 1, 100, 19, ?, 20)");
        QSqlQuery lo(db.Connection());
        lo.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cantitate\", \"Pret_vinzare\", \"TVA\") "
                   "VALUES (?, 1, 1, 100, 19)");
        QSqlQuery pi(db.Connection());
        pi.prepare("INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES ('RB', ?, ?, 10)");
        QSqlQuery po(db.Connection());
        po.prepare("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\") VALUES ('RB', ?, ?, 10)");
        for (int d = 0; d < 10000; ++d) {
            // Numbers start at 10,000,000, well above those of fill(), which end at 200,000 by
            // default. A receipt and an invoice can share a number because they sit in separate
            // tables.
            const double contor = 1e7 + d;
            const QDate day = from.addDays(d % 31);
            for (QSqlQuery* h : {&q, &o}) {
                h->bindValue(0, contor);
                h->bindValue(1, day);
                h->bindValue(2, contor);
                h->bindValue(3, day);
                BenchExec(*h, db);
            }
            // A lei line and a currency line on every receipt: both lists hold every document.
            for (int k = 1; k <= 2; ++k) {
                li.bindValue(0, contor);
                li.bindValue(1, double(k));
                li.bindValue(2, k == 1 ? QVariant(QMetaType(QMetaType::QString))
                                       : QVariant(d % 2 ? QStringLiteral("EUR") : QStringLiteral("USD")));
                BenchExec(li, db);
            }
            lo.bindValue(0, contor);
            BenchExec(lo, db);
            // d = 0, 1, 2, 3 get 2, 1, 0 and 1 payments, and so on in fours: 10,000 rows in each
            // of the two tables. At 10 lei each against a value of 119, no document is paid in
            // full.
            for (int k = 0; k < (d % 4 == 0 ? 2 : d % 2); ++k)
                for (QSqlQuery* h : {&pi, &po}) {
                    h->bindValue(0, contor);
                    // A second payment comes one day later; for a document of 31 January that is 1
                    // February, after the period of the lists.
                    h->bindValue(1, day.addDays(k));
                    BenchExec(*h, db);
                }
        }
        tr.Commit();
    }
    const TLoggedUser admin{"ADM", "Administrator", 0};
    TClientReceivables clients(db, settings, admin);
    TSupplierPayables lei(db, settings, TPayablesKind::Lei);
    TSupplierPayables val(db, settings, TPayablesKind::Currency);
    clients.Build({from, to, std::nullopt, false});
    // The third flag, true in the "only unpaid" cases of windows(), is false here.
    lei.Build({from, to, false, false});
    val.Build({from, to, false, false});
    QTemporaryDir out;
    auto pdf = [&](TQuickRep& rep, const char* name) {
        int pages = 0;
        const double ms = BenchMs([&] {
            if (!rep.SaveToPdf(out.filePath("list.pdf"))) throw std::runtime_error(rep.LastError.toStdString());
        });
        // The page count of that run, once more prepared.
        auto kept = rep.Prepare();
        // The second preparation stays outside the timing; a null result counts as 0 pages.
        pages = kept ? kept->PageCount() : 0;
        std::printf("%-34s %6d pages %9.1f ms   %7.1f pages/s\n", name, pages, ms, pages * 1000.0 / ms);
    };
    struct L {
        const char* name;
        const TOpenItems* items;
        TPaymentList list;
    };
    // The three client layouts share one set of rows and the three lei supplier layouts another,
    // so speed differences within a group come from the layout. Items are held by pointer:
    // clients, lei and val must outlive the loop.
    const L lists[] = {{"TUFRepForm (all clients)", &clients.Items(), TPaymentList::Clients},
                       {"TUF1RepForm (one client)", &clients.Items(), TPaymentList::Client},
                       {"TUF2RepForm (one client, period)", &clients.Items(), TPaymentList::ClientPeriod},
                       {"TFurnFactForm (all suppliers)", &lei.Items(), TPaymentList::Suppliers},
                       {"TFurnFact1Form (one supplier)", &lei.Items(), TPaymentList::Supplier},
                       {"TFurnFact2Form (supplier, period)", &lei.Items(), TPaymentList::SupplierPeriod},
                       {"TFurnFactValForm (currency)", &val.Items(), TPaymentList::SupplierCurrency}};
    for (const L& l : lists) {
        TPaymentListForm f(*l.items, settings, admin, {l.list, from, to, "RB"});
        pdf(f.Rep, l.name);
    }
    // The engine on its own: the same rows, one detail band of the same texts, no groups.
    TQueryRows rows(db);
    // Reads the table behind lei, so it has to follow lei.Build(). The names are listed in column
    // order, Rest standing for the computed difference; Contor settles the order within a day.
    rows.SetQuery(QStringLiteral("SELECT \"Tip\", \"Numar\", \"Data\", \"TVal\", \"TPVal\", \"TVal\" - \"TPVal\" FROM %1 "
                                 "ORDER BY \"Data\", \"Contor\"")
                      .arg(lei.TableRef()),
                  {}, {"Tip", "Numar", "Data", "TVal", "TPVal", "Rest"});
    TQuickRep plain;
    plain.DataSet = &rows;
    plain.Font.Name = "Arial";
    plain.Font.Size = 8;
    plain.AddBand(rbTitle, 18)->AddLabel("Titlu", "Situatia facturilor neachitate din", 0, 0, 190, 6);
    auto* d = plain.AddBand(rbDetail, 5);
    // Columns are 25 wide at steps of 26, so the left edges run from 0 to 130 and the last column
    // ends at 155.
    double left = 0;
    for (const char* f : {"Tip", "Numar", "Data", "TVal", "TPVal", "Rest"}) {
        d->AddDBText(f, &rows, f, left, 0, 25, 5, QByteArray(f).startsWith('T') || QByteArray(f) == "Rest" ? "#,##0.##" : "");
        left += 26;
    }
    pdf(plain, "plain report of the same rows");
}

void run(TDatabase& db, int lines, const char* engine)
{
    std::printf("== %s, %d receipt lines, %d documents\n", engine, lines, std::max(1, lines / 5));
    // Declared before priv and so destroyed after it: the directory is still there while the
    // database object is torn down.
    QTemporaryDir privateDir;
    TDatabase priv("BENCH_PRIV");
    priv.SetDirectory(privateDir.path());
    priv.SetPrivateOf(&db);
    priv.Open();
    CreateStoredSchema(db);
    std::printf("%-40s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines); }));
    EnsureDocumentDateIndex(db, "Doc_in");
    EnsureDocumentDateIndex(db, "Doc_out");
    // New PostgreSQL tables may have no planner statistics yet, and plans would then rest on
    // default guesses. It has to come after the fill to see the rows.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    windows(db, settings);
    // Any non-empty value skips the lists, even 0.
    if (qEnvironmentVariableIsEmpty("GP_BENCH_NO_LISTS")) reports(db, settings);
}
}  // namespace

int main(int argc, char** argv)
{
    // Without buffering each result shows at once, even through a pipe, and is not lost if a later
    // step ends the program abruptly.
    setvbuf(stdout, nullptr, _IONBF, 0);
    // Qt needs a QGuiApplication before fonts are used, which the reports do; a QCoreApplication
    // would not be enough.
    QGuiApplication app(argc, argv);
    SetupLocale();
    // atoi gives 0 for text that is not a number, which is raised to 10 lines: 2 documents and 1
    // payment.
    const int lines = argc > 1 ? std::max(10, atoi(argv[1])) : 1000000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, lines, engine); });
    return 0;
}
