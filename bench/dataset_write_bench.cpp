// The dataset write path in the shape of posting into stock, against one prepared UPDATE.
//
//   dataset_write_bench [updates] [rows]     default 20,000 updates on 10,000 rows
//   GP_BENCH_PG="host=... port=... user=..." dataset_write_bench    also on PostgreSQL
//
// A stock table of `rows` positions with the stock table's composite key (warehouse, group,
// article, purchase price, lot, agent). Each update takes a position drawn at random (a fixed
// seed, so positions are visited again and again, as lines of many documents post into the
// same stock) and takes a quantity off it:
//   program: a `TTable` opened once; `FindKey` on the key, `Edit`, the quantity field set
//            from its own value, `Post`;
//   baseline: one `QSqlQuery` prepared once, UPDATE ... SET "Cantitate" = "Cantitate" - ?
//            WHERE <the six key columns> = ?.
// Both sides run chunks of 1,000 updates, each chunk in one transaction, alternating (program,
// baseline, baseline, program, ...); min and median of the chunks are printed, with the load.
// A second line times the program against the same work as two bare statements prepared once
// (the record read by its key, on PostgreSQL with its lock as the program reads it, then an
// UPDATE setting the quantity computed from it): the two round trips the program's way needs
// on PostgreSQL. On PostgreSQL a third line, for information, times the program against the
// baseline's UPDATE prepared through the client library itself (PQprepare once, PQexecPrepared
// with the values as text; Qt's driver sends every run as an EXECUTE text with the values
// written into it, which the server parses each time): the goal is the first line's ratio, and
// this one tells how much of what is left is the protocol the baseline uses. A fourth line
// times the program against its own two statements (the locking read, the UPDATE) sent
// through libpq the same way: what the layer adds above them.
// At the end the quantities taken off are checked against the table.
#include "bench_engines.h"
#include "platform/db/dataset.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <libpq-fe.h>
#include <cstdio>
#include <stdexcept>

