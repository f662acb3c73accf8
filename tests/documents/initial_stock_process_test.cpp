// Eight programs opening the initial-stock window at the same moment, round after round, on
// each engine: every one of them opens without an error and the initial-stock header is
// there exactly once. The workers are this test program run again; each round they wait
// for the same start file and then open.
#include "documents/initial_stock_model.h"
#include "frame/defaults.h"
#include "platform/db/database.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// Parent and workers are the same program, so both sides loop over the same kRounds without
// passing it along.
const int kWorkers = 8;
const int kRounds = 6;

QString startFile(const QString& dir, int round) { return QDir(dir).filePath(QString("start-%1").arg(round)); }
QString doneFile(const QString& dir, int worker, int round)
{
    // The name carries worker and round, so an answer from an earlier round cannot be taken for
    // this one: worker 3 in round 2 writes "done-3-2".
    return QDir(dir).filePath(QString("done-%1-%2").arg(worker).arg(round));
}

// Polls every 200 microseconds so that the waiting workers leave within a very short time of each
// other. It tests only that the name exists; that the content is complete rests on writeFile.
bool waitFor(const QString& path, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path)) {
        if (t.elapsed() > ms) return false;
        QThread::usleep(200);
    }
    return true;
}

// The text is written under a temporary name and then renamed, so a waiter that sees the final
// name can read the whole text. QFile::rename does not overwrite, so each path can be written only
// once.
void writeFile(const QString& path, const QString& text)
{
    QFile f(path + ".tmp");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    f.close();
    ASSERT_TRUE(QFile::rename(path + ".tmp", path));
}

}  // namespace

// Body of one worker process. The DISABLED_ prefix keeps it out of an ordinary run; the parent
// test starts it by name and passes the directories and worker number in the environment.
TEST(IniStockProcess, DISABLED_Worker)
{
    const QString dir = qEnvironmentVariable("GP_INISTOCK_WORKER_DIR");
    const QString sync = qEnvironmentVariable("GP_INISTOCK_SYNC_DIR");
    const int worker = qEnvironmentVariableIntValue("GP_INISTOCK_WORKER");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    TSettings settings;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(waitFor(startFile(sync, round), 120000));
        TIniStockModel model(db, settings);
        const TOutcome o = model.Open();
        // A refusal's message travels in the done file, so the parent can show it in its own
        // failed comparison.
        writeFile(doneFile(sync, worker, round), o.Ok() ? QString("ok") : o.Message());
    }
    db.Close();
}

class IniStockProcessTest : public SchemaDbTest {};

TEST_P(IniStockProcessTest, ProgramsOpeningAtOnceCreateTheHeaderOnce)
{
    QTemporaryDir sync;
    ASSERT_TRUE(sync.isValid());
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(StartTestWorker("IniStockProcess.DISABLED_Worker", {{"GP_INISTOCK_WORKER_DIR", WorkingDir}, {"GP_INISTOCK_SYNC_DIR", sync.path()}, {"GP_INISTOCK_WORKER", QString::number(i)}}));
    }
    // Parent and workers move in step: the header is deleted only after all workers have answered
    // the previous round and are heading for the next start file.
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts from a database without the header.
        Db().Exec(R"(DELETE FROM "Doc_in" WHERE "Contor" = -1)");
        writeFile(startFile(sync.path(), round), "go");
        for (int i = 0; i < kWorkers; ++i) {
            const QString done = doneFile(sync.path(), i, round);
            ASSERT_TRUE(waitFor(done, 120000)) << "worker " << i << " round " << round << ": "
                                               << workers[size_t(i)]->readAll().toStdString();
            QFile f(done);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(), "ok") << "worker " << i << " round " << round;
        }
        EXPECT_EQ(Scalar(R"(SELECT COUNT(*) FROM "Doc_in" WHERE "Contor" = -1)").toInt(), 1) << "round " << round;
    }
    for (auto& p : workers) {
        // Workers end by themselves after the last round; a non-zero exit code reports an
        // assertion that failed inside one.
        ASSERT_TRUE(p->waitForFinished(60000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    EXPECT_EQ(Scalar(R"(SELECT "Tip" FROM "Doc_in" WHERE "Contor" = -1)").toString(), "XXX");
}

INSTANTIATE_DB_TEST(IniStockProcessTest);
