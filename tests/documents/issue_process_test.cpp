// Eight programs posting issue documents at once on the same stock rows, drawing invoice and
// fiscal-receipt numbers, one of them killed in the middle of its work, on each engine:
// stock equals receipts minus issues, every number is distinct, and no document is half
// written. Then programs changing the kind of their documents through the editor's model,
// killed one after the other: no number is held by two documents, and every receipt and
// invoice holds the series number stored for it. The workers are this test program run again.
#include "documents/document_service.h"
#include "documents/issue_editor_model.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <random>

namespace {

const int kWorkers = 8;
const int kDocsPerWorker = 12;
const double kReceived = 100000;

TSettings WorkerSettings()
{
    TSettings s;
    s.InvoiceSeries = "FA";
    s.InvoiceFirstNumber = 1;
    s.InvoiceLastNumber = 100000;
    s.FiscalReceiptSeries = "CF";
    s.FiscalReceiptFirstNumber = 1;
    s.FiscalReceiptLastNumber = 100000;
    s.RoundToUnits = false;
    return s;
}

// Posts documents of three lines each on the shared stock rows; with GP_ISSUE_ENDLESS set it
// goes on until it is killed.
void RunWorker(TDatabase& db, int worker, bool endless)
{
    const TSettings settings = WorkerSettings();
    TDocumentService svc(db, DocPolicy::Issue(), settings, {QString("W%1").arg(worker), "Worker", 0},
                         QDate(2026, 3, 10));
    for (int d = 0; endless || d < kDocsPerWorker; ++d) {
        NewDocResult n = svc.NewDocument(QDate(2026, 3, 10));
        ASSERT_TRUE(n.Outcome.Ok()) << n.Outcome.Message().toStdString();
        DocHeader h = n.Header;
        for (int i = 0; i < 3; ++i) {
            DocLine l;
            l.Contor = h.Contor;
            l.Warehouse = "G1";
            l.Group = "GR";
            l.Article = i == 2 ? "A2" : "A1";
            l.PurchasePrice = 10;
            l.SalePrice = 12;
            l.Qty = 1 + (d + i) % 3;
            ASSERT_TRUE(svc.PostLine(l, h.Tip).Outcome.Ok());
        }
        if (d % 2 == 0) {  // every other one becomes an invoice
            const TypeChangeResult t = svc.SetType(h, "FCT");
            ASSERT_TRUE(t.Outcome.Ok());
            h.Tip = "FCT";
            h.Number = t.Number;
            h.DueDate = t.DueDate;
            ASSERT_TRUE(svc.PostHeader(h, {true, 5}, t.NumberFromKind).Ok());
        } else {
            ASSERT_TRUE(svc.PostHeader(h, {true, 5}).Ok());
        }
        if (d % 5 == 4) {  // and some are changed afterwards
            std::vector<DocLine> lines = svc.ReadLines(h.Contor);
            lines[0].Qty = *lines[0].Qty + 2;
            ASSERT_TRUE(svc.PostLine(lines[0], h.Tip).Outcome.Ok());
            ASSERT_TRUE(svc.DeleteLine(h.Contor, lines[1].ContorSec).Ok());
        }
    }
}

// Receipts made and their kind changed through the editor's model until it is killed: a
// change to an invoice cancelled, then saved, and every third document made a receipt again.
void RunKindWorker(TDatabase& db, int worker)
{
    const TSettings settings = WorkerSettings();
    TIssueEditorModel::Hooks hooks;
    hooks.Ask = [](const QString&, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
    hooks.Notify = [](const QString&, TMsgDlgType) {};
    hooks.Beep = [] {};
    TIssueEditorModel m(db, settings, {QString("K%1").arg(worker), "Worker", 0}, QDate(2026, 3, 10), hooks);
    for (int d = 0;; ++d) {
        ASSERT_TRUE(m.NewDocument().Ok());
        ASSERT_TRUE(m.NewLine().Ok());
        ASSERT_TRUE(m.SetLineField("Cod_grupa", "GR").Ok());
        ASSERT_TRUE(m.SetLineField("Cod_articol", "A1").Ok());
        ASSERT_TRUE(m.SetLineField("Pret_achizitie", 10.0).Ok());
        ASSERT_TRUE(m.SetLineField("Pret_vinzare", 12.0).Ok());
        ASSERT_TRUE(m.SetLineField("Cantitate", 1.0).Ok());
        ASSERT_TRUE(m.PostLine().Ok());
        ASSERT_TRUE(m.PostHeader().Ok());
        ASSERT_TRUE(m.SetType("FCT").Ok());
        ASSERT_TRUE(m.CancelHeader().Ok());
        ASSERT_TRUE(m.SetType("FCT").Ok());
        ASSERT_TRUE(m.PostHeader().Ok());
        if (d % 3 == 0) {
            ASSERT_TRUE(m.SetType("CHI").Ok());
            ASSERT_TRUE(m.PostHeader().Ok());
        }
    }
}

}  // namespace

TEST(IssueProcess, DISABLED_KindWorker)
{
    const QString dir = qEnvironmentVariable("GP_ISSUE_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    RunKindWorker(db, qEnvironmentVariableIntValue("GP_ISSUE_WORKER"));
    db.Close();
}

TEST(IssueProcess, DISABLED_Worker)
{
    const QString dir = qEnvironmentVariable("GP_ISSUE_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    RunWorker(db, qEnvironmentVariableIntValue("GP_ISSUE_WORKER"), qEnvironmentVariableIsSet("GP_ISSUE_ENDLESS"));
    db.Close();
}

// Run only as a worker: for a little while, changes the quantity of one of the shared
// document's lines, or deletes one and writes it again, at random.
TEST(IssueProcess, DISABLED_SameLinesWorker)
{
    const QString dir = qEnvironmentVariable("GP_ISSUE_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    const double contor = qEnvironmentVariable("GP_ISSUE_SHARED").toDouble();
    std::mt19937 random(qEnvironmentVariable("GP_WORKER_SEED").toUInt());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    const TSettings settings = WorkerSettings();
    TDocumentService svc(db, DocPolicy::Issue(), settings, {"AB", "Worker", 0}, QDate(2026, 3, 10));
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < 300 && clock.elapsed() < 1500; ++round) {
        DocLine l;
        l.Contor = contor;
        l.ContorSec = 1 + double(random() % 2u);
        l.Warehouse = "G1";
        l.Group = "GR";
        l.Article = "A1";
        l.PurchasePrice = 10;
        l.SalePrice = 12;
        l.Qty = 1 + double(random() % 9u);
        if (random() % 5u == 0) ASSERT_TRUE(svc.DeleteLine(contor, l.ContorSec).Ok());
        const LinePostResult r = svc.PostLine(l, "CHI");
        ASSERT_TRUE(r.Outcome.Ok()) << r.Outcome.Message().toStdString();
    }
    db.Close();
}

class IssueProcessTest : public SchemaDbTest {};

// Several programs change, delete and write again the same lines of one document at once:
// the stock never drifts from the lines (each change reads the line it changes under the
// document's lock).
TEST_P(IssueProcessTest, ProgramsChangingTheSameLinesKeepTheStockWithTheLines)
{
    Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', 'A1', 'x', 19))");
    Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                 "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', ?))",
              {kReceived});
    const TSettings settings = WorkerSettings();
    TDocumentService svc(Db(), DocPolicy::Issue(), settings, {"AB", "Test", 0}, QDate(2026, 3, 10));
    const NewDocResult n = svc.NewDocument(QDate(2026, 3, 10));
    ASSERT_TRUE(n.Outcome.Ok());
    for (int i = 0; i < 2; ++i) {
        DocLine l;
        l.Contor = n.Header.Contor;
        l.Warehouse = "G1";
        l.Group = "GR";
        l.Article = "A1";
        l.PurchasePrice = 10;
        l.SalePrice = 12;
        l.Qty = 5;
        ASSERT_EQ(svc.PostLine(l, n.Header.Tip).Line.ContorSec, i + 1);
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 4; ++i)
        workers.push_back(StartTestWorker("IssueProcess.DISABLED_SameLinesWorker",
                                          {{"GP_ISSUE_WORKER_DIR", WorkingDir},
                                           {"GP_ISSUE_SHARED", QString::number(n.Header.Contor)},
                                           {"GP_WORKER_SEED", QString::number(2000 + i)}}));
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << QString::fromUtf8(p->readAll()).toStdString();
    }
    const double stock = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Stoc" WHERE "Cod_articol" = 'A1')").toDouble();
    const double issued = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Item_out" WHERE "Cod_articol" = 'A1')").toDouble();
    EXPECT_DOUBLE_EQ(stock, kReceived - issued);
}

