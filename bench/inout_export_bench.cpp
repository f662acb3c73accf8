// The in/out totals list and its "InOut.DBF" export over a catalog of 100,000 articles:
//  - the totals built ("TotalInOut" filled and the lines left out counted) next to the bare
//    aggregate statement reading the same sums (prepared once, every row read);
//  - the export of the built totals (rows read, every figure checked, the file written with
//    its texts in CP1250 and put in place) next to the same records written with shapelib
//    alone: the rows read by one plain statement, the names encoded with one encoder, one
//    DBFWrite*Attribute call per field, the file written in place.
//
//   QT_QPA_PLATFORM=offscreen inout_export_bench [articles] [lines]
//                      SQLite in a temporary directory (default 100,000 articles, each moved:
//                      400,000 receipt and as many issue lines)
//   GP_BENCH_PG="host=... port=... user=..." inout_export_bench [articles] [lines]
//                      also on a throwaway PostgreSQL database of that server
//
// Both sides are timed in alternating pairs (TimeAlternating) after one untimed run of
// each; the files of both sides must be alike byte for byte after the header's date.
#include "bench_engines.h"
#include "controls/program_utils.h"
#include "platform/db/database.h"
#include "reports/inout_totals.h"
#include "reports/report_run.h"
#include "schema/database_validator.h"

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstdio>
#include <shapefil.h>

namespace {
constexpr int kGroups = 200;
const QDate kStart(2025, 1, 1);
constexpr int kDays = 365;

QString group(int a) { return QStringLiteral("GR%1").arg(a % kGroups, 3, 10, QChar('0')); }
QString article(int a) { return QStringLiteral("ART%1").arg(a, 7, 10, QChar('0')); }

void fill(TDatabase& db, int articles, int lines)
{
    QRandomGenerator rnd(11);
    TTransaction tr(db);
    QSqlQuery q(db.Connection());
    q.prepare("INSERT INTO \"Catalog\" (\"Grupa\", \"Cod\", \"Denumire\") VALUES (?, ?, ?)");
    const QString names[] = {QString::fromUtf8("Căciulă de lână nr. %1"), QString::fromUtf8("Şurub cu piuliţă M%1"),
                             QString::fromUtf8("Ţesătură îmbinată, rola %1"), QStringLiteral("Articol obisnuit %1")};
    for (int a = 0; a < articles; ++a) {
        q.bindValue(0, group(a));
        q.bindValue(1, article(a));
        q.bindValue(2, names[a % 4].arg(a));
        BenchExec(q, db);
    }
    const int docs = std::max(1, lines / 5);
    for (const char* kind : {"in", "out"}) {
        q.prepare(QStringLiteral("INSERT INTO \"Doc_%1\" (\"Contor\", \"Data_inregistrarii\", \"Numar\", \"Tip\", \"Data\") "
                                 "VALUES (?, ?, ?, 'FCT', ?)")
                      .arg(kind));
        for (int d = 1; d <= docs; ++d) {
            const QDate day = kStart.addDays(d % kDays);
            q.bindValue(0, double(d));
            q.bindValue(1, day);
            q.bindValue(2, double(d));
            q.bindValue(3, day);
            BenchExec(q, db);
        }
        q.prepare(QStringLiteral("INSERT INTO \"Item_%1\" (\"Contor\", \"Contor_secundar\", \"Cod_gestiune\", \"Cod_grupa\", "
                                 "\"Cod_articol\", \"Cantitate\") VALUES (?, ?, ?, ?, ?, ?)")
                      .arg(kind));
        for (int i = 0; i < lines; ++i) {
            // every article moved; one line in a thousand of an article missing from the catalog
            const int a = i < articles ? i : int(rnd.bounded(articles));
            const bool missing = i % 1000 == 999;
            q.bindValue(0, double(1 + qint64(i) * docs / lines));
            q.bindValue(1, double(i + 1));
            q.bindValue(2, QStringLiteral("G%1").arg(i % 10));
            q.bindValue(3, group(a));
            q.bindValue(4, missing ? QStringLiteral("LIPSA") : article(a));
            q.bindValue(5, double(1 + rnd.bounded(20)) / 4);
            BenchExec(q, db);
        }
    }
    q.finish();
    tr.Commit();
}

// The sums the totals hold, by the plainest statement: every row read.
double bareTotals(TDatabase& db, const QDate& from, const QDate& to)
{
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    q.prepare("SELECT C.\"Grupa\", C.\"Cod\", C.\"Denumire\", SUM(M.qi), SUM(M.qo) FROM ("
              "SELECT I.\"Cod_grupa\" AS g, I.\"Cod_articol\" AS a, I.\"Cantitate\" AS qi, 0 AS qo "
              "FROM \"Doc_in\" D JOIN \"Item_in\" I ON I.\"Contor\" = D.\"Contor\" "
              "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ? UNION ALL "
              "SELECT I.\"Cod_grupa\", I.\"Cod_articol\", 0, I.\"Cantitate\" "
              "FROM \"Doc_out\" D JOIN \"Item_out\" I ON I.\"Contor\" = D.\"Contor\" "
              "WHERE D.\"Data_inregistrarii\" >= ? AND D.\"Data_inregistrarii\" <= ?) M "
              "JOIN \"Catalog\" C ON C.\"Grupa\" = M.g AND C.\"Cod\" = M.a GROUP BY C.\"Grupa\", C.\"Cod\", C.\"Denumire\"");
    for (int i = 0; i < 4; ++i) q.bindValue(i, i % 2 ? to : from);
    BenchExec(q, db);
    double sum = 0;
    while (q.next()) {
        (void)q.value(0).toString();
        (void)q.value(1).toString();
        (void)q.value(2).toString();
        sum += q.value(3).toDouble() + q.value(4).toDouble();
    }
    q.finish();
    return sum;
}

// The same records with shapelib alone, straight into `path`.
void bareExport(TDatabase& db, const QString& path)
{
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    q.prepare("SELECT \"Cod_grupa\", \"Cod_Articol\", \"Denumire\", COALESCE(\"TotalIn\", 0), COALESCE(\"TotalOut\", 0) FROM " +
              AnswerPlace(db).TableRef(TInOutTotals::TableName()) + " ORDER BY \"Cod_grupa\", \"Cod_Articol\", \"Denumire\"");
    BenchExec(q, db);
    QFile::remove(path);
    DBFHandle h = DBFCreateEx(path.toLocal8Bit().constData(), "LDID/200");
    DBFAddNativeFieldType(h, "Cod_gr", 'C', 8, 0);
    DBFAddNativeFieldType(h, "Cod_Art", 'C', 30, 0);
    DBFAddNativeFieldType(h, "Denumire", 'C', 100, 0);
    DBFAddNativeFieldType(h, "TotalIn", 'N', 10, 4);
    DBFAddNativeFieldType(h, "TotalOut", 'N', 10, 4);
    QStringEncoder cp1250("windows-1250");
    int row = 0;
    while (q.next()) {
        DBFWriteStringAttribute(h, row, 0, q.value(0).toString().toLatin1().left(8).constData());
        DBFWriteStringAttribute(h, row, 1, q.value(1).toString().toLatin1().left(30).constData());
        const QByteArray name = cp1250.encode(q.value(2).toString());
        DBFWriteStringAttribute(h, row, 2, name.left(100).constData());
        DBFWriteDoubleAttribute(h, row, 3, q.value(3).toDouble());
        DBFWriteDoubleAttribute(h, row, 4, q.value(4).toDouble());
        ++row;
    }
    q.finish();
    DBFClose(h);
}

// The file without its header's date of last update (bytes 1-3).
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "missing";
    QByteArray b = f.readAll();
    if (b.size() > 4) b.replace(1, 3, "\0\0\0", 3);
    return QCryptographicHash::hash(b, QCryptographicHash::Sha1).toHex().left(12) + " (" + QByteArray::number(b.size()) +
           " bytes)";
}

