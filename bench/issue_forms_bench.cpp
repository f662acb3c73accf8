// The invoice form to PDF: one invoice of many lines, and many one-page invoices in one run.
//
//   issue_forms_bench [lines] [invoices]   default 1,000 lines and 1,000 invoices of 10 lines
//   GP_BENCH_PG="host=... port=... user=..." issue_forms_bench   also on PostgreSQL
//
// Prints pages per second of PrintInvoice (the document read, the form built, its pages
// written to PDF) against the baseline: the same pages, already laid out, drawn item by item
// straight onto a PDF writer with QPainter (no report engine), with the same heap settings.
// The two run in alternating chunks; min and median of the chunks are printed, the ratio of
// the medians is the program's time over the baseline's. The engine's own output of the
// built pages (no reading, no building) is printed beside, for where the time goes.
#include "bench_engines.h"
#include "printing/issue_forms.h"
#include "frame/defaults.h"
#include "platform/core/heap.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QSqlError>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Three runs through BenchMs, sorted, and the middle one answered, so one disturbed run does not
// decide the figure: times of 12, 9 and 40 ms give 12.
double median3(const std::function<void()>& f)
{
    double t[3];
    for (double& x : t) x = BenchMs(f);
    std::sort(t, t + 3);
    return t[1];
}

// Writes one firm, client, warehouse and group, then as many articles as the long invoice has
// lines. The keys are fixed, so the tables must be empty, and lines must be above zero because
// article numbers are taken modulo lines.
void fill(TDatabase& db, int lines, int invoices)
{
    // One transaction around all the inserts spares a commit for every row.
    TTransaction tr(db);
    db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal") VALUES (1, 'Firma', 'Cluj', 'Cluj', 'RO1'))");
    db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Adresa") VALUES ('C1', 'Client unu', 'Cluj'))");
    db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
    db.Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire") VALUES ('GR', 'Grupa'))");
    QSqlQuery cat(db.Connection());
    cat.prepare(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Coef_TVA") VALUES ('GR', ?, ?, 'buc', 19))");
    for (int a = 0; a < lines; ++a) {
        // The number is padded to five digits, so article 7 is A00007. addDoc builds its codes
        // with the same format, and a change in one place alone would leave invoice lines pointing
        // at articles that do not exist.
        cat.bindValue(0, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        cat.bindValue(1, QStringLiteral("Articolul numarul %1").arg(a));
        cat.exec();
    }
    QSqlQuery doc(db.Connection());
    doc.prepare(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client") VALUES (?, ?, ?, 'FCT', ?, 'C1'))");
    QSqlQuery item(db.Connection());
    item.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                    "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA") VALUES (?, ?, 'G1', 'GR', ?, ?, 3, 5, ?))");
    // Writes one invoice header and its n lines. Contor ties the lines to the header and also
    // serves as the printed number; Contor_secundar counts the lines from 1.
    auto addDoc = [&](int contor, int n) {
        doc.bindValue(0, contor);
        doc.bindValue(1, QDate(2026, 3, 10));
        doc.bindValue(2, contor);
        doc.bindValue(3, QDate(2026, 3, 10));
        doc.exec();
        for (int i = 0; i < n; ++i) {
            item.bindValue(0, contor);
            item.bindValue(1, i + 1);
            // The step of 7 and the offset by contor make invoices use different articles. With
            // 1,000 articles, line i = 3 of invoice 100 takes (21 + 100) % 1000, which is A00121.
            item.bindValue(2, QStringLiteral("A%1").arg((i * 7 + contor) % lines, 5, 10, QChar('0')));
            item.bindValue(3, 1 + i % 5);
            // VAT of the whole line: 19% of the sale price 5 is 0.95 a unit, so a quantity of 3
            // carries 2.85. It has to follow the price and the Coef_TVA written above.
            item.bindValue(4, (1 + i % 5) * 0.95);
            item.exec();
        }
    };
    addDoc(1, lines);
    // The short invoices are numbered from 100, clear of the long one, which is 1. The runs below
    // find them again by 100 + k.
    for (int k = 0; k < invoices; ++k) addDoc(100 + k, 10);
    tr.Commit();
}