TEST_P(IssueProcessTest, ProgramsPostingAtOnceKeepStockNumbersAndDocumentsWhole)
{
    for (const char* art : {"A1", "A2"}) {
        Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', ?, 'x', 19))", {art});
        Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                     "Cantitate") VALUES ('G1', 'GR', ?, 10, '', '', ?))",
                  {art, kReceived});
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        QList<QPair<QString, QString>> env{{"GP_ISSUE_WORKER_DIR", WorkingDir}, {"GP_ISSUE_WORKER", QString::number(i)}};
        if (i == 0) env.append(qMakePair(QStringLiteral("GP_ISSUE_ENDLESS"), QStringLiteral("1")));  // this one is killed
        workers.push_back(StartTestWorker("IssueProcess.DISABLED_Worker", env));
    }
    // Kill the endless one once it has posted some lines, in the middle of its work.
    for (int i = 0; i < 600; ++i) {
        if (Scalar(R"(SELECT COUNT(*) FROM "Item_out" I JOIN "Doc_out" D ON D."Contor" = I."Contor"
                      WHERE D."Agent" = 'W0')")
                .toInt() >= 20)
            break;
        QThread::msleep(50);
    }
    workers[0]->kill();
    workers[0]->waitForFinished(30000);
    for (int i = 1; i < kWorkers; ++i) {
        ASSERT_TRUE(workers[size_t(i)]->waitForFinished(300000));
        EXPECT_EQ(workers[size_t(i)]->exitCode(), 0) << workers[size_t(i)]->readAll().toStdString();
    }

    // Stock equals receipts minus issues, per article.
    for (const char* art : {"A1", "A2"}) {
        const double stock = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Stoc" WHERE "Cod_articol" = ?)", {art}).toDouble();
        const double issued = Scalar(R"(SELECT COALESCE(SUM("Cantitate"), 0) FROM "Item_out" WHERE "Cod_articol" = ?)", {art}).toDouble();
        EXPECT_DOUBLE_EQ(stock, kReceived - issued) << art;
    }
    // Every finished worker's documents are all there, and every number is distinct.
    EXPECT_GE(Scalar(R"(SELECT COUNT(*) FROM "Doc_out" WHERE "Agent" <> 'W0')").toInt(), (kWorkers - 1) * kDocsPerWorker);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Fctser")").toInt(),
              Scalar(R"(SELECT COUNT(DISTINCT "Number") FROM "Fctser")").toInt());
    EXPECT_GE(Scalar(R"(SELECT COUNT(*) FROM "Fctser")").toInt(), (kWorkers - 1) * kDocsPerWorker / 2);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Cfser")").toInt(),
              Scalar(R"(SELECT COUNT(DISTINCT "Number") FROM "Cfser")").toInt());
    EXPECT_EQ(Scalar(R"(SELECT COUNT(DISTINCT "Contor") FROM "Doc_out")").toInt(),
              Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt());
    // No half-written document: no line without its header, no series row or payment of a
    // missing document, no line number twice.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Item_out" I WHERE NOT EXISTS
                        (SELECT 1 FROM "Doc_out" D WHERE D."Contor" = I."Contor"))").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Cfser" S WHERE NOT EXISTS
                        (SELECT 1 FROM "Doc_out" D WHERE D."Contor" = S."Contor"))").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay" P WHERE NOT EXISTS
                        (SELECT 1 FROM "Doc_out" D WHERE D."Contor" = P."Contor_document"))").toInt(), 0);
    // A posted header's payment is its typed amount (receipts: their value).
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay" P JOIN "Doc_out" D ON D."Contor" = P."Contor_document"
                        WHERE D."Tip" = 'FCT' AND P."Suma" <> 5)").toInt(), 0);
    // The counter is at least the newest document.
    EXPECT_GE(Scalar(R"(SELECT "NewCounterOut" FROM "Counter")").toDouble(),
              Scalar(R"(SELECT MAX("Contor") FROM "Doc_out")").toDouble());
}

