// Restores and conversions to RON killed at several points of their work, on each engine: the
// database stays whole and as it was, no copy cut short passes for a copy, and the next run
// leaves nothing behind (no unpacked archive in the temporary folder, no half copy beside the
// working folder). The programs killed are this test program run again.
#include "frame/archiver.h"
#include "frame/daily_backup.h"
#include "frame/database_archive.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"
#include "platform/db/database.h"
#include "stock/ron_conversion.h"
#include "support/schema_db_test.h"
#include "support/worker_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <cstdio>

namespace {

// With GP_KILL_AT naming this point ("copy", "table:3"), the worker says so and waits to be killed.
void StopHereIfAsked(const QString& point)
{
    if (qEnvironmentVariable("GP_KILL_AT") != point)
        return;
    std::printf("STOPPED\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(60);
}

void StopPoints(std::function<void(const QString&)>& afterFile, std::function<void(int, const QString&)>& afterTable)
{
    afterFile = [](const QString&) { StopHereIfAsked("copy"); };
    afterTable = [](int done, const QString&) { StopHereIfAsked(QStringLiteral("table:%1").arg(done)); };
}

}  // namespace

TEST(KilledCopies, DISABLED_RestoreWorker)
{
    const QString dir = qEnvironmentVariable("GP_KILL_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    TDatabaseArchive archive(db, dir, TArchiverSettings{});
    StopPoints(archive.AfterFileCopied, archive.AfterTable);
    const TOutcome r = archive.Restore(qEnvironmentVariable("GP_KILL_ARCHIVE"), kWholeDatabaseGroup);
    EXPECT_TRUE(r.Ok()) << r.Message().toStdString();
    db.Close();
}

TEST(KilledCopies, DISABLED_ConversionWorker)
{
    const QString dir = qEnvironmentVariable("GP_KILL_DIR");
    ASSERT_FALSE(dir.isEmpty());
    TDatabase db("W");
    db.SetDirectory(dir);
    db.Open();
    const TSettings settings;
    TRonConversion conversion(db, settings, dir, QDate(2026, 12, 13));
    StopPoints(conversion.AfterFileCopied, conversion.AfterTable);
    const TRonConversionResult r = conversion.Run();
    EXPECT_TRUE(r.Ok()) << r.Outcome.Message().toStdString();
    db.Close();
}

TEST(KilledCopies, DISABLED_DailyWorker)
{
    const QString dir = qEnvironmentVariable("GP_KILL_DIR");
    ASSERT_FALSE(dir.isEmpty());
    SetDailyBackupRoot(qEnvironmentVariable("GP_KILL_BACKUPS"));
    SetReadOnlyMediaTest([](const QString&) { return false; });
    EXPECT_TRUE(DailyBackup(dir, QDate(2026, 12, 13), [](const QString&) { StopHereIfAsked("copy"); }));
}

class KilledCopiesTest : public SchemaDbTest {
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        TempDir = m_dir->path() + "tmp/";
        QDir().mkpath(TempDir);
        TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "0");
        auto& db = Db();
        db.Exec(R"(INSERT INTO "Firmdata" ("Cod", "Denumire", "Cod fiscal") VALUES (1, 'Firma mea', 'RO 123'))");
        db.Exec(R"(INSERT INTO "Gest" ("Cod", "Denumire") VALUES ('01', 'Magazie'))");
        db.Exec(R"(INSERT INTO "Catalog" ("Grupa", "Cod", "Denumire", "Pret_vinzare", "Moneda") VALUES
                   ('GR', 'A', 'Alfa', 125000, 'LEI'), ('GR', 'B', 'Beta', 3, 'USD'))");
        db.Exec(R"(INSERT INTO "Splpay" ("Cod_furn", "Contor_document", "Data_platii", "Nrcrt", "Suma") VALUES
                   ('F', 1, '2004-05-01', 1, 15000))");
    }

