/*
 * Packs the tables of a chosen group into an archive and puts them back from one. Both directions
 * go through a scratch folder holding a small SQLite database, a description file and, for the
 * whole-database group, the settings files; packing and unpacking are done by the internal code or
 * by an outside archiver. Archiving copies the live tables inside one transaction and packs only
 * after the side database is closed. Restoring checks everything unpacked first, then copies the
 * working directory aside, replaces the tables in a single transaction and brings settings files
 * back last. Exceptions derived from std::exception reach the caller of either operation as a
 * refused outcome with their text.
 */
#include "frame/database_archive.h"

#include "controls/file_utils.h"
#include "frame/daily_backup.h"
#include "frame/defaults.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"
#include "platform/db/backup.h"
#include "platform/db/batch_move.h"
#include "platform/db/database.h"
#include "platform/db/dataset.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <set>

namespace {

// Section of the description file. Archive writes it and Restore reads it, so another name here
// would make the firm and the table list of existing archives unreadable.
const char* const kSection = "Arhiva";
const char* const kNotOurArchive = "Fisierul %1 nu este o arhiva a bazei de date!";
const char* const kDamagedArchive = "Arhiva %1 este deteriorata!";
// %1 is the archive and %2 the firm found in it, as the normalized text FirmIdentity returns and
// not as the user typed it.
const char* const kOtherFirm = "Arhiva %1 contine datele altei firme (%2)!";
const char* const kNothingChosen = "Arhiva %1 nu contine datele alese!";
const char* const kNoArchive = "Arhiva %1 nu a fost creata!";
const char* const kBusy =
    "Atentie! Operatia nu poate fi efectuata deoarece un alt utilizator foloseste baza de date! "
    "Asigurati-va ca sinteti singurul utilizator al bazei de date si reluati operatia!";
const char* const kMultivolumeFloppy = "Nu puteti genera arhive multivolum decît pe dischete!\r<%1> nu se gaseste pe discheta.";

// Files of the working directory that are the database itself, never settings.
bool isDatabaseFile(const QString& name)
{
    // The "-" prefix test also catches the files SQLite keeps beside its database: for a base name
    // x.sqlite these are x.sqlite-wal, x.sqlite-shm and x.sqlite-journal. Copying one of them next
    // to another database could damage it.
    const QString base = QString::fromUtf8(SQLiteFileName);
    return name.compare(base, Qt::CaseInsensitive) == 0 || name.startsWith(base + "-", Qt::CaseInsensitive) ||
           name.compare(QString::fromUtf8(PgConnectionFileName), Qt::CaseInsensitive) == 0;
}
bool isArchiveOwnFile(const QString& name)
{
    return name.compare(QString::fromUtf8(kArchiveContentsFile), Qt::CaseInsensitive) == 0 ||
           name.compare(QString::fromUtf8(kArchiveDatabaseFile), Qt::CaseInsensitive) == 0 ||
           name.compare(QString::fromUtf8(kArchiveDumpFile), Qt::CaseInsensitive) == 0;
}

// Archives, and the part files archivers write: never inside an archive, never written over.
bool isArchiveFile(const QString& name)
{
    // Only the last suffix is compared, so "date.tar.gz" is recognised by "gz" and
    // "date.part1.rar" by "rar".
    static const QStringList kinds{"zip", "arj", "rar", "7z", "tar", "gz", "tgz", "bz2", "xz", "zst", "lzh", "lha", "cab", "part"};
    return kinds.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive);
}

// What a whole-database archive holds beside the tables: the settings files of the working
// directory and the files the group's masks name, never the database's own files or archives.
bool isSettingsFile(const QString& name)
{
    static const QStringList settings{QString::fromUtf8(DefaultsIni::FileName), "TRANSPORT.TXT", "INVFOOT.TXT"};
    static const QStringList masks =
        QString::fromUtf8(ArchiveMaskGroups().at(size_t(kWholeDatabaseGroup)).Masks).split(' ', Qt::SkipEmptyParts);
    // The exclusions come first because a group mask may be wide enough to match the database or
    // an archive as well. Both directions rely on this test: Archive to choose what to add, unpack
    // and Restore to choose what to accept.
    if (isDatabaseFile(name) || isArchiveOwnFile(name) || isArchiveFile(name))
        return false;
    return settings.contains(name, Qt::CaseInsensitive) || MatchesMasks(name, masks);
}

