#include "frame/daily_backup.h"

#include "controls/file_utils.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/db/backup.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QDirIterator>
#include <QSqlQuery>
#include <QStorageInfo>
#include <sys/stat.h>

const char* const kDamagedDatabase =
    "Baza de date din directorul %1 este deteriorata! Nu se deschide si nu s-a facut copia zilnica; "
    "copiile din zilele anterioare se afla neatinse in %2.";

namespace {
QString g_root;

std::function<bool(const QString&)>& readOnlyMedia()
{
    static std::function<bool(const QString&)> test = [](const QString& dir) {
        return IsCdRomDrive(dir) || QStorageInfo(dir).isReadOnly();
    };
    return test;
}

// The live files of the embedded database: copied through the engine, never as files.
bool isLiveDatabaseFile(const QString& name)
{
    const QString base = QString::fromUtf8(SQLiteFileName);
    return name.compare(base, Qt::CaseInsensitive) == 0 || name.startsWith(base + "-", Qt::CaseInsensitive);
}

// Files made while it lives are the owner's alone (the engine's copy, pg_dump's file).
struct OwnerOnlyFiles {
    mode_t before = ::umask(077);
    ~OwnerOnlyFiles() { ::umask(before); }
};

constexpr QFile::Permissions kOwnerDir = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions kOwnerFile = QFile::ReadOwner | QFile::WriteOwner;

// Every folder from the copies' root down to `target`, and everything inside `target`.
void restrictToOwner(const QString& target)
{
    const QString root = QDir::cleanPath(DailyBackupRoot());
    QString dir = QDir::cleanPath(target);
    while (dir.size() >= root.size() && dir.startsWith(root)) {
        QFile::setPermissions(dir, kOwnerDir);
        if (dir == root)
            break;
        dir = QFileInfo(dir).absolutePath();
    }
    QDirIterator it(target, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        QFile::setPermissions(f.absoluteFilePath(), f.isDir() ? kOwnerDir : kOwnerFile);
    }
}

// SQLite's own word for a damaged file (SQLITE_CORRUPT, also in its extended forms).
bool isDamageError(const EDBEngineError& e)
{
    bool ok = false;
    const int code = e.EngineCode().toInt(&ok);
    return (ok && (code & 0xff) == 11) || e.EngineText().contains("malformed");
}

// SQLite's quick check of the open database: empty when sound, otherwise its first findings.
QString damageOf(TDatabase& db)
{
    QSqlQuery q = db.ExecRaw(QStringLiteral("PRAGMA quick_check(5)"));
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    if (found == QStringList{QStringLiteral("ok")})
        return {};
    return found.join('\n');
}
}  // namespace

QString DailyBackupRoot()
{
    if (!g_root.isEmpty())
        return g_root;
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::homePath() + "/.local/share";
    return IncludeTrailingPathDelimiter(data) + "gestiunea-prezentei/SalvariMarovent/";
}

void SetDailyBackupRoot(const QString& root)
{
    g_root = root.isEmpty() ? QString() : IncludeTrailingPathDelimiter(root);
}

void SetReadOnlyMediaTest(std::function<bool(const QString&)> test)
{
    if (test)
        readOnlyMedia() = std::move(test);
    else
        readOnlyMedia() = [](const QString& dir) { return IsCdRomDrive(dir) || QStorageInfo(dir).isReadOnly(); };
}

QString DailyBackupTarget(const QString& dir, const QDate& day)
{
    QString own = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    while (own.startsWith('/'))
        own.remove(0, 1);
    return DailyBackupRoot() + day.toString("yyyyMMdd") + "/" + IncludeTrailingPathDelimiter(own);
}

void CopyWorkingDirectory(const QString& dir, const QString& target, const std::function<void(const QString&)>& afterFile)
{
    OwnerOnlyFiles ownerOnly;
    const QDir source(dir);
    // An empty database file is no database yet: nothing to copy (opening it would write).
    bool databaseCopied = QFileInfo(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + SQLiteFileName)).size() == 0;
    for (const QFileInfo& f : source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (isLiveDatabaseFile(f.fileName())) {
            if (!databaseCopied) {
                TDatabase copySource("DAILYBACKUP");
                copySource.SetDirectory(IncludeTrailingPathDelimiter(dir));
                QString damage;
                try {
                    copySource.Open();
                } catch (const EDBEngineError& e) {
                    // The pages of the table definitions are read at the opening.
                    if (!isDamageError(e))
                        throw;
                    damage = e.EngineText();
                }
                if (damage.isEmpty()) {
                    try {
                        damage = damageOf(copySource);
                    } catch (const EDatabaseError& e) {
                        damage = e.Message();  // a header the engine cannot even read
                    }
                }
                if (!damage.isEmpty()) {
                    copySource.Close();
                    QDir(target).removeRecursively();
                    throw EDamagedDatabase(QString::fromUtf8(kDamagedDatabase).arg(dir, DailyBackupRoot()));
                }
                BackupDatabase(copySource, target + QString::fromUtf8(SQLiteFileName));
                copySource.Close();
                databaseCopied = true;
                if (afterFile)
                    afterFile(QString::fromUtf8(SQLiteFileName));
            }
            continue;
        }
        LZCopyFile(f.absoluteFilePath(), target + f.fileName());
        if (afterFile)
            afterFile(f.fileName());
    }
    if (QFileInfo::exists(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + PgConnectionFileName))) {
        TDatabase copySource("DAILYBACKUP");
        copySource.SetDirectory(IncludeTrailingPathDelimiter(dir));
        BackupDatabase(copySource, target + "gestiune.dump");
        copySource.Close();
    }
}

