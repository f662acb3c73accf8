/*
 * Reads a short version text from a web server in the background, compares it with the program's
 * own version and shows the outcome in message boxes. The three checks build an address, pass it
 * to `fetch` and do the rest in its callback, which holds its own copies of the strings and hooks.
 * Once a check has its answer, or is refused earlier, it ends by running the Finished hook after
 * its messages. The about box shares only the version parser with them.
 */
#include "frame/version_check.h"

#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

std::optional<TVersion> ParseVersion(const QString& text)
{
    // Only the ends are trimmed, so a final line break is accepted, while "1. 2.3.4" fails the
    // digit test below.
    const QStringList parts = text.trimmed().split('.');
    if (parts.size() != 4) return std::nullopt;
    TVersion v{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        // "1..2.3" also splits into four parts, one of them empty. Six digits allow at most
        // 999999, so the conversion to int cannot overflow.
        if (p.isEmpty() || p.size() > 6) return std::nullopt;
        // toInt alone would accept a sign such as "+1"; this test lets only the digits 0 to 9
        // through.
        for (QChar c : p)
            if (c < '0' || c > '9') return std::nullopt;
        v[i] = p.toInt();
    }
    return v;
}

TVersionVerdict DecideVersion(const QString& own, const QString& published)
{
    const auto theirs = ParseVersion(published);
    // A web page sent instead of a version text ends here, before the own version is looked at.
    if (!theirs) return TVersionVerdict::Unusable;
    // An own version that cannot be read counts as the oldest.
    const TVersion mine = ParseVersion(own).value_or(TVersion{0, 0, 0, 0});
    if (*theirs > mine) return TVersionVerdict::Newer;
    if (*theirs == mine) return TVersionVerdict::Same;
    return TVersionVerdict::Older;
}

QString UpdateServer(const TIniFile* ini)
{
    return ini ? ini->ReadString(ProgramIni::Options, ProgramIni::UpdateServer, QString()).trimmed() : QString();
}

namespace {
QUrl onServer(const QString& server, const QString& path)
{
    // An empty address fails `isWebAddress`, so a fetch with no server set ends as an ordinary
    // failure.
    if (server.isEmpty()) return QUrl();
    // Slashes at the end of the server are dropped and one is put back, so a server ending in "//"
    // and "version.txt" are joined by a single slash.
    QString base = server;
    while (base.endsWith('/')) base.chop(1);
    return QUrl(base + (path.startsWith('/') ? path : '/' + path));
}

bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A name typed without its scheme still parses as a valid relative address, so validity alone
    // is not enough: the host and the scheme are tested too.
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}
}  // namespace

QUrl VersionFileUrl(const QString& server)
{
    return onServer(server, VersionMsg::VersionFile);
}

QUrl DownloadPageUrl(const QString& server)
{
    return onServer(server, VersionMsg::DownloadPage);
}

bool IsValidServer(const QString& server)
{
    // An unset server passes, because it is not a badly written one; the fetch that follows then
    // reports the failure.
    return server.isEmpty() || isWebAddress(VersionFileUrl(server));
}

void FetchVersionText(const QUrl& url, QObject* context, TFetchDone done, int timeoutMs)
{
    const QPointer<QObject> alive(context);
    // A null `alive` can mean that no context was given or that it has been destroyed. This flag
    // tells the two apart, so `done` still runs when there was none.
    const bool watched = context != nullptr;
    auto answer = [alive, watched, done](bool ok, const QString& body) {
        if (!watched || alive)
            done(ok, body);
    };
    QObject* app = QCoreApplication::instance();
    if (!isWebAddress(url)) {
        // Even a refused address is answered from the event loop, so `done` does not run before
        // this function has returned.
        QTimer::singleShot(0, app, [answer] { answer(false, QString()); });
        return;
    }
    // Each request has its own manager, which owns the reply; deleting the manager in the
    // `finished` handler frees both.
    auto* manager = new QNetworkAccessManager(app);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // The same origin means the same scheme, host and port, so a redirect from http to https on
    // one host also ends as a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = manager->get(request);
    // Never more than a little is held: reading stops once the answer is longer than a
    // version text can be (announced so, or seen so).
    reply->setReadBufferSize(4 * VersionMsg::MaxAnswerBytes);
    // An aborted answer ends as cancelled, which `finished` below takes for a failure.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        // A missing length header reads as 0 and passes; the check on arriving data then catches a
        // long answer.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > VersionMsg::MaxAnswerBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // The read buffer holds 4096 bytes, above the 1024 allowed. With a buffer no larger than
        // the limit, this test could not become true.
        if (reply->bytesAvailable() > VersionMsg::MaxAnswerBytes)
            reply->abort();
    });
    // The transfer timeout starts again whenever bytes move, so a server that trickles data could
    // outlast it. This timer limits the whole request, and goes away with the reply.
    QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply, answer] {
        const bool ok = reply->error() == QNetworkReply::NoError &&
                        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        // One byte more than allowed is read: 1024 bytes are accepted, while 1025 show that the
        // answer is too long.
        const QByteArray data = ok ? reply->read(VersionMsg::MaxAnswerBytes + 1) : QByteArray();
        // Deletion is deferred because this runs inside a signal of the reply, which the manager
        // owns.
        manager->deleteLater();
        if (!ok || data.size() > VersionMsg::MaxAnswerBytes)
            answer(false, QString());
        else
            answer(true, QString::fromUtf8(data).trimmed());
    });
}

