#pragma once
// The users table `User` of the firm's database, and the editing of its rows behind the
// users editor. Passwords go in only as hashes (users.h).
#include "frame/users.h"

#include <QString>
#include <vector>

class TDatabase;

// Reads and writes the users table.
class TUserTable {
public:
    explicit TUserTable(TDatabase& db);

    // Every user in key order (initials).
    std::vector<TUserRecord> Load() const;
    // The access levels that have a record of rights, in key order.
    std::vector<int> AccessLevels() const;

    // Writes a new row (its Psw as given: a hash or blank). Throws EKeyViolation on
    // initials already used.
    void Insert(const TUserRecord& user);
    // Rewrites name, initials and level of the row with `oldInit`; leaves Psw alone.
    void Update(const QString& oldInit, const TUserRecord& user);
    void Remove(const QString& init);
    // Stores the stored form of a password (a hash, or blank for no password).
    void StorePsw(const QString& init, const QString& psw);
    // Replaces every plain password (of an older database) by its hash; answers how many.
    int HashPlainPasswords();

private:
    TDatabase& m_db;
};

// The rows of the users editor: edits are kept per row and written when the row is
// posted (leaving the row, closing the editor). Failures are shown through the message
// helpers and leave the row pending.
class TUsersEditing {
public:
    explicit TUsersEditing(TDatabase& db);

    void Load();
    int Count() const { return int(m_rows.size()); }
    const TUserRecord& Row(int row) const { return m_rows.at(size_t(row)).user; }
    bool IsPending(int row) const { return m_rows.at(size_t(row)).pending; }
    const std::vector<int>& AccessLevels() const { return m_levels; }

    // A new name gives new initials (InitialsOfName); they can be changed afterwards.
    void SetName(int row, const QString& name);
    void SetInit(int row, const QString& init);
    void SetAcces(int row, int level);
    // Adds an empty row at the end; answers its index. A row left empty is not written.
    int AddRow();

    // Writes a pending row; false (message shown) when it was refused.
    bool PostRow(int row);
    // Posts every pending row; false at the first refusal.
    bool PostAll();
    // Removes a row (a new one is only dropped); false when refused.
    bool DeleteRow(int row);
    // Sets the user's password from the text typed twice: false with a warning when the
    // two differ. Two empty texts remove the password. The text itself is never kept.
    bool SetPassword(int row, const QString& password, const QString& confirmation);

private:
    struct TEditRow {
        TUserRecord user;
        QString storedInit;  // key of the row in the table
        bool isNew = false;
        bool pending = false;
    };
    bool checkLengths(const TUserRecord& user) const;

    TUserTable m_table;
    std::vector<TEditRow> m_rows;
    std::vector<int> m_levels;
};
