// Several programs posting receipts at once, on both engines: every document has its own
// id, every line its own number, every unit its own serial number, the stock holds every
// quantity and the order line gives out exactly what was ordered. The workers are this test
// program run again.
#include "documents/receipt_service.h"
#include "frame/defaults.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
const int kWorkers = 6;
const int kDocs = 5;
const int kLines = 3;
const int kUnits = 4;

TSettings workerSettings()
{
    TSettings s;
    s.OrdersEnabled = true;
    s.SerialsEnabled = true;
    return s;
}
}  // namespace

// Run only as a worker: documents of a few lines with serial units, one of them received
// against the shared order line (refused once it is used up).
TEST(ReceiptProcess, DISABLED_Worker)
{
    const QString dir = qEnvironmentVariable("GP_DOC_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    const TSettings s = workerSettings();
    TReceiptService svc(db, s, {"AB", "Worker", 0}, QDate(2026, 3, 10));
    int received = 0;
    for (int d = 0; d < kDocs; ++d) {
        const ReceiptNewResult doc = svc.NewDocument(QDate(2026, 3, 10));
        ASSERT_TRUE(doc.Outcome.Ok());
        for (int i = 0; i < kLines; ++i) {
            ReceiptLine l;
            l.Contor = doc.Header.Contor;
            l.Warehouse = "G1";
            l.Group = "GR";
            l.Article = i == 0 ? "ORD" : "A1";
            l.LeiPrice = 2;
            l.Qty = i == 0 ? 1 : kUnits;
            l.Agent = "AB";
            l.Serials = i != 0;
            if (i == 0) l.OrderContor = 7;
            const ReceiptLinePostResult r = svc.PostLine(l);
            if (i == 0 && !r.Outcome.Ok()) {
                // the order line is used up (and gone)
                ASSERT_EQ(r.Outcome.Message(), ReceiptMsg::NotOrdered);
                continue;
            }
            ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
            if (i == 0) ++received;
        }
    }
    std::printf("received %d\n", received);
}

class ReceiptProcessTest : public SchemaDbTest {};

TEST_P(ReceiptProcessTest, ProgramsPostingReceiptsAtOnce)
{
    const double ordered = kWorkers * kDocs / 2;  // half of the order lines find it open
    Db().Exec(R"(INSERT INTO "Doc_Com" ("Contor", "Data", "Numar", "Cod_Furnizor") VALUES (7, ?, 70, 'F1'))",
              {QDate(2026, 3, 1)});
    Db().Exec(R"(INSERT INTO "Stoc_Com" ("Contor", "Cod_grupa", "Cod_articol", "Cod_agent", "Cod_furnizor",
                 "Cant_solicitata", "Cant_anulata") VALUES (7, 'GR', 'ORD', 'AB', 'F1', ?, 0))",
              {ordered});
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(StartTestWorker("ReceiptProcess.DISABLED_Worker", {{"GP_DOC_WORKER_DIR", WorkingDir}}));
    }
    int received = 0;
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString out = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        const int at = out.indexOf("received ");
        if (at >= 0) received += out.mid(at + 9).section('\n', 0, 0).trimmed().toInt();
    }
    const int docs = kWorkers * kDocs;
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in")").toInt(), docs);
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT "NewCounterIn" FROM "Counter")").toDouble(), docs);
    // the order gave out exactly what was asked, once each
    EXPECT_EQ(received, int(ordered));
    EXPECT_FALSE(Scalar(R"(SELECT 1 FROM "Stoc_Com")").isValid());
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'ORD')").toDouble(), ordered);
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT "Cantitate" FROM "Stoc" WHERE "Cod_articol" = 'A1')").toDouble(),
                     docs * (kLines - 1) * kUnits);
    // serial numbers: one per unit, all distinct, 1 up to their count
    const int serials = Scalar(R"(SELECT COUNT(*) FROM "Serie")").toInt();
    EXPECT_EQ(serials, docs * (kLines - 1) * kUnits);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(DISTINCT "Serie") FROM "Serie")").toInt(), serials);
    EXPECT_DOUBLE_EQ(Scalar(R"(SELECT MAX("Serie") FROM "Serie")").toDouble(), serials);
    // line numbers within a document: 1..n without a repeat
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM (SELECT "Contor", "Contor_secundar" FROM "Item_in"
                        GROUP BY "Contor", "Contor_secundar" HAVING COUNT(*) > 1) "d")")
                  .toInt(),
              0);
}

INSTANTIATE_DB_TEST(ReceiptProcessTest);
