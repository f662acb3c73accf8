// Opening connections: a PostgreSQL server that never answers is given up after one wait,
// and answer-table files of programs no longer running are cleared away.
#include "platform/db/database.h"
#include "platform/db/pg_probe.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(PostgresConnect, AServerThatNeverAnswersIsGivenUpAfterOneWait)
{
    SilentServer server;
    TestDir dir;
    dir.write("gestiune.pg", QString("[PostgreSQL]\nHost=127.0.0.1\nPort=%1\nDatabase=firma\nUser=gestiune\nPassword=x\n")
                                 .arg(server.port).toUtf8());
    SetPostgresAnswerTimeout(1);
    TDatabase db("SILENT");
    db.SetDirectory(dir.path());
    QElapsedTimer clock;
    clock.start();
    try {
        db.Open();
        ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QString("Serverul PostgreSQL 127.0.0.1:%1 nu raspunde (asteptat 1 secunde)").arg(server.port));
    }
    // One wait, not one per attempt of the client library: five attempts would take 5 s.
    // The margin above the one second is wide, for a busy machine.
    EXPECT_LT(clock.elapsed(), 4500);
    SetPostgresAnswerTimeout(10);
    EXPECT_FALSE(db.Connected());
}

TEST(PostgresConnect, NoServerAtAllIsTheClientLibrarysOwnError)
{
    SilentServer server;
    const int port = server.port;
    ::close(server.fd);  // nobody listens there any more
    server.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_TRUE(PostgresServerAnswers("127.0.0.1", port));
}

TEST(PrivateFiles, FilesOfProgramsNoLongerRunningAreRemovedAtConnection)
{
    TestDir work, priv;
    // Process 1 always runs; a number past the largest process number never does.
    priv.write("answ_1.sqlite", "");
    priv.write("answ_2147483600.sqlite", "");
    priv.write("answ_2147483600.sqlite-journal", "");
    priv.write("answ_notes.txt", "kept");
    Session().ConnectDirectories(work.path(), priv.path(), true);
    const QString own = priv.file(QString("answ_%1.sqlite").arg(QCoreApplication::applicationPid()));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(priv.file("answ_1.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(priv.file("answ_2147483600.sqlite")));
    EXPECT_FALSE(QFileInfo::exists(priv.file("answ_2147483600.sqlite-journal")));
    EXPECT_TRUE(QFileInfo::exists(priv.file("answ_notes.txt")));
    Session().CloseAll();
    EXPECT_FALSE(QFileInfo::exists(own));
}

}  // namespace
