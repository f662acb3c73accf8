// The payment registers and the accounting summary over a large firm.
//
//   ledger_reports_bench [lines] [payments]   SQLite in a temporary directory (default
//                                             1,000,000 document lines, 200,000 payments
//                                             of each kind)
//   GP_BENCH_PG="host=... port=... user=..." ledger_reports_bench [lines] [payments]
//                                             also on a throwaway PostgreSQL database
//   GP_BENCH_ONLY="sales,purchases"           only the named measurements (collections,
//                                             supplier, currency, sales, purchases,
//                                             accounting)
//   GP_BENCH_CHUNKS=5                         chunks each side (3 by default)
//
// Each figure is the report's own data work timed next to the bare statements computing the
// same figures (prepared once, every row read), in alternating chunks (TimeAlternating), with
// min and median of each side and the ratio of the medians:
// - the collections register: every row of the report read through its row source plus its
//   type totals, against the bare join and the bare totals;
// - the supplier payments in lei and in currency: the rows read, against the bare join;
// - the sales and purchase journals: the journal built (its cross-tab over the period's
//   lines), its other rates read (the run warns of them) and every row of the report read,
//   against the bare aggregate of the same sums per document and rate;
// - the accounting summary: TAccountingEntries::Build (ANSW_C and the list of lines without
//   partner written) against the bare aggregate reading the same sums per warehouse and
//   accounts.
#include "bench_engines.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "reports/accounting_journal.h"
#include "reports/payment_registers.h"
#include "reports/vat_journals.h"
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
#include <functional>

