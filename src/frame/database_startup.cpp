#include "frame/database_startup.h"

#include "controls/program_utils.h"
#include "frame/daily_backup.h"
#include "frame/database_archive.h"
#include "frame/data_import.h"
#include "frame/login_dialog.h"
#include "frame/settings_state.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/core/messages.h"
#include "platform/core/registry.h"
#include "schema/qbe_transfer.h"
#include "schema/stored_schema.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

const char* const kOldTablesNotice =
    "Directorul %1 contine tabele Paradox, dar nu toate tabelele unei versiuni anterioare "
    "a programului (lipsesc %2). Datele lor nu s-au preluat si fisierele au ramas neatinse.";

const char* const kBadFolderName =
    "Numele \"%1\" nu este un nume de director: scrieti un singur nume, fara \"/\", \"\\\" sau \"..\".";

bool IsPlainFolderName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.size() > 255)
        return false;
    for (QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 32)
            return false;
    return true;
}

namespace {
QString registryKey()
{
    return "Software\\Marovent\\" + RegistryProductKey;
}

QString readLastDatabaseDir()
{
    TRegistry reg;
    if (!reg.OpenKey(registryKey(), false))
        return QString();
    return reg.ReadString("LastDatabaseDir");
}

void writeLastDatabaseDir(const QString& dir)
{
    TRegistry reg;
    if (reg.OpenKey(registryKey(), true))
        reg.WriteString("LastDatabaseDir", dir);
}

QPixmap splashPicture()
{
    QPixmap pm(420, 150);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(24, 70, 120));
    g.setColorAt(1, QColor(8, 30, 60));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f("Liberation Sans", 20, QFont::Bold);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(0, 20, 0, -60), Qt::AlignCenter, "Gestiunea prezentei");
    return pm;
}
}  // namespace

