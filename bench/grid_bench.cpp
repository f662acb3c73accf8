// The data grid over a big table: opening it, scrolling it from the first record to the
// last page by page and row by row, jumping to the end and to a record in the middle.
//
//   grid_bench [rows]     SQLite in a temporary directory (default 1,000,000 rows)
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise. The plain
// equivalent of scrolling to the end is one ordered query read to its last row; the two
// run in alternating chunks of a tenth of the rows, with min and median of each side.
#include "bench_engines.h"
#include "controls/db_grid.h"
#include "platform/db/dataset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

namespace {

void fill(TDatabase& db, int rows)
{
    db.CreateTable("Big", ParseFieldDefs("Cod_articol A30, Denumire A60, Pret N, Cantitate N, Data D"),
                   {TIndexDef("", "Cod_articol", ixPrimary | ixUnique)});
    QSqlQuery q(db.Connection());
    db.StartTransaction();
    q.prepare("INSERT INTO \"Big\" VALUES (?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i) {
        q.bindValue(0, QStringLiteral("A%1").arg(i, 7, 10, QChar('0')));
        q.bindValue(1, QStringLiteral("Articol %1").arg(i));
        q.bindValue(2, double(i % 1000) / 10);
        q.bindValue(3, double(i % 37));
        q.bindValue(4, QDate(2020, 1, 1).addDays(i % 2000).toString(Qt::ISODate));
        if (!q.exec())
            db.raiseError(q.lastError(), "fill");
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
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    try {
        QTemporaryDir dir;
        TDatabase db("BENCH");
        db.CreateIfMissing = true;
        db.SetDirectory(dir.path());
        db.Open();
        std::printf("== SQLite, %d rows (load average %s)\n", rows, qPrintable(BenchLoadAverage()));
        std::printf("%-44s %10.1f ms\n", "building the table (plain SQL)", BenchMs([&] { fill(db, rows); }));

        TTable table;
        table.SetDatabase(&db);
        table.TableName = "Big";
        TDataSource source(&table);
        QWidget window;
        window.resize(900, 600);
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new TDBGridNormal(&window);
        layout->addWidget(grid);
        const double open = BenchMs([&] {
            table.Open();
            grid->SetDataSource(&source);
            window.show();
            QApplication::processEvents();
        });
        grid->setFocus();
        std::printf("%-44s %10.1f ms   (%d rows on screen)\n", "opening the grid", open, grid->VisibleRowCount());

        // A key as the user types it; `paint` repaints the grid at once (otherwise the
        // painting waits for an event loop that never runs: the grid's own work only).
        auto press = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier, bool paint = false) {
            QKeyEvent down(QEvent::KeyPress, k, m), up(QEvent::KeyRelease, k, m);
            QApplication::sendEvent(window.focusWidget(), &down);
            QApplication::sendEvent(window.focusWidget(), &up);
            if (paint)
                grid->viewport()->repaint();
        };
        // Top to bottom in ten chunks of a tenth of the rows each, alternating with the plain
        // ordered query reading as many rows on from the last key it read (a statement left
        // open between chunks would hold SQLite's read open under the grid's own reads).
        const int chunks = 10;
        auto upTo = [&](int c) { return c == chunks - 1 ? rows : long(rows) * (c + 1) / chunks; };
        long pages = 0, plainRead = 0;
        const long perPage = std::max(1, grid->VisibleRowCount());
        QString lastKey = QStringLiteral("");
        QSqlQuery q(db.Connection());
        q.setForwardOnly(true);
        q.prepare("SELECT * FROM \"Big\" WHERE \"Cod_articol\" > ? ORDER BY \"Cod_articol\" LIMIT ?");
        const TPairedTimes paging = TimeAlternating(
            chunks,
            [&](int c) {
                // as many pages as make the chunk's rows (RecNo costs a count of its own)
                while (!table.Eof() && pages * perPage < upTo(c)) {
                    press(Qt::Key_PageDown);
                    ++pages;
                }
                if (c == chunks - 1)
                    while (!table.Eof()) {
                        press(Qt::Key_PageDown);
                        ++pages;
                    }
            },
            [&](int c) {
                q.bindValue(0, lastKey);
                q.bindValue(1, qlonglong(upTo(c) - plainRead));
                q.exec();
                while (q.next()) {
                    lastKey = q.value(0).toString();
                    ++plainRead;
                }
                q.finish();
            });
        if (plainRead != rows)
            std::printf("plain read %ld rows\n", plainRead);
        const int last = table.RecNo();
        double pagingMs = 0;
        for (double t : paging.program)
            pagingMs += t;
        PrintPaired("PgDn top to bottom, a tenth at a time", paging);
        std::printf("%-44s (%ld pages, %.3f ms a page; bare: the ordered query from the last key)\n", "", pages,
                    pagingMs / std::max(1L, pages));
        std::printf("%-44s last record %s = record %d; %d records held in memory\n", "",
                    qPrintable(table.FieldByName("Cod_articol").AsString()), last, table.BufferCount());

        press(Qt::Key_Home, Qt::ControlModifier);
        const int painted = std::min(long(rows / std::max(1, grid->VisibleRowCount())), 2000L);
        const double paintedPaging = BenchMs([&] {
            for (int i = 0; i < painted; ++i)
                press(Qt::Key_PageDown, Qt::NoModifier, true);
        });
        std::printf("%-44s %10.1f ms   (%.3f ms a page; the whole table so ~ %.1f s)\n", "PgDn painting every page",
                    paintedPaging, paintedPaging / painted, paintedPaging / painted * pages / 1000);

        press(Qt::Key_Home, Qt::ControlModifier);
        const int downs = std::min(rows - 1, 100000);
        const double down = BenchMs([&] {
            for (int i = 0; i < downs; ++i)
                press(Qt::Key_Down);
        });
        std::printf("%-44s %10.1f ms   (%.4f ms a row)\n", "Down through the first rows (grid and dataset)", down,
                    down / downs);
        const int paintedDowns = std::min(rows - 1, 2000);
        const double paintedDown = BenchMs([&] {
            for (int i = 0; i < paintedDowns; ++i)
                press(Qt::Key_Down, Qt::NoModifier, true);
        });
        std::printf("%-44s %10.1f ms   (%.3f ms a row)\n", "Down painting every row", paintedDown,
                    paintedDown / paintedDowns);

        const double end = BenchMs([&] { press(Qt::Key_End, Qt::ControlModifier, true); });
        std::printf("%-44s %10.1f ms   (%s)\n", "Ctrl+End to the last record", end,
                    qPrintable(table.FieldByName("Cod_articol").AsString()));
        const double find = BenchMs([&] {
            table.Locate("Cod_articol", {QStringLiteral("A%1").arg(rows / 2, 7, 10, QChar('0'))});
            grid->viewport()->repaint();
        });
        std::printf("%-44s %10.1f ms   (%s on row %d of the screen)\n", "finding a record in the middle", find,
                    qPrintable(grid->CellText(grid->GetRow(), 0)), grid->GetRow());
        grid->SetDataSource(nullptr);
        table.Close();
        db.Close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