namespace {
// An article's group, warehouse and VAT rate all follow from its number, so a document line can
// repeat them without a lookup. Article 27 is in group GR7 and warehouse G7.
constexpr int kWarehouses = 10, kArticles = 5000, kGroups = 20, kClients = 2000, kSuppliers = 200;
const QDate kStart(2025, 1, 1);
constexpr int kDays = 365;

// Runs a prepared statement and hands a failure to the database's error path together with the SQL
// text, so that a bad insert does not pass unnoticed and skew the timings.
void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// Spreads partners and articles over three accounts under one base, by adding a last digit from 0
// to 2: account("411", 7) is 4111. This gives the accounting summary several groups to form.
QString account(const char* base, int i)
{
    return QStringLiteral("%1%2").arg(QString::fromUtf8(base)).arg(i % 3);
}

// Builds the firm in the order the data leans on: warehouses, articles and partners, then document
// headers, their lines and the payments. Later steps work out earlier keys again by formula
// instead of reading them back, so the formulas must stay in step.
void fill(TDatabase& db, int lines, int payments)
{
    // A fixed seed gives the same articles and quantities on every run and on every engine, so
    // figures can be compared.
    QRandomGenerator rnd(7);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)");
    for (int w = 0; w < kWarehouses; ++w) {
        q.bindValue(0, QStringLiteral("G%1").arg(w));
        q.bindValue(1, QStringLiteral("Gestiunea %1").arg(w % 5));  // names repeat
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Coef_TVA\") VALUES (?, ?, ?, ?)");
    // Percentages, picked by article number modulo 5. The document lines further down use the same
    // index, so the VAT on a line agrees with the rate in the catalog.
    const double rates[] = {19, 9, 5, 0, 24};
    for (int a = 0; a < kArticles; ++a) {
        q.bindValue(0, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(1, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        q.bindValue(2, QStringLiteral("Articolul %1").arg(a));
        q.bindValue(3, rates[a % 5]);
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Client\" (\"Cod_client\", \"Nume_client\", \"Cont\", \"Cod_fiscal\") VALUES (?, ?, ?, ?)");
    for (int c = 0; c < kClients; ++c) {
        q.bindValue(0, QStringLiteral("C%1").arg(c));
        q.bindValue(1, QStringLiteral("Clientul %1").arg(c));
        q.bindValue(2, account("411", c));
        q.bindValue(3, QStringLiteral("RO%1").arg(1000 + c));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Furn\" (\"Cod_furnizor\", \"Nume_furnizor\", \"Cont_creditor\", \"Cod_fiscal\") VALUES (?, ?, ?, ?)");
    for (int s = 0; s < kSuppliers; ++s) {
        q.bindValue(0, QStringLiteral("S%1").arg(s));
        q.bindValue(1, QStringLiteral("Furnizorul %1").arg(s));
        q.bindValue(2, account("401", s));
        q.bindValue(3, QStringLiteral("RO%1").arg(5000 + s));
        exec(q, db);
    }
    // Headers: ten lines a document on each side.
    const int outDocs = std::max(1, lines / 2 / 10), inDocs = std::max(1, lines / 2 / 10);
    // The type goes by h % 6. Position 5, BMC, is the one the client test below treats as having
    // none. The sales journal takes FCT and AE, positions 0, 1 and 4, which is half of the issues.
    const char* outTypes[] = {"FCT", "FCT", "CHI", "CF", "AE", "BMC"};
    q.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Client\") "
              "VALUES (?, ?, ?, ?, ?, ?)");
    for (int h = 1; h <= outDocs; ++h) {
        // Dates cycle through the year: header 364 falls on its last day and header 365 is back on
        // the first.
        const QDate d = kStart.addDays(h % kDays);
        const char* t = outTypes[h % 6];
        q.bindValue(0, double(h));
        q.bindValue(1, d);
        q.bindValue(2, double(h));
        q.bindValue(3, QString::fromUtf8(t));
        q.bindValue(4, d);
        // Consumption vouchers and every 50th receipt have no client; a few clients are gone.
        const bool none = h % 6 == 5 || h % 50 == 0;
        // The code runs past the clients that exist: header 2005 gets C2005, which has no row in
        // Client. Reports must keep such documents, and the accounting summary lists them as lines
        // without partner. The typed empty variant writes NULL.
        q.bindValue(5, none ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QStringLiteral("C%1").arg(h % (kClients + 20))));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\", \"Furnizor\") "
              "VALUES (?, ?, ?, ?, ?, ?)");
    for (int h = 1; h <= inDocs; ++h) {
        const QDate d = kStart.addDays(h % kDays);
        q.bindValue(0, double(h));
        q.bindValue(1, d);
        q.bindValue(2, double(h));
        // Every fourth receipt is AE and the rest FCT. Both types pass the journal's filter, so
        // the purchase journal covers all receipts.
        q.bindValue(3, QString::fromUtf8(h % 4 == 0 ? "AE" : "FCT"));
        q.bindValue(4, d);
        // Codes S200 and S201 have no row in Furn, so a few receipts have an unknown supplier, the
        // first being number 200.
        q.bindValue(5, QStringLiteral("S%1").arg(h % (kSuppliers + 2)));
        exec(q, db);
    }
    QSqlQuery o(db.Connection());
    o.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie\", \"Pret_vinzare\", \"TVA\", \"Acciza\", \"Cont_marfa\", \"Cont_cheltuieli\", "
              "\"Cont_TVA_Iesiri\", \"Cont_accize\", \"Cont_adaos\", \"Cont_venituri\") "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Cantitate\", \"Pret_achizitie_lei\", \"TVA\", \"Cont_marfa\", \"Cont_TVA_Intrari\") "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Even numbers become issue lines and odd ones receipt lines, so the two tables grow side by
    // side with half of the lines each.
    for (int i = 0; i < lines; ++i) {
        const bool out = i % 2 == 0;
        const int a = int(rnd.bounded(kArticles));
        // Quantities run from 1 to 10 and prices from 5 to 54; the sale price is 30% higher.
        const double qty = 1 + rnd.bounded(10), price = 5.0 + a % 50, sale = price * 1.3;
        // The rate is a percentage, so rounding before the division by 100 leaves two decimals.
        // Three units of article 1 sold at 7.80 with 9% give 210.6, rounded to 211, so 2.11.
        const double vat = std::round((out ? sale : price) * qty * rates[a % 5]) / 100;
        // Both statements take the same first seven values, bound once through x. From position 7
        // on they differ: an issue has its sale price there, a receipt its VAT.
        QSqlQuery& x = out ? o : q;
        x.bindValue(0, double(1 + (i / 2) % (out ? outDocs : inDocs)));
        // The running number of the whole loop also keeps lines apart within one document.
        x.bindValue(1, double(i));
        x.bindValue(2, QStringLiteral("G%1").arg(a % kWarehouses));
        x.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        x.bindValue(4, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        x.bindValue(5, qty);
        x.bindValue(6, price);
        if (out) {
            x.bindValue(7, sale);
            x.bindValue(8, vat);
            // One article in ten carries excise and the others store NULL, which is why the sums
            // over this column go through COALESCE.
            x.bindValue(9, a % 10 == 0 ? QVariant(1.5) : QVariant(QMetaType(QMetaType::Double)));
            x.bindValue(10, account("371", a));
            x.bindValue(11, QStringLiteral("607"));
            x.bindValue(12, QStringLiteral("4427"));
            x.bindValue(13, QStringLiteral("446"));
            x.bindValue(14, QStringLiteral("378"));
            x.bindValue(15, account("707", a));
        } else {
            x.bindValue(7, vat);
            x.bindValue(8, account("371", a));
            x.bindValue(9, QStringLiteral("4426"));
        }
        exec(x, db);
    }
    // Payments: client payments of the issues (several a document, equal instalments too)
    // and supplier payments of the receipts. Their numbers are written here: the engine's
    // own numbering takes the highest number of the whole table for every row, which on
    // 200,000 rows is most of the firm's building time.
    q.prepare("INSERT INTO \"Clnpay\" (\"Cod_client\", \"Contor_document\", \"Data_platii\", \"Suma\", \"Nrcrt\") VALUES (?, ?, ?, ?, ?)");
    // Payments go round the issues: 200,000 over 50,000 documents give four each.
    for (int p = 0; p < payments; ++p) {
        const int h = 1 + p % outDocs;
        // The same test and the same code formula as for the headers. The collections register
        // joins on document and client together, so a payment with another client than its
        // document would drop out of it.
        const bool none = h % 6 == 5 || h % 50 == 0;
        q.bindValue(0, none ? QString("") : QStringLiteral("C%1").arg(h % (kClients + 20)));
        q.bindValue(1, double(h));
        // Each further round pays a day later: document 10 is paid on day 10, then on day 11. The
        // remainder keeps late documents inside the year, even if that puts a payment before its
        // document.
        q.bindValue(2, kStart.addDays((h + p / outDocs) % kDays));
        q.bindValue(3, 10.0 + p % 7);
        q.bindValue(4, p + 1);
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Splpay\" (\"Cod_furn\", \"Contor_document\", \"Data_platii\", \"Suma\", \"Nrcrt\") VALUES (?, ?, ?, ?, ?)");
    for (int p = 0; p < payments; ++p) {
        const int h = 1 + p % inDocs;
        // Repeats the receipt's supplier formula, missing suppliers included, because the supplier
        // registers match payments on document and supplier.
        q.bindValue(0, QStringLiteral("S%1").arg(h % (kSuppliers + 2)));
        q.bindValue(1, double(h));
        q.bindValue(2, kStart.addDays((h + p / inDocs) % kDays));
        q.bindValue(3, 20.0 + p % 5);
        q.bindValue(4, p + 1);
        exec(q, db);
    }
    // Supplier payments in currency: as many again, in EUR and USD.
    q.prepare("INSERT INTO \"Splvpay\" (\"Cod_furn\", \"Contor_document\", \"Valuta\", \"Data_platii\", \"Suma\", \"NrCtr\") "
              "VALUES (?, ?, ?, ?, ?, ?)");
    for (int p = 0; p < payments; ++p) {
        const int h = 1 + p % inDocs;
        q.bindValue(0, QStringLiteral("S%1").arg(h % (kSuppliers + 2)));
        q.bindValue(1, double(h));
        // Every third payment is in USD and the others in EUR.
        q.bindValue(2, p % 3 == 0 ? QStringLiteral("USD") : QStringLiteral("EUR"));
        q.bindValue(3, kStart.addDays((h + p / inDocs) % kDays));
        q.bindValue(4, 5.0 + p % 5);
        q.bindValue(5, p + 1);
        exec(q, db);
    }
    // Both statements are released before the commit, so neither is still active on the connection
    // when the transaction ends.
    q.finish();
    o.finish();
    tr.Commit();
}

// Reads every row of a bare statement; answers the sum of one column.
double readAll(TDatabase& db, const QString& sql, const QVariantList& params, int sumColumn)
{
    QSqlQuery q(db.Connection());
    // Rows are read once from first to last, so Qt need not keep those already passed. It has to
    // be set before the statement runs.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    exec(q, db);
    double s = 0;
    const int n = q.record().count();
    while (q.next()) {
        // Every column is fetched, not just the summed one, since a report reads whole rows and
        // the bare side should pay for the same values.
        for (int i = 0; i < n; ++i) (void)q.value(i);
        // The column is counted from 0. A NULL, such as the SUM of no rows, adds 0.
        s += q.value(sumColumn).toDouble();
    }
    q.finish();
    return s;
}

// The report's counterpart to readAll: goes through the row source from first to last and adds up
// one field, giving a checksum to set against the bare one. The field's position is looked up
// once, outside the loop.
double walk(TQueryRows& rows, const QString& sumField)
{
    const int f = rows.FieldIndex(sumField);
    double s = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) s += rows.Value(f).toDouble();
    return s;
}

