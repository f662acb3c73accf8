// Stock per lot and agent, total stock per warehouse, critical stock and the cross-tab.
//
//   stock_totals_bench [lines] [keys]   SQLite in a temporary directory (default 1,000,000
//                                       document lines, 200,000 stock keys: 10 warehouses x
//                                       20,000 articles, agents and lots on the lines)
//   GP_BENCH_PG="host=... port=... user=..." stock_totals_bench
//                                       also on a throwaway PostgreSQL database
//
//   GP_BENCH_ONLY="crosstab"            only the named measurements (agent, lot, total,
//                                       critical, crosstab; the firm is built only for the
//                                       first four)
//   GP_BENCH_CHUNKS=5                   chunks each side (3 by default)
//
// For each report family the program's way (answer table built, report rows read with
// their computed values, as the report reads them) is timed next to the bare aggregate query
// computing the same figures in one statement, every row read; the cross-tab of 100,000 rows
// into 250 columns next to one grouped query plus the prepared inserts of its rows. The two
// run in alternating chunks (TimeAlternating); min and median of each side, and the ratio.
#include "bench_engines.h"
#include "controls/cross_tab.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "platform/db/statement.h"
#include "reports/stock_at_date.h"
#include "reports/stock_reports.h"
#include "reports/total_stock.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {
// The two counts are used differently: kAgents = 8 includes the blank agent 0, leaving A1 to A7,
// while kLots = 3 excludes the blank one, so fill() draws lots 0 to 3 and writes 0 as blank.
constexpr int kWarehouses = 10, kGroups = 20, kAgents = 8, kLots = 3;

// Hands a failed execute to the database's raiseError with the statement text, so the callers
// below do not test results themselves.
void exec(QSqlQuery& q, TDatabase& db)
{
    if (!q.exec()) db.raiseError(q.lastError(), q.lastQuery());
}

// Zero padding to six digits, 7 giving A000007, makes text order match numeric order up to
// 999,999.
QString article(int a) { return QStringLiteral("A%1").arg(a, 6, 10, QChar('0')); }
QString agent(int i) { return i == 0 ? QString() : QStringLiteral("A%1").arg(i); }  // agent 0: none