bool OpenWebAddress(const QUrl& url)
{
    // Keeps other schemes, such as file addresses, from reaching the desktop's handlers.
    if (!isWebAddress(url)) return false;
    return QDesktopServices::openUrl(url);
}

QString VersionCheckResultText(int code, const QString& local, const QString& available)
{
    switch (code) {
    case 0: return QStringLiteral("Versiunea programului este la zi (%1)!").arg(local);
    // %1 is the available version and %2 the local one, the reverse of the parameter order.
    case 1: return QStringLiteral("O versiune noua (%1) este disponibila (versiunea locala este %2)!").arg(available, local);
    case 2: return QStringLiteral("Eroare de acces la Internet.");
    default: return QStringLiteral("Eroare de acces la numarul de versiune înscris în programul executabil!");
    }
}

namespace {
void finished(const TVersionCheckHooks& hooks)
{
    if (hooks.Finished)
        hooks.Finished();
}

void offerDownload(const QString& server, const TVersionCheckHooks& hooks)
{
    if (MessageDlg(QString::fromUtf8(VersionMsg::NewOffered), mtConfirmation, mbYesNo) != mrYes) return;
    // The page is opened before the close is requested. An answer other than Yes has already
    // returned, with neither done.
    if (hooks.OpenPage) hooks.OpenPage(DownloadPageUrl(server));
    if (hooks.CloseProgram) hooks.CloseProgram();
}

void fetch(const TVersionCheckHooks& hooks, const QUrl& url, TFetchDone done)
{
    // A Fetch hook receives just the address and the callback, so `hooks.Context` has no effect on
    // it.
    if (hooks.Fetch)
        hooks.Fetch(url, std::move(done));
    else
        FetchVersionText(url, hooks.Context, std::move(done));
}

// A server written without its scheme is said to be one, not taken for a missing connection.
bool refuseBadServer(const QString& server, const TVersionCheckHooks& hooks)
{
    if (IsValidServer(server))
        return false;
    // True means the user has been told; the caller must then stop and run the Finished hook
    // itself.
    MessageDlg(QString::fromUtf8(VersionMsg::BadServer).arg(server), mtError, mbOK);
    return true;
}
}  // namespace

void StartupVersionCheck(const QString& own, const QString& server, const TVersionCheckHooks& hooks)
{
    // Whatever fails here is passed over in silence.
    fetch(hooks, VersionFileUrl(server), [own, server, hooks](bool ok, const QString& body) {
        if (ok && DecideVersion(own, body) == TVersionVerdict::Newer) offerDownload(server, hooks);
        finished(hooks);
    });
}

void OnlineUpdateCheck(const QString& own, const QString& server, const TVersionCheckHooks& hooks)
{
    if (refuseBadServer(server, hooks)) {
        finished(hooks);
        return;
    }
    fetch(hooks, VersionFileUrl(server), [own, server, hooks](bool ok, const QString& body) {
        // A failed read is treated like an unreadable text, so both give the same message.
        switch (ok ? DecideVersion(own, body) : TVersionVerdict::Unusable) {
        case TVersionVerdict::Unusable: MessageDlg(QString::fromUtf8(VersionMsg::CannotUpdate), mtError, mbOK); break;
        case TVersionVerdict::Newer: offerDownload(server, hooks); break;
        // Covers Same and Older: an own version ahead of the published one is also reported as up
        // to date.
        default: MessageDlg(QString::fromUtf8(VersionMsg::UpToDate), mtInformation, mbOK); break;
        }
        finished(hooks);
    });
}

