#pragma once
// Users and login: password hashes, the initials of a name, and the rules of the login
// (who must log in, checking a password, setting a new one). Plain code, no windows;
// the login dialog (login_dialog.h) and the users editor (users_editor.h) only show
// what these classes answer.
//
// Passwords are never stored: `User.Psw` holds a salted hash (libsodium's
// crypto_pwhash_str) of the upper-cased text, so "abc" and "ABC" are the same password.
#include <QString>
#include <cstddef>
#include <vector>

// ---- password hashes

// The stored form of a password: a salted hash of the upper-cased text. An empty
// password gives an empty text (the user has no password).
QString HashPassword(const QString& password);
// True when `typed` is the password whose stored form is `stored`. A stored value that
// is not a hash (a plain password of an older database) is compared as text, without
// regard to letter case.
bool PasswordMatches(const QString& typed, const QString& stored);
// True when the stored value is a hash made by HashPassword.
bool IsPasswordHash(const QString& stored);
// True when the stored value stands for a password (not blank).
bool HasPassword(const QString& stored);

// Work limits of the hash. The program uses libsodium's interactive limits; tests may
// lower them to the minimum so they stay quick. A hash records its own limits, so
// hashes made with other limits still verify.
void SetPasswordHashLimits(unsigned long long opsLimit, std::size_t memLimit);
void UseMinimalPasswordHashLimits();
void UseDefaultPasswordHashLimits();

// ---- initials

// The initials of a name: the first character of each of its first three words, in
// the case typed; words are separated by blanks, commas, points and semicolons (a
// hyphen joins). "Ana Maria Pop Ionescu" -> "AMP". An empty name gives "".
QString InitialsOfName(const QString& name);

// ---- users

// One record of the users table. `Psw` is the stored form (a hash, or blank).
struct TUserRecord {
    QString Init;
    QString Name;
    int Acces = 0;
    QString Psw;
    bool HasPassword() const { return ::HasPassword(Psw); }
};

// The user that logged in.
struct TLoggedUser {
    QString Init;
    QString Name;
    int Level = 0;
};

// What checking a login answers.
enum class TLoginOutcome {
    Ok,                   // logged in (NewPsw set when a new password is to be stored)
    NoUser,               // no user chosen
    WrongPassword,        // beep and kWrongPassword, the dialog stays open
    ConfirmationDiffers,  // new password and its confirmation differ: message, stays open
};

struct TLoginAttempt {
    TLoginOutcome Outcome = TLoginOutcome::NoUser;
    TLoggedUser User;
    bool StoreNewPsw = false;  // write NewPsw into the user's record
    QString NewPsw;            // stored form of the new password (blank clears nothing: see Check)
};

// Shown when a new password and its confirmation differ.
extern const char* const kPasswordConfirmationDiffers;
// Shown, with the beep, when the password typed at login is not the user's.
extern const char* const kWrongPassword;

// The rules of the login over the users read from the table.
class TUserLogin {
public:
    explicit TUserLogin(std::vector<TUserRecord> users);

    const std::vector<TUserRecord>& Users() const { return m_users; }

    // The dialog is needed unless the table is empty or its only user has no password.
    bool NeedsDialog() const;
    // The user logged in without the dialog: the only user's initials and name (empty
    // when the table is empty), at level 0.
    TLoggedUser AutoLogin() const;

    // Checks the password typed for user `index` (once, when OK is pressed). A user
    // without a password logs in at once. On success a new password (when typed and
    // confirmed) is returned hashed, to be stored in the user's record. An older plain
    // password is replaced by its hash at the first successful login.
    TLoginAttempt Check(int index, const QString& typed, const QString& newPassword,
                        const QString& confirmation) const;

private:
    std::vector<TUserRecord> m_users;
};
