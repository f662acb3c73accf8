/*
 * Reads and writes user records with SQL and, on top of that, keeps the rows of an editing session
 * in memory. An edit changes the memory row and marks it pending; PostRow then inserts it or
 * updates it under storedInit, the key it has in the table. Database errors pass through the table
 * class as exceptions and are turned into messages and a false result by the editing class.
 * Passwords take their own path: an existing user's is stored at once, a new user's waits for the
 * row to be inserted.
 */
#include "frame/user_table.h"

#include "frame/app_exception.h"
#include "platform/core/messages.h"
#include "platform/db/database.h"

#include <QSqlQuery>

namespace {
// Blank text outside the key is stored as NULL.
QVariant textOrNull(const QString& s)
{
    // The null carries the string type, so the bound parameter still has a type when it has no
    // value.
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

constexpr int kInitSize = 3;
constexpr int kNameSize = 20;

void showDbError(const EDatabaseError& e)
{
    // The key violation is tested first, so that initials already in use give the duplicate
    // warning and not the engine's text.
    if (dynamic_cast<const EKeyViolation*>(&e)) {
        MessageDlg(QString::fromUtf8(kDuplicateRecordWarning), mtWarning, mbOK);
        return;
    }
    if (auto* engine = dynamic_cast<const EDBEngineError*>(&e)) {
        MessageDlg(engine->FullText(), mtError, mbOK);
        return;
    }
    MessageDlg(e.Message(), mtError, mbOK);
}
}  // namespace

TUserTable::TUserTable(TDatabase& db)
    : m_db(db)
{
}

std::vector<TUserRecord> TUserTable::Load() const
{
    std::vector<TUserRecord> users;
    QSqlQuery q = m_db.Exec(QStringLiteral(R"(SELECT "Init", "Name", "Acces", "Psw" FROM "User" ORDER BY "Init")"));
    // The value indexes follow the order of the SELECT list. A NULL name or password comes back as
    // an empty text, the counterpart of textOrNull.
    while (q.next()) {
        TUserRecord u;
        u.Init = q.value(0).toString();
        u.Name = q.value(1).toString();
        u.Acces = q.value(2).toInt();
        u.Psw = q.value(3).toString();
        users.push_back(u);
    }
    return users;
}

std::vector<int> TUserTable::AccessLevels() const
{
    std::vector<int> levels;
    QSqlQuery q = m_db.Exec(QStringLiteral(R"(SELECT "Niv_acces" FROM "Acces" ORDER BY "Niv_acces")"));
    while (q.next())
        levels.push_back(q.value(0).toInt());
    return levels;
}

void TUserTable::Insert(const TUserRecord& user)
{
    m_db.Exec(QStringLiteral(R"(INSERT INTO "User" ("Init", "Name", "Psw", "Acces") VALUES (?, ?, ?, ?))"),
              {user.Init, textOrNull(user.Name), textOrNull(user.Psw), user.Acces});
}

void TUserTable::Update(const QString& oldInit, const TUserRecord& user)
{
    // Parameters are bound by position, so oldInit has to come last. The key itself may change:
    // with oldInit "AP" and new initials "AMP", the row is found as "AP" and leaves as "AMP".
    m_db.Exec(QStringLiteral(R"(UPDATE "User" SET "Init" = ?, "Name" = ?, "Acces" = ? WHERE "Init" = ?)"),
              {user.Init, textOrNull(user.Name), user.Acces, oldInit});
}

void TUserTable::Remove(const QString& init)
{
    m_db.Exec(QStringLiteral(R"(DELETE FROM "User" WHERE "Init" = ?)"), {init});
}

void TUserTable::StorePsw(const QString& init, const QString& psw)
{
    m_db.Exec(QStringLiteral(R"(UPDATE "User" SET "Psw" = ? WHERE "Init" = ?)"), {textOrNull(psw), init});
}

int TUserTable::HashPlainPasswords()
{
    int count = 0;
    TTransaction tr(m_db);
    // Load returns a finished list, so the updates below do not disturb a query still being read.
    for (const TUserRecord& u : Load()) {
        if (u.HasPassword() && !IsPasswordHash(u.Psw)) {
            // Trimmed because PasswordMatches also trims a plain stored password: whoever could
            // log in before can log in with the same text afterwards. Values that are already
            // hashes are skipped, so a second run counts 0.
            StorePsw(u.Init, HashPassword(u.Psw.trimmed()));
            ++count;
        }
    }
    tr.Commit();
    return count;
}

// ---------------------------------------------------------------------------------------

TUsersEditing::TUsersEditing(TDatabase& db)
    : m_table(db)
{
}

void TUsersEditing::Load()
{
    m_rows.clear();
    for (const TUserRecord& u : m_table.Load()) {
        TEditRow r;
        r.user = u;
        // Kept apart from user.Init, which may be edited before the row is written.
        r.storedInit = u.Init;
        m_rows.push_back(r);
    }
    m_levels = m_table.AccessLevels();
}

void TUsersEditing::SetName(int row, const QString& name)
{
    TEditRow& r = m_rows.at(size_t(row));
    r.user.Name = name;
    // Replaces initials typed by hand as well, so a caller that sets both must call SetName before
    // SetInit.
    r.user.Init = InitialsOfName(name);
    r.pending = true;
}

void TUsersEditing::SetInit(int row, const QString& init)
{
    TEditRow& r = m_rows.at(size_t(row));
    r.user.Init = init;
    r.pending = true;
}

void TUsersEditing::SetAcces(int row, int level)
{
    TEditRow& r = m_rows.at(size_t(row));
    r.user.Acces = level;
    r.pending = true;
}

int TUsersEditing::AddRow()
{
    TEditRow r;
    r.isNew = true;  // written once something is typed into it
    m_rows.push_back(r);
    return int(m_rows.size()) - 1;
}

bool TUsersEditing::checkLengths(const TUserRecord& user) const
{
    const QString tooLong = QString::fromUtf8(DbMsg::ValueTooLong);
    // Sizes are counted in UTF-16 units. The check runs before any SQL, so a text that is too long
    // is refused with the field's name.
    if (user.Init.size() > kInitSize) {
        MessageDlg(tooLong.arg(QStringLiteral("Init")), mtWarning, mbOK);
        return false;
    }
    if (user.Name.size() > kNameSize) {
        MessageDlg(tooLong.arg(QStringLiteral("Name")), mtWarning, mbOK);
        return false;
    }
    return true;
}

bool TUsersEditing::PostRow(int row)
{
    TEditRow& r = m_rows.at(size_t(row));
    if (!r.pending)
        return true;
    if (!checkLengths(r.user))
        return false;
    try {
        if (r.isNew)
            m_table.Insert(r.user);
        else
            m_table.Update(r.storedInit, r.user);
    } catch (const EDatabaseError& e) {
        showDbError(e);
        return false;
    }
    // Reached only after a successful write. From here the row is known by its new initials, and
    // the next Update must look for those. After a failure the old key and the pending mark stay,
    // so posting can be tried again.
    r.storedInit = r.user.Init;
    r.isNew = false;
    r.pending = false;
    return true;
}

bool TUsersEditing::PostAll()
{
    // Each row is written on its own: those before a refused row stay written and, no longer
    // pending, are passed over on the next call.
    for (int i = 0; i < Count(); ++i)
        if (!PostRow(i))
            return false;
    return true;
}

bool TUsersEditing::DeleteRow(int row)
{
    TEditRow& r = m_rows.at(size_t(row));
    if (!r.isNew) {
        try {
            // Removes by the stored key, since the initials on screen may have been changed and
            // not yet posted. The memory row goes only once the table has let go of its record.
            m_table.Remove(r.storedInit);
        } catch (const EDatabaseError& e) {
            showDbError(e);
            return false;
        }
    }
    m_rows.erase(m_rows.begin() + row);
    return true;
}

bool TUsersEditing::SetPassword(int row, const QString& password, const QString& confirmation)
{
    if (password != confirmation) {
        MessageDlg(QString::fromUtf8(kPasswordConfirmationDiffers), mtWarning, mbOK);
        return false;
    }
    TEditRow& r = m_rows.at(size_t(row));
    const QString psw = HashPassword(password);
    if (r.isNew) {
        r.user.Psw = psw;  // written with the row
        r.pending = true;
        return true;
    }
    try {
        // Written at once because Update leaves the password column out. The pending mark is not
        // touched, so other edits of the row still wait for PostRow. Two empty texts hash to an
        // empty one, which is stored as NULL.
        m_table.StorePsw(r.storedInit, psw);
    } catch (const EDatabaseError& e) {
        showDbError(e);
        return false;
    }
    r.user.Psw = psw;
    return true;
}
