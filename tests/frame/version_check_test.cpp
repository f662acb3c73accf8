// The version checks against a server on loopback, their decisions, and the about box.
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "frame/main_form.h"
#include "frame/version_check.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "support/silent_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {
// Answers every GET with `body` (or never, when `silent`).
class TLoopbackServer : public QTcpServer {
public:
    // Read when a request arrives, so a test can change it between checks on the same server.
    QByteArray body;
    bool silent = false;
    // The path of each request, in order and also when no answer is sent, so a test can tell which
    // file a check asked for.
    QStringList paths;
    TLoopbackServer()
    {
        // Port 0 lets the system pick a free one, so tests do not collide; address() reads the
        // port actually given.
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket* s = nextPendingConnection()) {
                // The socket is also the context object, so the connection goes away together with
                // the socket that the lambda uses.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    // The request begins "GET /version.txt HTTP/1.1", so the second piece between
                    // spaces is the path. value() gives an empty text if there is none.
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    // The connection stays open without a byte sent, so the client has to give up
                    // by its own limit.
                    if (silent) return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // Qt closes the socket only after the waiting bytes are written, so the answer
                    // is not cut short.
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// Serves the event loop until `done` (the checks never wait for their answer themselves).
bool WaitFor(const bool& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    // `done` is a reference that a callback sets while events are processed, so it is read afresh
    // on each pass. When the time runs out the result is false and the caller's assertion fails.
    while (!done && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

// Starts a check and serves the event loop until it has said what it had to.
void RunCheck(TVersionCheckHooks hooks, void (*check)(const QString&, const QString&, const TVersionCheckHooks&),
              const QString& own, const QString& server)
{
    bool done = false;
    // Any Finished hook passed in is replaced, since this one ends the wait. It is set before the
    // check starts because a check may report at once, for example when no server is configured.
    hooks.Finished = [&done] { done = true; };
    check(own, server, hooks);
    ASSERT_TRUE(WaitFor(done)) << server.toStdString();
}

// An answer of `bytes` zeros, with or without its length announced, written as fast as the
// reader takes it, from a thread of its own; Sent() is what the reader took before it closed.
class TFloodServer {
public:
    // The thread starts in the constructor's body, when the listening socket and the counter it
    // uses already exist.
    TFloodServer(qint64 bytes, bool announced)
    {
        m_thread = std::thread([this, bytes, announced] {
            const int c = ::accept(m_listen.fd, nullptr, nullptr);
            // This is the way out when nobody connected and the destructor shut the socket down.
            if (c < 0) return;
            char request[4096];
            (void)::recv(c, request, sizeof request, 0);
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" +
                                    (announced ? "Content-Length: " + QByteArray::number(bytes) + "\r\n" : QByteArray()) +
                                    "Connection: close\r\n\r\n";
            (void)::send(c, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
            const QByteArray chunk(1 << 16, '0');
            while (m_sent < bytes) {
                // Sends at most 65536 bytes a time and less at the end. The call blocks once the
                // socket buffers are full, so the count follows the reader's pace.
                const ssize_t n = ::send(c, chunk.constData(), size_t(std::min<qint64>(chunk.size(), bytes - m_sent)), MSG_NOSIGNAL);
                // The reader closing the connection ends the loop. A send may take only part of
                // the chunk, so the count grows by what was accepted.
                if (n <= 0) break;
                m_sent += n;
            }
            ::close(c);
        });
    }
    ~TFloodServer()
    {
        ::shutdown(m_listen.fd, SHUT_RDWR);  // an accept still waiting gives up
        // The thread uses the members, and destroying a std::thread that is still joinable ends
        // the program, so it must be joined first.
        if (m_thread.joinable()) m_thread.join();
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_listen.port); }
    qint64 Sent() const { return m_sent; }

private:
    SilentServer m_listen;
    // Atomic because the test reads it while the sending thread may still be adding to it.
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
}  // namespace

TEST(VersionCheck, VersionsCompareAsFourNumbers)
{
    struct Case {
        const char* own;
        const char* published;
        TVersionVerdict verdict;
    } cases[] = {
        {"1.2.3.4", "1.2.3.5", TVersionVerdict::Newer},   {"1.2.3.4", "1.2.3.4", TVersionVerdict::Same},
        {"1.2.3.4", "1.2.3.3", TVersionVerdict::Older},   {"1.2.9.0", "1.2.10.0", TVersionVerdict::Newer},
        {"1.2.10.0", "1.2.9.0", TVersionVerdict::Older},  {"1.2.3.4", "garbage", TVersionVerdict::Unusable},
        {"1.2.3.4", "1.2.3", TVersionVerdict::Unusable},  {"1.2.3.4", "1.2.3.4.5", TVersionVerdict::Unusable},
        {"1.2.3.4", "1.-2.3.4", TVersionVerdict::Unusable}, {"1.2.3.4", "", TVersionVerdict::Unusable},
        {"0.0.0.0", "0.0.0.1", TVersionVerdict::Newer},   {"????", "0.0.0.1", TVersionVerdict::Newer},
    };
    for (const Case& c : cases) EXPECT_EQ(DecideVersion(c.own, c.published), c.verdict) << c.own << " " << c.published;
}

TEST(VersionCheck, TheMenuCheckAgainstALoopbackServer)
{
    TLoopbackServer server;
    struct Case {
        const char* body;
        const char* message;
        bool offered;
    } cases[] = {
        {"1.2.3.5", VersionMsg::NewOffered, true},
        {"1.2.3.4", VersionMsg::UpToDate, false},
        {"1.2.3.0", VersionMsg::UpToDate, false},
        {"1.2.10.0", VersionMsg::NewOffered, true},
        {"<html>eroare</html>", VersionMsg::CannotUpdate, false},
    };
    for (const Case& c : cases) {
        server.body = c.body;
        // A new answerer for each case, so the expected list holds that case's message alone.
        TScriptedAnswerer answers;
        // No is the answer to an offer, and declining must neither open the page nor close the
        // program.
        answers.Queue(mrNo);
        QStringList opened;
        bool closed = false;
        TVersionCheckHooks hooks;
        hooks.OpenPage = [&](const QUrl& u) { opened << u.toString(); };
        hooks.CloseProgram = [&] { closed = true; };
        RunCheck(hooks, OnlineUpdateCheck, "1.2.3.4", server.address());
        EXPECT_EQ(answers.Texts(), QStringList{c.message}) << c.body;
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(closed);
    }
    EXPECT_EQ(server.paths.value(0), VersionMsg::VersionFile);

    // Yes to the offer opens the download page and closes the program through its close.
    server.body = "2.0.0.0";
    TScriptedAnswerer answers;
    answers.Queue(mrYes);
    QStringList opened;
    bool closed = false;
    TVersionCheckHooks hooks;
    hooks.OpenPage = [&](const QUrl& u) { opened << u.toString(); };
    hooks.CloseProgram = [&] { closed = true; };
    // The address ends in a slash this time, and the page address expected below still has just
    // one before "download.php".
    RunCheck(hooks, OnlineUpdateCheck, "1.2.3.4", server.address() + "/");
    EXPECT_EQ(opened, QStringList{server.address() + "/download.php?prg=13"});
    EXPECT_TRUE(closed);
}

TEST(VersionCheck, TheStartUpCheckIsSilentExceptForTheOffer)
{
    TLoopbackServer server;
    for (const char* body : {"1.2.3.4", "bad", "1.0.0.0"}) {
        server.body = body;
        TScriptedAnswerer answers;
        // With empty hooks RunCheck adds only Finished. The check still reports its end, so
        // silence is told apart from a check that never finished.
        RunCheck({}, StartupVersionCheck, "1.2.3.4", server.address());
        EXPECT_TRUE(answers.messages.empty()) << body;
    }
    TScriptedAnswerer answers;
    answers.Queue(mrNo);
    server.body = "1.2.3.5";
    RunCheck({}, StartupVersionCheck, "1.2.3.4", server.address());
    EXPECT_EQ(answers.Texts(), QStringList{VersionMsg::NewOffered});
    // No server configured: nothing at start, the "cannot" message from the menu.
    TScriptedAnswerer none;
    RunCheck({}, StartupVersionCheck, "1.2.3.4", "");
    EXPECT_TRUE(none.messages.empty());
    // The same answerer is used on purpose: exactly one message in it also confirms that the
    // start-up check before it said nothing.
    RunCheck({}, OnlineUpdateCheck, "1.2.3.4", "");
    EXPECT_EQ(none.Texts(), QStringList{VersionMsg::CannotUpdate});
}

TEST(VersionCheck, AServerThatNeverAnswersIsGivenUpWithinTheLimit)
{
    TLoopbackServer server;
    server.silent = true;
    // `ok` starts out true, so it only turns false if the callback really reported a failure.
    bool done = false, ok = true;
    QElapsedTimer t;
    t.start();
    FetchVersionText(QUrl(server.address() + VersionMsg::VersionFile), nullptr, [&](bool answered, const QString&) {
        ok = answered;
        done = true;
    }, 500);
    // The wait allows ten seconds against a limit of 500 ms, so a late answer fails on the time
    // measured below and not here.
    ASSERT_TRUE(WaitFor(done));
    EXPECT_FALSE(ok);
    EXPECT_LT(t.elapsed(), 3000);
    // The lower bound shows that the fetch waited for its limit and did not fail at once; 400
    // leaves room for timer coarseness.
    EXPECT_GE(t.elapsed(), 400);
}

TEST(VersionCheck, OnlyWebAddressesAreOpened)
{
    EXPECT_FALSE(OpenWebAddress(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(OpenWebAddress(QUrl("javascript:alert(1)")));
    // The scheme is right but there is no host, which is refused as well.
    EXPECT_FALSE(OpenWebAddress(QUrl("http://")));
    // One address ends in a slash and the next does not, and both must be joined to the path with
    // a single slash.
    EXPECT_EQ(DownloadPageUrl("https://exemplu.ro/").toString(), "https://exemplu.ro/download.php?prg=13");
    EXPECT_EQ(VersionFileUrl("https://exemplu.ro").toString(), "https://exemplu.ro/UpdateExe/VersTulvane.txt");
}

TEST(VersionCheck, VerifyVersionReportsEachOutcome)
{
    TLoopbackServer server;
    struct Case {
        const char* own;
        const char* body;
        QString expected;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4", "Versiunea programului este la zi (1.2.3.4)!"},
        {"1.2.3.4", "1.3.0.0",
         QString("O versiune noua (1.3.0.0) este disponibila (versiunea locala este 1.2.3.4)!") + VersionMsg::SeePage},
        {"1.2.3.4", "xx", "Eroare de acces la Internet."},
        {"????", "1.2.3.4", "Eroare de acces la numarul de versiune înscris în programul executabil!"},
    };
    for (const Case& c : cases) {
        server.body = c.body;
        TScriptedAnswerer answers;
        // Two answers are queued because two messages are expected: Yes lets the check go ahead,
        // and No answers the result, which may be the offer of a new version.
        answers.Queue(mrYes);
        answers.Queue(mrNo);
        RunCheck({}, VerifyVersion, c.own, server.address());
        // Asserted before the texts are indexed, so a missing message fails the case instead of
        // reading past the list.
        ASSERT_EQ(answers.messages.size(), 2u) << c.body;
        EXPECT_EQ(answers.Texts()[0], VersionMsg::AskCheck);
        EXPECT_EQ(answers.Texts()[1], c.expected);
    }
    // This check reads a plain "/version.txt", not the file that the menu check asks for.
    EXPECT_EQ(server.paths.value(0), "/version.txt");
}

TEST(VersionCheck, ALongAnswerIsNotReadBeyondItsLimit)
{
    // An announced length can be judged from the header alone; without one the reader must count
    // what arrives. Both ways have to stop at the limit.
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "length announced" : "length not announced");
        // 100 shifted left by 20 is 104857600 bytes, far more than the connection can hold unread.
        TFloodServer server(qint64(100) << 20, announced);
        bool done = false, ok = true;
        QElapsedTimer t;
        t.start();
        FetchVersionText(QUrl(server.Address() + VersionMsg::VersionFile), nullptr, [&](bool answered, const QString&) {
            ok = answered;
            done = true;
        });
        // The callback must come without the whole answer having been read, and must report it as
        // a failure.
        ASSERT_TRUE(WaitFor(done));
        EXPECT_FALSE(ok);
        EXPECT_LT(t.elapsed(), 3000);
        // What the socket buffers hold at most, nowhere near the 100 MB offered.
        EXPECT_LT(server.Sent(), qint64(20) << 20);
    }
}

TEST(VersionCheck, AnAddressWithoutItsSchemeIsSaidToBeInvalid)
{
    // No scheme, a scheme that is not for the web, and a web scheme without a host. Each one must
    // be named in the message just as it was given.
    for (const QString server : {"www.exemplu.ro", "ftp://exemplu.ro", "http://"}) {
        SCOPED_TRACE(server.toStdString());
        const QString said = QString::fromUtf8(VersionMsg::BadServer).arg(server);
        TScriptedAnswerer answers;
        RunCheck({}, OnlineUpdateCheck, "1.2.3.4", server);
        EXPECT_EQ(answers.Texts(), QStringList{said});
        answers.messages.clear();
        answers.Queue(mrYes);
        // This check asks before it looks at the address, so the question comes first and the
        // complaint second.
        RunCheck({}, VerifyVersion, "1.2.3.4", server);
        EXPECT_EQ(answers.Texts(), (QStringList{VersionMsg::AskCheck, said}));
        answers.messages.clear();
        RunCheck({}, StartupVersionCheck, "1.2.3.4", server);
        EXPECT_TRUE(answers.messages.empty());  // the start-up check stays silent
    }
}

TEST(VersionCheck, TheWindowIsNotHeldWhileTheServerIsSilent)
{
    TestDir dir;
    // The program directory is shared by the whole process, so it points to the temporary one for
    // this test and is cleared at the end.
    SetProgramDir(dir.path());
    SilentServer server;
    // Written before the form exists, so the address is in place whenever the form or its timer
    // handler reads the file.
    TIniFile(ExeIniFileName()).WriteString(ProgramIni::Options, ProgramIni::UpdateServer,
                                           QStringLiteral("http://127.0.0.1:%1").arg(server.port));
    {
        TScriptedAnswerer answers;
        TMainForm form;
        QElapsedTimer t;
        t.start();
        // Runs the timer's handler directly, so the test need not wait for the timer to fire.
        form.RunHandler("Timer2Timer");
        EXPECT_LT(t.elapsed(), 1000);  // the handler returns at once; the answer comes later
        // The question went out, and the window goes on serving its events meanwhile.
        bool asked = false;
        QTimer poll;
        // The value is kept once true. `poll` is declared after `asked` and so destroyed before
        // it, which ends the connection while the captured variable still exists.
        QObject::connect(&poll, &QTimer::timeout, [&] { asked = asked || server.Accepted() > 0; });
        poll.start(20);
        // The wait ends when the server has accepted a connection. That takes a running event
        // loop, so it also shows that the handler left the loop free.
        EXPECT_TRUE(WaitFor(asked));
        EXPECT_TRUE(answers.messages.empty());
    }
    // The inner block has already destroyed the form, so nothing of it is left to use the
    // directory when it is cleared.
    SetProgramDir(QString());
}

TEST(AboutBox, ShowsTheVersionOnItsThirdPageAndClosesOnAnyKey)
{
    TAbout32Form about(nullptr, "3.0.0.1");
    EXPECT_EQ(about.TabSet->count(), 3);
    EXPECT_EQ(about.TabSet->tabText(0), "Cine?");
    EXPECT_EQ(about.TabSet->tabText(2), "Versiune");
    EXPECT_EQ(about.Notebook->currentIndex(), 0);
    EXPECT_EQ(about.VersionLabel->text(), "Versiunea 3.0.0.1");
    // Choosing a tab must turn the notebook to the page with the same index.
    about.TabSet->setCurrentIndex(2);
    EXPECT_EQ(about.Notebook->currentIndex(), 2);
    // An empty version shows question marks, so the label is never left blank.
    EXPECT_EQ(TAbout32Form(nullptr, "").VersionLabel->text(), "Versiune ????");
    about.show();
    // The space key stands for any key here; it must accept the dialog as well as hide it.
    QTest::keyClick(&about, Qt::Key_Space);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
