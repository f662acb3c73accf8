// The current-stock browser and document search on big tables.
//
//   stock_browser_bench [stock rows] [working dir]
//        default 1,000,000 stock rows in one warehouse (10 purchase prices per article),
//        a warehouse of 1,000 rows beside it, and 1,000,000 issue lines in 100,000
//        documents; a working dir holding "gestiune.pg" runs it on PostgreSQL.
//
// For each task it prints the program's time, the time of the same statement prepared
// once by plain SQL, their ratio (medians of 5 runs) and the engine's plan: the first
// screen of the browser in each sort order (timed alternately with the statement, 9 runs
// each, min and median; on the small warehouse the time must not grow with the table), a type-ahead jump, a price search, and the next document by
// number, article, explanation and price.
#include "bench_engines.h"
#include "documents/document_search.h"
#include "stock/stock_browser.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
// Times f run by run and returns the middle value after sorting: index 2 of 5, so one slow first
// run does not shift the result. An even count takes the upper of the two middle values; runs must
// be at least 1.
double medianMs(const std::function<void()>& f, int runs = 5)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) t.push_back(BenchMs(f));
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Prints 0.00 as the ratio when the plain time is zero, which avoids a division by zero.
void report(const QString& what, double ours, double plain)
{
    std::printf("%-46s ours %9.3f ms   plain SQL %9.3f ms   ratio %5.2f\n", qPrintable(what), ours, plain, plain > 0 ? ours / plain : 0.0);
    std::fflush(stdout);
}

// A statement prepared once; each call runs it, reading every row.
std::function<void()> plainRun(TDatabase& db, const QString& sql, const QVariantList& params)
{
    // Shared ownership keeps the prepared query alive after this function returns and lets
    // std::function copy the closure without copying the query. The database is captured by
    // reference, so it must outlive the returned function.
    auto q = std::make_shared<QSqlQuery>(db.Connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) db.raiseError(q->lastError(), sql);
    return [&db, q, sql, params] {
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            // fill() stores document dates as ISO text, and SQLite compares them as text, so a
            // date goes in as '2020-01-01' there; PostgreSQL gets a real date.
            q->bindValue(i, db.IsSQLite() && v.typeId() == QMetaType::QDate ? QVariant(v.toDate().toString(Qt::ISODate)) : v);
        }
        if (!q->exec()) db.raiseError(q->lastError(), sql);
        while (q->next()) {
        }
        // Ends the cursor but keeps the statement prepared for the next run.
        q->finish();
    };
}

// The statement is prepared before the clock starts, so the median covers binding, execution and
// reading only.
double plainMs(TDatabase& db, const QString& sql, const QVariantList& params) { return medianMs(plainRun(db, sql, params)); }

// The program's way and the plain statement in alternating runs (min and median of each).
void reportPaired(const QString& what, const std::function<void()>& ours, TDatabase& db, const QString& sql, const QVariantList& params)
{
    const std::function<void()> plain = plainRun(db, sql, params);
    PrintPaired(qPrintable(what), TimeAlternating(9, [&](int) { ours(); }, [&](int) { plain(); }));
}

// Writes a value as SQL text: numbers bare, dates as quoted ISO, everything else quoted with inner
// quotes doubled, so O'Neil becomes 'O''Neil'. A null of a text type comes out as an empty string.
QString literal(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) return v.toString();
    if (v.typeId() == QMetaType::QDate) return "'" + v.toDate().toString(Qt::ISODate) + "'";
    return "'" + v.toString().replace("'", "''") + "'";
}

// The engine's plan (PostgreSQL is asked with the values written in, as it does not
// prepare EXPLAIN).
void plan(TDatabase& db, const QString& what, QString sql, const QVariantList& params)
{
    QStringList lines;
    if (db.IsSQLite()) {
        // Column 3 of SQLite's EXPLAIN QUERY PLAN holds the readable step; the ones before it are
        // ids.
        QSqlQuery q = db.ExecRaw("EXPLAIN QUERY PLAN " + sql, params);
        while (q.next()) lines << q.value(3).toString();
    } else {
        // Each value replaces the first question mark left, so values must come in placeholder
        // order and the statement may hold no other question mark. Values beyond the last
        // placeholder are ignored. The text is a by-value copy, so the caller's statement stays as
        // it was.
        for (const QVariant& v : params) {
            const qsizetype k = sql.indexOf('?');
            if (k < 0) break;
            sql.replace(k, 1, literal(v));
        }
        QSqlQuery q = db.ExecRaw("EXPLAIN " + sql);
        while (q.next()) lines << q.value(0).toString().trimmed();
    }
    std::printf("  plan of %s:\n", qPrintable(what));
    for (const QString& l : lines) std::printf("    %s\n", qPrintable(l));
}

