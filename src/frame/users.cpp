/*
 * Hashes and checks passwords with libsodium, derives initials from a name and decides how a user
 * logs in. Hashing and checking share one conversion of the typed text, so they must change
 * together. The work limits are shared state that affects later hashes, while a check takes its
 * limits from the stored hash. The login class works on a list of users given to it and writes
 * nothing: Check hands back any new hash for the caller to store.
 */
#include "frame/users.h"

#include <QByteArray>
#include <QStringList>
#include <sodium.h>

#include <stdexcept>

const char* const kPasswordConfirmationDiffers = "Parola noua nu coincide cu confirmarea ei!";
const char* const kWrongPassword = "Parola incorecta!";

namespace {
unsigned long long g_opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
std::size_t g_memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium()
{
    // Runs once, on the first call. sodium_init answers 0 on success, 1 when already initialised
    // and -1 on failure, hence the test for 0 or more.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

QByteArray passwordBytes(const QString& password)
{
    // Changing the upper-casing or the encoding would make existing hashes stop matching their
    // passwords.
    return password.toUpper().toUtf8();
}
}  // namespace

void SetPasswordHashLimits(unsigned long long opsLimit, std::size_t memLimit)
{
    g_opsLimit = opsLimit;
    g_memLimit = memLimit;
}

void UseMinimalPasswordHashLimits()
{
    SetPasswordHashLimits(crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
}

void UseDefaultPasswordHashLimits()
{
    SetPasswordHashLimits(crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
}

// The salt is random, so the same password gives a different text each time; compare with
// PasswordMatches, not with ==.
QString HashPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    ensureSodium();
    QByteArray bytes = passwordBytes(password);
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                                     g_opsLimit, g_memLimit);
    // Wiped before the result is tested, so the plain bytes are cleared on failure too.
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    if (rc != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString& stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool HasPassword(const QString& stored)
{
    return !stored.trimmed().isEmpty();
}

bool PasswordMatches(const QString& typed, const QString& stored)
{
    if (!HasPassword(stored))
        return typed.isEmpty();
    // Blanks are trimmed from the stored text alone: " abc " in the table is matched by "ABC", but
    // not by "abc" typed with a blank.
    if (!IsPasswordHash(stored))
        return typed.toUpper() == stored.trimmed().toUpper();
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    QByteArray bytes = passwordBytes(typed);
    const bool ok = crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                             static_cast<unsigned long long>(bytes.size())) == 0;
    sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    return ok;
}

QString InitialsOfName(const QString& name)
{
    static const QString delimiters = QStringLiteral(" ,.;");
    QString initials;
    int words = 0;
    bool inWord = false;
    for (const QChar c : name) {
        // A delimiter just ends the word, so several in a row count as one break: "Pop, Ana" gives
        // "PA".
        if (delimiters.contains(c)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            // The start of a fourth word ends the scan.
            if (words == 3)
                break;
            initials += c;
            ++words;
        }
    }
    return initials;
}

TUserLogin::TUserLogin(std::vector<TUserRecord> users)
    : m_users(std::move(users))
{
}

bool TUserLogin::NeedsDialog() const
{
    if (m_users.empty())
        return false;
    if (m_users.size() == 1)
        return m_users.front().HasPassword();
    return true;
}

TLoggedUser TUserLogin::AutoLogin() const
{
    // Presumes that NeedsDialog answered false, as no password is looked at here.
    TLoggedUser user;
    if (m_users.size() == 1) {
        user.Init = m_users.front().Init;
        user.Name = m_users.front().Name;
    }
    user.Level = 0;
    return user;
}

TLoginAttempt TUserLogin::Check(int index, const QString& typed, const QString& newPassword,
                                const QString& confirmation) const
{
    TLoginAttempt attempt;
    if (index < 0 || index >= int(m_users.size())) {
        attempt.Outcome = TLoginOutcome::NoUser;
        return attempt;
    }
    const TUserRecord& rec = m_users[size_t(index)];
    // The HasPassword test comes first because PasswordMatches accepts only an empty text when
    // nothing is stored; without it, a user with no password would be refused for typing
    // something.
    if (rec.HasPassword() && !PasswordMatches(typed, rec.Psw)) {
        attempt.Outcome = TLoginOutcome::WrongPassword;
        return attempt;
    }
    if (newPassword != confirmation) {
        attempt.Outcome = TLoginOutcome::ConfirmationDiffers;
        return attempt;
    }
    attempt.Outcome = TLoginOutcome::Ok;
    attempt.User.Init = rec.Init;
    attempt.User.Name = rec.Name;
    // A database with one user logs that user in at level 0, with or without a password.
    attempt.User.Level = m_users.size() == 1 ? 0 : rec.Acces;
    // An empty new password means no change, so a password cannot be removed at login.
    if (!newPassword.isEmpty()) {
        attempt.StoreNewPsw = true;
        attempt.NewPsw = HashPassword(newPassword);
    } else if (rec.HasPassword() && !IsPasswordHash(rec.Psw)) {
        // The typed text has just matched the plain password apart from letter case, which the
        // hash ignores, so its hash stands for the same password.
        attempt.StoreNewPsw = true;
        attempt.NewPsw = HashPassword(typed);
    }
    return attempt;
}