// The settings files of `dir` (links left out: they are no file of the database), without
// `except` (the archive being written, when it lies there).
QStringList settingsFiles(const QString& dir, const QString& except = {})
{
    QStringList out;
    // canonicalFilePath is empty for a file that does not exist, so an `except` not yet created
    // excludes nothing; once it exists, it is recognised even when reached through another path.
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (isSettingsFile(f.fileName()) && !f.isSymLink() && f.isFile() &&
            (except.isEmpty() || f.canonicalFilePath() != QFileInfo(except).canonicalFilePath()))
            out << f.fileName();
    return out;
}

// A folder of the program's own in the system's temporary folder for what is unpacked or
// packed (the users' table and password hashes among it): readable by its owner only, removed
// with the object, and named with the program's process id so that what a program that ended
// half-way left behind is known (RemoveAbandonedArchiveFolders).
const QString kScratchPrefix = QStringLiteral("gestiune-arhiva-");

class TScratchFolder {
public:
    // QTemporaryDir replaces the X's with random characters, so process 4312 gets
    // "gestiune-arhiva-4312-" and six more. The "-" after the number must stay, since the clean-up
    // pattern uses it to find where the process id ends.
    TScratchFolder()
        : m_dir(IncludeTrailingPathDelimiter(QDir::tempPath()) + kScratchPrefix +
                QString::number(QCoreApplication::applicationPid()) + "-XXXXXX")
    {
        if (m_dir.isValid())
            QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }
    QString path() const { return IncludeTrailingPathDelimiter(m_dir.path()); }

private:
    QTemporaryDir m_dir;
};

QStringList matchingTables(const QStringList& names, int group)
{
    // The masks are written for Paradox file names, so a table called Catalog is tested as
    // "Catalog.DB". `group` is an index into ArchiveMaskGroups() and has to be a valid one.
    const QStringList masks = QString::fromUtf8(ArchiveMaskGroups().at(size_t(group)).Masks).split(' ', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& t : names)
        if (MatchesMasks(t + ".DB", masks))
            out << t;
    return out;
}

// A second connection on a folder of ours (the archive's database).
struct TSideDatabase {
    TDatabase db;
    // The object's own address makes the connection name unique among the side databases alive at
    // the same time, and keeps it apart from the live connection.
    explicit TSideDatabase(const QString& dir, bool create) : db("ARCHIVE_" + QString::number(quintptr(this)))
    {
        db.CreateIfMissing = create;
        db.SetDirectory(IncludeTrailingPathDelimiter(dir));
        db.Open();
    }
    ~TSideDatabase()
    {
        // An exception leaving a destructor would end the program, above all while another one is
        // already on its way, so a failed close is dropped.
        try {
            db.Close();
        } catch (...) {
        }
    }
};

// Appends all rows of `table` and does not clear the destination. The callers see to that: Archive
// has just created the table, Restore has emptied or created it.
void copyTable(TDatabase& from, TDatabase& to, const QString& table)
{
    TTable source;
    source.SetDatabase(&from);
    source.TableName = table;
    TTable dest;
    dest.SetDatabase(&to);
    dest.TableName = table;
    TBatchMove move;
    move.Source = &source;
    move.Destination = &dest;
    move.Mode = batAppend;
    move.Execute();
    source.Close();
}

// Every error of ours carries its whole text (an engine error its engine's words too).
QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

}  // namespace

