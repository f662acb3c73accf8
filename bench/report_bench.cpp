// A banded report of many pages (groups, totals, page totals, page X of Y) run end to end:
// to PDF, HTML and CSV without a preview (page by page), and prepared for the preview
// (every page kept). Each way runs in its own process so that its peak memory is its own;
// the baseline draws the same rows straight onto a PDF writer by hand.
//
//   QT_QPA_PLATFORM=offscreen build/bench/report_bench [pages]     (default 10,000)
//   build/bench/report_bench --one <direct|pdf|html|csv|preview> [pages]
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
#include <cstdio>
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
    std::printf("%d pages of %d rows; memory: peak above what the loaded rows take, each way in its own process\n",
                pages, RowsPerPage);
    double directSecs = 0, directMb = 0;
    for (const QString mode : {"direct", "pdf", "html", "csv", "preview"}) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--one", mode, QString::number(pages)});
        p.waitForFinished(-1);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
        if (p.exitCode() != 0 || f.size() < 6) {
            std::printf("%-8s failed: %s\n", qPrintable(mode), p.readAllStandardError().constData());
            continue;
        }
        const double secs = f[1].toDouble(), base = f[2].toDouble(), peak = f[3].toDouble();
        const double grown = std::max(0.1, peak - base);
        if (mode == "direct") {
            directSecs = secs;
            directMb = grown;
        }
        std::printf("%-8s %8.2f s (%5.2fx direct)   memory +%7.1f MB (%5.2fx direct; rows loaded %6.1f MB)   %s\n",
                    qPrintable(mode), secs, directSecs > 0 ? secs / directSecs : 0, grown,
                    directMb > 0 ? grown / directMb : 0, base,
                    mode == "preview" ? qPrintable(QStringLiteral("%1 pages kept").arg(f[5].trimmed()))
                                      : qPrintable(QStringLiteral("%1 bytes").arg(f[4])));
        std::fflush(stdout);
    }
    return 0;
}