QString FreeFolderName(const QString& base)
{
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(); ++n)
        folder = base + "_" + QString::number(n);
    return folder;
}

QString FolderBeside(const QString& dir, const QString& tag, const QDate& day)
{
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) + tag + day.toString("yyyyMMdd");
}

namespace {
const QString kIncomplete = QStringLiteral(".incomplet-");

// Copies `dir` as CopyWorkingDirectory does into "<folder>.incomplet-<process id>", made
// afresh (`ownerOnly`: that folder and what it holds readable by the owner only), and
// answers it; an empty answer when the folder cannot be made. What the copy raises is
// passed on with the half copy removed.
QString copyUnderPendingName(const QString& dir, const QString& folder, bool ownerOnly,
                             const std::function<void(const QString&)>& afterFile)
{
    const QString pending = folder + kIncomplete + QString::number(QCoreApplication::applicationPid());
    QDir(pending).removeRecursively();  // an earlier attempt of this same program
    if (!QDir().mkdir(pending))
        return {};
    if (ownerOnly)
        restrictToOwner(pending);
    try {
        CopyWorkingDirectory(dir, IncludeTrailingPathDelimiter(pending), afterFile);
        if (ownerOnly)
            restrictToOwner(pending);
    } catch (...) {
        QDir(pending).removeRecursively();
        throw;
    }
    return pending;
}
}  // namespace

void RemoveAbandonedCopies(const QString& dir)
{
    const QFileInfo own(QDir::cleanPath(QFileInfo(dir).absoluteFilePath()));
    RemoveLeftByEndedProcesses(own.absolutePath(),
                               QRegularExpression("^" + QRegularExpression::escape(own.fileName()) + ".*" +
                                                  QRegularExpression::escape(kIncomplete) + "(\\d+)$"));
}

QString CopyWorkingDirectoryBeside(const QString& dir, const QString& base,
                                   const std::function<void(const QString&)>& afterFile)
{
    RemoveAbandonedCopies(dir);
    const QString wanted = QDir::cleanPath(base);
    QString folder = FreeFolderName(wanted);
    QString pending;
    try {
        pending = copyUnderPendingName(dir, folder, false, afterFile);
    } catch (const std::exception& e) {
        throw EDailyBackup("Nu pot salva baza de date in directorul " + folder + "\r" + QString::fromUtf8(e.what()));
    }
    if (pending.isEmpty())
        throw EDailyBackup("Nu pot crea " + folder);
    // The rename never replaces a folder: one made meanwhile under the name moves the copy on.
    for (int attempt = 0; !QDir().rename(pending, folder); ++attempt) {
        if (attempt == 20 || !QFileInfo::exists(folder)) {
            QDir(pending).removeRecursively();
            throw EDailyBackup("Nu pot crea " + folder);
        }
        folder = FreeFolderName(wanted);
    }
    return IncludeTrailingPathDelimiter(folder);
}

bool DailyBackup(const QString& dir, const QDate& day, const std::function<void(const QString&)>& afterFile)
{
    if (TIniFile* ini = ExeIni())
        DailyBackupEnabled = ini->ReadBool(ProgramIni::Options, ProgramIni::DailyBackup, true);
    if (!DailyBackupEnabled)
        return false;
    if (!QFileInfo(dir).isDir() || readOnlyMedia()(dir))
        return false;
    const QString target = DailyBackupTarget(dir, day);
    if (QFileInfo(target).isDir())
        return false;  // once a day
    OwnerOnlyFiles ownerOnly;
    // The copy is written under a temporary name and takes the day's name only when it is
    // whole: a program killed half-way leaves nothing that passes for the day's copy, and the
    // next start removes what it left and copies again.
    const QString folder = QDir::cleanPath(target);
    if (!ForceDirectories(QFileInfo(folder).absolutePath()))
        throw EDailyBackup("Nu pot crea " + target);
    RemoveAbandonedCopies(folder);
    QString pending;
    try {
        pending = copyUnderPendingName(dir, folder, true, afterFile);
    } catch (const EDamagedDatabase&) {
        throw;
    } catch (const std::exception&) {
        // A half-made copy must not pass for the day's copy: the next start tries again.
        throw EDailyBackup("Nu pot salva baza de date in directorul " + target);
    }
    if (pending.isEmpty())
        throw EDailyBackup("Nu pot crea " + target);
    if (!QDir().rename(pending, folder)) {
        QDir(pending).removeRecursively();
        if (QFileInfo(folder).isDir())
            return false;  // another program of this user made the day's copy meanwhile
        throw EDailyBackup("Nu pot crea " + target);
    }
    return true;
}