void RemoveAbandonedArchiveFolders()
{
    // Group 1 captures the process id that TScratchFolder put in the name; folders whose process
    // still runs are thereby told apart from abandoned ones.
    static const QRegularExpression mine("^" + QRegularExpression::escape(kScratchPrefix) + "(\\d+)-");
    RemoveLeftByEndedProcesses(QDir::tempPath(), mine);
}

// m_dir always ends with a path delimiter, which the plain `m_dir + name` joins in Archive and
// Restore depend on.
TDatabaseArchive::TDatabaseArchive(TDatabase& db, QString workingDir, TArchiverSettings archiver)
    : m_db(db), m_dir(IncludeTrailingPathDelimiter(std::move(workingDir))), m_archiver(std::move(archiver))
{
}

QStringList TDatabaseArchive::GroupTables(int group) const
{
    return matchingTables(m_db.TableNames(), group);
}

// Gives the text by which two databases are judged to belong to the same firm: the first non-empty
// fiscal code in "Cod" order, otherwise the first non-empty name. A code in a later row wins over
// a name in an earlier one. An empty result means the firm is unknown, and Restore then makes no
// comparison.
QString TDatabaseArchive::FirmIdentity(TDatabase& db)
{
    if (!db.TableExists("Firmdata"))
        return {};
    // Databases of earlier versions may lack a field: what is there names the firm.
    const TFieldDefs fields = db.GetFieldDefs("Firmdata");
    auto has = [&fields](const char* name) {
        return std::any_of(fields.begin(), fields.end(),
                           [name](const TFieldDef& f) { return f.Name.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0; });
    };
    // A missing field is replaced by NULL so that the query still has two columns and the
    // positions 0 and 1 read below stay right.
    const QString code = has("Cod fiscal") ? QStringLiteral(R"("Cod fiscal")") : QStringLiteral("NULL");
    const QString name = has("Denumire") ? QStringLiteral(R"("Denumire")") : QStringLiteral("NULL");
    if (code == "NULL" && name == "NULL")
        return {};
    QSqlQuery q = db.Exec(QStringLiteral(R"(SELECT %1, %2 FROM "Firmdata"%3)")
                              .arg(code, name, has("Cod") ? QStringLiteral(R"( ORDER BY "Cod")") : QString()));
    QString firstName;
    while (q.next()) {
        // Blanks and letter case are removed so that typing differences do not make two firms: "
        // ro 123 45" and "RO12345" both give "RO12345". Names keep single blanks between their
        // words.
        const QString fiscal = q.value(0).toString().simplified().remove(' ').toUpper();
        if (!fiscal.isEmpty())
            return fiscal;
        if (firstName.isEmpty())
            firstName = q.value(1).toString().simplified().toUpper();
    }
    return firstName;
}

// Writes `files`, names relative to `folder`, into the archive. The internal packer returns no
// outcome that is looked at here, so a failure of it has to arrive as an exception, which Archive
// turns into a refusal.
TOutcome TDatabaseArchive::pack(const QString& archiveFile, const QString& folder, const QStringList& files)
{
    if (m_archiver.Type == TArchiverType::Internal) {
        PackFiles(archiveFile, folder, files);
        return TOutcome::Success();
    }
    const TOutcome ran = RunArchiver(BuildArchiverCommand(m_archiver.ArchiveTemplate, archiveFile, folder, files), folder);
    if (!ran)
        return ran;
    // An archiver can end without an error and still leave no file. size() is 0 for a missing
    // file, so this one test covers both the missing and the empty archive.
    if (QFileInfo(archiveFile).size() <= 0)
        return TOutcome::Refused(QString::fromUtf8(kNoArchive).arg(archiveFile));
    return TOutcome::Success();
}

