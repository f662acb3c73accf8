// Importing a level-7 firm kept in Paradox tables against the plainest fast copy.
//
//   import_bench [lines] [articles]     (default 1,000,000 issue lines, 100,000 articles)
//
// Generates the firm with pxlib's writer in a temporary folder, then times
// - the program's import (CopyParadoxTables into a new SQLite database: the whole stored
//   schema, every table by column name, one transaction), and
// - the bare way: the same files read with pxlib (PX_get_record2 and its PX_get_data_*
//   accessors) and inserted with one prepared statement per table in one transaction,
// in three alternating pairs of whole runs (each into a new database), and prints min and
// median of each, their ratio, rows per second and the peak memory of the process.
#include "bench_engines.h"
#include "frame/data_import.h"
#include "schema/database_validator.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
extern "C" {
#include <paradox.h>
}

namespace {
struct Col {
    const char* name;
    char type;  // A, N, D
    int len;
};

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Writes a table with pxlib; `row(i, rec)` fills record i through pxlib's put functions.
template <class F>
void writeTable(const QString& path, const std::vector<Col>& cols, int rows, F fill)
{
    pxdoc_t* doc = PX_new();
    auto* f = static_cast<pxfield_t*>(malloc(sizeof(pxfield_t) * cols.size()));
    for (size_t i = 0; i < cols.size(); ++i) {
        f[i].px_fname = strdup(cols[i].name);
        f[i].px_ftype = cols[i].type == 'A' ? pxfAlpha : cols[i].type == 'D' ? pxfDate : pxfNumber;
        f[i].px_flen = cols[i].type == 'A' ? cols[i].len : cols[i].type == 'D' ? 4 : 8;
        f[i].px_fdc = 0;
    }
    const QByteArray file = QFile::encodeName(path);
    if (PX_create_file(doc, f, int(cols.size()), file.constData(), pxfFileTypNonIndexDB) < 0) {
        std::fprintf(stderr, "cannot create %s\n", file.constData());
        std::exit(1);
    }
    PX_set_value(doc, "codepage", 1250);
    // pxlib writes the header of the empty table and encodes the values; its own record
    // writer slows down as the table grows, so the data blocks are appended here, one at a
    // time (the generator's memory stays small).
    const int recSize = PX_get_recordsize(doc);
    PX_close(doc);
    PX_delete(doc);
    pxdoc_t* enc = PX_new();
    QFile out(path);
    out.open(QIODevice::ReadWrite);
    QByteArray head = out.read(0x78);
    const int headerSize = int(quint8(head[2])) | int(quint8(head[3])) << 8;
    out.resize(headerSize);
    out.seek(headerSize);
    const int blockSize = 16 * 1024;
    const int perBlock = (blockSize - 6) / recSize;
    const int blocks = (rows + perBlock - 1) / perBlock;
    QByteArray rec(recSize, 0);
    QByteArray block;
    for (int b = 0; b < blocks; ++b) {
        const int first = b * perBlock;
        const int n = std::min(perBlock, rows - first);
        block = QByteArray(blockSize, 0);
        const int next = b + 1 < blocks ? b + 2 : 0;
        const int prev = b;
        const int add = (n - 1) * recSize;
        block[0] = char(next & 0xff); block[1] = char(next >> 8);
        block[2] = char(prev & 0xff); block[3] = char(prev >> 8);
        block[4] = char(add & 0xff); block[5] = char(add >> 8);
        for (int i = 0; i < n; ++i) {
            rec.fill(0);
            fill(enc, first + i, rec.data());
            std::memcpy(block.data() + 6 + i * recSize, rec.constData(), size_t(recSize));
        }
        out.write(block);
    }
    PX_delete(enc);
    auto le = [&](int at, quint32 v, int len) { for (int k = 0; k < len; ++k) head[at + k] = char((v >> (8 * k)) & 0xff); };
    head[5] = char(blockSize / 1024);
    le(0x06, quint32(rows), 4);        // records
    le(0x0A, quint32(blocks + 1), 2);  // next block to use
    le(0x0C, quint32(blocks), 2);      // blocks in use
    le(0x0E, blocks ? 1 : 0, 2);       // first block
    le(0x10, quint32(blocks), 2);      // last block
    out.seek(0);
    out.write(head);
}

void putText(pxdoc_t* doc, char*& p, int len, const QByteArray& text)
{
    PX_put_data_alpha(doc, p, len, const_cast<char*>(text.constData()));
    p += len;
}
void putNum(pxdoc_t* doc, char*& p, double v)
{
    PX_put_data_double(doc, p, 8, v);
    p += 8;
}
void putDate(pxdoc_t* doc, char*& p, const QDate& d)
{
    PX_put_data_long(doc, p, 4, int(d.toJulianDay() - 1721425));
    p += 4;
}

void generate(const QString& dir, int lines, int articles)
{
    const QDate start(2005, 1, 1);
    const int docs = std::max(1, lines / 10);
    writeTable(dir + "Catalog.DB",
               {{"Grupa", 'A', 8}, {"Cod", 'A', 30}, {"Denumire", 'A', 255}, {"Descriere", 'A', 255}, {"Unitate_masura", 'A', 4},
                {"Pret_vinzare", 'N', 0}, {"Moneda", 'A', 3}, {"Coef_TVA", 'N', 0}},
               articles, [](pxdoc_t* d, int i, char* p) {
                   putText(d, p, 8, "G" + QByteArray::number(i % 50));
                   putText(d, p, 30, "ART" + QByteArray::number(i));
                   putText(d, p, 255, "Articol " + QByteArray::number(i) + " \xe2\xba");
                   putText(d, p, 255, i % 3 ? QByteArray("descriere") : QByteArray());
                   putText(d, p, 4, "buc");
                   putNum(d, p, (i % 1000) / 10.0);
                   putText(d, p, 3, "LEI");
                   putNum(d, p, 0.19);
               });
    writeTable(dir + "Doc_out.DB",
               {{"Contor", 'N', 0}, {"Data_inregistrarii", 'D', 0}, {"Numar", 'N', 0}, {"Tip", 'A', 3}, {"Data", 'D', 0}, {"Client", 'A', 30},
                {"Explicatie", 'A', 255}, {"Data_scadenta", 'D', 0}, {"Agent", 'A', 3}},
               docs, [&](pxdoc_t* d, int i, char* p) {
                   putNum(d, p, i + 1);
                   putDate(d, p, start.addDays(i % 3000));
                   putNum(d, p, i + 1);
                   putText(d, p, 3, "FCT");
                   putDate(d, p, start.addDays(i % 3000));
                   putText(d, p, 30, "C" + QByteArray::number(i % 2000));
                   putText(d, p, 255, QByteArray());
                   p += 4;  // blank due date
                   putText(d, p, 3, "AB");
               });
    writeTable(dir + "Item_out.DB",
               {{"Contor", 'N', 0}, {"Contor_secundar", 'N', 0}, {"Cod_gestiune", 'A', 4}, {"Cod_grupa", 'A', 8}, {"Cod_articol", 'A', 30},
                {"Cantitate", 'N', 0}, {"Pret_achizitie", 'N', 0}, {"Pret_vinzare", 'N', 0}, {"TVA", 'N', 0}, {"Cont_marfa", 'A', 20},
                {"Lot", 'A', 30}, {"Agent", 'A', 3}},
               lines, [&](pxdoc_t* d, int i, char* p) {
                   putNum(d, p, i / 10 + 1);
                   putNum(d, p, i % 10 + 1);
                   putText(d, p, 4, "G1");
                   putText(d, p, 8, "G" + QByteArray::number(i % 50));
                   putText(d, p, 30, "ART" + QByteArray::number(i % std::max(1, articles)));
                   putNum(d, p, 1 + i % 7);
                   putNum(d, p, 2.5);
                   putNum(d, p, 3.75);
                   putNum(d, p, 0.71);
                   putText(d, p, 20, "371");
                   putText(d, p, 30, QByteArray());
                   putText(d, p, 3, "AB");
               });
    for (const char* t : {"Doc_in", "Item_in", "Stoc", "Gest", "Counter"})
        writeTable(dir + t + ".DB", {{"Contor", 'N', 0}}, 0, [](pxdoc_t*, int, char*) {});
}

// The bare way: pxlib reads, one prepared INSERT per table, one transaction.
qint64 bareCopy(TDatabase& db, const QString& dir)
{
    qint64 rows = 0;
    TTransaction tr(db);
    CreateStoredSchema(db);
    for (const char* table : {"Catalog", "Doc_out", "Item_out"}) {
        pxdoc_t* doc = PX_new();
        const QByteArray file = QFile::encodeName(dir + table + ".DB");
        PX_open_file(doc, file.constData());
        const int n = PX_get_num_fields(doc);
        pxfield_t* f = PX_get_fields(doc);
        QStringList names, marks;
        for (int i = 0; i < n; ++i) {
            names << QuoteIdent(f[i].px_fname);
            marks << "?";
        }
        QSqlQuery q(db.Connection());
        q.prepare("INSERT INTO " + QuoteIdent(table) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")");
        QStringDecoder dec("windows-1250");
        QByteArray rec(PX_get_recordsize(doc), 0);
        const int count = PX_get_num_records(doc);
        for (int r = 0; r < count; ++r) {
            int deleted = 0;
            pxdatablockinfo_t info;
            if (!PX_get_record2(doc, r, rec.data(), &deleted, &info)) break;
            int off = 0;
            for (int i = 0; i < n; ++i) {
                char* p = rec.data() + off;
                off += f[i].px_flen;
                QVariant v;
                if (f[i].px_ftype == pxfAlpha) {
                    char* s = nullptr;
                    if (PX_get_data_alpha(doc, p, f[i].px_flen, &s) > 0 && s) {
                        v = QString(dec.decode(QByteArrayView(s, qsizetype(strlen(s)))));
                        doc->free(doc, s);
                    }
                } else if (f[i].px_ftype == pxfDate) {
                    long d = 0;
                    if (PX_get_data_long(doc, p, 4, &d) > 0) v = QDate::fromJulianDay(d + 1721425).toString(Qt::ISODate);
                } else {
                    double d = 0;
                    if (PX_get_data_double(doc, p, 8, &d) > 0) v = d;
                }
                q.bindValue(i, v);
            }
            if (!q.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
                std::exit(1);
            }
            ++rows;
        }
        PX_close(doc);
        PX_delete(doc);
    }
    tr.Commit();
    return rows;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int articles = argc > 2 ? std::atoi(argv[2]) : 100000;
    PX_boot();
    QTemporaryDir tmp;
    const QString src = tmp.path() + "/firma/";
    QDir().mkpath(src);
    QElapsedTimer t;
    t.start();
    generate(src, lines, articles);
    const qint64 total = qint64(lines) + articles + std::max(1, lines / 10);
    std::printf("generated %lld rows in %.1f s (peak memory %ld KB; load average %s)\n", total, t.nsecsElapsed() / 1e9,
                peakRssKb(), qPrintable(BenchLoadAverage()));
    std::fflush(stdout);

    // Three alternating pairs of whole runs, each into a new empty database (made untimed).
    TDatabase& a = Session().Database("BENCH_IMPORT");
    TDatabase& b = Session().Database("BENCH_BARE");
    auto fresh = [&](TDatabase& db, const QString& dir) {
        if (db.Connected()) db.Close();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        db.CreateIfMissing = true;
        db.SetDirectory(dir);
        db.Open();
    };
    long rssImport = 0;
    qint64 bareRows = 0;
    const TPairedTimes times = TimeAlternatingRuns(
        3,
        [&] {
            fresh(a, tmp.path() + "/a/");
            fresh(b, tmp.path() + "/b/");
        },
        [&] {
            CopyParadoxTables(a, src, TParadoxImportKind::CurrentVersion);
            if (!rssImport) rssImport = peakRssKb();  // the first run is the import's
        },
        [&] { bareRows = bareCopy(b, src); });
    a.Close();
    b.Close();

    const double importMs = TPairedTimes::Median(times.program), bareMs = TPairedTimes::Median(times.bare);
    PrintPaired("import against pxlib records + INSERT", times);
    std::printf("import   median %10.0f rows/s  (%lld rows)\n", total / (importMs / 1000), total);
    std::printf("bare     median %10.0f rows/s  (%lld rows)\n", bareRows / (bareMs / 1000), bareRows);
    std::printf("peak memory after the first import %ld KB\n", rssImport);
    return 0;
}
