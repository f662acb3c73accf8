#include "frame/daily_backup.h"

#include "controls/file_utils.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/db/backup.h"
#include "platform/db/database.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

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

bool DailyBackup(const QString& dir, const QDate& day)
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
    if (!ForceDirectories(target))
        throw EDailyBackup("Nu pot crea " + target);
    try {
        const QDir source(dir);
        bool databaseCopied = false;
        for (const QFileInfo& f : source.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
            if (isLiveDatabaseFile(f.fileName())) {
                if (!databaseCopied) {
                    TDatabase copySource("DAILYBACKUP");
                    copySource.SetDirectory(IncludeTrailingPathDelimiter(dir));
                    BackupDatabase(copySource, target + QString::fromUtf8(SQLiteFileName));
                    copySource.Close();
                    databaseCopied = true;
                }
                continue;
            }
            LZCopyFile(f.absoluteFilePath(), target + f.fileName());
        }
        if (QFileInfo::exists(FindFileNoCase(IncludeTrailingPathDelimiter(dir) + PgConnectionFileName))) {
            TDatabase copySource("DAILYBACKUP");
            copySource.SetDirectory(IncludeTrailingPathDelimiter(dir));
            BackupDatabase(copySource, target + "gestiune.dump");
            copySource.Close();
        }
    } catch (const std::exception&) {
        // A half-made copy must not pass for the day's copy: the next start tries again.
        QDir(target).removeRecursively();
        throw EDailyBackup("Nu pot salva baza de date in directorul " + target);
    }
    return true;
}
