#pragma once
// The program's version against the newest one its maker publishes: the check three
// seconds after start (when "Check for new version" is on), the menu's "Actualizare
// online" and "Verifica versiunea", and the about box.
//
// The version text is read over HTTP from the maker's web server ([Options] "UpdateServer"
// of the program INI) at "/UpdateExe/VersTulvane.txt"; the download page is
// "download.php?prg=13" on the same server. Versions are four numbers joined by points and
// compare as numbers (1.2.10.0 is newer than 1.2.9.0).
#include <QDialog>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class TIniFile;

namespace VersionMsg {
inline const char* NewOffered =
    "O versiune noua a programului Tulvane este disponibila pentru descarcare. Doriti sa continuati?";
inline const char* CannotUpdate = "Operatiunea de actualizare a programului nu poate fi efectuata!";
inline const char* UpToDate = "Aveti deja instalata ultima versiune a programului Tulvane!";
inline const char* AskCheck =
    "Urmeaza sa compar versiunea curenta de Qarlin cu ultima versiune disponibila.\rPentru aceasta este nevoie sa accesez "
    "Internet-ul. Doriti sa continuati?";
inline const char* Checking = " Verific ultima versiune pe Internet...";
inline const char* SeePage = "\rDoriti sa vedeti pagina Web cu informatii despre versiunea la zi?";
inline const char* VersionFile = "/UpdateExe/VersTulvane.txt";
inline const char* DownloadPage = "download.php?prg=13";
inline const char* CheckFile = "version.txt";
inline const char* BadServer =
    "Adresa serverului de actualizare \"%1\" nu este valida! Scrieti adresa completa, de exemplu http://www.firma.ro";
inline constexpr int TimeoutMs = 5000;
inline constexpr int MaxAnswerBytes = 1024;
}  // namespace VersionMsg

using TVersion = std::array<int, 4>;
// Four numbers joined by points, nothing else; none when the text is not one.
std::optional<TVersion> ParseVersion(const QString& text);

enum class TVersionVerdict { Newer, Same, Older, Unusable };
// What the published text says against the program's own version.
TVersionVerdict DecideVersion(const QString& own, const QString& published);

// The maker's server from the program INI; empty when none is set.
QString UpdateServer(const TIniFile* ini);
QUrl VersionFileUrl(const QString& server);
QUrl DownloadPageUrl(const QString& server);
// False for a server set without "http://" or "https://" and a name (no address can be made of it).
bool IsValidServer(const QString& server);

// Reads a short text over HTTP in the background: nothing waits for it, `done` runs from the
// event loop with the text, or with a failure: no answer within `timeoutMs`, an HTTP error, a
// redirect elsewhere, an answer longer than 1 KB (reading stops there). When `context` (if
// given) is gone by then, `done` is not called.
using TFetchDone = std::function<void(bool ok, const QString& body)>;
void FetchVersionText(const QUrl& url, QObject* context, TFetchDone done, int timeoutMs = VersionMsg::TimeoutMs);

// Opens an address in the browser when it is http or https; false otherwise.
bool OpenWebAddress(const QUrl& url);

// The texts of the outcome codes of the version check (0 up to date, 1 newer available,
// 2 no Internet access, 3 own version unreadable).
QString VersionCheckResultText(int code, const QString& local, const QString& available);

// What the checks need from the program around them; the defaults ask through the message
// helpers, open the browser and close the main window through its normal path.
struct TVersionCheckHooks {
    std::function<void(const QUrl&, TFetchDone)> Fetch;  // none: FetchVersionText
    std::function<void(const QUrl&)> OpenPage;
    std::function<void()> CloseProgram;  // the main window's close: asks each window first
    QObject* Context = nullptr;          // an answer coming after it is gone is dropped
    std::function<void()> Finished;      // called once the check has said what it had to
};

// The checks start the reading and return at once; the answer is shown when it comes, so
// the windows stay usable while a server is slow or silent.
// The start-up check: silent except for the offer of a newer version.
void StartupVersionCheck(const QString& own, const QString& server, const TVersionCheckHooks& hooks);
// "Actualizare online" (the caller refuses while a child window is active).
void OnlineUpdateCheck(const QString& own, const QString& server, const TVersionCheckHooks& hooks);
// "Verifica versiunea": asks first; then compares with the server's "version.txt" and
// reports the outcome.
void VerifyVersion(const QString& own, const QString& server, const TVersionCheckHooks& hooks);

// The about box: a borderless window with a picture and three pages ("Cine?", "Unde?",
// "Versiune"); any key or click closes it.
class TAbout32Form : public QDialog {
    Q_OBJECT
public:
    TAbout32Form(QWidget* owner, const QString& ownVersion);
    QTabBar* TabSet = nullptr;
    QStackedWidget* Notebook = nullptr;
    QLabel* Picture = nullptr;
    QLabel* VersionLabel = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
void ShowAbout(QWidget* owner, const QString& ownVersion);
