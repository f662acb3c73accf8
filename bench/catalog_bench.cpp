// The article catalog editor opening on a group of many articles: the window opens its
// group and article tables, orders the articles by name and shows the first page, without
// reading the group whole.
//
//   catalog_bench [articles]    SQLite in a temporary directory (default 100,000 articles
//                               in one group, beside a second group of 1,000)
//
// The plain equivalent is the first page of the group by name and the first groups: two
// statements prepared once ("SELECT ... WHERE Grupa = ? ORDER BY Grupa, Denumire LIMIT n"
// through the name index, as many rows as the window read). Five alternating pairs of
// whole runs; min and median of each side.
#include "bench_engines.h"
#include "catalogs/article_catalog_form.h"
#include "platform/db/database.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void fill(TDatabase& db, const QString& group, int articles)
{
    QSqlQuery q(db.Connection());
    db.StartTransaction();
    q.prepare("INSERT INTO \"Grup\" (\"Cod_grupa\", \"Denumire\", \"Target\") VALUES (?, ?, ?)");
    q.addBindValue(group);
    q.addBindValue("Grupa " + group);
    q.addBindValue(true);
    if (!q.exec())
        db.raiseError(q.lastError(), "group");
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\", \"Descriere\", \"Unitate_masura\", "
              "\"Pret_vinzare\", \"Cont_marfa\") VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < articles; ++i) {
        q.bindValue(0, group);
        q.bindValue(1, QStringLiteral("A%1").arg(i, 7, 10, QChar('0')));
        // Names in an order other than the codes'.
        q.bindValue(2, QStringLiteral("Articol %1").arg((i * 7919) % articles, 7, 10, QChar('0')));
        q.bindValue(3, QStringLiteral("Descriere %1").arg(i % 977));
        q.bindValue(4, "buc");
        q.bindValue(5, double(i % 1000) / 10);
        q.bindValue(6, "371");
        if (!q.exec())
            db.raiseError(q.lastError(), "article");
    }
    q.finish();
    db.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int articles = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        QTemporaryDir dir;
        QTemporaryDir priv;
        Session().ConnectDirectories(dir.path() + "/", priv.path() + "/", true);
        TDatabase& db = Session().Database("TSTOCK");
        CreateStoredSchema(db);
        std::printf("== SQLite, %d articles in the group opened (load average %s)\n", articles,
                    qPrintable(BenchLoadAverage()));
        std::printf("%-48s %10.1f ms\n", "building the catalog (plain SQL)", BenchMs([&] {
                        fill(db, "A", 1000);
                        fill(db, "BIG", articles);
                        fill(db, "Z", 10);
                    }));
        // The window opens on the first group; make the big one first by its code order.
        db.Exec("UPDATE \"Grup\" SET \"Cod_grupa\" = '0BIG' WHERE \"Cod_grupa\" = 'BIG'");
        db.Exec("UPDATE \"Catalog\" SET \"Grupa\" = '0BIG' WHERE \"Grupa\" = 'BIG'");

        TSettings settings;
        int read = 0;
        QString first;
        // The first page of the group by name through the name index (whose fields carry
        // the case-insensitive collation), and the first groups: prepared once.
        QSqlQuery page(db.Connection()), groups(db.Connection());
        page.setForwardOnly(true);
        groups.setForwardOnly(true);
        page.prepare("SELECT \"Grupa\", \"Cod\", \"Denumire\", \"Descriere\", \"Unitate_masura\", \"Pret_vinzare\" "
                     "FROM \"Catalog\" WHERE \"Grupa\" = ? COLLATE RO_CI "
                     "ORDER BY \"Grupa\" COLLATE RO_CI, \"Denumire\" COLLATE RO_CI LIMIT ?");
        groups.prepare("SELECT \"Cod_grupa\", \"Denumire\", \"Target\" FROM \"Grup\" ORDER BY \"Cod_grupa\" LIMIT 50");
        // The window opens first in the first pair, so the plain page reads as many rows.
        const TPairedTimes t = TimeAlternating(
            5,
            [&](int) {
                TCatLookupForm form(nullptr, db, settings, QString(), TCatalogUse::Editor);
                form.resize(900, 600);
                form.show();
                QApplication::processEvents();
                read = form.Catalog.BufferCount();
                first = form.Catalog.FieldByName("Denumire").AsString();
            },
            [&](int) {
                page.bindValue(0, "0BIG");
                page.bindValue(1, std::max(read, 1));
                page.exec();
                while (page.next()) {
                }
                groups.exec();
                while (groups.next()) {
                }
            });
        PrintPaired("catalog editor: open, order, show", t);
        std::printf("(%d records read of %d, first \"%s\"; bare: the first page of the group by name)\n", read, articles,
                    qPrintable(first));
        Session().CloseAll();
    } catch (const EDatabaseError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    }
    return 0;
}