bool DirectoryHoldsTables(const QString& dir)
{
    const QString d = IncludeTrailingPathDelimiter(dir);
    if (QFileInfo::exists(FindFileNoCase(d + SQLiteFileName)) || QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName)))
        return true;
    // Name filters match without regard to letter case: "CATALOG.DB" counts.
    return !QDir(dir).entryList({"*.db"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

bool DirectoryHoldsOnlyOldTables(const QString& dir)
{
    const QString d = IncludeTrailingPathDelimiter(dir);
    // An empty database file is no database: the old tables beside it are all there is.
    if (QFileInfo(FindFileNoCase(d + SQLiteFileName)).size() > 0 || QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName)))
        return false;
    return !QDir(dir).entryList({"*.db"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

QString TDBValidMsgForm::DefaultDatabaseDir()
{
    return QDir::homePath() + "/Gestiunea prezentei";
}

TDBValidMsgForm::TDBValidMsgForm(QWidget* owner)
    : QDialog(owner, Qt::SplashScreen | Qt::FramelessWindowHint)
    , BrowseFolder(this)
{
    setObjectName("DBValidMsgForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Image1 = new QLabel(this);
    Image1->setPixmap(splashPicture());
    layout->addWidget(Image1);
    Label1 = new QLabel(Image1);
    Label1->setStyleSheet("color: white; font-family: 'Liberation Sans';");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setGeometry(10, 95, 400, 30);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);

    BrowseFolder.Title = "Alegeti directorul bazei de date";
    BrowseFolder.ShowPathInStatusArea = true;
    BrowseFolder.CustomButtonVisible = true;
    BrowseFolder.CustomButtonCaption = "Director nou";
    BrowseFolder.CustomButtonWidth = 100;
    BrowseFolder.OnCustomButtonClick = [this](TBrowseFolder&) { BrowseFolderCustomButtonClick(); };

    Valid.SetDatabase(&Session().Database("TSTOCK"));
    Valid.SetTables(StoredSchema());
    Valid.RecreateIndex = true;
    Valid.SetTableLevel(7);
    Valid.SetBlockSize(4096);
    Valid.Language = "polish";
    Valid.OnAbsentTable = [](TDatabaseValidator&, const QString& msg, bool& create) {
        create = MessageDlg(msg, mtWarning, mbYes | mbNo) == mrYes;
    };
    Valid.OnAbsentDatabase = [this](TDatabaseValidator&, const QString& msg, bool& create, QString& newDirectory) {
        if (MessageDlg(msg, mtWarning, mbYes | mbNo) == mrYes) {
            create = true;
            return;
        }
        DirectoryCreated = false;
        if (runBrowse(newDirectory) || DirectoryCreated) {
            newDirectory = BrowseFolder.Directory;
            create = true;
        } else {
            BrowseCancelled = true;
        }
    };
    Valid.OnProgress = [this](TDatabaseValidator&, int percent) {
        ProgressBar1->setValue(percent);
        repaint();
    };
    SetupQBETransfer(QBETransfer);
    resize(sizeHint());
}

TDBValidMsgForm::~TDBValidMsgForm() = default;

bool TDBValidMsgForm::runBrowse(const QString& initial)
{
    BrowseFolder.Directory = initial;
    return BrowseFolder.Execute();
}

void TDBValidMsgForm::BrowseFolderCustomButtonClick()
{
    QString name;
    if (!InputQuery("Director nou", QString::fromUtf8("Baza de date va fi creata în acest director:"), name))
        return;
    name = name.trimmed();
    if (name.isEmpty() || BrowseFolder.Directory.isEmpty())
        return;
    // One plain name: the new folder goes inside the chosen one, never elsewhere.
    if (!IsPlainFolderName(name)) {
        MessageDlg(QString::fromUtf8(kBadFolderName).arg(name), mtError, mbOK);
        return;
    }
    const QString dir = IncludeTrailingPathDelimiter(BrowseFolder.Directory) + name;
    if (!ForceDirectories(dir)) {
        MessageDlg("Nu pot crea " + dir, mtError, mbOK);
        return;
    }
    // The new folder is the one the database goes into.
    BrowseFolder.Directory = dir;
    DirectoryCreated = true;
    TIniFile defaults(IncludeTrailingPathDelimiter(dir) + "BNVDEF.INI");
    defaults.WriteString("Permision", "Conversie la RON", "1");
    BrowseFolder.CloseDialog();
}

namespace {
// Opens a validated folder as the working directory, with the answer tables beside it.
void connectWorkingDir(const QString& dir)
{
    const QString work = IncludeTrailingPathDelimiter(dir);
    Session().ConnectDirectories(work, PrivateDir.isEmpty() ? work : PrivateDir, false);
}
}  // namespace

void TDBValidMsgForm::restoreDirectory(const QString& previous)
{
    Valid.SetDirectory(previous);
    if (!previous.isEmpty())
        connectWorkingDir(previous);
}

bool TDBValidMsgForm::prepareDirectory(const QString& dir, const QString& previous)
{
    // An import, upgrade or data fix that fails reaches the caller; the connection then
    // goes back to the database in use before, so nothing works on a folder that was
    // never validated.
    try {
        if (prepareSteps(dir))
            return true;
    } catch (...) {
        restoreDirectory(previous);
        throw;
    }
    restoreDirectory(previous);
    return false;
}

bool TDBValidMsgForm::prepareSteps(const QString& dir)
{
    // What a restore or a copy cut short (the program killed, a power cut) left behind goes
    // first: the unpacked archives in the temporary folder, the half copies beside the folder.
    RemoveAbandonedArchiveFolders();
    RemoveAbandonedCopies(dir);
    // Step by step before the validation: the daily copy comes first, so that it holds
    // the data as they were before any import or upgrade touched them.
    if (!DirectoryHoldsTables(dir))
        return true;
    QStringList missing;
    const TParadoxImportKind kind = ParadoxImportKind(dir, &missing);
    if (DirectoryHoldsOnlyOldTables(dir) && (kind == TParadoxImportKind::None || !missing.isEmpty())) {
        // Paradox tables that are not a whole database of ours: nothing is moved.
        ShowMessage(QString::fromUtf8(kOldTablesNotice).arg(dir, missing.isEmpty() ? QString("Catalog.DB") : missing.join(", ")));
        return true;
    }
    // An empty database file holds nothing to copy or prepare; opening it would already
    // write to it, before the user agreed to make a database there. Old tables beside it
    // are imported as into a folder without one.
    const QFileInfo embedded(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + SQLiteFileName));
    if (kind == TParadoxImportKind::None && embedded.isFile() && embedded.size() == 0 &&
        !QFileInfo::exists(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + PgConnectionFileName)))
        return true;
    if (!reachDatabase(dir))
        return false;
    try {
        DailyBackup(dir);
    } catch (const EDamagedDatabase& e) {
        // Working on would spread the damage and the next copy would hold it.
        MessageDlg(e.Message(), mtError, mbOK);
        return false;
    } catch (const EDailyBackup& e) {
        MessageDlg(e.Message(), mtError, mbOK);
    }
    try {
        // The imports show their progress on this window; a failure leaves the folder as
        // it was and stops the opening (the next one tries again).
        TImportHooksScope scope({[this](const QString& text) {
                                     Label1->setText(text);
                                     show();
                                     repaint();
                                 },
                                 [this](const QString& table, int percent) {
                                     ProgressBar1->setFormat(table + " %p%");
                                     ProgressBar1->setValue(percent);
                                     QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                 },
                                 {}});
        if (ImportOlderProduct(dir))
            ShowMessage("Preluat din versiunea Benvor");
        if (ImportPreviousVersion(dir))
            ShowMessage("Preluat din versiunea precedenta Qarlin2");
        ImportCurrentVersion(dir);
    } catch (const EDataImport& e) {
        hide();
        MessageDlg(e.Message(), mtError, mbOK);
        Abort();
    }
    ProgressBar1->setFormat("%p%");
    UpgradeStructure(dir);
    if (UpgradeStructureLate(dir))
        ShowMessage("S-a actualizat baza de date");
    TDatabase& db = Session().Database("TSTOCK");
    if (!db.Connected()) {
        try {
            db.Open();
        } catch (const EDatabaseError&) {
            return true;  // a file that is not a database: the validation says so
        }
    }
    if (db.TableExists("Doc_in") && db.TableExists("Doc_out"))
        QBETransfer.ExecQBE();
    return true;
}

bool TDBValidMsgForm::reachDatabase(const QString& dir)
{
    // Said once, in its own words: the daily copy, the imports and the validation would each
    // fail on it again (a server that never answers would hold the user once per attempt).
    const QString d = IncludeTrailingPathDelimiter(dir);
    QString reason;
    if (QFileInfo::exists(FindFileNoCase(d + PgConnectionFileName))) {
        TDatabase& db = Session().Database("TSTOCK");
        if (!db.Connected()) {
            try {
                db.Open();
            } catch (const EDatabaseError& e) {
                const EDBEngineError* engine = dynamic_cast<const EDBEngineError*>(&e);
                reason = engine ? engine->FullText() : e.Message();
            }
        }
    } else if (QFileInfo::exists(FindFileNoCase(d + SQLiteFileName)) && !IsDirectoryWritable(dir)) {
        // The embedded database writes beside its file (journal, shared memory).
        reason = QString::fromUtf8(ValidMsg::NotWritable);
        reason.replace(reason.indexOf("%s"), 2, dir);
        reason.replace("%s", Valid.CustomMessage());
    }
    if (reason.isEmpty())
        return true;
    MessageDlg(m_failure + "\r" + reason, mtError, mbOK);
    return false;
}

bool TDBValidMsgForm::validateAndLogIn(const QString& status, const QString& failure, const QString& previous)
{
    try {
        Label1->setText(status);
        show();
        repaint();
        {
            // The splash goes away also when the validation raises.
            struct HideAfter {
                QWidget* w;
                ~HideAfter() { w->hide(); w->repaint(); }
            } hideAfter{this};
            Valid.Validate();
        }
        connectWorkingDir(Valid.Directory());
        if (!LogInCurrentUser(this)) {
            restoreDirectory(previous);
            return false;
        }
        writeLastDatabaseDir(Valid.Directory());
        return true;
    } catch (const EDatabaseError& e) {
        if (BrowseCancelled && dynamic_cast<const EDBValidate*>(&e))
            return false;  // the user cancelled: nothing to report
        const EDBEngineError* engine = dynamic_cast<const EDBEngineError*>(&e);
        MessageDlg(failure + "\r" + (engine ? engine->FullText() : e.Message()), mtError, mbOK);
    } catch (const std::exception& e) {
        MessageDlg(failure + "\r" + QString::fromUtf8(e.what()), mtError, mbOK);
    }
    return false;
}

bool TDBValidMsgForm::OpenDatabaseAtStart()
{
    QString dir = readLastDatabaseDir();
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        // No usable folder of a last run: propose the default one.
        DirectoryCreated = false;
        const QString proposed = DefaultDatabaseDir();
        ForceDirectories(proposed);
        const bool ok = runBrowse(proposed);
        if (!ok && !DirectoryCreated)
            return false;
        dir = BrowseFolder.Directory;
    }
    dir = ExcludeTrailingPathDelimiter(dir);
    m_failure = "Nu pot valida baza de date!";
    // The folder's database is reached once, by the preparation (re-pointing an open
    // connection would open it there at once).
    Session().Database("TSTOCK").Close();
    Valid.SetDirectory(dir);
    if (!prepareDirectory(dir, QString()))
        return false;
    const bool ok = validateAndLogIn("Validez baza de date...", m_failure, QString());
    if (!ok)
        restoreDirectory(QString());  // nothing stays connected to a folder that was refused
    return ok;
}