// The pages drawn straight with QPainter, item by item, onto one PDF writer.
void drawDirect(const std::vector<const TQRPages*>& all, const QString& file)
{
    QPdfWriter w(file);
    w.setResolution(600);
    // Without margins the painter's origin is the corner of the paper, so item positions need no
    // shift.
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&w);
    // Item positions are in millimetres and the painter works in dots at 600 per inch, about 23.6
    // dots a millimetre. The figure must follow the resolution set on the writer.
    const double s = 600 / 25.4;
    bool first = true;
    for (const TQRPages* pages : all)
        for (int i = 0; i < pages->PageCount(); ++i) {
            // The writer starts with a page already open, so only later pages ask for a new one.
            // The flag lives outside both loops, so the first page of the second document also
            // starts on fresh paper.
            if (!first) w.newPage();
            first = false;
            for (const TQRPageItem& it : pages->Page(i).Items) {
                const QRectF r(it.rect.x * s, it.rect.y * s, it.rect.w * s, it.rect.h * s);
                switch (it.kind) {
                case TQRPageItem::Text: {
                    // A negative font index leaves the font of the item before in force.
                    if (it.font >= 0) p.setFont(pages->Fonts[size_t(it.font)]);
                    p.setPen(QColor::fromRgba(it.color));
                    const int align = Qt::AlignTop | it.alignment | Qt::TextDontClip;
                    // Text with a line height is already broken into lines, and each is drawn one
                    // step below the last. Other text goes out in a single call inside its
                    // rectangle.
                    if (it.lineHeight > 0) {
                        double y = r.y();
                        for (const QString& line : it.Lines()) {
                            p.drawText(QRectF(r.x(), y, r.width(), it.lineHeight * s), align, line);
                            y += it.lineHeight * s;
                        }
                    } else {
                        p.drawText(r, align, it.text);
                    }
                    break;
                }
                case TQRPageItem::Line:
                    p.setPen(QPen(QColor::fromRgba(it.color), it.penWidth * s));
                    // The rectangle holds the line's two ends: a height of zero gives a horizontal
                    // line, a width of zero a vertical one.
                    p.drawLine(r.topLeft(), r.bottomRight());
                    break;
                case TQRPageItem::Rect:
                    p.setPen(QPen(QColor::fromRgba(it.color), it.penWidth * s));
                    // A brush value of 0 means no fill. The brush is set for each rectangle
                    // because the painter would otherwise keep the one used before.
                    p.setBrush(it.brush ? QBrush(QColor::fromRgba(it.brush)) : QBrush(Qt::NoBrush));
                    p.drawRect(r);
                    break;
                default:
                    break;
                }
            }
        }
}

void print(const char* engine, const char* what, int pages, const TPairedTimes& t, double engineMs)
{
    // Pages over milliseconds, scaled to a second: 12 pages in 48 ms are 250 pages/s. A time of
    // zero answers 0 instead of dividing by it.
    const auto pps = [pages](double ms) { return ms > 0 ? pages * 1000.0 / ms : 0.0; };
    std::printf("%s: %s, %d pages: program %.0f ms (%.0f pages/s, best %.0f); QPainter straight %.0f ms (%.0f pages/s, best %.0f); "
                "ratio %.2f (mins %.2f); engine output alone %.0f pages/s\n",
                engine, what, pages, TPairedTimes::Median(t.program), pps(TPairedTimes::Median(t.program)),
                pps(TPairedTimes::Min(t.program)), TPairedTimes::Median(t.bare), pps(TPairedTimes::Median(t.bare)),
                pps(TPairedTimes::Min(t.bare)), t.Ratio(), t.MinRatio(), pps(engineMs));
    std::fflush(stdout);
}

