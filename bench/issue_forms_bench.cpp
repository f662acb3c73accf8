// The invoice form to PDF: one invoice of many lines, and many one-page invoices in one run.
//
//   issue_forms_bench [lines] [invoices]   default 1,000 lines and 1,000 invoices of 10 lines
//   GP_BENCH_PG="host=... port=... user=..." issue_forms_bench   also on PostgreSQL
//
// Prints pages per second of PrintInvoice (the document read, the form built, its pages
// written to PDF) next to the engine's own figure: the same forms, already built, written
// to PDF again (no reading, no building), and their ratio. Median of three runs.
#include "bench_engines.h"
#include "printing/issue_forms.h"
#include "frame/defaults.h"
#include "schema/database_validator.h"

#include <QApplication>
#include <QSqlError>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
double median3(const std::function<void()>& f)
{
    double t[3];
    for (double& x : t) x = BenchMs(f);
    std::sort(t, t + 3);
    return t[1];
}

void fill(TDatabase& db, int lines, int invoices)
{
    TTransaction tr(db);
    db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Adresa", "Judet", "Cod fiscal") VALUES (1, 'Firma', 'Cluj', 'Cluj', 'RO1'))");
    db.Exec(R"(INSERT INTO "Client" ("Cod_client", "Nume_client", "Adresa") VALUES ('C1', 'Client unu', 'Cluj'))");
    db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
    db.Exec(R"(INSERT INTO "Grup" ("Cod_grupa", "Denumire") VALUES ('GR', 'Grupa'))");
    QSqlQuery cat(db.Connection());
    cat.prepare(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Unitate_masura", "Coef_TVA") VALUES ('GR', ?, ?, 'buc', 19))");
    for (int a = 0; a < lines; ++a) {
        cat.bindValue(0, QStringLiteral("A%1").arg(a, 5, 10, QChar('0')));
        cat.bindValue(1, QStringLiteral("Articolul numarul %1").arg(a));
        cat.exec();
    }
    QSqlQuery doc(db.Connection());
    doc.prepare(R"(INSERT INTO "Doc_out" ("Contor", "Data_inregistrarii", "Numar", "Tip", "Data", "Client") VALUES (?, ?, ?, 'FCT', ?, 'C1'))");
    QSqlQuery item(db.Connection());
    item.prepare(R"(INSERT INTO "Item_out" ("Contor", "Contor_secundar", "Cod_gestiune", "Cod_grupa", "Cod_articol",
                    "Cantitate", "Pret_achizitie", "Pret_vinzare", "TVA") VALUES (?, ?, 'G1', 'GR', ?, ?, 3, 5, ?))");
    auto addDoc = [&](int contor, int n) {
        doc.bindValue(0, contor);
        doc.bindValue(1, QDate(2026, 3, 10));
        doc.bindValue(2, contor);
        doc.bindValue(3, QDate(2026, 3, 10));
        doc.exec();
        for (int i = 0; i < n; ++i) {
            item.bindValue(0, contor);
            item.bindValue(1, i + 1);
            item.bindValue(2, QStringLiteral("A%1").arg((i * 7 + contor) % lines, 5, 10, QChar('0')));
            item.bindValue(3, 1 + i % 5);
            item.bindValue(4, (1 + i % 5) * 0.95);
            item.exec();
        }
    };
    addDoc(1, lines);
    for (int k = 0; k < invoices; ++k) addDoc(100 + k, 10);
    tr.Commit();
}

void run(TDatabase& db, const char* engine, int lines, int invoices)
{
    CreateStoredSchema(db);
    fill(db, lines, invoices);
    TSettings settings;
    settings.FirmNo = 1;
    QTemporaryDir out;
    const QString pdf = out.path() + "/f.pdf";

    int bigPages = 0;
    const double big = median3([&] {
        auto form = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 1);
        form->Rep.SaveToPdf(pdf);
        bigPages = form->Rep.Pages() ? form->Rep.Pages()->PageCount() : 0;
    });
    auto bigForm = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 1);
    bigForm->Rep.Prepare();
    bigPages = bigForm->Rep.Pages()->PageCount();
    const double bigEngine = median3([&] { bigForm->Rep.SaveToPdf(pdf); });

    const double many = median3([&] {
        for (int k = 0; k < invoices; ++k) {
            auto form = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k);
            form->Rep.SaveToPdf(pdf);
        }
    });
    std::vector<TDocReportFormPtr> built;
    int manyPages = 0;
    for (int k = 0; k < invoices; ++k) {
        built.push_back(PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k));
        built.back()->Rep.Prepare();
        manyPages += built.back()->Rep.Pages()->PageCount();
    }
    const double manyEngine = median3([&] {
        for (auto& f : built) f->Rep.SaveToPdf(pdf);
    });

    // The same invoices as one print job: every invoice's pages into one PDF.
    const double oneJob = median3([&] {
        auto output = PdfPageOutput(pdf);
        output->Begin(QSizeF(210, 297));
        for (int k = 0; k < invoices; ++k) {
            auto form = PrintInvoice(nullptr, db, settings, "AB 1", false, false, 100 + k);
            auto pages = form->Rep.Prepare();
            for (int i = 0; i < pages->PageCount(); ++i) output->Page(*pages, pages->Page(i));
        }
        output->End();
    });
    const double oneJobEngine = median3([&] {
        auto output = PdfPageOutput(pdf);
        output->Begin(QSizeF(210, 297));
        for (auto& f : built)
            for (int i = 0; i < f->Rep.Pages()->PageCount(); ++i) output->Page(*f->Rep.Pages(), f->Rep.Pages()->Page(i));
        output->End();
    });

    auto pps = [](int pages, double ms) { return pages * 1000.0 / ms; };
    std::printf("%s: invoice of %d lines, %d pages: %.0f ms, %.0f pages/s; engine alone %.0f pages/s; ratio %.2f\n",
                engine, lines, bigPages, big, pps(bigPages, big), pps(bigPages, bigEngine), big / bigEngine);
    std::printf("%s: %d invoices, %d pages: %.0f ms, %.0f pages/s; engine alone %.0f pages/s; ratio %.2f\n", engine,
                invoices, manyPages, many, pps(manyPages, many), pps(manyPages, manyEngine), many / manyEngine);
    std::printf("%s: %d invoices in one PDF, %d pages: %.0f ms, %.0f pages/s; engine alone %.0f pages/s; ratio %.2f\n",
                engine, invoices, manyPages, oneJob, pps(manyPages, oneJob), pps(manyPages, oneJobEngine),
                oneJob / oneJobEngine);
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int invoices = argc > 2 ? std::atoi(argv[2]) : 1000;
    ForEachBenchEngine([&](TDatabase& db, const char* engine) { run(db, engine, lines, invoices); });
    return 0;
}
