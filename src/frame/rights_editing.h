#pragma once
// The rights table `Acces` as the settings dialog edits it: every record held in memory,
// changed freely, checked and written in one transaction on OK, so that Cancel leaves
// the table as it was.
#include <QString>
#include <QVariant>
#include <vector>

class TDatabase;

inline constexpr const char* IncompleteRightsMessage = "Completeaza toate cimpurile din inregistrare";

struct TRightsRow {
    QVariant Level;                  // `Niv_acces`; null while blank
    std::vector<QVariant> Rights;    // one per right, in field order; null while blank
    QVariant LoadedLevel;            // the key as read; null for a new row
};

class TRightsEditing {
public:
    explicit TRightsEditing(TDatabase& db);

    // Reads every record in key order and forgets pending changes.
    void Load();
    int Count() const { return int(m_rows.size()); }
    const TRightsRow& Row(int row) const { return m_rows.at(size_t(row)); }
    void SetLevel(int row, const QVariant& level);
    void SetRight(int row, int right, const QVariant& value);
    // Adds a blank row at the end; answers its position.
    int Append();
    void Delete(int row);
    bool Modified() const { return m_modified; }

    // The first row with a blank level or right; -1 when every row is complete.
    int FirstIncompleteRow() const;
    // Writes the changes in one transaction: rows deleted, changed and added. Refuses an
    // incomplete row with the warning above; an engine error (a level given twice) is
    // reported and nothing is written. True when the table now holds the rows.
    bool Save();

private:
    TDatabase& m_db;
    std::vector<TRightsRow> m_rows;
    std::vector<QVariant> m_deleted;  // keys of loaded rows that were deleted
    bool m_modified = false;
};
