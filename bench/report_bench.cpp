// Renders a 1,000-page banded report (groups, totals, page totals, page X of Y) and
// prints how many pages per second the engine prepares, then writes part of it as PDF.
// Run by hand: QT_QPA_PLATFORM=offscreen build/bench/report_bench
#include "platform/report/report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const int wantedPages = qEnvironmentVariableIntValue("PAGES") > 0 ? qEnvironmentVariableIntValue("PAGES") : 1000;
    const int rowsPerPage = 53;  // 5 mm rows on A4 under the headers and above the footer
    TMemoryDataSource ds("Q", {"Gest", "Grupa", "Cod", "Denumire", "Cantitate", "Pret", "Valoare"});
    const int rows = wantedPages * rowsPerPage;
    for (int i = 0; i < rows; ++i) {
        const double q = 1 + i % 17, p = 2.5 + i % 101;
        ds.Append({QStringLiteral("G%1").arg(i / 5000), QStringLiteral("GR%1").arg(i / 250),
                   QStringLiteral("ART%1").arg(i, 6, 10, QChar('0')), QStringLiteral("Articolul numarul %1").arg(i),
                   q, p, q * p});
    }

    TQuickRep rep;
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

    QElapsedTimer t;
    t.start();
    auto pages = rep.Prepare();
    const double secs = t.nsecsElapsed() / 1e9;
    if (!pages) {
        std::printf("failed: %s\n", qPrintable(rep.LastError));
        return 1;
    }
    size_t items = 0, textBytes = 0;
    for (const auto& p : pages->Pages) {
        items += p.Items.size();
        for (const auto& it : p.Items)
            textBytes += size_t(it.text.size()) * 2;
    }
    std::printf("rows %d, pages %d, prepared in %.3f s: %.0f pages/s (%.0f rows/s)\n", rows,
                pages->PageCount(), secs, pages->PageCount() / secs, rows / secs);
    std::printf("held: %zu page items, about %.1f MB\n", items,
                (items * sizeof(TQRPageItem) + textBytes) / 1048576.0);

    const QString pdf = QDir::temp().filePath("report_bench.pdf");
    rep.PrinterSettings.FirstPage = 1;
    rep.PrinterSettings.LastPage = 100;
    t.restart();
    rep.SaveToPdf(pdf);
    const double pdfSecs = t.nsecsElapsed() / 1e9;
    std::printf("PDF of 100 pages: %.3f s (%.0f pages/s), %lld bytes\n", pdfSecs, 100 / pdfSecs,
                QFile(pdf).size());
    QFile::remove(pdf);
    return 0;
}
