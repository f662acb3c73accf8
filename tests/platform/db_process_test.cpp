// Several programs posting to one SQLite database at once: every update lands, and no
// "database is locked" reaches them. The workers are this test program run again.
#include "support/db_test.h"
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
const int kPerWorker = 60;
}

// Run only as a worker (see below): adds 1 to the stock row kPerWorker times.
TEST(DbProcess, DISABLED_Worker)
{
    const QString dir = qEnvironmentVariable("GP_DB_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    TTable t;
    t.SetDatabase(&db);
    t.TableName = "Stoc";
    t.Open();
    for (int i = 0; i < kPerWorker; ++i) {
        TTransaction tr(db);
        ASSERT_TRUE(t.FindKey({"A"}));
        ASSERT_TRUE(t.Edit());
        t.FieldByName("Cantitate").SetAsFloat(t.FieldByName("Cantitate").AsFloat() + 1);
        ASSERT_TRUE(t.Post());
        tr.Commit();
    }
}

// Run only as a worker: a program that ends with the session's connections still open.
TEST(DbProcess, DISABLED_EndsWithOpenConnections)
{
    const QString dir = qEnvironmentVariable("GP_DB_WORKER_DIR");
    ASSERT_FALSE(dir.isEmpty());
    Session().ConnectDirectories(dir, dir, true);
    ASSERT_TRUE(Session().Database("TSTOCK").Connected());
}

TEST(DbProcess, AProgramEndingWithOpenConnectionsEndsCleanly)
{
    TestDir dir;
    auto worker = StartTestWorker("DbProcess.DISABLED_EndsWithOpenConnections", {{"GP_DB_WORKER_DIR", dir.path()}});
    ASSERT_TRUE(worker->waitForFinished(60000));
    EXPECT_EQ(worker->exitStatus(), QProcess::NormalExit) << worker->readAll().toStdString();
    EXPECT_EQ(worker->exitCode(), 0) << worker->readAll().toStdString();
}

TEST(DbProcess, ProgramsPostingAtOnceLoseNothing)
{
    TestDir dir;
    const QString work = dir.path();
    {
        TDatabase db("SETUP");
        db.CreateIfMissing = true;
        db.SetDirectory(work);
        db.Open();
        db.CreateTable("Stoc", ParseFieldDefs("Cod_articol A30, Cantitate N"), {TIndexDef("", "Cod_articol", ixPrimary | ixUnique)});
        db.Exec("INSERT INTO \"Stoc\" VALUES ('A', 0)");
        db.Close();
    }
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < 3; ++i) {
        workers.push_back(StartTestWorker("DbProcess.DISABLED_Worker", {{"GP_DB_WORKER_DIR", work}}));
    }
    for (auto& p : workers) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    TDatabase db("CHECK");
    db.SetDirectory(work);
    db.Open();
    EXPECT_DOUBLE_EQ(db.Scalar("SELECT \"Cantitate\" FROM \"Stoc\"").toDouble(), 3.0 * kPerWorker);
    db.Close();
}