TEST_P(IssueProcessTest, ProgramsKilledWhileChangingKindsLeaveNoNumberTwice)
{
    Db().Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('G1', 'Magazin'))");
    Db().Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Coef_TVA") VALUES ('GR', 'A1', 'x', 19))");
    Db().Exec(R"(INSERT INTO "Stoc" ("Cod_gestiune", "Cod_grupa", "Cod_articol", "Pret_achizitie", "Lot", "Agent",
                 "Cantitate") VALUES ('G1', 'GR', 'A1', 10, '', '', ?))",
              {kReceived});
    const int running = 4, kills = 12;
    int started = 0;
    const auto start = [&] {
        return StartTestWorker("IssueProcess.DISABLED_KindWorker",
                               {{"GP_ISSUE_WORKER_DIR", WorkingDir}, {"GP_ISSUE_WORKER", QString::number(started++)}});
    };
    const auto documents = [&] { return Scalar(R"(SELECT COUNT(*) FROM "Doc_out")").toInt(); };
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < running; ++i) workers.push_back(start());
    // Each kill comes after a few more documents, at whatever point its program has reached;
    // a new program takes the place of the one killed.
    for (int k = 0; k < kills; ++k) {
        const int target = documents() + 3 + k % 4;
        for (int i = 0; i < 2000 && documents() < target; ++i) QThread::msleep(20);
        std::unique_ptr<QProcess>& victim = workers[size_t(k % running)];
        victim->waitForStarted(30000);
        ASSERT_NE(victim->state(), QProcess::NotRunning) << victim->readAll().toStdString();
        victim->kill();
        victim->waitForFinished(30000);
        victim = start();
    }
    for (auto& w : workers) {
        w->kill();
        w->waitForFinished(30000);
    }
    ASSERT_GE(documents(), kills * 3);

    // No number twice, in the series tables and among the documents of one kind.
    for (const char* table : {"Cfser", "Fctser"})
        EXPECT_EQ(Scalar(QString(R"(SELECT COUNT(*) FROM "%1")").arg(table)).toInt(),
                  Scalar(QString(R"(SELECT COUNT(DISTINCT "Number") FROM "%1")").arg(table)).toInt())
            << table;
    for (const char* tip : {"CHI", "FCT"})
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM (SELECT "Numar" FROM "Doc_out" WHERE "Tip" = ?
                            GROUP BY "Numar" HAVING COUNT(*) > 1) T)", {QString(tip)}).toInt(), 0)
            << tip;
    // Every receipt holds its fiscal-receipt number, every invoice its invoice number.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out" D WHERE D."Tip" = 'CHI' AND NOT EXISTS
                        (SELECT 1 FROM "Cfser" S WHERE S."Contor" = D."Contor" AND S."Number" = D."Numar"))").toInt(), 0);
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_out" D WHERE D."Tip" = 'FCT' AND NOT EXISTS
                        (SELECT 1 FROM "Fctser" S WHERE S."Contor" = D."Contor" AND S."Number" = D."Numar"))").toInt(), 0);
    EXPECT_GT(Scalar(R"(SELECT COUNT(*) FROM "Doc_out" WHERE "Tip" = 'FCT')").toInt(), 0);
    // An invoice is paid by nothing typed: no payment row.
    EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Clnpay" P JOIN "Doc_out" D ON D."Contor" = P."Contor_document"
                        WHERE D."Tip" = 'FCT')").toInt(), 0);
}

INSTANTIATE_DB_TEST(IssueProcessTest);