bool TDBValidMsgForm::ChooseDatabase()
{
    const QString previous = Valid.Directory().isEmpty() ? ExcludeTrailingPathDelimiter(WorkingDir) : Valid.Directory();
    DirectoryCreated = false;
    QString initial = readLastDatabaseDir();
    if (initial.isEmpty())
        initial = DefaultDatabaseDir();
    if (!runBrowse(initial) && !DirectoryCreated)
        return false;
    const QString dir = ExcludeTrailingPathDelimiter(BrowseFolder.Directory);
    m_failure = "Nu pot crea baza de date!";
    // The chosen folder's database is reached once, by the preparation; every way out of it
    // connects the previous folder again.
    Session().Database("TSTOCK").Close();
    Valid.SetDirectory(dir);
    if (!prepareDirectory(dir, previous))
        return false;
    const bool ok = validateAndLogIn("Creez/validez baza de date...", m_failure, previous);
    if (!ok)
        restoreDirectory(previous);
    return ok;
}

bool OpenDatabaseAtStart(QWidget* owner, QString& validatedDir)
{
    TDBValidMsgForm form(owner);
    form.ProgressBar1->setVisible(true);
    validatedDir.clear();
    if (!form.OpenDatabaseAtStart())
        return false;
    validatedDir = form.Valid.Directory();
    return true;
}

bool ChooseDatabase(QWidget* owner, QString& chosenDir)
{
    TDBValidMsgForm form(owner);
    form.ProgressBar1->setVisible(true);
    if (!form.ChooseDatabase())
        return false;
    chosenDir = form.Valid.Directory();
    return true;
}
