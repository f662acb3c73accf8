/*
 * Copies a database to a file, through SQLite's backup interface or by running pg_dump, depending
 * on the connection. Both ways write to a ".part" file next to the target and rename it only after
 * the copy has succeeded, so a failed copy leaves the earlier target in place. Failures are thrown
 * as EDatabaseError with the engine's or the tool's own message. The call blocks until the copy
 * ends.
 */
#include "platform/db/backup.h"
#include "platform/db/database.h"
#include "platform/core/files.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDriver>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

void backupSQLite(TDatabase& db, const QString& targetFile)
{
    QVariant h = db.Connection().driver()->handle();
    // The driver's handle is a QVariant holding a sqlite3*, so data() points to that pointer and
    // is read through once. The type name is checked first, because the cast would be meaningless
    // for another driver's handle.
    sqlite3* source = (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
    if (!source)
        throw EDatabaseError(QStringLiteral("Baza de date nu este deschisa"));
    const QString temp = targetFile + ".part";
    // SQLite would open a leftover ".part" file as an existing database instead of starting a new
    // one.
    QFile::remove(temp);
    sqlite3* target = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(temp).constData(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // A failed open usually still leaves a handle that carries the message and must be closed;
        // it is null when memory ran out, and closing null does nothing.
        const QString why = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QString();
        sqlite3_close(target);
        throw EDatabaseError(QStringLiteral("Nu pot crea %1: %2").arg(temp, why));
    }
    sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
    // Stays an error when sqlite3_backup_init returns null, so that case ends in the failure
    // branch below.
    int rc = SQLITE_ERROR;
    if (b) {
        // Whole database in steps; a writer holding the lock only delays the copy.
        do {
            // Copies up to 256 pages, 1 MiB with 4096-byte pages, and returns SQLITE_OK while
            // pages remain. Between steps the source is not locked, so others can write.
            rc = sqlite3_backup_step(b, 256);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(20);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
    // Must be read before the close, which frees the connection that holds the message.
    const QString why = QString::fromUtf8(sqlite3_errmsg(target));
    sqlite3_close(target);
    if (rc != SQLITE_DONE) {
        QFile::remove(temp);
        throw EDatabaseError(QStringLiteral("Copia bazei de date a esuat: %1").arg(why));
    }
    // QFile::rename does not overwrite an existing file, so the old target has to go first.
    QFile::remove(targetFile);
    if (!QFile::rename(temp, targetFile)) {
        QFile::remove(temp);
        throw EDatabaseError(QStringLiteral("Nu pot scrie %1").arg(targetFile));
    }
}

void backupPostgres(TDatabase& db, const QString& targetFile)
{
    TIniFile ini(FindFileNoCase(IncludeTrailingPathDelimiter(db.Directory()) + PgConnectionFileName));
    const QString dump = QStandardPaths::findExecutable("pg_dump");
    if (dump.isEmpty())
        throw EDatabaseError(QStringLiteral("Programul pg_dump nu este instalat"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Passed in the environment to keep the password out of the command line. With --no-password
    // the tool fails instead of waiting for someone to type one.
    env.insert("PGPASSWORD", ini.ReadString("PostgreSQL", "Password", ""));
    env.insert("PGCONNECT_TIMEOUT", "10");
    p.setProcessEnvironment(env);
    const QString temp = targetFile + ".part";
    p.start(dump, {"--format=custom", "--no-password",
                   "--host=" + ini.ReadString("PostgreSQL", "Host", "localhost"),
                   "--port=" + QString::number(ini.ReadInteger("PostgreSQL", "Port", 5432)),
                   "--username=" + ini.ReadString("PostgreSQL", "User", ""),
                   "--file=" + temp,
                   ini.ReadString("PostgreSQL", "Database", "")});
    if (!p.waitForStarted(10000))
        throw EDatabaseError(QStringLiteral("Nu pot porni pg_dump: %1").arg(p.errorString()));
    // -1 lifts the default limit of 30 seconds, which a large dump could exceed.
    p.waitForFinished(-1);
    // The exit code means something only after a normal exit, so both are tested.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QFile::remove(temp);
        throw EDatabaseError(QStringLiteral("pg_dump a esuat: %1").arg(QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    }
    QFile::remove(targetFile);
    if (!QFile::rename(temp, targetFile))
        throw EDatabaseError(QStringLiteral("Nu pot scrie %1").arg(targetFile));
}

}  // namespace

void BackupDatabase(TDatabase& db, const QString& targetFile)
{
    // A connection opened here is left open.
    if (!db.Connected())
        db.Open();
    if (db.IsSQLite())
        backupSQLite(db, targetFile);
    else
        backupPostgres(db, targetFile);
}