// Zero padding makes text order equal to number order: 777 gives A0000777.
QString article(int i) { return QStringLiteral("A%1").arg(i, 7, 10, QChar('0')); }
QString groupOf(int i) { return QStringLiteral("GR%1").arg(i % 40); }
// Names spread over the alphabet in an order unrelated to the codes.
QString nameOf(int i)
{
    // Mixed case and Romanian letters make the name order depend on the collation.
    static const char* const words[] = {"ceai", "Cafea", "zahar", "Ăluat", "mere", "Pere", "ţelină", "orez", "Faina", "sare"};
    // Unsigned multiplication wraps by definition, so names are the same in every run: 0 gives
    // "ceai 0", 1 gives "Cafea 35761". The word index is also the number's last digit, so each
    // "Pere" name ends in 5.
    const unsigned h = unsigned(i) * 2654435761u;
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(words[h % 10]), QString::number(h % 100000));
}

// Gives each article ten G1 rows, and the first hundred articles ten G2 rows too, then writes ten
// issue lines per document. A size of 1,000,000 makes 100,000 articles and 100,000 documents.
void fill(TDatabase& db, int stockRows)
{
    const int articles = std::max(1, stockRows / 10);
    TTransaction tr(db);
    QSqlQuery cat(db.Connection());
    cat.prepare(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Pret_vinzare", "Moneda") VALUES (?, ?, ?, 'buc', ?, 'LEI'))");
    QSqlQuery st(db.Connection());
    st.prepare(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent", "Cantitate") VALUES (?, ?, ?, ?, '', '', ?))");
    for (int i = 0; i < articles; ++i) {
        cat.bindValue(0, groupOf(i));
        cat.bindValue(1, article(i));
        cat.bindValue(2, nameOf(i));
        cat.bindValue(3, double(i % 500) + 0.99);
        if (!cat.exec()) db.raiseError(cat.lastError(), "catalog");
        for (int p = 0; p < 10; ++p) {
            st.bindValue(0, "G1");
            st.bindValue(1, groupOf(i));
            st.bindValue(2, article(i));
            // The ten prices of an article must differ, as price is part of the stock position.
            // The last term keeps them apart: article 1 with p = 2 costs 33 / 10 + 2 = 5.3.
            st.bindValue(3, double((i * 7 + p * 13) % 5000) / 10.0 + p);
            st.bindValue(4, double(1 + (i + p) % 17));
            if (!st.exec()) db.raiseError(st.lastError(), "stock");
        }
        // main() asks for at least 1,000 rows, thus at least 100 articles, so G2 holds 1,000 rows
        // at any size and shows whether time follows the warehouse or the table.
        if (i < 100) {
            for (int p = 0; p < 10; ++p) {
                st.bindValue(0, "G2");
                st.bindValue(1, groupOf(i));
                st.bindValue(2, article(i));
                st.bindValue(3, double(p) + 0.5);
                st.bindValue(4, 1.0);
                if (!st.exec()) db.raiseError(st.lastError(), "stock");
            }
        }
    }
    // issues: 10 lines a document
    QSqlQuery doc(db.Connection());
    doc.prepare(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Explicatie") VALUES (?, ?, ?, 'FCT', ?))");
    QSqlQuery line(db.Connection());
    line.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol", "Cantitate", "Pret_achizitie") VALUES (?, ?, 'G1', ?, ?, 1, ?))");
    const int docs = stockRows / 10;
    const QDate start(2020, 1, 1);
    for (int d = 1; d <= docs; ++d) {
        doc.bindValue(0, double(d));
        doc.bindValue(1, start.addDays(d % 1800).toString(Qt::ISODate));
        // Numbers repeat every 5,000 documents, so a search by number has several matches and must
        // return the next one after its starting point.
        doc.bindValue(2, double(d % 5000));
        doc.bindValue(3, QStringLiteral("Livrare %1 catre client").arg(d));
        if (!doc.exec()) db.raiseError(doc.lastError(), "doc");
        for (int k = 1; k <= 10; ++k) {
            const int a = (d * 31 + k * 7) % articles;
            line.bindValue(0, double(d));
            line.bindValue(1, double(k));
            line.bindValue(2, groupOf(a));
            line.bindValue(3, article(a));
            // Prices go from 0 to 299.9 in steps of 0.1, shifted by one step per document and
            // line, so a price recurs in runs of neighbouring documents.
            line.bindValue(4, double((d + k) % 3000) / 10.0);
            if (!line.exec()) db.raiseError(line.lastError(), "line");
        }
    }
    // Nothing is visible before this commit, so a run cut off during the fill leaves no
    // half-filled warehouse for the row count in main() to accept.
    tr.Commit();
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    else db.ExecRaw("ANALYZE");
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The reuse test below compares G1's count with this number, and fill() writes whole tens, so
    // only a multiple of ten is recognised in a later run.
    const int rows = argc > 1 ? std::max(1000, atoi(argv[1])) : 1000000;
    QTemporaryDir tmp;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path() + "/work/";
    QDir().mkpath(dir);
    TDatabase& db = Session().Database("TSTOCK");
    // Must be set before Open, as a new directory holds no database yet.
    db.CreateIfMissing = true;
    db.SetDirectory(dir);
    db.Open();
    QElapsedTimer t;
    t.start();
    // a working dir filled by an earlier run of the same size is used again
    const bool filled = db.TableExists("Stoc") && db.Scalar("SELECT COUNT(*) FROM \"Stoc\" WHERE \"Cod_gestiune\" = 'G1'").toInt() == rows;
    if (!filled) {
        // Clears tables left by a run of another size, so their rows do not mix with the new ones.
        for (const QString& t : {"Stoc", "Catalog", "Doc_out", "Item_out"}) db.DropTable(t);
        CreateStoredSchema(db);
        fill(db, rows);
    }
    // Runs after the bulk insert, and also when old data is used again, so the browser finds its
    // indexes either way. The time printed as fill includes this step.
    EnsureStockBrowseIndexes(db);
    std::printf("engine: %s, stock rows in the big warehouse: %d, issue lines: %d, fill: %lld ms\n", db.IsSQLite() ? "SQLite" : "PostgreSQL",
                rows, rows, (long long)t.elapsed());

    TSettings settings;
    for (int sort = 0; sort < StockSortCount; ++sort) {
        for (const char* w : {"G1", "G2"}) {
            TStockDataSet d;
            d.SetDatabase(&db);
            d.SetSettings(settings);
            d.SetSort(sort);
            d.SetWarehouse(w);
            d.Open();
            // Text and values come from the opened dataset itself, so the plain side runs the same
            // first-page statement for this sort and warehouse.
            const QString sql = d.FirstPageSql();
            const QVariantList params = d.FirstPageParams();
            d.Close();
            reportPaired(QStringLiteral("first screen, sort %1, warehouse %2").arg(StockSortCaption(sort), w),
                         [&] {
                             // Each timed run opens from the closed state, so it pays for the
                             // first page every time.
                             d.Open();
                             d.Close();
                         },
                         db, sql, params);
            if (QString(w) == "G1") plan(db, "first screen, sort " + StockSortCaption(sort), sql, params);
        }
    }
    {
        TStockDataSet d;
        d.SetDatabase(&db);
        d.SetWarehouse("G1");
        d.SetSort(ssName);
        d.Open();
        // Typed in lower case while the names begin with "Pere", so the jump depends on matching
        // without regard to case.
        const double ours = medianMs([&] { d.SearchText("pere 5"); });
        report("type-ahead 'pere 5', sort Denumire", ours, plainMs(db, d.TypeAheadSql(), {"G1", "pere 5"}));
        plan(db, "type-ahead, sort Denumire", d.TypeAheadSql(), {"G1", "pere 5"});
        // The type-ahead statement is asked for again after the sort changes.
        d.SetSort(ssGroup);
        const double ours2 = medianMs([&] { d.SearchText("gr33"); });
        report("type-ahead 'gr33', sort Grupa", ours2, plainMs(db, d.TypeAheadSql(), {"G1", "gr33"}));
        plan(db, "type-ahead, sort Grupa", d.TypeAheadSql(), {"G1", "gr33"});
        // price search: a price held by a few rows, from the start
        const double price = 253;
        // At the default size 200 of the 1,000,000 rows cost 253: for each p from 0 to 9, one
        // article in 5,000 fits.
        const double ours3 = medianMs([&] { d.FindPrice(price, std::nullopt); });
        report("price search, sort Grupa", ours3, plainMs(db, d.PriceSearchSql(false), {"G1", price}));
        plan(db, "price search, sort Grupa", d.PriceSearchSql(false), {"G1", price});
        // and "Repeta" from the row found
        d.FindPrice(price, std::nullopt);
        // The anchor is taken once, so every timed repeat starts from the same row instead of
        // moving on to the next match.
        const std::optional<TStockDataSet::TRowKey> anchor = d.CurrentKey();
        const double ours4 = medianMs([&] { d.FindPrice(price, anchor); });
        QVariantList params{"G1", price};
        // The repeat statement takes warehouse and price first, then the anchor row's key values
        // in order.
        params << anchor->values;
        report("price search Repeta, sort Grupa", ours4, plainMs(db, d.PriceSearchSql(true), params));
        plan(db, "price search Repeta, sort Grupa", d.PriceSearchSql(true), params);
    }
    // Scrolling: from the middle of the warehouse, 20 pages forward and 20 back.
    for (int sort : {int(ssGroup), int(ssName)}) {
        TStockDataSet d;
        d.SetDatabase(&db);
        d.SetWarehouse("G1");
        d.SetSort(sort);
        d.Open();
        // A text near the middle of each order: group 20 of 40, or a word inside the alphabet.
        const QString middle = sort == ssGroup ? "GR20" : "mere";
        const double ours = medianMs([&] {
            d.SearchText(middle);
            for (int i = 0; i < 20; ++i) d.FetchForward(d.PageSize);
            // Jumps back to the middle, so the backward pages start from the same place as the
            // forward ones.
            d.SearchText(middle);
            for (int i = 0; i < 20; ++i) d.FetchBackward(d.PageSize);
        });
        // The plain side is an estimate, the first page's median times 40, while the program's
        // time also includes the two jumps.
        report("40 pages around the middle, sort " + StockSortCaption(sort), ours, 40 * plainMs(db, d.FirstPageSql(), d.FirstPageParams()));
    }
    {
        TDocumentSearch s(db, TDocSide::Issues);
        const QDate first(2020, 1, 1), last(2030, 1, 1);
        // COALESCE of a column with itself returns that column's value. The walk starts after a
        // given Contor and, with the ORDER BY added later, returns the nearest following document.
        const QString head = "SELECT D.\"Contor\" FROM \"Doc_out\" D WHERE D.\"Contor\" > ? AND COALESCE(D.\"Data_inregistrarii\", "
                             "D.\"Data_inregistrarii\") >= ? AND COALESCE(D.\"Data_inregistrarii\", D.\"Data_inregistrarii\") <= ?";
        // Works as an EXISTS test: the inner query stops at the first matching line, so a document
        // with several matches still appears once. Placeholders in the condition come after the
        // three in the head.
        auto line = [](const QString& cond) {
            return "(SELECT 1 FROM \"Item_out\" I WHERE I.\"Contor\" = D.\"Contor\" AND " + cond + " LIMIT 1) IS NOT NULL";
        };
        struct Task {
            const char* what;
            std::function<void()> ours;
            // Empty when there is no plain statement to compare with; the loop then prints the
            // program's time alone.
            QString sql;
            QVariantList params;
        };
        // Half of the rows / 10 documents, so searches start mid-table: 50,000 of 100,000.
        const double after = rows / 20.0;
        // From 50,000, number 4321 is next held by document 54,321, and price 123.4 by document
        // 51,224 on its tenth line (51,234 % 3,000 = 1,234). The explanation text, with its
        // closing space, belongs to document 9,999 alone, so at this size no later document holds
        // it. The plain price test allows half a hundredth either side.
        const std::vector<Task> tasks = {
            {"next document by number", [&] { s.NextByNumber(after, 4321, first, last); }, head + " AND D.\"Numar\" = ? ORDER BY D.\"Contor\" LIMIT 1",
             {after, first, last, 4321.0}},
            {"next document by article",
             [&] { s.NextByArticle(after, article(777), first, last); },
             head + " AND " + line("I.\"Cod_articol\"" + db.collationClause() + " = ?") + " ORDER BY D.\"Contor\" LIMIT 1",
             {after, first, last, article(777)}},
            {"next document by explanation", [&] { s.NextByExplanation(after, "livrare 9999 ", first, last); }, QString(), {}},
            {"next document by price",
             [&] { s.NextByPrice(after, 123.4, first, last); },
             head + " AND " + line("I.\"Pret_achizitie\" >= ? AND I.\"Pret_achizitie\" <= ?") + " ORDER BY D.\"Contor\" LIMIT 1",
             {after, first, last, 123.395, 123.405}},
        };
        for (const Task& task : tasks) {
            const double ours = medianMs(task.ours);
            if (task.sql.isEmpty()) {
                std::printf("%-46s ours %9.3f ms\n", task.what, ours);
                continue;
            }
            report(task.what, ours, plainMs(db, task.sql, task.params));
            plan(db, task.what, task.sql, task.params);
        }
    }
    // Closed before the temporary directory goes out of scope and deletes its files.
    db.Close();
    return 0;
}
