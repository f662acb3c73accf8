// A banded report of many pages (groups, totals, page totals, page X of Y) run end to end:
// to PDF, HTML and CSV without a preview (page by page), and prepared for the preview
// (every page kept). Each way runs in its own process so that its peak memory is its own;
// the baseline draws the same rows straight onto a PDF writer by hand. Every way runs three
// times, in rounds whose order reverses every other time, and is printed with min and median
// of its runs against those of the baseline.
//
//   QT_QPA_PLATFORM=offscreen build/bench/report_bench [pages]     (default 10,000)
//   build/bench/report_bench --one <direct|pdf|html|csv|preview> [pages]
#include "bench_engines.h"
#include "controls/qr_html.h"
#include "platform/core/heap.h"
#include "platform/report/report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>

namespace {
const int RowsPerPage = 53;  // 5 mm rows on A4 under the headers and above the footer

// Resident memory now and its peak since the last reset (Linux /proc), in MB.
double procMb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak again from the memory in use now (the rows' loading peak left behind).
void resetPeak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QVariantList row(int i)
{
    const double q = 1 + i % 17, p = 2.5 + i % 101;
    return {QStringLiteral("G%1").arg(i / 5000), QStringLiteral("GR%1").arg(i / 250),
            QStringLiteral("ART%1").arg(i, 6, 10, QChar('0')), QStringLiteral("Articolul numarul %1").arg(i), q, p, q * p};
}

void buildReport(TQuickRep& rep, TMemoryDataSource& ds)
{
    rep.DataSet = &ds;
    rep.Font = TQRFont{"Arial", 8};
    rep.Page.TopMargin = rep.Page.BottomMargin = 5;
    auto* ph = rep.AddBand(rbPageHeader, 8);
    ph->AddLabel("Title", "Situatia stocurilor", 0, 0, 120, 6);
    auto* ch = rep.AddBand(rbColumnHeader, 5);
    const char* heads[] = {"Articol", "Denumire", "Cantitate", "Pret", "Valoare"};
    const double xs[] = {0, 25, 100, 125, 150};
    for (int i = 0; i < 5; ++i)
        ch->AddLabel(QStringLiteral("H%1").arg(i), heads[i], xs[i], 0, 25, 5);
    ch->AddShape("HLine", qrsHorLine, 0, 4.5, 190, 0.5);
    auto* g = rep.AddGroup("Q.Gest", 6, 6);
    g->Header->AddDBText("GestName", &ds, "Gest", 0, 0, 40, 5);
    g->Footer->AddExpr("GestTotal", "SUM(Valoare)", 150, 0, 30, 5, "#,##0.00")->ResetAfterPrint = true;
    auto* d = rep.AddBand(rbDetail, 5);
    d->AddDBText("Cod", &ds, "Cod", 0, 0, 25, 5);
    d->AddDBText("Den", &ds, "Denumire", 25, 0, 75, 5);
    d->AddDBText("Cant", &ds, "Cantitate", 100, 0, 25, 5, "#,##0.00")->Alignment = Qt::AlignRight;
    d->AddDBText("Pret", &ds, "Pret", 125, 0, 25, 5, "#,##0.00")->Alignment = Qt::AlignRight;
    d->AddDBText("Val", &ds, "Valoare", 150, 0, 30, 5, "#,##0.00")->Alignment = Qt::AlignRight;
    d->AddShape("Rule", qrsVertLine, 182, 0, 1, 5)->StretchToBand = true;
    rep.AddBand(rbSummary, 6)->AddExpr("Grand", "SUM(Valoare)", 150, 0, 30, 5, "#,##0.00");
    auto* pf = rep.AddBand(rbPageFooter, 6);
    pf->AddExpr("PageTotal", "SUM(Valoare)", 150, 0, 30, 5, "#,##0.00")->ResetAfterPrint = true;
    pf->AddSysData("PageXY", qrsPageNumberOfCount, 0, 0, 40, 5)->Format = "Pagina %1 din %2";
}

// The same rows drawn by hand onto a PDF writer, page by page.
void drawDirect(const TMemoryDataSource& ds, int rows, const QString& file)
{
    QPdfWriter w(file);
    w.setResolution(600);
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    const double s = 600 / 25.4;
    QFont f("Arial");
    f.setPointSizeF(8 * (s * 25.4) / p.device()->logicalDpiY());
    p.setFont(f);
    const int pages = (rows + RowsPerPage - 1) / RowsPerPage;
    int i = 0;
    for (int pg = 0; pg < pages; ++pg) {
        if (pg)
            w.newPage();
        p.drawText(QRectF(0, 5 * s, 120 * s, 6 * s), QStringLiteral("Situatia stocurilor"));
        double y = 18;
        double pageSum = 0;
        for (int r = 0; r < RowsPerPage && i < rows; ++r, ++i, y += 5) {
            const QVariantList v = row(i);
            p.drawText(QRectF(0, y * s, 25 * s, 5 * s), v[2].toString());
            p.drawText(QRectF(25 * s, y * s, 75 * s, 5 * s), v[3].toString());
            for (int c = 0; c < 3; ++c)
                p.drawText(QRectF((100 + 25 * c) * s, y * s, 25 * s, 5 * s), Qt::AlignRight,
                           QLocale().toString(v[4 + c].toDouble(), 'f', 2));
            p.drawLine(QPointF(182 * s, y * s), QPointF(182 * s, (y + 5) * s));
            pageSum += v[6].toDouble();
        }
        p.drawText(QRectF(150 * s, 286 * s, 30 * s, 5 * s), QLocale().toString(pageSum, 'f', 2));
        p.drawText(QRectF(0, 286 * s, 40 * s, 5 * s), QStringLiteral("Pagina %1 din %2").arg(pg + 1).arg(pages));
    }
    p.end();
    Q_UNUSED(ds);
}

int runOne(const QString& mode, int wantedPages)
{
    // Every way, the baseline too, with the heap settings the program runs with: the PDF
    // writer's page buffers are freed and taken again at every page, and the C library's
    // defaults would make the baseline pay for that alone.
    KeepFreedHeap();
    const int rows = wantedPages * RowsPerPage;
    TMemoryDataSource ds("Q", {"Gest", "Grupa", "Cod", "Denumire", "Cantitate", "Pret", "Valoare"});
    for (int i = 0; i < rows; ++i)
        ds.Append(row(i));
    resetPeak();
    const double base = procMb("VmRSS:");
    TQuickRep rep;
    buildReport(rep, ds);
    const QString file = QDir::temp().filePath(QStringLiteral("report_bench_%1.%2").arg(QCoreApplication::applicationPid()).arg(mode));
    QElapsedTimer t;
    t.start();
    bool ok = true;
    int pages = 0;
    if (mode == "direct") {
        drawDirect(ds, rows, file);
    } else if (mode == "pdf") {
        ok = rep.SaveToPdf(file);
    } else if (mode == "html") {
        TQRHtmlExportFilter f;
        ok = rep.ExportToFilter(f, file);
    } else if (mode == "csv") {
        TQRCSVExportFilter f;
        ok = rep.ExportToFilter(f, file);
    } else if (mode == "preview") {
        auto kept = rep.Prepare();
        ok = kept != nullptr;
        pages = kept ? kept->PageCount() : 0;
        // the preview jumps to a page in the middle and to the last one
        for (int p : {pages / 2, pages - 1})
            ok = ok && !kept->Page(p).Items.empty();
    }
    const double secs = t.nsecsElapsed() / 1e9;
    if (!ok) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(mode), qPrintable(rep.LastError));
        return 1;
    }
    const qint64 size = QFile(file).size();
    QFile::remove(file);
    std::printf("%s %.3f %.1f %.1f %lld %d\n", qPrintable(mode), secs, base, procMb("VmHWM:"), size, pages);
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == "--one")
        return runOne(args[2], args.size() > 3 ? args[3].toInt() : 10000);

    const int pages = args.size() > 1 ? args[1].toInt() : 10000;
    std::printf("%d pages of %d rows; memory: peak above what the loaded rows take, each way in its own process "
                "(load average %s)\n",
                pages, RowsPerPage, qPrintable(BenchLoadAverage()));
    // Three rounds of every way, the order reversed in every other round, so that each way
    // and the baseline meet the same load; each way is set against the baseline of its round.
    const QStringList modes = {"direct", "pdf", "html", "csv", "preview"};
    struct TWay {
        std::vector<double> ms;
        double grown = 0, base = 0;
        QString note;
        bool failed = false;
    };
    std::map<QString, TWay> ways;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        QStringList order = modes;
        if (round % 2) std::reverse(order.begin(), order.end());
        for (const QString& mode : order) {
            TWay& w = ways[mode];
            if (w.failed) continue;
            QProcess p;
            p.start(QCoreApplication::applicationFilePath(), {"--one", mode, QString::number(pages)});
            p.waitForFinished(-1);
            const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
            if (p.exitCode() != 0 || f.size() < 6) {
                std::printf("%-8s failed: %s\n", qPrintable(mode), p.readAllStandardError().constData());
                w.failed = true;
                continue;
            }
            w.ms.push_back(f[1].toDouble() * 1000);
            if (round == 0) {
                w.base = f[2].toDouble();
                w.grown = std::max(0.1, f[3].toDouble() - w.base);
                w.note = mode == "preview" ? QStringLiteral("%1 pages kept").arg(f[5].trimmed()) : QStringLiteral("%1 bytes").arg(f[4]);
            }
        }
    }
    const TWay& direct = ways["direct"];
    if (!direct.failed)
        std::printf("%-40s min %9.2f median %9.2f ms   memory +%7.1f MB (rows loaded %6.1f MB)   %s\n", "direct (the baseline)",
                    TPairedTimes::Min(direct.ms), TPairedTimes::Median(direct.ms), direct.grown, direct.base,
                    qPrintable(direct.note));
    for (const QString& mode : modes) {
        const TWay& w = ways[mode];
        if (mode == "direct" || w.failed || direct.failed) continue;
        TPairedTimes t;
        t.program = w.ms;
        t.bare = direct.ms;
        PrintPaired(qPrintable(QStringLiteral("%1 against direct").arg(mode)), t);
        std::printf("%-40s memory +%7.1f MB (%5.2fx direct; rows loaded %6.1f MB)   %s\n", "", w.grown,
                    direct.grown > 0 ? w.grown / direct.grown : 0, w.base, qPrintable(w.note));
        std::fflush(stdout);
    }
    return 0;
}