TOutcome TDatabaseArchive::unpack(const QString& archiveFile, const QString& folder, int group)
{
    // Only the files an archive of ours holds, by their names at its top level.
    auto taken = [group](const QString& name) {
        // The dump file is not accepted, so a restore reads its tables from the SQLite copy
        // whatever engine the archive was made on. Settings files are accepted only for the
        // whole-database group; with a narrower group they are ignored even when the archive holds
        // them.
        return name.compare(QString::fromUtf8(kArchiveContentsFile), Qt::CaseInsensitive) == 0 ||
               name.compare(QString::fromUtf8(kArchiveDatabaseFile), Qt::CaseInsensitive) == 0 ||
               (group == kWholeDatabaseGroup && isSettingsFile(name));
    };
    // The limit grows with the size of the archive and applies to the sum of the accepted files,
    // so a small archive cannot fill the disk with unpacked data that is then used.
    const qint64 limit = UnpackLimit(QFileInfo(archiveFile).size());
    if (m_archiver.Type == TArchiverType::Internal) {
        UnpackArchive(archiveFile, folder, taken, limit);
        return TOutcome::Success();
    }
    const TOutcome ran = RunArchiver(BuildArchiverCommand(m_archiver.RestoreTemplate, archiveFile, folder, {"*.*"}), folder);
    if (!ran)
        return ran;
    // What an outside archiver unpacked is held to the same rules before it is read.
    qint64 total = 0;
    QStringList seen;
    // Hidden and System are needed for the checks below to see everything: without System, Qt
    // leaves out broken links and special files such as pipes.
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!taken(f.fileName()))
            continue;
        // On a file system that distinguishes case, two names differing only in case can lie side
        // by side, and the case-blind lookups in Restore could then pick either one.
        if (seen.contains(f.fileName(), Qt::CaseInsensitive))
            return TOutcome::Refused(QString::fromUtf8(kRepeatedEntry).arg(archiveFile, ShownEntryName(f.fileName())));
        seen << f.fileName();
        // Tested before isFile, because isFile follows a link and would accept one that points to
        // an ordinary file outside the folder.
        if (f.isSymLink())
            return TOutcome::Refused(QString::fromUtf8(kLinkEntry).arg(archiveFile, ShownEntryName(f.fileName())));
        if (!f.isFile())
            return TOutcome::Refused(QString::fromUtf8(kSpecialEntry).arg(archiveFile, ShownEntryName(f.fileName())));
        // Files are added up and not judged one by one: with a limit of 100, files of 60 and 50
        // are refused at the second, where the total reaches 110.
        total += f.size();
        if (total > limit)
            return TOutcome::Refused(QString::fromUtf8(kOversizedEntry).arg(archiveFile, ShownEntryName(f.fileName())));
    }
    return TOutcome::Success();
}