// Key k stands for warehouse k / articles and article k % articles. With 200,000 keys there are
// 20,000 articles, so key 45,007 is warehouse G2, article A005007, group GR7. keys is taken as a
// multiple of kWarehouses, which keeps the warehouses within G0 to G9. Stock rows and document
// lines use the same mapping and must stay in step.
void fill(TDatabase& db, int lines, int keys)
{
    const int articles = keys / kWarehouses;
    // The fixed seed gives every engine and every run the same firm. Adding, removing or
    // reordering a draw changes all the data generated after it.
    QRandomGenerator rnd(42);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Gest\" (\"Cod\", \"Denumire\") VALUES (?, ?)");
    // Stock is still written for the warehouse skipped here, so the bare queries need a LEFT JOIN
    // on "Gest" to keep its rows, with an empty name.
    for (int w = 0; w < kWarehouses; ++w) {
        if (w == 3) continue;  // one warehouse missing from the table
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
    q.prepare("INSERT INTO \"User\" (\"Init\", \"Name\") VALUES (?, ?)");
    // Starts at 1 because agent(0) is the blank agent and has no user row.
    for (int u = 1; u < kAgents; ++u) {
        q.bindValue(0, agent(u));
        q.bindValue(1, QStringLiteral("Agentul %1").arg(u));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Descriere\", \"Unitate_masura\", \"Pret_vinzare\", "
              "\"Moneda\", \"Stock_minim\") VALUES (?, ?, ?, ?, 'buc', ?, ?, ?)");
    for (int a = 0; a < articles; ++a) {
        q.bindValue(0, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(1, article(a));
        q.bindValue(2, QStringLiteral("Articolul %1").arg(a));
        // Even-numbered articles get a NULL description, so sorting and grouping by description
        // also meet missing values.
        q.bindValue(3, a % 2 ? QVariant(QStringLiteral("descriere %1").arg(a)) : QVariant(QMetaType(QMetaType::QString)));
        q.bindValue(4, 10.0 + a % 90);
        // Every third article is priced in EUR. The others have a NULL currency, which falls to
        // the ELSE 1 branch of the rate in the bare queries.
        q.bindValue(5, a % 3 == 0 ? QVariant(QStringLiteral("EUR")) : QVariant(QMetaType(QMetaType::QString)));
        // Minimum stock runs from 0 to 399, while an article's ten warehouse quantities of 0 to 59
        // add up to about 295 on average. The critical stock report therefore selects a part of
        // the catalogue rather than all or none of it.
        q.bindValue(6, double(a % 400));
        exec(q, db);
    }
    q.prepare("INSERT INTO \"Curs\" (\"Valuta\", \"Data\", \"Curs\") VALUES (?, ?, ?)");
    // The EUR rate 4.97 is repeated as a literal in agentSql and lotSql. Change all three
    // together, or the two sides of the check figures drift apart.
    for (const auto& [c, r] : {std::pair{"EUR", 4.97}, std::pair{"USD", 4.5}}) {
        q.bindValue(0, QString::fromLatin1(c));
        q.bindValue(1, QDate(2025, 1, 1));
        q.bindValue(2, r);
        exec(q, db);
    }
    // The current stock: one row per key.
    q.prepare("INSERT INTO \"Stoc\" (\"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", \"Pret_achizitie\", \"Lot\", \"Agent\", "
              "\"Cantitate\") VALUES (?, ?, ?, ?, '', '', ?)");
    for (int k = 0; k < keys; ++k) {
        const int a = k % articles;
        q.bindValue(0, QStringLiteral("G%1").arg(k / articles));
        q.bindValue(1, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(2, article(a));
        // The price depends on the article alone, and the opening lines, receipts and issues below
        // use the same formula. Movements of one article thus share a price group and net against
        // each other instead of splitting by price.
        q.bindValue(3, 5.0 + a % 50);
        q.bindValue(4, double(rnd.bounded(60)));
        exec(q, db);
    }

    const int headers = 10000;
    q.prepare("INSERT INTO \"Doc_in\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, 'FCT', ?)");
    // Header -1 has no date and carries the opening stock. unionOf() admits it through its IS NULL
    // test on "Doc_in", whatever the report date.
    q.bindValue(0, -1.0);
    q.bindValue(1, QVariant(QMetaType(QMetaType::QDate)));
    q.bindValue(2, -1.0);
    exec(q, db);
    QSqlQuery o(db.Connection());
    o.prepare("INSERT INTO \"Doc_out\" (\"Contor\", \"Data_inregistrarii\", \"Tip\", \"Numar\") VALUES (?, ?, 'FCT', ?)");
    for (int h = 1; h <= headers; ++h) {
        // Dates cycle through 700 days from 1 January 2025. The report date in run(), 1 September
        // 2025, is day 243, so 3,616 of the 10,000 headers fall on or before it and the date
        // filter has real work to do.
        const QDate d = QDate(2025, 1, 1).addDays(h % 700);
        for (QSqlQuery* x : {&q, &o}) {
            x->bindValue(0, double(h));
            x->bindValue(1, d);
            x->bindValue(2, double(h));
            exec(*x, db);
        }
    }
    q.prepare("INSERT INTO \"Item_in\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Lot\", \"Agent\", \"Cantitate\", \"Pret_achizitie_lei\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    o.prepare("INSERT INTO \"Item_out\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", \"Cod_articol\", "
              "\"Lot\", \"Agent\", \"Cantitate\", \"Pret_achizitie\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QVariant none(QMetaType(QMetaType::QString));
    // Counts the lines of both loops together. By default 200,000 opening lines are followed by
    // 800,000 movements; if lines is not above keys, the second loop does not run at all.
    int n = 0;
    // Initial stock: one line per key; then receipts and issues spread over the headers.
    for (int k = 0; k < keys && n < lines; ++k, ++n) {
        const int a = k % articles;
        q.bindValue(0, -1.0);
        q.bindValue(1, double(k + 1));
        q.bindValue(2, QStringLiteral("G%1").arg(k / articles));
        q.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        q.bindValue(4, article(a));
        q.bindValue(5, none);
        q.bindValue(6, none);
        q.bindValue(7, 100.0);
        q.bindValue(8, 5.0 + a % 50);
        exec(q, db);
    }
    for (int i = 0; n < lines; ++i, ++n) {
        // Three receipts for every two issues. As 10,000 headers is a multiple of 5, a given
        // header number always falls on the same side: 1, 2 and 3 receive only "Item_in" lines, 4
        // and 5 only "Item_out" lines.
        const bool in = i % 5 < 3;
        const int k = int(rnd.bounded(keys));
        const int a = k % articles;
        const int lot = int(rnd.bounded(kLots + 1));
        const QString ag = agent(int(rnd.bounded(kAgents)));
        QSqlQuery& x = in ? q : o;
        x.bindValue(0, double(1 + i % headers));
        // Numbering from 1,000,000 keeps these line counters apart from the opening lines, which
        // use 1 to 200,000 by default.
        x.bindValue(1, double(1000000 + i));
        x.bindValue(2, QStringLiteral("G%1").arg(k / articles));
        x.bindValue(3, QStringLiteral("GR%1").arg(a % kGroups));
        x.bindValue(4, article(a));
        // Blank lots and agents written both ways, as old data has them.
        x.bindValue(5, lot == 0 ? (i % 2 ? QVariant(QString("")) : none) : QVariant(QStringLiteral("L%1").arg(lot)));
        x.bindValue(6, ag.isEmpty() ? (i % 2 ? QVariant(QString("")) : none) : QVariant(ag));
        // Receipts bring 1 to 10 pieces and issues take 1 to 6, so on average more comes in than
        // goes out.
        x.bindValue(7, double(1 + rnd.bounded(in ? 10 : 6)));
        x.bindValue(8, 5.0 + a % 50);
        exec(x, db);
    }
    q.finish();
    o.finish();
    tr.Commit();
}

// Reads every row and value of a report's rows, as the report does.
double walk(TReportDataSource& rows, const QString& field)
{
    // The field is looked up once, before the loop; each row is then asked for this one value. A
    // report without rows answers 0.
    const int f = rows.FieldIndex(field);
    double sum = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) sum += rows.Value(f).toDouble();
    return sum;
}

// One statement with its every row read; answers the sum of one column.
double bare(TDatabase& db, const QString& sql, const QVariantList& params, int column)
{
    QSqlQuery q(db.Connection());
    // Forward-only reading spares the driver from keeping rows already passed, so the timing is
    // not loaded with a cache nobody uses.
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    exec(q, db);
    double sum = 0;
    const int n = q.record().count();
    while (q.next()) {
        // Fetches each column, not just the summed one, so that the cost of delivering the whole
        // row counts in the bare time.
        for (int i = 0; i < n; ++i) (void)q.value(i);
        sum += q.value(column).toDouble();
    }
    q.finish();
    return sum;
}

// Builds the movements up to a date as one row set: a receipt puts its quantity in qi and 0 in qo,
// an issue the reverse, so SUM(qi - qo) is the balance. A receipt of 10 and an issue of 4 give 6.
// The flags add the agent and lot columns; price chooses whether a missing price is read as 0 or
// stays NULL.
QString unionOf(bool agentKey, bool lotKey, bool price)
{
    // Both halves take their key columns from here because UNION ALL matches columns by position;
    // only the name of the price field differs. COALESCE folds NULL and empty lots or agents into
    // one group.
    auto keys = [&](const char* priceField) {
        QString k = "COALESCE(I.\"Cod_gestiune\", '') AS g, COALESCE(I.\"Cod_grupa\", '') AS gr, COALESCE(I.\"Cod_articol\", '') AS a";
        if (price) k += QStringLiteral(", COALESCE(I.\"%1\", 0) AS p").arg(QString::fromLatin1(priceField));
        else k += QStringLiteral(", I.\"%1\" AS p").arg(QString::fromLatin1(priceField));
        if (lotKey) k += ", COALESCE(I.\"Lot\", '') AS l";
        if (agentKey) k += ", COALESCE(I.\"Agent\", '') AS ag";
        return k;
    };
    // There are two placeholders, one per half, so the date must be bound twice. An undated
    // receipt document is included, whereas an undated issue fails the comparison and is left out.
    return QStringLiteral("SELECT %1, 0 AS qo, I.\"Cantitate\" AS qi FROM \"Item_in\" I JOIN \"Doc_in\" D ON D.\"Contor\" = I.\"Contor\" "
                          "WHERE (D.\"Data_inregistrarii\" <= ? OR D.\"Data_inregistrarii\" IS NULL) "
                          "UNION ALL SELECT %2, I.\"Cantitate\", 0 FROM \"Item_out\" I JOIN \"Doc_out\" D ON D.\"Contor\" = I.\"Contor\" "
                          "WHERE D.\"Data_inregistrarii\" <= ?")
        .arg(keys("Pret_achizitie_lei"), keys("Pret_achizitie"));
}

void crossTabBench(TDatabase& db, TDatabase& priv)
{
    // 100,000 rows: 2,000 row keys, 250 column values.
    priv.CreateTable("CTSRC", ParseFieldDefs("R A8, C A4, V N"), {});
    {
        // The inner block frees the 100,000 source rows before timing starts. Each row key gets 50
        // consecutive rows with random columns, so a column can repeat within a key and its values
        // have to be summed.
        QRandomGenerator rnd(7);
        std::vector<QVariantList> rows;
        for (int i = 0; i < 100000; ++i)
            rows.push_back({QStringLiteral("R%1").arg(i / 50, 5, 10, QChar('0')), QStringLiteral("C%1").arg(rnd.bounded(250), 3, 10, QChar('0')),
                            double(rnd.bounded(1000)) / 10});
        ExecBatch(db, "INSERT INTO " + priv.TableRef("CTSRC") + " VALUES (?, ?, ?)", rows);
    }
    // Set by the cross-tab side on each chunk and printed once the pair has finished.
    int cols = 0;
    BenchPaired("cross-tab of 100,000 rows", [&] {
        TCrossTab ct;
        ct.SetSourceDBName("BNV_PRIV");
        ct.SourceTable = "CTSRC";
        ct.RowLabelFields = "R";
        ct.ColLabelField = "C";
        ct.ValueFields = "V";
        ct.Open();
        cols = ct.ColCount();
    },
    // The same by hand: one grouped query, one table of 251 fields, one prepared insert per row.
    [&] {
        QStringList names{"\"R\" VARCHAR(8)"}, marks{"?"};
        for (int c = 0; c < 250; ++c) {
            names << QStringLiteral("\"V.C%1\" DOUBLE PRECISION").arg(c, 3, 10, QChar('0'));
            marks << "?";
        }
        const QString table = priv.TableRef("CTPLAIN");
        // The bare side runs once per chunk, so the table left by the previous chunk has to go
        // first.
        db.ExecRaw("DROP TABLE IF EXISTS " + table);
        db.ExecRaw("CREATE " + QString(db.IsSQLite() ? "TABLE " : "TEMPORARY TABLE ") + table + " (" + names.join(", ") + ")");
        TTransaction tr(db);
        QSqlQuery ins(db.Connection());
        ins.prepare("INSERT INTO " + table + " VALUES (" + marks.join(", ") + ")");
        QSqlQuery q(db.Connection());
        // The inserts run on the same connection while this result is still being read. On
        // PostgreSQL, forward-only mode fetches rows as they are needed and another statement
        // would lose the rest, so there the whole result is buffered.
        q.setForwardOnly(db.IsSQLite());
        // flush() depends on this ordering: the rows of one key must arrive together, since a
        // change of "R" is what closes a row.
        q.prepare("SELECT \"R\", \"C\", SUM(\"V\") FROM " + priv.TableRef("CTSRC") + " GROUP BY \"R\", \"C\" ORDER BY \"R\"");
        exec(q, db);
        QString current;
        QVariantList values;
        // Writes the collected row. The empty check covers the first call, made when the first key
        // appears and nothing has been gathered yet.
        auto flush = [&] {
            if (current.isEmpty()) return;
            ins.bindValue(0, current);
            for (int c = 0; c < 250; ++c) ins.bindValue(c + 1, values[c]);
            exec(ins, db);
        };
        while (q.next()) {
            const QString r = q.value(0).toString();
            if (r != current) {
                flush();
                current = r;
                // Starts the new key with 250 invalid variants, so columns without a source row
                // are inserted as NULL instead of keeping the previous key's figures.
                values = QVariantList(250);
            }
            // The digits after the C are the column position: C007 goes to values[7], bound as
            // parameter 8 because parameter 0 is the row key.
            values[q.value(1).toString().mid(1).toInt()] = q.value(2);
        }
        // No later key follows the last one to trigger its insert, so it is written here.
        flush();
        q.finish();
        ins.finish();
        tr.Commit();
    });
    std::printf("    (%d columns; bare: one grouped query + the inserts)\n", cols);
}

void run(TDatabase& db, int lines, int keys, const char* engine)
{
    std::printf("== %s, %d document lines, %d stock keys\n", engine, lines, keys);
    CreateStoredSchema(db);
    TDatabase& priv = *db.PrivateDatabase();
    // The cross-tab fills its own source table, so it can run without the costly firm.
    if (!BenchWanted("agent") && !BenchWanted("lot") && !BenchWanted("total") && !BenchWanted("critical")) {
        crossTabBench(db, priv);
        return;
    }
    std::printf("%-44s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, lines, keys); }));
    // Refreshes the PostgreSQL planner's statistics after the bulk load; otherwise it could plan
    // the joins from outdated row counts.
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    TSettings settings;
    // The same threshold is written as a literal in eps below; the two must agree for both sides
    // to drop the same near-zero balances.
    settings.StockEpsilon = 0.0001;
    const QDate date(2025, 9, 1);
    const QVariantList dates{date, date};
    const QString eps = QStringLiteral("(SUM(qi - qo) < -0.0001 OR SUM(qi - qo) > 0.0001)");
    // Each chunk overwrites these sums, so the figures printed are those of the last chunk. They
    // are shown side by side for the reader to compare; a difference does not stop the run.
    double check = 0, checkBare = 0;
    auto checks = [&](const char* what) { std::printf("    (%s %.0f / %.0f)\n", what, check, checkBare); };

    // ---- per agent and lot: ANSW_ST by agent and lot, the report's rows with their values
    if (BenchWanted("agent")) {
        // bare() picks the sale value by position: vv is column 8, counting from 0. Inserting a
        // column before it means changing that index too.
        const QString agentSql =
            "SELECT S.ag, S.g, S.gr, S.a, S.p, S.l, SUM(qi - qo) AS q, SUM(qi - qo) * S.p AS v, "
            "SUM(qi - qo) * C.\"Pret_vinzare\" * (CASE WHEN C.\"Moneda\" = 'EUR' THEN 4.97 ELSE 1 END) AS vv, "
            "C.\"Denumire\", C.\"Unitate_masura\", G.\"Denumire\", R.\"Denumire\", U.\"Name\" "
            "FROM (" + unionOf(true, true, true) + ") S "
            "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = S.gr AND C.\"Cod\" = S.a LEFT JOIN \"Gest\" G ON G.\"Cod\" = S.g "
            "LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = S.gr LEFT JOIN \"User\" U ON U.\"Init\" = S.ag "
            "GROUP BY S.ag, S.g, S.gr, S.a, S.p, S.l, C.\"Pret_vinzare\", C.\"Moneda\", C.\"Denumire\", C.\"Unitate_masura\", "
            "G.\"Denumire\", R.\"Denumire\", U.\"Name\" HAVING " + eps +
            " ORDER BY S.ag, S.g, S.gr, S.a, S.p, S.l";
        BenchPaired("stock per agent and lot", [&] {
            // The form is given only the database and settings, so the answer table has to be
            // built before the form reads it. The build sits inside the timed part, since the bare
            // query computes its balances there as well.
            TStockAtDate s(db, settings);
            if (!s.BuildByAgent(date, {}, {}, true).Ok()) throw std::runtime_error("no stock");
            TQrAgLotRep form(db, settings);
            check = walk(form.Rows(), "VVal");
        }, [&] { checkBare = bare(db, agentSql, dates, 8); });
        checks("sale value");
    }

    // ---- per lot in currency (the prices of one lot added together)
    if (BenchWanted("lot")) {
        // The epsilon test applies per price, in the inner query, before the prices of a lot are
        // added. Balances of +5 and -5 at two prices would both pass and leave a lot row with
        // quantity 0. The value in lei is column 5.
        const QString lotSql =
            "SELECT X.g, X.gr, X.a, X.l, SUM(X.q), SUM(X.q) * X.pv * (CASE WHEN X.m = 'EUR' THEN 4.97 ELSE 1 END), X.den, X.um FROM ("
            "SELECT S.g, S.gr, S.a, S.p, S.l, SUM(qi - qo) AS q, C.\"Pret_vinzare\" AS pv, C.\"Moneda\" AS m, C.\"Denumire\" AS den, "
            "C.\"Unitate_masura\" AS um FROM (" + unionOf(false, true, true) + ") S "
            "LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = S.gr AND C.\"Cod\" = S.a "
            "GROUP BY S.g, S.gr, S.a, S.p, S.l, C.\"Pret_vinzare\", C.\"Moneda\", C.\"Denumire\", C.\"Unitate_masura\" HAVING " + eps +
            ") X GROUP BY X.g, X.gr, X.a, X.l, X.pv, X.m, X.den, X.um ORDER BY X.g, X.gr, X.a, X.l";
        BenchPaired("stock per lot in currency", [&] {
            TStockAtDate s(db, settings);
            if (!s.BuildWithLots(date, {}).Ok()) throw std::runtime_error("no stock");
            TQrStValLotRep form(db, settings);
            check = walk(form.Rows(), "ValoareLei");
        }, [&] { checkBare = bare(db, lotSql, dates, 5); });
        checks("value in lei");
    }

    // ---- total stock with the warehouse columns
    if (BenchWanted("total")) {
        // These sums follow group, article, total and value, so G0 lands in column 4, the one
        // bare() adds up.
        QString perWarehouse;
        for (int w = 0; w < 4; ++w)
            perWarehouse += QStringLiteral(", SUM(CASE WHEN T.g = 'G%1' THEN T.q ELSE 0 END)").arg(w);
        // Near-zero balances are dropped per warehouse and article in the inner query, before the
        // warehouses are totalled; the total itself is not filtered.
        const QString totalSql =
            "SELECT T.gr, T.a, SUM(T.q), SUM(T.q) * C.\"Pret_vinzare\"" + perWarehouse +
            ", C.\"Denumire\", C.\"Descriere\", C.\"Unitate_masura\", R.\"Denumire\" FROM ("
            "SELECT S.g, S.gr, S.a, SUM(qi - qo) AS q FROM (" + unionOf(false, false, true) + ") S GROUP BY S.g, S.gr, S.a HAVING " + eps +
            ") T LEFT JOIN \"Catalog\" C ON C.\"Grupa\" = T.gr AND C.\"Cod\" = T.a LEFT JOIN \"Grup\" R ON R.\"Cod_grupa\" = T.gr "
            "GROUP BY T.gr, T.a, C.\"Pret_vinzare\", C.\"Denumire\", C.\"Descriere\", C.\"Unitate_masura\", R.\"Denumire\" "
            "ORDER BY T.gr, C.\"Denumire\", C.\"Descriere\", T.a";
        BenchPaired("total stock with warehouse columns", [&] {
            TStockAtDate s(db, settings);
            if (!s.BuildTotal(date).Ok()) throw std::runtime_error("no stock");
            // Declared before the form that receives it, so it is destroyed after the form. Its
            // columns are opened once the total stock has been built.
            TCrossTab ct;
            OpenWarehouseColumns(ct);
            TTotalStockRepUSD form(db, settings, {"Denumire", "Descriere"}, ct);
            check = walk(form.Rows(), "G1");
        }, [&] { checkBare = bare(db, totalSql, dates, 4); });
        checks("first warehouse");
    }

    // ---- critical stock
    if (BenchWanted("critical")) {
        // Starts from the catalogue, so an article with no "Stoc" rows counts as 0 and can still
        // be critical. With a minimum of 300, a total of 299 is below 299.9999 and is listed,
        // while 300 is not. Only current stock is read, no document lines.
        const QString criticalSql =
            "SELECT C.\"Grupa\", C.\"Cod\", C.\"Denumire\", C.\"Unitate_masura\", C.\"Stock_minim\", COALESCE(S.t, 0), G.\"Denumire\" "
            "FROM \"Catalog\" C LEFT JOIN (SELECT \"Cod_grupa\", \"Cod_articol\", SUM(\"Cantitate\") AS t FROM \"Stoc\" "
            "GROUP BY \"Cod_grupa\", \"Cod_articol\") S ON S.\"Cod_grupa\" = C.\"Grupa\" AND S.\"Cod_articol\" = C.\"Cod\" "
            "LEFT JOIN \"Grup\" G ON G.\"Cod_grupa\" = C.\"Grupa\" WHERE COALESCE(S.t, 0) < C.\"Stock_minim\" - ? "
            "ORDER BY G.\"Denumire\", C.\"Cod\"";
        BenchPaired("critical stock", [&] {
            TRepStMinForm form(db, settings);
            check = walk(form.Rows(), "Ctot");
        }, [&] { checkBare = bare(db, criticalSql, {settings.StockEpsilon}, 5); });
        checks("quantity");
    }

    if (BenchWanted("crosstab")) crossTabBench(db, priv);
    // Pushes out this engine's results before the next one starts, which matters when output goes
    // to a file or pipe and is buffered.
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int keys = argc > 2 ? std::atoi(argv[2]) : 200000;
    // Database errors and the "no stock" exceptions that get this far end the program with exit
    // code 1, without going on to further engines.
    try {
        ForEachBenchSession("gp_totals_bench", [&](TDatabase& db, const char* engine) { run(db, lines, keys, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
