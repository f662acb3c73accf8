#pragma once
// Archive and restore of the database by groups of tables.
//
// A group of file masks (archiver.h) chooses the tables whose old file names
// ("<table>.DB") it matches. An archive holds "gestiune.sqlite", an SQLite database of
// those tables whatever the engine, the description "ARHIVA.INI" (group, tables, firm)
// and, for the whole database, the settings files of the working directory and, on
// PostgreSQL, the dump "gestiune.dump" of the whole database.
//
// Restoring unpacks, into a temporary folder of the program's own readable by its owner
// only, just the files an archive of ours holds, by their names at its top level; an archive
// with unsafe names, links or entries too large is refused, naming the entry. It checks what it
// finds (an archive of ours, sound, of this firm by the firm data inside it, holding the
// tables chosen), keeps a copy of the working directory in a new folder beside it, then
// replaces exactly the chosen tables in one transaction; the settings files of a
// whole-database archive are put back after the commit. Anything wrong before the commit
// leaves the database as it was. A whole-database archive holds the settings files and the
// files the group's masks name, never archives, links or the backup folders.
#include "frame/archiver.h"
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TDatabase;

inline const char* const kArchiveContentsFile = "ARHIVA.INI";
inline const char* const kArchiveDatabaseFile = "gestiune.sqlite";
inline const char* const kArchiveDumpFile = "gestiune.dump";

// Removes what archives and restores that ended half-way (the program killed, a power cut)
// left in the system's temporary folder: the unpacked files of their archives.
void RemoveAbandonedArchiveFolders();

class TDatabaseArchive {
public:
    TDatabaseArchive(TDatabase& db, QString workingDir, TArchiverSettings archiver);

    // The tables of the live database a group takes, in name order.
    QStringList GroupTables(int group) const;

    TOutcome Archive(const QString& archiveFile, int group);
    TOutcome Restore(const QString& archiveFile, int group, const QDate& today = QDate::currentDate());

    // After a restore: the folder holding the copy made before it.
    QString CopyBeforeRestore;
    // How long to wait for another workstation's write lock before giving up.
    int LockWaitMs = 5000;
    // Called after each table restored (1-based count and table name), inside the transaction.
    std::function<void(int, const QString&)> AfterTable;
    // Called after each file copied into the copy made before a restore.
    std::function<void(const QString&)> AfterFileCopied;

    // What names the firm in an archive: its fiscal code, or its name without one.
    static QString FirmIdentity(TDatabase& db);

private:
    TOutcome pack(const QString& archiveFile, const QString& folder, const QStringList& files);
    TOutcome unpack(const QString& archiveFile, const QString& folder, int group);
    void lockOutOthers(const QStringList& tables);

    TDatabase& m_db;
    QString m_dir;
    TArchiverSettings m_archiver;
};