TOutcome TDatabaseArchive::Archive(const QString& archiveName, int group)
{
    // An absolute path keeps its meaning when it is handed to an outside archiver that works from
    // another folder.
    const QString archiveFile = QFileInfo(archiveName).absoluteFilePath();
    if (m_archiver.Multivolume && (m_archiver.Type == TArchiverType::PKZip || m_archiver.Type == TArchiverType::Arj) &&
        !IsRemovableDrive(archiveFile))
        return TOutcome::Refused(QString::fromUtf8(kMultivolumeFloppy).arg(archiveFile));
    try {
        if (!m_db.Connected())
            m_db.Open();
        const QStringList tables = GroupTables(group);
        if (tables.isEmpty())
            return TOutcome::Refused(QString::fromUtf8(kNothingChosen).arg(archiveFile));
        RemoveAbandonedArchiveFolders();
        TScratchFolder staging;
        if (!staging.isValid())
            return TOutcome::Refused("Nu pot crea un director temporar: " + staging.errorString());
        const QString folder = staging.path();
        {
            // The block ends before packing so that the side database is closed and its file
            // complete when the archiver reads it.
            TSideDatabase out(folder, true);
            // In write-ahead mode part of the data could still sit in a separate "-wal" file,
            // which is not in the list of packed files. A rollback journal leaves everything in
            // the one database file.
            out.db.ExecRaw("PRAGMA journal_mode=DELETE");
            // One read of every table: the copy is the state of one moment.
            TTransaction snapshot(m_db);
            for (const QString& t : tables) {
                TFieldDefs fields;
                TIndexDefs indexes;
                m_db.GetTableDefs(t, fields, indexes);
                // The live definitions, indexes included, travel with the rows; Restore uses them
                // to recreate a table that the live database no longer has.
                out.db.CreateTable(t, fields, indexes);
                copyTable(m_db, out.db, t);
            }
            snapshot.Commit();
        }
        // The description file is named here already but written further down, so it has to be
        // finished before pack is called.
        QStringList files{QString::fromUtf8(kArchiveDatabaseFile), QString::fromUtf8(kArchiveContentsFile)};
        if (group == kWholeDatabaseGroup) {
            // Passing the archive keeps it from being packed into itself when it lies in the
            // working directory under a name that looks like a settings file.
            for (const QString& name : settingsFiles(m_dir, archiveFile)) {
                LZCopyFile(m_dir + name, folder + name);
                files << name;
            }
            if (!m_db.IsSQLite()) {
                BackupDatabase(m_db, folder + kArchiveDumpFile);
                files << QString::fromUtf8(kArchiveDumpFile);
            }
        }
        TIniFile contents(folder + kArchiveContentsFile);
        contents.BeginUpdate();
        contents.WriteString(kSection, "Grup", QString::fromUtf8(ArchiveMaskGroups().at(size_t(group)).Name));
        // Restore takes back only tables named in this comma-separated list, so it has to match
        // what was copied above.
        contents.WriteString(kSection, "Tabele", tables.join(','));
        contents.WriteString(kSection, "Firma", FirmIdentity(m_db));
        contents.WriteString(kSection, "Data", QDateTime::currentDateTime().toString(Qt::ISODate));
        // A description that could not be written stops the run before packing, since Restore
        // refuses an archive without one.
        if (!contents.EndUpdate())
            return TOutcome::Refused("Nu pot scrie " + contents.FileName());
        return pack(archiveFile, folder, files);
    } catch (const std::exception& e) {
        return TOutcome::Refused(errorText(e));
    }
}

