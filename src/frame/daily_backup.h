#pragma once
// The daily copy of a working directory: once a day, before anything touches the data,
// the database and the settings files are copied into a dated folder.
#include <QDate>
#include <QString>
#include <functional>
#include <stdexcept>

class EDailyBackup : public std::runtime_error {
public:
    explicit EDailyBackup(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The database file is damaged (SQLite's quick check found faults): no copy was made,
// the copies of earlier days stay as they are.
class EDamagedDatabase : public EDailyBackup {
public:
    using EDailyBackup::EDailyBackup;
};

extern const char* const kDamagedDatabase;  // %1 the working directory, %2 the copies' folder

// Where the daily copies go: "SalvariMarovent/" in the user's data folder.
QString DailyBackupRoot();
void SetDailyBackupRoot(const QString& root);  // tests
// The day's copy of `dir`: root + yyyymmdd + "/" + the directory's own path + "/".
QString DailyBackupTarget(const QString& dir, const QDate& day);

// Copies the working directory `dir` into the existing folder `target` (ending with a
// delimiter): every file as it is, the embedded database through the engine's online
// backup after its quick check (a damaged one raises EDamagedDatabase), a PostgreSQL
// database as the dump "gestiune.dump". Files made are readable by the owner only.
// Raises what the copy met (EInOutError, EDatabaseError); the caller removes a half-made copy.
// `afterFile`, when given, is told the name of each file copied.
void CopyWorkingDirectory(const QString& dir, const QString& target,
                          const std::function<void(const QString&)>& afterFile = {});

// The first of "<base>", "<base>_2", "<base>_3", ... that does not exist yet.
QString FreeFolderName(const QString& base);
// The folder "<dir><tag>yyyymmdd" beside the folder `dir`, the name a copy kept before a
// change starts from (CopyWorkingDirectoryBeside goes on to "_2", "_3", ... when it is
// taken: copies made before a change never overwrite earlier ones).
QString FolderBeside(const QString& dir, const QString& tag, const QDate& day);

// The copy of the working directory `dir` kept beside it before a change (a restore, the
// redenomination): made as CopyWorkingDirectory does, in the folder `base` (or, when that
// exists, the first free name after it, as FreeFolderName gives). The copy is written under
// a temporary name ("<folder>.incomplet-<process id>") and takes its own name only when it
// is whole, so a copy cut short never passes for one; the half copies that programs which
// ended before finishing left beside `dir` are removed first. Answers the folder, with a
// trailing delimiter. Raises EDailyBackup ("Nu pot crea <folder>", or "Nu pot salva baza de
// date in directorul <folder>" and the reason), leaving nothing behind.
QString CopyWorkingDirectoryBeside(const QString& dir, const QString& base,
                                   const std::function<void(const QString&)>& afterFile = {});
// Removes, beside the folder `dir`, the half copies of programs no longer running.
void RemoveAbandonedCopies(const QString& dir);

// Makes the day's copy when the program INI allows it ([Options] "Backup BD zilnic"),
// the directory exists, is not on read-only media, and has no copy yet today. Answers
// whether a copy was made. Raises EDailyBackup with "Nu pot crea <folder>" or
// "Nu pot salva baza de date in directorul <folder>"; a copy that fails half-way is
// removed, so that the next start tries again. The copy is written under a temporary name
// ("<folder>.incomplet-<process id>") and takes the day's name only when it is whole, so a
// program killed while copying leaves no day's copy; what it left is removed at the next
// copy. An embedded database is checked before it is copied: a damaged one raises
// EDamagedDatabase and no copy is made. The copies hold passwords and password hashes:
// their folders and files are readable by the owner only. `afterFile`, when given, is told
// the name of each file copied.
bool DailyBackup(const QString& dir, const QDate& day = QDate::currentDate(),
                 const std::function<void(const QString&)>& afterFile = {});
// Tests stand in for the media check (default: a CD-ROM drive or a read-only file system).
void SetReadOnlyMediaTest(std::function<bool(const QString&)> test);
