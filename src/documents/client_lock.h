#pragma once
// Blocked clients and their unlock code. A client whose `Lock` flag is set may be put on
// a document only after the unlock code is given; each unlocking adds a history row to
// `IstoricLock` (date and time, the user who unlocked, an empty note, the document's
// number, date and client, "Deblocare temporara"). The lock flag itself stays set.
//
// The code lives in `Secundar` of the first `LockPass` row, stored only as a salted hash
// (as user passwords are). With no code configured nobody can unlock; an empty answer
// never unlocks.
#include "frame/doc_outcome.h"
#include "frame/users.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class TDatabase;

namespace LockMsg {
inline const char* const Caption = "Dialog";
inline const char* const Prompt = "Clientul este blocat. Dati parola pentru deblocare:";
inline const char* const WrongCode = "Parola eronata, introduceti parola corecta!";
inline const char* const NoCode =
    "Clientul este blocat si nu a fost stabilita o parola de deblocare. Clientul nu poate fi folosit!";
inline const char* const Operation = "Deblocare temporara";
inline const char* const AdminOnly = "Numai administratorul poate stabili parola de deblocare a clientilor!";
inline const char* const EmptyCode = "Parola de deblocare nu poate fi vida!";
inline const char* const CodesDiffer = "Parolele introduse nu coincid!";
inline const char* const CodeSet = "Parola de deblocare a clientilor a fost stabilita.";
inline const char* const CurrentPrompt = "Parola de deblocare actuala:";
inline const char* const NewPrompt = "Parola de deblocare noua:";
inline const char* const RepeatPrompt = "Confirmati parola de deblocare:";
}  // namespace LockMsg

class TClientLocks {
public:
    explicit TClientLocks(TDatabase& db) : m_db(db) {}

    // True when the client exists and its `Lock` flag is set.
    bool IsLocked(const QString& client) const;
    // True when an unlock code is configured.
    bool HasUnlockCode() const;
    // Stores the unlock code (hashed) in the first `LockPass` row; an empty code removes it.
    void SetUnlockCode(const QString& code);
    // True when a code is configured and `typed` (not empty) is it.
    bool CodeMatches(const QString& typed) const;

    // Checks a typed code; on success writes the history row. Refusals: no code
    // configured (LockMsg::NoCode), empty or wrong code (LockMsg::WrongCode).
    TOutcome Unlock(const QString& typed, const TLoggedUser& user, const QDateTime& now, double docNumber,
                    const QDate& docDate, const QString& client);

private:
    QString storedCode() const;
    TDatabase& m_db;
};