void VerifyVersion(const QString& own, const QString& server, const TVersionCheckHooks& hooks)
{
    // The server is checked only after a Yes, so a refusal by the user brings no second message.
    if (MessageDlg(QString::fromUtf8(VersionMsg::AskCheck), mtConfirmation, mbYesNo) != mrYes || refuseBadServer(server, hooks)) {
        finished(hooks);
        return;
    }
    // Shared ending for each outcome code. Unlike `offerDownload`, a Yes here opens the page and
    // leaves the program running.
    auto report = [own, server, hooks](int code, const QString& body) {
        const QString text = VersionCheckResultText(code, own, body);
        if (code == 1) {
            if (MessageDlg(text + QString::fromUtf8(VersionMsg::SeePage), mtConfirmation, mbYesNo) == mrYes && hooks.OpenPage)
                hooks.OpenPage(DownloadPageUrl(server));
        } else {
            MessageDlg(text, mtInformation, mbOK);
        }
        PostStatusText(QString());
        finished(hooks);
    };
    PostStatusText(QString::fromUtf8(VersionMsg::Checking));
    if (!ParseVersion(own)) {
        report(3, QString());
        return;
    }
    fetch(hooks, onServer(server, VersionMsg::CheckFile), [own, report](bool ok, const QString& body) {
        // The body is parsed here first, so Unusable cannot reach the next line and be reported as
        // up to date.
        if (!ok || !ParseVersion(body)) report(2, body);
        else report(DecideVersion(own, body) == TVersionVerdict::Newer ? 1 : 0, body);
    });
}

// ---------------------------------------------------------------------------------------

TAbout32Form::TAbout32Form(QWidget* owner, const QString& ownVersion) : QDialog(owner)
{
    setObjectName("About32Form");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    auto* root = new QVBoxLayout(this);
    Picture = new QLabel(this);
    Picture->setObjectName("Picture");
    Picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Picture->setAlignment(Qt::AlignCenter);
    root->addWidget(Picture);
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName("Notebook");
    auto page = [this](const QString& text) {
        auto* l = new QLabel(text, Notebook);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        Notebook->addWidget(l);
        return l;
    };
    page("Gestiunea prezentei\nProgram de gestiune a prezentei si a incasarilor.");
    page("Pentru intrebari si sugestii va rugam sa va adresati furnizorului programului.");
    const auto v = ParseVersion(ownVersion);
    VersionLabel = page(v ? QStringLiteral("Versiunea %1.%2.%3.%4").arg((*v)[0]).arg((*v)[1]).arg((*v)[2]).arg((*v)[3])
                          : QStringLiteral("Versiune ????"));
    VersionLabel->setObjectName("VersionLabel");
    root->addWidget(Notebook, 1);
    TabSet = new QTabBar(this);
    TabSet->setObjectName("TabSet");
    // The tabs must stay in the order of the pages above, since the tab index is used directly as
    // the page index.
    for (const char* t : {"Cine?", "Unde?", "Versiune"}) TabSet->addTab(t);
    root->addWidget(TabSet);
    connect(TabSet, &QTabBar::currentChanged, Notebook, &QStackedWidget::setCurrentIndex);
    TabSet->setCurrentIndex(0);
    Notebook->setCurrentIndex(0);
    for (QWidget* w : {static_cast<QWidget*>(Picture), static_cast<QWidget*>(Notebook)}) w->installEventFilter(this);
    // The labels get the filter too, as a click goes first to the widget under the mouse. This
    // must follow the making of the pages. TabSet has no filter, so clicking a tab turns the page.
    for (QWidget* w : Notebook->findChildren<QWidget*>()) w->installEventFilter(this);
    resize(360, 240);
}

void TAbout32Form::keyPressEvent(QKeyEvent* event)
{
    (void)event;
    accept();
}

bool TAbout32Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout(QWidget* owner, const QString& ownVersion)
{
    TAbout32Form about(owner, ownVersion);
    about.exec();
}
