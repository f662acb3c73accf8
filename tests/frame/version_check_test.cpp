// The version checks against a server on loopback, their decisions, and the about box.
#include "frame/version_check.h"
#include "platform/core/messages.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {
// Answers every GET with `body` (or never, when `silent`).
class TLoopbackServer : public QTcpServer {
public:
    QByteArray body;
    bool silent = false;
    QStringList paths;
    TLoopbackServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    if (silent) return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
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
        TScriptedAnswerer answers;
        answers.Queue(mrNo);
        QStringList opened;
        bool closed = false;
        TVersionCheckHooks hooks;
        hooks.OpenPage = [&](const QUrl& u) { opened << u.toString(); };
        hooks.CloseProgram = [&] { closed = true; };
        OnlineUpdateCheck("1.2.3.4", server.address(), hooks);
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
    OnlineUpdateCheck("1.2.3.4", server.address() + "/", hooks);
    EXPECT_EQ(opened, QStringList{server.address() + "/download.php?prg=13"});
    EXPECT_TRUE(closed);
}

TEST(VersionCheck, TheStartUpCheckIsSilentExceptForTheOffer)
{
    TLoopbackServer server;
    for (const char* body : {"1.2.3.4", "bad", "1.0.0.0"}) {
        server.body = body;
        TScriptedAnswerer answers;
        StartupVersionCheck("1.2.3.4", server.address(), {});
        EXPECT_TRUE(answers.messages.empty()) << body;
    }
    TScriptedAnswerer answers;
    answers.Queue(mrNo);
    server.body = "1.2.3.5";
    StartupVersionCheck("1.2.3.4", server.address(), {});
    EXPECT_EQ(answers.Texts(), QStringList{VersionMsg::NewOffered});
    // No server configured: nothing at start, the "cannot" message from the menu.
    TScriptedAnswerer none;
    StartupVersionCheck("1.2.3.4", "", {});
    EXPECT_TRUE(none.messages.empty());
    OnlineUpdateCheck("1.2.3.4", "", {});
    EXPECT_EQ(none.Texts(), QStringList{VersionMsg::CannotUpdate});
}

TEST(VersionCheck, AServerThatNeverAnswersIsGivenUpWithinTheLimit)
{
    TLoopbackServer server;
    server.silent = true;
    QString body;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(FetchVersionText(QUrl(server.address() + VersionMsg::VersionFile), body, 500));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GE(t.elapsed(), 400);
}

TEST(VersionCheck, OnlyWebAddressesAreOpened)
{
    EXPECT_FALSE(OpenWebAddress(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(OpenWebAddress(QUrl("javascript:alert(1)")));
    EXPECT_FALSE(OpenWebAddress(QUrl("http://")));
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
        answers.Queue(mrYes);
        answers.Queue(mrNo);
        VerifyVersion(c.own, server.address(), {});
        ASSERT_EQ(answers.messages.size(), 2u) << c.body;
        EXPECT_EQ(answers.Texts()[0], VersionMsg::AskCheck);
        EXPECT_EQ(answers.Texts()[1], c.expected);
    }
    EXPECT_EQ(server.paths.value(0), "/version.txt");
}

TEST(AboutBox, ShowsTheVersionOnItsThirdPageAndClosesOnAnyKey)
{
    TAbout32Form about(nullptr, "3.0.0.1");
    EXPECT_EQ(about.TabSet->count(), 3);
    EXPECT_EQ(about.TabSet->tabText(0), "Cine?");
    EXPECT_EQ(about.TabSet->tabText(2), "Versiune");
    EXPECT_EQ(about.Notebook->currentIndex(), 0);
    EXPECT_EQ(about.VersionLabel->text(), "Versiunea 3.0.0.1");
    about.TabSet->setCurrentIndex(2);
    EXPECT_EQ(about.Notebook->currentIndex(), 2);
    EXPECT_EQ(TAbout32Form(nullptr, "").VersionLabel->text(), "Versiune ????");
    about.show();
    QTest::keyClick(&about, Qt::Key_Space);
    EXPECT_EQ(about.result(), QDialog::Accepted);
    EXPECT_FALSE(about.isVisible());
}
