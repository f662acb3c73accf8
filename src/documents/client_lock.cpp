/*
 * Tells whether a client is blocked, keeps the unlock code in `LockPass` and checks typed codes
 * against it. The checks all read the code through storedCode, so they agree on which row counts.
 * SetUnlockCode replaces the whole table content, and Unlock records an accepted code in the
 * history.
 */
#include "documents/client_lock.h"

#include "platform/db/database.h"

bool TClientLocks::IsLocked(const QString& client) const
{
    if (client.trimmed().isEmpty()) return false;
    const QVariant v = m_db.Scalar(R"(SELECT "Lock" FROM "Client" WHERE "Cod_client" = ?)", {client});
    // An unknown client or a null flag counts as not locked.
    return v.isValid() && !v.isNull() && v.toBool();
}

QString TClientLocks::storedCode() const
{
    // The first row in the table's own order, as the code was always read.
    const QVariant v = m_db.Scalar(R"(SELECT "Secundar" FROM "LockPass" ORDER BY "Master", "Secundar" LIMIT 1)");
    return v.isValid() && !v.isNull() ? v.toString().trimmed() : QString();
}

bool TClientLocks::HasUnlockCode() const { return HasPassword(storedCode()); }

bool TClientLocks::CodeMatches(const QString& typed) const
{
    const QString stored = storedCode();
    return HasPassword(stored) && !typed.isEmpty() && PasswordMatches(typed, stored);
}

void TClientLocks::SetUnlockCode(const QString& code)
{
    // Delete and insert form one transaction, so the old code is not lost without the new one
    // being stored. Clearing all rows also makes the new row the first one, which storedCode
    // reads.
    TTransaction tr(m_db);
    m_db.Exec(R"(DELETE FROM "LockPass")");
    if (!code.isEmpty()) m_db.Exec(R"(INSERT INTO "LockPass" ("Master", "Secundar") VALUES (?, ?))", {QString(), HashPassword(code)});
    tr.Commit();
}

TOutcome TClientLocks::Unlock(const QString& typed, const TLoggedUser& user, const QDateTime& now, double docNumber,
                              const QDate& docDate, const QString& client)
{
    const QString stored = storedCode();
    if (!HasPassword(stored)) return TOutcome::Refused(LockMsg::NoCode);
    if (!CodeMatches(typed)) return TOutcome::Refused(LockMsg::WrongCode);
    // The hash replacement and the history row are committed together.
    TTransaction tr(m_db);
    // A plain code of an older database is replaced by its hash at the first unlocking.
    if (!IsPasswordHash(stored)) m_db.Exec(R"(UPDATE "LockPass" SET "Secundar" = ? WHERE "Secundar" = ?)", {HashPassword(typed), stored});
    // The user name is cut to 20 characters; the empty note and an invalid document date go in as
    // typed nulls.
    m_db.Exec(R"(INSERT INTO "IstoricLock" ("Data_ora", "Agent", "Observatii", "Numar", "Data", "Client", "Operatie")
                 VALUES (?, ?, ?, ?, ?, ?, ?))",
              {now.toString("yyyy-MM-dd HH:mm:ss"), user.Name.left(20), QVariant(QMetaType(QMetaType::QString)), docNumber,
               docDate.isValid() ? QVariant(docDate) : QVariant(QMetaType(QMetaType::QDate)), client,
               QString(LockMsg::Operation)});
    tr.Commit();
    return TOutcome::Success();
}