void run(TDatabase& db, int articles, int lines, const char* engine)
{
    std::printf("== %s, %d articles, %d receipt lines and as many issue lines\n", engine, articles, lines);
    CreateStoredSchema(db);
    std::printf("%-40s %10.1f ms\n", "building the firm (plain SQL)", BenchMs([&] { fill(db, articles, lines); }));
    if (!db.IsSQLite()) db.ExecRaw("ANALYZE");
    const QDate from = kStart, to = kStart.addDays(kDays);

    TInOutTotals totals(db);
    double programSum = 0, bareSum = 0;
    auto build = [&](int) {
        totals.Build(from, to);
        programSum = db.ScalarRaw("SELECT SUM(\"TotalIn\") + SUM(\"TotalOut\") FROM " +
                                    AnswerPlace(db).TableRef(TInOutTotals::TableName()))
                         .toDouble();
    };
    auto bareBuild = [&](int) { bareSum = bareTotals(db, from, to); };
    build(0);
    bareBuild(0);
    PrintPaired("in/out totals built", TimeAlternating(3, build, bareBuild));
    std::printf("    (%d lines left out; sums %.2f, bare %.2f%s; load %s)\n", totals.LeftOut(), programSum, bareSum,
                std::fabs(programSum - bareSum) < 1e-6 * std::max(1.0, bareSum) ? "" : " DIFFER",
                qPrintable(BenchLoadAverage()));

    QTemporaryDir priv, work, plain;
    QString message;
    auto program = [&](int) {
        const TInOutExport e = ExportInOutTotals(totals, priv.path(), work.path(), 1250);
        if (!e.Saved) throw std::runtime_error(e.Message.toStdString());
        message = e.Message;
    };
    const QString barePath = plain.filePath("InOut.dbf");
    auto bare = [&](int) { bareExport(db, barePath); };
    program(0);
    bare(0);
    PrintPaired("\"InOut.DBF\" export", TimeAlternating(3, program, bare));
    const QByteArray mine = digest(work.filePath("InOut.DBF")), theirs = digest(barePath);
    std::printf("    (file %s, shapelib alone %s%s; load %s)\n", mine.constData(), theirs.constData(),
                mine == theirs ? ", alike" : ", DIFFER", qPrintable(BenchLoadAverage()));
}
}  // namespace

int main(int argc, char** argv)
{
    setvbuf(stdout, nullptr, _IONBF, 0);
    QGuiApplication app(argc, argv);
    SetupLocale();
    const int articles = argc > 1 ? std::max(10, atoi(argv[1])) : 100000;
    const int lines = argc > 2 ? std::max(articles, atoi(argv[2])) : 4 * articles;
    try {
        ForEachBenchSession("gp_inout_bench", [&](TDatabase& db, const char* engine) { run(db, articles, lines, engine); });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}