void note(const QString& text)
{
    std::printf("    (%s)\n", qPrintable(text));
    std::fflush(stdout);
}

// Builds the firm in one database and then takes the wanted measurements. They all read the same
// data, so leaving some out does not change what the others see.
void run(TDatabase& db, int lines, int payments, const char* engine)
{
    std::printf("== %s, %d document lines, %d client and %d supplier payments\n", engine, lines, payments, payments);
    CreateStoredSchema(db);
    std::printf("%-40s %9.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines, payments); }));
    // PostgreSQL plans its joins from table statistics, which right after a bulk load may not yet
    // describe the new rows. Gathering them here lets both sides be timed on settled plans.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    settings.VatRateReduced = 9;  // the firm's rates: 0, 9, 19 (5 and 24 are other rates)
    // The end date is counted as part of the period and lies one day past the last generated one:
    // 1 January 2026 against 31 December 2025. Every document and payment is therefore inside.
    const QDate from = kStart, to = kStart.addDays(kDays);

    // Collections register.
    if (BenchWanted("collections")) {
        // Both sums live outside the timed functions and are set anew in each chunk, so the note
        // shows those of the last one.
        double mine = 0, bare = 0;
        // Shared by the row query and the totals query, so both cover the same payments. Client
        // and Cfser are joined loosely: a payment whose client is gone, or whose document has no
        // series, still counts.
        const QString join = QStringLiteral(
            "FROM \"Clnpay\" P JOIN \"Doc_out\" D ON D.\"Contor\" = P.\"Contor_document\" AND COALESCE(D.\"Client\", '') = "
            "COALESCE(P.\"Cod_client\", '') LEFT JOIN \"Cfser\" C ON C.\"Contor\" = P.\"Contor_document\" "
            "LEFT JOIN \"Client\" CL ON CL.\"Cod_client\" = P.\"Cod_client\" "
            "WHERE P.\"Data_platii\" >= ? AND P.\"Data_platii\" <= ?");
        BenchPaired("collections register (rows + totals)", [&] {
            // The form is made inside the timed function, so opening its row source is part of the
            // report's time.
            TCashRepForm form(db, settings, from, to);
            mine = walk(form.Rows(), "Suma");
            // The checksum is the sum of all rows plus the invoice total, so it covers the totals
            // as well as the rows. The bare side adds its FCT sum for the same reason.
            mine += form.Totals().Invoices;
        }, [&] {
            bare = readAll(db,
                           "SELECT P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", C.\"Serie\", P.\"Cod_client\", "
                           "CL.\"Nume_client\", P.\"Suma\", D.\"Explicatie\" " + join +
                               " ORDER BY P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Contor_document\", P.\"Nrcrt\"",
                           {from, to}, 7);
            bare += readAll(db, "SELECT SUM(CASE WHEN D.\"Tip\" = 'FCT' THEN P.\"Suma\" END) " + join, {from, to}, 0);
        });
        note(QStringLiteral("checksums %1 / %2").arg(mine, 0, 'f', 2).arg(bare, 0, 'f', 2));
    }
    // Supplier payments in lei.
    if (BenchWanted("supplier")) {
        double mine = 0, bare = 0;
        BenchPaired("supplier payments in lei (rows)", [&] {
            TSupPayRepForm form(db, settings, from, to);
            mine = walk(form.Rows(), "Suma");
        }, [&] {
            // Uses the report's own conditions, including the match on supplier, and a full sort
            // order, so the database does comparable work. Column 4 is Suma.
            bare = readAll(db,
                           "SELECT P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Suma\", P.\"Comentariu\" "
                           "FROM \"Splpay\" P JOIN \"Doc_in\" D ON D.\"Contor\" = P.\"Contor_document\" AND "
                           "COALESCE(D.\"Furnizor\", '') = COALESCE(P.\"Cod_furn\", '') "
                           "WHERE P.\"Data_platii\" >= ? AND P.\"Data_platii\" <= ? "
                           "ORDER BY P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Contor_document\", P.\"Nrcrt\"",
                           {from, to}, 4);
        });
        note(QStringLiteral("checksums %1 / %2").arg(mine, 0, 'f', 2).arg(bare, 0, 'f', 2));
    }
    // Supplier payments in currency.
    if (BenchWanted("currency")) {
        double mine = 0, bare = 0;
        BenchPaired("supplier payments in currency (rows)", [&] {
            TSupPayValRepForm form(db, settings, from, to);
            // Adds EUR and USD amounts together, which means nothing as money but serves to show
            // that both sides read the same rows.
            mine = walk(form.Rows(), "Suma");
        }, [&] {
            bare = readAll(db,
                           "SELECT P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Suma\", P.\"Valuta\", P.\"Comentariu\" "
                           "FROM \"Splvpay\" P JOIN \"Doc_in\" D ON D.\"Contor\" = P.\"Contor_document\" AND "
                           "COALESCE(D.\"Furnizor\", '') = COALESCE(P.\"Cod_furn\", '') "
                           "WHERE P.\"Data_platii\" >= ? AND P.\"Data_platii\" <= ? "
                           "ORDER BY P.\"Data_platii\", D.\"Tip\", D.\"Data\", D.\"Numar\", P.\"Contor_document\", P.\"Valuta\", P.\"NrCtr\"",
                           {from, to}, 4);
        });
        note(QStringLiteral("checksums %1 / %2").arg(mine, 0, 'f', 2).arg(bare, 0, 'f', 2));
    }
    // VAT journals.
    for (TJournalKind kind : {TJournalKind::Sales, TJournalKind::Purchases}) {
        const bool sales = kind == TJournalKind::Sales;
        if (!BenchWanted(sales ? "sales" : "purchases")) continue;
        double mine = 0, bare = 0;
        // Receipts are valued at their price in lei, issues at the sale price; the name goes into
        // the bare SQL as a column.
        const QString price = sales ? "Pret_vinzare" : "Pret_achizitie_lei";
        BenchPaired(sales ? "sales journal (lines, cross-tab, rows)" : "purchase journal (lines, cross-tab, rows)", [&] {
            TVatJournal journal(db, settings, kind);
            // Build has to come first: the other rates and the form below both read the journal it
            // has filled for this period.
            journal.Build(from, to);
            (void)journal.OtherRates();
            TJournalForm form(journal, from, to);
            mine = walk(form.Rows(), "TotalGen");
        }, [&] {
            // One row per document, with the rates spread over columns: 0, 19 and 9 by name, 5 and
            // 24 gathered under the rest. A line whose article is not in the catalog would have no
            // rate and count only in the last sum, column 14, which is the one compared with
            // TotalGen.
            bare = readAll(db,
                           QStringLiteral(
                               "SELECT D.\"Data\", D.\"Contor\", D.\"Tip\", D.\"Numar\", D.\"%1\", P.\"%2\", P.\"Cod_fiscal\", "
                               "SUM(CASE WHEN C.\"Coef_TVA\" = 0 THEN COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"%3\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" = 19 THEN COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"%3\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" = 19 THEN COALESCE(I.\"TVA\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" = 9 THEN COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"%3\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" = 9 THEN COALESCE(I.\"TVA\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" NOT IN (0, 9, 19) THEN COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"%3\", 0) END), "
                               "SUM(CASE WHEN C.\"Coef_TVA\" NOT IN (0, 9, 19) THEN COALESCE(I.\"TVA\", 0) END), "
                               "SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"%3\", 0) + COALESCE(I.\"TVA\", 0)) "
                               "FROM \"%4\" D JOIN \"%5\" I ON I.\"Contor\" = D.\"Contor\" "
                               "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = I.\"Cod_grupa\" AND C.\"Cod\" = I.\"Cod_articol\" "
                               "LEFT JOIN \"%6\" P ON P.\"%7\" = D.\"%1\" "
                               "WHERE D.\"Data\" >= ? AND D.\"Data\" <= ? AND D.\"Tip\" IN (?, ?) "
                               "GROUP BY D.\"Data\", D.\"Contor\", D.\"Tip\", D.\"Numar\", D.\"%1\", P.\"%2\", P.\"Cod_fiscal\" "
                               "ORDER BY D.\"Data\", D.\"Contor\"")
                               .arg(sales ? "Client" : "Furnizor", sales ? "Nume_client" : "Nume_furnizor", price,
                                    sales ? "Doc_out" : "Doc_in", sales ? "Item_out" : "Item_in", sales ? "Client" : "Furn",
                                    sales ? "Cod_client" : "Cod_furnizor"),
                           {from, to, "AE", "FCT"}, 14);
        });
        note(QStringLiteral("checksums %1 / %2").arg(mine, 0, 'f', 2).arg(bare, 0, 'f', 2));
    }
    // Accounting summary.
    if (BenchWanted("accounting")) {
        double mine = 0, bare = 0;
        BenchPaired("accounting summary into ANSW_C", [&] {
            // Each chunk builds the whole summary again, so writing the result tables is part of
            // the program's time, while the bare side only reads.
            TAccountingEntries e(db, settings);
            e.Build(from, to);
        }, [&] {
            // Issues first, grouped by warehouse and the accounts involved. The CASE gives a
            // document without a known client its own group, since those have to be listed one by
            // one, while all others collapse into their accounts. Column 9 is the sale value.
            bare = readAll(db,
                           "SELECT COALESCE(I.\"Cod_gestiune\", ''), COALESCE(C.\"Cont\", ''), COALESCE(I.\"Cont_marfa\", ''), "
                           "COALESCE(I.\"Cont_cheltuieli\", ''), COALESCE(I.\"Cont_TVA_Iesiri\", ''), COALESCE(I.\"Cont_accize\", ''), "
                           "COALESCE(I.\"Cont_adaos\", ''), COALESCE(I.\"Cont_venituri\", ''), "
                           "CASE WHEN C.\"Cod_client\" IS NULL THEN D.\"Contor\" END, "
                           "SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_vinzare\", 0)), "
                           "SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_achizitie\", 0)), "
                           "SUM(COALESCE(I.\"TVA\", 0)), SUM(COALESCE(I.\"Acciza\", 0)) "
                           "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
                           "LEFT JOIN \"Client\" C ON C.\"Cod_client\" = D.\"Client\" "
                           "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? "
                           "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8, 9",
                           {from, to}, 9);
            // Receipts follow in a second statement, grouped the same way with the supplier's
            // account, and their purchase value is added to the sale value above. VAT is read on
            // both sides but is not part of this sum.
            bare += readAll(db,
                            "SELECT COALESCE(I.\"Cod_gestiune\", ''), COALESCE(I.\"Cont_marfa\", ''), "
                            "COALESCE(I.\"Cont_TVA_Intrari\", ''), COALESCE(F.\"Cont_creditor\", ''), "
                            "CASE WHEN F.\"Cod_furnizor\" IS NULL THEN D.\"Contor\" END, "
                            "SUM(COALESCE(I.\"Cantitate\", 0) * COALESCE(I.\"Pret_achizitie_lei\", 0)), SUM(COALESCE(I.\"TVA\", 0)) "
                            "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
                            "LEFT JOIN \"Furn\" F ON F.\"Cod_furnizor\" = D.\"Furnizor\" "
                            "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? "
                            "GROUP BY 1, 2, 3, 4, 5",
                            {from, to}, 5);
        });
        {
            // Reads back what the last timed Build left in the table, without building again. It
            // runs after the measurement so that this query is not charged to the program's side.
            TAccountingEntries e(db, settings);
            mine = db.ScalarRaw("SELECT SUM(\"Valoare\") FROM " + e.TableRef(TAccountingEntries::AnswerTable)).toDouble();
        }
        note(QStringLiteral("sums %1 / %2").arg(mine, 0, 'f', 2).arg(bare, 0, 'f', 2));
    }
}
}  // namespace

int main(int argc, char** argv)
{
    // The report forms need the application object, so it exists before any database is opened.
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int payments = argc > 2 ? std::atoi(argv[2]) : 200000;
    // An error while building or measuring ends the run with its message and exit code 1, so a
    // script can tell a failed run from a finished one.
    try {
        ForEachBenchSession("gp_ledger_bench", [&](TDatabase& db, const char* engine) { run(db, lines, payments, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