// Has to be called inside the open transaction, since PostgreSQL holds such a lock until the
// transaction ends. NOWAIT makes a table in use fail at once instead of waiting, and Restore turns
// that error into the "another user" message. An empty list returns early because LOCK TABLE needs
// at least one name.
void TDatabaseArchive::lockOutOthers(const QStringList& tables)
{
    // SQLite: the write transaction holds the database. PostgreSQL: the tables replaced
    // are locked against every other program; one holding them is a refusal.
    if (m_db.IsSQLite() || tables.isEmpty())
        return;
    QStringList refs;
    for (const QString& t : tables)
        refs << m_db.TableRef(t);
    m_db.ExecRaw(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE NOWAIT").arg(refs.join(", ")));
}

TOutcome TDatabaseArchive::Restore(const QString& archiveName, int group, const QDate& today)
{
    const QString archiveFile = QFileInfo(archiveName).absoluteFilePath();
    // Cleared first so that a refusal before the copy is made leaves it empty. Once set it stays
    // set even when the restore fails later, and the caller can still name the copy.
    CopyBeforeRestore.clear();
    if (!QFileInfo(archiveFile).isFile())
        return TOutcome::Refused(QString::fromUtf8(kNotOurArchive).arg(archiveFile));
    try {
        if (!m_db.Connected())
            m_db.Open();
        RemoveAbandonedArchiveFolders();
        TScratchFolder staging;
        if (!staging.isValid())
            return TOutcome::Refused("Nu pot crea un director temporar: " + staging.errorString());
        const QString folder = staging.path();
        if (const TOutcome unpacked = unpack(archiveFile, folder, group); !unpacked)
            return unpacked;

        // A connection file from an archive never points our reading at another database.
        QFile::remove(FindFileNoCase(folder + PgConnectionFileName));
        // What was unpacked must be an archive of ours, sound and of this firm.
        const QString contentsFile = FindFileNoCase(folder + kArchiveContentsFile);
        const QString databaseFile = FindFileNoCase(folder + kArchiveDatabaseFile);
        // SQLite opens a zero-length file as a valid empty database, so an empty file has to be
        // refused here and not left to the checks below.
        if (!QFileInfo(contentsFile).isFile() || QFileInfo(databaseFile).size() <= 0)
            return TOutcome::Refused(QString::fromUtf8(kNotOurArchive).arg(archiveFile));
        const TIniFile contents(contentsFile);
        const QString ownFirm = FirmIdentity(m_db);
        // A first, cheap comparison from the description alone, before the database is opened. It
        // refuses only when both sides name a firm: an archive or a live database without one
        // passes.
        if (const QString archivedFirm = contents.ReadString(kSection, "Firma", "");
            !archivedFirm.isEmpty() && !ownFirm.isEmpty() && archivedFirm != ownFirm)
            return TOutcome::Refused(QString::fromUtf8(kOtherFirm).arg(archiveFile, archivedFirm));

        // Held by pointer so that the try block covers just the opening, where a failure means a
        // damaged archive, while the connection lives on until the tables are copied.
        std::unique_ptr<TSideDatabase> opened;
        try {
            opened = std::make_unique<TSideDatabase>(folder, false);
        } catch (const EDatabaseError&) {
            return TOutcome::Refused(QString::fromUtf8(kDamagedArchive).arg(archiveFile));
        }
        TSideDatabase& in = *opened;
        {
            QString damage;
            try {
                // quick_check returns the single row "ok" for a sound file and otherwise up to
                // five rows describing problems. Anything but that one row, an empty result or an
                // error from the engine included, counts as damage.
                QSqlQuery check = in.db.ExecRaw("PRAGMA quick_check(5)");
                QStringList found;
                while (check.next())
                    found << check.value(0).toString();
                if (found != QStringList{"ok"})
                    damage = found.join('\n');
            } catch (const EDatabaseError& e) {
                damage = e.Message();
            }
            if (!damage.isEmpty())
                return TOutcome::Refused(QString::fromUtf8(kDamagedArchive).arg(archiveFile));
        }
        // The firm is the one the archived data name, whatever its description says.
        QString archivedFirm;
        try {
            archivedFirm = FirmIdentity(in.db);
        } catch (const EDatabaseError&) {
            return TOutcome::Refused(QString::fromUtf8(kDamagedArchive).arg(archiveFile));
        }
        if (!archivedFirm.isEmpty() && !ownFirm.isEmpty() && archivedFirm != ownFirm)
            return TOutcome::Refused(QString::fromUtf8(kOtherFirm).arg(archiveFile, archivedFirm));
        // The chosen tables the archive holds, each with the key of the live table.
        QStringList archived = in.db.TableNames();
        // A table is restored only if it is in the archived database, in the description's list
        // and in the chosen group. With A and B in the file and only A listed, B is left out.
        const QStringList listed = contents.ReadString(kSection, "Tabele", "").split(',', Qt::SkipEmptyParts);
        QStringList candidates;
        for (const QString& t : archived)
            if (listed.contains(t, Qt::CaseInsensitive))
                candidates << t;
        QStringList live = m_db.TableNames();
        QStringList tables = matchingTables(candidates, group);
        if (tables.isEmpty())
            return TOutcome::Refused(QString::fromUtf8(kNothingChosen).arg(archiveFile));
        // Each primary key field of a live table must exist in its archived counterpart, otherwise
        // the copied rows would have no key. Other missing fields are let through, as archives of
        // earlier structures may lack them. All tables are checked before anything is changed, so
        // a refusal here leaves the live data as they were.
        for (const QString& t : tables) {
            if (!m_db.TableExists(t))
                continue;
            TFieldDefs liveFields, archivedFields;
            TIndexDefs liveIndexes, archivedIndexes;
            m_db.GetTableDefs(t, liveFields, liveIndexes);
            in.db.GetTableDefs(t, archivedFields, archivedIndexes);
            std::set<QString> have;
            for (const TFieldDef& f : archivedFields)
                have.insert(f.Name.toLower());
            for (const TIndexDef& ix : liveIndexes)
                if (ix.IsPrimary())
                    for (const QString& k : ix.FieldList())
                        if (!have.count(k.toLower()))
                            return TOutcome::Refused(QString::fromUtf8(kDamagedArchive).arg(archiveFile));
        }

        // The state before the restore is kept beside the working folder.
        try {
            // Made before the transaction begins and required to succeed: when the copy fails, the
            // restore is refused with no table touched.
            CopyBeforeRestore =
                CopyWorkingDirectoryBeside(m_dir, FolderBeside(m_dir, "_inainte_de_restaurare_", today), AfterFileCopied);
        } catch (const EDailyBackup& e) {
            return TOutcome::Refused(e.Message());
        }

        const int savedWait = m_db.WriteLockWaitMs;
        try {
            // The changed wait applies only while the transaction starts and takes its lock; the
            // next lines put the old value back. The catch blocks restore it too, because the
            // constructor itself may throw.
            m_db.WriteLockWaitMs = LockWaitMs;
            TTransaction tr(m_db);
            m_db.WriteLockWaitMs = savedWait;
            // Decides two things: which tables are locked, since locking one that does not exist
            // would fail, and which are emptied instead of created.
            QStringList present;
            for (const QString& t : tables)
                if (m_db.TableExists(t))
                    present << t;
            try {
                lockOutOthers(present);
            } catch (const EDBEngineError& e) {
                // Only a busy lock becomes the friendly refusal, at a point where no row has been
                // deleted yet. Other engine errors go on to the outer handlers.
                if (IsLockBusyError(e))
                    return TOutcome::Refused(QString::fromUtf8(kBusy));
                throw;
            }
            int done = 0;
            for (const QString& t : tables) {
                if (present.contains(t)) {
                    // Emptying the table instead of dropping it keeps the live structure and its
                    // indexes, so rows from an older archive land in the current definition.
                    m_db.Exec(QStringLiteral("DELETE FROM %1").arg(m_db.TableRef(t)));
                } else {
                    TFieldDefs fields;
                    TIndexDefs indexes;
                    in.db.GetTableDefs(t, fields, indexes);
                    m_db.CreateTable(t, fields, indexes);
                }
                copyTable(in.db, m_db, t);
                // The callback is optional and runs inside the open transaction; an exception from
                // it skips the commit below.
                if (AfterTable)
                    AfterTable(++done, t);
            }
            tr.Commit();
        } catch (const EDBEngineError& e) {
            m_db.WriteLockWaitMs = savedWait;
            // Tables may have been created in the transaction that is now given up, so what the
            // connection knows about existing tables can no longer be relied on.
            m_db.InvalidateCatalog();
            if (IsLockBusyError(e))
                return TOutcome::Refused(QString::fromUtf8(kBusy));
            return TOutcome::Refused(e.FullText());
        } catch (...) {
            m_db.WriteLockWaitMs = savedWait;
            m_db.InvalidateCatalog();
            throw;
        }
        m_db.WriteLockWaitMs = savedWait;

        // The settings files come back with the whole database, after the tables; an archive
        // in the working folder (the one restored from among them) is never written over.
        if (group == kWholeDatabaseGroup)
            for (const QString& name : settingsFiles(folder)) {
                // The lookup ignores case, so a settings file already there under another spelling
                // is the one replaced. A target that does not exist yet has an empty canonical
                // path, which differs from that of the existing archive, and is therefore copied.
                const QString target = FindFileNoCase(m_dir + name);
                if (QFileInfo(target).canonicalFilePath() != QFileInfo(archiveFile).canonicalFilePath())
                    LZCopyFile(folder + name, target);
            }
        return TOutcome::Success();
    } catch (const std::exception& e) {
        m_db.InvalidateCatalog();
        return TOutcome::Refused(errorText(e));
    }
}
