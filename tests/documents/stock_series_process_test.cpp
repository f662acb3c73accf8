// Several programs posting stock deltas and drawing ids and invoice numbers at once, on
// both engines: no delta is lost, two programs inserting the same missing position end
// with one row, and every number is distinct with no gap but the refused draws. The
// workers are this test program run again.
#include "documents/counters.h"
#include "documents/number_series.h"
#include "stock/stock_service.h"
#include "frame/defaults.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
const int kWorkers = 8;
const int kPerWorker = 40;
const int kKeys = 3;
const double kLastNumber = kWorkers * kPerWorker - 25;  // the last 25 draws are refused

StockKey keyOf(int i)
{
    return StockKey{"G1", "GR", QStringLiteral("A%1").arg(i % kKeys), 2.5, "", ""};
}

TSettings workerSettings()
{
    TSettings s;
    s.InvoiceSeries = "FA";
    s.InvoiceFirstNumber = 1;
    s.InvoiceLastNumber = kLastNumber;
    return s;
}
}  // namespace

// Run only as a worker: each round adds 1 to one of the positions (none exists at the
// start), draws a document id and asks an invoice number for it, in one transaction;
// every other round the number is asked in its own transaction after the commit.
TEST(StockSeriesProcess, DISABLED_Worker)
{
    const QString dir = qEnvironmentVariable("GP_DOC_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    const TSettings s = workerSettings();
    TStockService stock(db, s);
    TDocCounters counters(db);
    int refused = 0;
    for (int i = 0; i < kPerWorker; ++i) {
        TSeriesNumber n;
        double id = 0;
        {
            TTransaction tr(db);
            stock.Apply(StockRule(TStockVariant::Receipt), keyOf(i), 1);
            const TCounterDraw d = counters.Draw(TCounterKind::Out);
            ASSERT_TRUE(d.Ok()) << d.Refusal->Message.toStdString();
            id = d.Contor;
            if (i % 2 == 0) n = NextInvoiceNumber(db, s, id);
            tr.Commit();
        }
        if (i % 2 == 1) n = NextInvoiceNumber(db, s, id);
        if (!n.Ok) {
            ASSERT_FALSE(n.IsError) << n.Message.toStdString();
            ++refused;
        }
    }
    std::printf("refused %d\n", refused);
}

class StockSeriesProcessTest : public SchemaDbTest {};

TEST_P(StockSeriesProcessTest, ProgramsPostingAndDrawingAtOnce)
{
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(StartTestWorker("StockSeriesProcess.DISABLED_Worker", {{"GP_DOC_WORKER_DIR", WorkingDir}}));
    }
    int refused = 0;
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(300000));
        const QString out = QString::fromUtf8(p->readAll());
        EXPECT_EQ(p->exitCode(), 0) << out.toStdString();
        const int at = out.indexOf("refused ");
        if (at >= 0) refused += out.mid(at + 8).section('\n', 0, 0).trimmed().toInt();
    }
    const int total = kWorkers * kPerWorker;
    // every delta committed is in the stock, one row per position
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM \"Stoc\"").toInt(), kKeys);
    EXPECT_DOUBLE_EQ(Scalar("SELECT SUM(\"Cantitate\") FROM \"Stoc\"").toDouble(), total);
    // ids: all drawn, one each
    EXPECT_DOUBLE_EQ(Scalar("SELECT \"NewCounterOut\" FROM \"Counter\"").toDouble(), total);
    // numbers: 1..last, each once; the draws beyond the last were refused and stored nothing
    const int numbers = Scalar("SELECT COUNT(*) FROM \"Fctser\"").toInt();
    EXPECT_EQ(numbers, int(kLastNumber));
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT \"Number\") FROM \"Fctser\"").toInt(), numbers);
    EXPECT_DOUBLE_EQ(Scalar("SELECT MIN(\"Number\") FROM \"Fctser\"").toDouble(), 1);
    EXPECT_DOUBLE_EQ(Scalar("SELECT MAX(\"Number\") FROM \"Fctser\"").toDouble(), kLastNumber);
    EXPECT_EQ(refused, total - numbers);
}

INSTANTIATE_DB_TEST(StockSeriesProcessTest);