namespace {

struct TPosition {
    QString gest, group, article;
    double price = 0;
};

TPosition position(int i)
{
    TPosition p;
    p.gest = QStringLiteral("G%1").arg(i % 4);
    p.group = QStringLiteral("GR%1").arg(i % 50, 2, 10, QChar('0'));
    p.article = QStringLiteral("ART%1").arg(i, 6, 10, QChar('0'));
    p.price = double(i % 997) / 10 + 1;
    return p;
}

void run(TDatabase& db, const char* engine, int updates, int rows)
{
    const int chunk = 1000;
    const int chunks = std::max(1, updates / chunk);
    std::printf("== %s, %d positions, %d updates in %d alternating chunks of %d\n", engine, rows, chunks * chunk, chunks, chunk);
    db.CreateTable("Stoc", ParseFieldDefs("Cod_gestiune A4, Cod_grupa A8, Cod_articol A30, Pret_achizitie N, Lot A30, Agent A3, "
                                          "Cantitate N, Cod_bare A60"),
                   {TIndexDef("", "Cod_gestiune;Cod_grupa;Cod_articol;Pret_achizitie;Lot;Agent", ixPrimary | ixUnique)});
    std::vector<TPosition> positions;
    positions.reserve(size_t(rows));
    {
        TTransaction tr(db);
        QSqlQuery ins(db.Connection());
        ins.prepare("INSERT INTO \"Stoc\" VALUES (?, ?, ?, ?, '', '', ?, ?)");
        for (int i = 0; i < rows; ++i) {
            positions.push_back(position(i));
            const TPosition& p = positions.back();
            ins.bindValue(0, p.gest);
            ins.bindValue(1, p.group);
            ins.bindValue(2, p.article);
            ins.bindValue(3, p.price);
            ins.bindValue(4, 1e6);
            ins.bindValue(5, QStringLiteral("594%1").arg(i, 10, 10, QChar('0')));
            if (!ins.exec()) db.raiseError(ins.lastError(), "fill");
        }
        ins.finish();
        tr.Commit();
    }
    // the positions each update visits, and the quantity taken off (both sides the same)
    QRandomGenerator rng(49);
    std::vector<int> visit(size_t(chunks * chunk));
    std::vector<double> qty(visit.size());
    for (size_t i = 0; i < visit.size(); ++i) {
        visit[i] = int(rng.bounded(rows));
        qty[i] = double(1 + rng.bounded(20));
    }

    TTable t;
    t.SetDatabase(&db);
    t.TableName = "Stoc";
    t.Open();
    TField& cantitate = t.FieldByName("Cantitate");
    QSqlQuery upd(db.Connection());
    const QString updSql = "UPDATE \"Stoc\" SET \"Cantitate\" = \"Cantitate\" - ? WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? "
                           "AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? AND \"Lot\" = ? AND \"Agent\" = ?";
    if (!upd.prepare(updSql)) db.raiseError(upd.lastError(), updSql);
    const QString blank = QStringLiteral("");  // blank in a key is the empty text, not NULL
    int missed = 0, missedBare = 0;
    auto program = [&](int c) {
        TTransaction tr(db);
        for (size_t i = size_t(c * chunk); i < size_t((c + 1) * chunk); ++i) {
            const TPosition& p = positions[size_t(visit[i])];
            if (!t.FindKey({p.gest, p.group, p.article, p.price, blank, blank})) {
                ++missed;
                continue;
            }
            t.Edit();
            cantitate.SetAsFloat(cantitate.AsFloat() - qty[i]);
            t.Post();
        }
        tr.Commit();
    };
    auto qtUpdate = [&](int c) {
        TTransaction tr(db);
        for (size_t i = size_t(c * chunk); i < size_t((c + 1) * chunk); ++i) {
            const TPosition& p = positions[size_t(visit[i])];
            upd.bindValue(0, qty[i]);
            upd.bindValue(1, p.gest);
            upd.bindValue(2, p.group);
            upd.bindValue(3, p.article);
            upd.bindValue(4, p.price);
            upd.bindValue(5, blank);
            upd.bindValue(6, blank);
            if (!upd.exec()) db.raiseError(upd.lastError(), updSql);
            if (upd.numRowsAffected() != 1) ++missedBare;
        }
        tr.Commit();
    };
    int sides = 2;  // the sides that took each quantity off
    if (!db.PgConnection()) {
        PrintPaired("find-key + edit + set + post (goal)", TimeAlternating(chunks, program, qtUpdate));
    } else {
        // The program's session plans every run of a prepared statement for its values
        // (seeks); the server's own default plans a statement like this one once, after a
        // few runs: the baseline runs so, as in any plain program, and, for information, as
        // the program's session would run it.
        const TPairedTimes once =
            TimeAlternating(chunks, program, [&](int c) { BenchWithDefaultPlanning(db, [&] { qtUpdate(c); }); });
        PrintPaired("find-key + edit + set + post (goal)", once);
        PrintPaired("(information) against it planned each run", TimeAlternating(chunks, program, qtUpdate));
        sides += 2;
    }

    const QString where = " WHERE \"Cod_gestiune\" = ? AND \"Cod_grupa\" = ? AND \"Cod_articol\" = ? AND \"Pret_achizitie\" = ? "
                          "AND \"Lot\" = ? AND \"Agent\" = ?";
    QSqlQuery read(db.Connection()), write(db.Connection());
    read.setForwardOnly(true);
    const QString readSql = "SELECT * FROM \"Stoc\"" + where + (db.IsSQLite() ? "" : " FOR UPDATE");
    const QString writeSql = "UPDATE \"Stoc\" SET \"Cantitate\" = ?" + where;
    if (!read.prepare(readSql)) db.raiseError(read.lastError(), readSql);
    if (!write.prepare(writeSql)) db.raiseError(write.lastError(), writeSql);
    auto bindKey = [&](QSqlQuery& q, int first, const TPosition& p) {
        q.bindValue(first, p.gest);
        q.bindValue(first + 1, p.group);
        q.bindValue(first + 2, p.article);
        q.bindValue(first + 3, p.price);
        q.bindValue(first + 4, blank);
        q.bindValue(first + 5, blank);
    };
    const TPairedTimes two = TimeAlternating(chunks, program, [&](int c) {
        TTransaction tr(db);
        for (size_t i = size_t(c * chunk); i < size_t((c + 1) * chunk); ++i) {
            const TPosition& p = positions[size_t(visit[i])];
            bindKey(read, 0, p);
            if (!read.exec()) db.raiseError(read.lastError(), readSql);
            if (!read.next()) {
                ++missedBare;
                continue;
            }
            const double left = read.value(6).toDouble();
            read.finish();
            write.bindValue(0, left - qty[i]);
            bindKey(write, 1, p);
            if (!write.exec()) db.raiseError(write.lastError(), writeSql);
        }
        tr.Commit();
    });
    upd.finish();
    read.finish();
    write.finish();
    PrintPaired("the same against bare read + update", two);

    sides += 2;
    if (PGconn* pg = db.PgConnection()) {
        QString numbered = updSql;
        for (int n = 1; numbered.contains('?'); ++n) numbered.replace(numbered.indexOf('?'), 1, QStringLiteral("$%1").arg(n));
        PGresult* r = PQprepare(pg, "bench_update", numbered.toUtf8().constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(r));
        PQclear(r);
        auto number = [](double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1(); };
        const TPairedTimes lib = TimeAlternating(chunks, program, [&](int c) {
            TTransaction tr(db);
            for (size_t i = size_t(c * chunk); i < size_t((c + 1) * chunk); ++i) {
                const TPosition& p = positions[size_t(visit[i])];
                const QByteArray text[] = {number(qty[i]), p.gest.toUtf8(), p.group.toUtf8(), p.article.toUtf8(), number(p.price)};
                const char* values[] = {text[0].constData(), text[1].constData(), text[2].constData(), text[3].constData(),
                                        text[4].constData(), "", ""};
                PGresult* res = PQexecPrepared(pg, "bench_update", 7, values, nullptr, nullptr, 0);
                if (PQresultStatus(res) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(res));
                if (qstrcmp(PQcmdTuples(res), "1") != 0) ++missedBare;
                PQclear(res);
            }
            tr.Commit();
        });
        PQclear(PQexec(pg, "DEALLOCATE bench_update"));
        PrintPaired("(information) against libpq's own UPDATE", lib);
        // the program's two statements through libpq itself: what is left above the protocol
        auto prepare = [&](const char* name, const QString& sql) {
            QString n = sql;
            for (int k = 1; n.contains('?'); ++k) n.replace(n.indexOf('?'), 1, QStringLiteral("$%1").arg(k));
            PGresult* p = PQprepare(pg, name, n.toUtf8().constData(), 0, nullptr);
            if (PQresultStatus(p) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(p));
            PQclear(p);
        };
        prepare("bench_read", readSql);
        prepare("bench_write", writeSql);
        const TPairedTimes libTwo = TimeAlternating(chunks, program, [&](int c) {
            TTransaction tr(db);
            for (size_t i = size_t(c * chunk); i < size_t((c + 1) * chunk); ++i) {
                const TPosition& p = positions[size_t(visit[i])];
                const QByteArray key[] = {p.gest.toUtf8(), p.group.toUtf8(), p.article.toUtf8(), number(p.price)};
                const char* readValues[] = {key[0].constData(), key[1].constData(), key[2].constData(), key[3].constData(), "", ""};
                PGresult* res = PQexecPrepared(pg, "bench_read", 6, readValues, nullptr, nullptr, 0);
                if (PQresultStatus(res) != PGRES_TUPLES_OK) throw std::runtime_error(PQresultErrorMessage(res));
                if (PQntuples(res) != 1) {
                    ++missedBare;
                    PQclear(res);
                    continue;
                }
                const QByteArray left = number(std::strtod(PQgetvalue(res, 0, 6), nullptr) - qty[i]);
                PQclear(res);
                const char* writeValues[] = {left.constData(), key[0].constData(), key[1].constData(), key[2].constData(),
                                             key[3].constData(), "", ""};
                res = PQexecPrepared(pg, "bench_write", 7, writeValues, nullptr, nullptr, 0);
                if (PQresultStatus(res) != PGRES_COMMAND_OK) throw std::runtime_error(PQresultErrorMessage(res));
                PQclear(res);
            }
            tr.Commit();
        });
        PQclear(PQexec(pg, "DEALLOCATE bench_read"));
        PQclear(PQexec(pg, "DEALLOCATE bench_write"));
        PrintPaired("(information) against libpq's read + update", libTwo);
        sides += 4;
    }
    t.Close();

    // every update took its quantity off, once on each side of each line
    double taken = 0;
    for (double q : qty) taken += sides * q;
    const double left = db.Scalar("SELECT SUM(\"Cantitate\") FROM \"Stoc\"").toDouble();
    const bool ok = missed == 0 && missedBare == 0 && std::fabs(double(rows) * 1e6 - left - taken) < 1e-6;
    std::printf("(check: %s; %d missed, %d by the baseline)\n", ok ? "every quantity taken off once" : "WRONG TOTAL", missed, missedBare);
    std::fflush(stdout);
    if (!ok) throw std::runtime_error("the quantities left do not match the updates");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int updates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 10000;
    try {
        ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, updates, rows); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