void run(TDatabase& db, const char* engine, int lines, int invoices)
{
    CreateStoredSchema(db);
    fill(db, lines, invoices);
    TSettings settings;
    settings.FirmNo = 1;
    QTemporaryDir out;
    const QString pdf = out.path() + "/f.pdf";
    const QString direct = out.path() + "/d.pdf";

    // This copy stays alive through the whole measurement. Its pages are prepared before the clock
    // starts, and both the baseline and the engine-only figure draw from them.
    auto bigForm = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 1);
    bigForm->Rep.Prepare();
    const int bigPages = bigForm->Rep.Pages()->PageCount();
    // The program's side makes a new form in every chunk, so reading and building are paid each
    // time, while the baseline draws pages that are ready.
    const TPairedTimes big = TimeAlternating(
        5, [&](int) { PrintInvoice(nullptr, db, settings, "AB 1", false, false, 1)->Rep.SaveToPdf(pdf); },
        [&](int) { drawDirect({bigForm->Rep.Pages().get()}, direct); });
    const double bigEngine = median3([&] { bigForm->Rep.SaveToPdf(pdf); });
    print(engine, QStringLiteral("invoice of %1 lines").arg(lines).toUtf8().constData(), bigPages, big, bigEngine);

    // Every short invoice is built and kept beforehand, so the baselines below have its laid-out
    // pages at hand and their time holds drawing alone.
    std::vector<TDocReportFormPtr> built;
    int manyPages = 0;
    for (int k = 0; k < invoices; ++k) {
        built.push_back(PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k));
        built.back()->Rep.Prepare();
        manyPages += built.back()->Rep.Pages()->PageCount();
    }
    // chunks of a tenth of the invoices, alternating
    const int chunks = std::min(10, std::max(1, invoices));
    // Whole division, so a remainder is left untimed: 25 invoices make 10 chunks of 2 and the last
    // 5 are not used.
    const int per = std::max(1, invoices / chunks);
    // Pages of an average chunk, taken from the total. It is exact when all invoices have the same
    // number of pages.
    const int chunkPages = manyPages * per / std::max(1, invoices);
    const TPairedTimes many = TimeAlternating(
        chunks,
        [&](int c) {
            // Chunk c covers the invoices from c * per up to, not including, (c + 1) * per. The
            // baseline walks the same range, so both sides of a pair handle the same invoices.
            for (int k = c * per; k < (c + 1) * per; ++k)
                PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k)->Rep.SaveToPdf(pdf);
        },
        [&](int c) {
            for (int k = c * per; k < (c + 1) * per; ++k) drawDirect({built[size_t(k)]->Rep.Pages().get()}, direct);
        });
    // Only the first chunk's invoices are written here, to match the page count of one chunk that
    // print divides by.
    const double manyEngine = median3([&] {
        for (int k = 0; k < per; ++k) built[size_t(k)]->Rep.SaveToPdf(pdf);
    });
    print(engine, QStringLiteral("%1 invoices, each its own PDF (per chunk of %2)").arg(invoices).arg(per).toUtf8().constData(),
          chunkPages, many, manyEngine);

    // The same invoices as one print job: every invoice's pages into one PDF.
    const TPairedTimes oneJob = TimeAlternating(
        chunks,
        [&](int c) {
            // One output is opened and closed around all the invoices of the chunk, so the cost of
            // starting and ending a PDF is paid once instead of once per invoice.
            auto output = PdfPageOutput(pdf);
            output->Begin(QSizeF(210, 297));
            for (int k = c * per; k < (c + 1) * per; ++k) {
                auto form = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k);
                auto pages = form->Rep.Prepare();
                for (int i = 0; i < pages->PageCount(); ++i) output->Page(*pages, pages->Page(i));
            }
            output->End();
        },
        [&](int c) {
            std::vector<const TQRPages*> all;
            // The list holds plain pointers; the forms in built own the pages and outlive the
            // drawing.
            for (int k = c * per; k < (c + 1) * per; ++k) all.push_back(built[size_t(k)]->Rep.Pages().get());
            drawDirect(all, direct);
        });
    const double oneJobEngine = median3([&] {
        auto output = PdfPageOutput(pdf);
        output->Begin(QSizeF(210, 297));
        for (int k = 0; k < per; ++k)
            for (int i = 0; i < built[size_t(k)]->Rep.Pages()->PageCount(); ++i)
                output->Page(*built[size_t(k)]->Rep.Pages(), built[size_t(k)]->Rep.Pages()->Page(i));
        output->End();
    });
    print(engine, QStringLiteral("%1 invoices in one PDF (per chunk of %2)").arg(invoices).arg(per).toUtf8().constData(), chunkPages,
          oneJob, oneJobEngine);
}
}  // namespace

int main(int argc, char** argv)
{
    // Fonts, painting and widgets need the application object, so it comes before any form is
    // made.
    QApplication app(argc, argv);
    KeepFreedHeap();  // the program's heap settings, for both sides
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 1000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, lines, invoices); });
    return 0;
}