    // Every row of the tables, as text, in a fixed order.
    QStringList State()
    {
        QStringList rows;
        for (const char* t : {"Firmdata", "Gest", "Catalog", "Splpay", "User"}) {
            QSqlQuery q = Db().Exec(QStringLiteral("SELECT * FROM %1").arg(QuoteIdent(t)));
            QStringList part;
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
                part << QString(t) + ": " + values.join('|');
            }
            part.sort();
            rows << part;
        }
        return rows;
    }
    QByteArray Settings() { return m_dir->read("work/BNVDEF.INI"); }
    QStringList Beside(const QString& pattern)
    {
        return QDir(m_dir->path()).entryList({pattern}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // What archives and restores left in the temporary folder (Qt keeps a runtime folder there too).
    QStringList LeftInTemp() { return QDir(TempDir).entryList({"gestiune*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    // Runs a worker with the test's temporary folder; `killAt` empty: to its end.
    void RunWorker(const QString& test, const QString& killAt, const QString& archive = {})
    {
        // The program killed must not find this one's connections (another workstation).
        Db().Close();
        Priv().Close();
        QList<QPair<QString, QString>> env{{"GP_KILL_DIR", WorkingDir},
                                           {"TMPDIR", TempDir},
                                           {"GP_KILL_ARCHIVE", archive},
                                           {"GP_KILL_BACKUPS", BackupRoot()}};
        if (!killAt.isEmpty()) env.append({QStringLiteral("GP_KILL_AT"), killAt});
        auto worker = StartTestWorker("KilledCopies.DISABLED_" + test, env);
        QByteArray said;
        QElapsedTimer t;
        t.start();
        if (killAt.isEmpty()) {
            ASSERT_TRUE(worker->waitForFinished(120000));
            said = worker->readAll();
            EXPECT_EQ(worker->exitCode(), 0) << said.toStdString();
            EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
        } else {
            while (!said.contains("STOPPED") && worker->state() != QProcess::NotRunning && t.elapsed() < 120000) {
                worker->waitForReadyRead(100);
                said += worker->readAll();
            }
            ASSERT_TRUE(said.contains("STOPPED")) << killAt.toStdString() << "\n" << said.toStdString();
            worker->kill();
            worker->waitForFinished(30000);
        }
        if (IsPg()) WaitForOtherSessionsToEnd();
        Db().Open();
        Priv().Open();
    }

    // A killed program's session ends when the server notices: until then it holds its locks.
    void WaitForOtherSessionsToEnd()
    {
        TDatabase probe("PROBE");
        probe.SetDirectory(WorkingDir);
        probe.Open();
        for (int i = 0; i < 200; ++i) {
            const int others = probe.ScalarRaw(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid() "
                "AND backend_type = 'client backend'").toInt();
            if (others == 0) break;
            QThread::msleep(50);
        }
        probe.Close();
    }

    QString BackupRoot() const { return m_dir->path() + "backups/"; }

    QString TempDir;
};

TEST_P(KilledCopiesTest, ARestoreKilledLeavesTheDatabaseWholeAndTheNextRunCleansUp)
{
    const QString file = m_dir->path() + "arhiva.zip";
    ASSERT_TRUE(TDatabaseArchive(Db(), WorkingDir, TArchiverSettings{}).Archive(file, kWholeDatabaseGroup).Ok());
    const QStringList archived = State();
    Db().Exec(R"(UPDATE "Catalog" SET "Denumire" = 'schimbat')");
    Db().Exec(R"(DELETE FROM "Gest")");
    TIniFile(WorkingDir + "BNVDEF.INI").WriteString("Default", "Lots", "1");
    const QStringList before = State();
    const QByteArray settings = Settings();

    for (const QString& point : {QString("copy"), QString("table:1"), QString("table:4")}) {
        SCOPED_TRACE(point.toStdString());
        RunWorker("RestoreWorker", point, file);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Settings(), settings);
        // A copy that was cut short never has a copy's name.
        for (const QString& copy : Beside("work_inainte_de_restaurare_*"))
            if (!copy.contains(".incomplet-"))
                EXPECT_TRUE(QFileInfo::exists(m_dir->path() + copy + (IsPg() ? "/gestiune.dump" : "/gestiune.sqlite")))
                    << copy.toStdString();
    }
    EXPECT_FALSE(LeftInTemp().isEmpty());  // the killed programs' unpacked archives, until the next run

    RunWorker("RestoreWorker", {}, file);
    EXPECT_EQ(State(), archived);
    EXPECT_EQ(LeftInTemp(), QStringList{});
    EXPECT_EQ(Beside("*.incomplet-*"), QStringList{});
}

TEST_P(KilledCopiesTest, AConversionKilledLeavesTheDatabaseWholeAndTheNextRunCleansUp)
{
    const QStringList before = State();
    const QByteArray settings = Settings();
    for (const QString& point : {QString("copy"), QString("table:1"), QString("table:8")}) {
        SCOPED_TRACE(point.toStdString());
        RunWorker("ConversionWorker", point);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(Settings(), settings);
        EXPECT_FALSE(TRonConversion::AlreadyConverted(Db()));
        for (const QString& copy : Beside("workROL*"))
            if (!copy.contains(".incomplet-"))
                EXPECT_TRUE(QFileInfo::exists(m_dir->path() + copy + (IsPg() ? "/gestiune.dump" : "/gestiune.sqlite")))
                    << copy.toStdString();
    }
    // The half copy of the first one went at the second run; each killed in its transaction
    // left a whole copy under a name of its own.
    EXPECT_EQ(Beside("workROL*"), (QStringList{"workROL", "workROL_2"}));

    RunWorker("ConversionWorker", {});
    EXPECT_TRUE(TRonConversion::AlreadyConverted(Db()));
    EXPECT_EQ(Db().Scalar(R"(SELECT "Suma" FROM "Splpay")").toDouble(), 1.5);
    EXPECT_EQ(Beside("workROL*"), (QStringList{"workROL", "workROL_2", "workROL_3"}));
    EXPECT_EQ(LeftInTemp(), QStringList{});
}

// The daily copy killed while copying: no copy stands for the day, so the next start copies
// again, and it removes what the killed program left.
TEST_P(KilledCopiesTest, ADailyCopyKilledIsNoCopyForTheDayAndTheNextStartCopiesAgain)
{
    SetDailyBackupRoot(BackupRoot());
    const QString target = DailyBackupTarget(WorkingDir, QDate(2026, 12, 13));
    SetDailyBackupRoot(QString());
    const QString day = QFileInfo(QDir::cleanPath(target)).absolutePath();
    RunWorker("DailyWorker", "copy");
    EXPECT_FALSE(QFileInfo::exists(target));
    RunWorker("DailyWorker", {});
    EXPECT_TRUE(QFileInfo::exists(target + "BNVDEF.INI"));
    EXPECT_TRUE(QFileInfo::exists(target + (IsPg() ? "gestiune.dump" : "gestiune.sqlite")));
    EXPECT_EQ(QDir(day).entryList({"*.incomplet-*"}, QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});
}

INSTANTIATE_DB_TEST(KilledCopiesTest);
