/*
 * Keeps an editable copy of the rights table in memory and writes it back as a whole. Load fills
 * the rows and remembers the key each was read under; the setters, Append and Delete touch memory
 * alone and mark the copy as modified. Save compares each row's present level with its loaded key
 * to decide whether the record is edited, removed or appended, then loads again so that the
 * remembered keys match the table.
 */
#include "frame/rights_editing.h"

#include "frame/app_exception.h"
#include "frame/rights.h"
#include "platform/core/messages.h"
#include "platform/db/dataset.h"

namespace {
const char* const kTable = "Acces";
const char* const kLevel = "Niv_acces";

void OpenRights(TTable& t, TDatabase& db)
{
    t.SetDatabase(&db);
    t.TableName = kTable;
    t.Open();
}

void StoreRow(TTable& t, const TRightsRow& row)
{
    // Expects a complete row: a null level would be written as 0 and a null right as false, which
    // is why Save tests FirstIncompleteRow before it gets here. Rights[i] belongs to the field
    // named RightNames()[i], so both must keep the same order and length.
    t.FieldByName(kLevel).SetAsInteger(row.Level.toInt());
    const QStringList& names = RightNames();
    for (int i = 0; i < names.size(); ++i)
        t.FieldByName(names[i]).SetAsBoolean(row.Rights[size_t(i)].toBool());
}
}  // namespace

TRightsEditing::TRightsEditing(TDatabase& db)
    : m_db(db)
{
}

void TRightsEditing::Load()
{
    m_rows.clear();
    m_deleted.clear();
    m_modified = false;
    TTable t;
    OpenRights(t, m_db);
    const QStringList& names = RightNames();
    for (t.First(); !t.Eof(); t.Next()) {
        TRightsRow row;
        const TField& level = t.FieldByName(kLevel);
        row.Level = level.IsNull() ? QVariant() : QVariant(level.AsInteger());
        row.LoadedLevel = row.Level.isNull() ? QVariant(0) : row.Level;
        for (const QString& name : names) {
            const TField& f = t.FieldByName(name);
            row.Rights.push_back(f.IsNull() ? QVariant() : QVariant(f.AsBoolean()));
        }
        m_rows.push_back(std::move(row));
    }
    t.Close();
}

void TRightsEditing::SetLevel(int row, const QVariant& level)
{
    m_rows.at(size_t(row)).Level = level;
    m_modified = true;
}

void TRightsEditing::SetRight(int row, int right, const QVariant& value)
{
    m_rows.at(size_t(row)).Rights.at(size_t(right)) = value;
    m_modified = true;
}

int TRightsEditing::Append()
{
    TRightsRow row;
    row.Rights.resize(size_t(RightNames().size()));
    m_rows.push_back(std::move(row));
    m_modified = true;
    return Count() - 1;
}

// The loaded key is noted before the erase, because r refers to the element being erased. A row
// added by Append has a null LoadedLevel and leaves nothing to remove from the table. Rows after
// this one move down by one position.
void TRightsEditing::Delete(int row)
{
    const TRightsRow& r = m_rows.at(size_t(row));
    if (!r.LoadedLevel.isNull())
        m_deleted.push_back(r.LoadedLevel);
    m_rows.erase(m_rows.begin() + row);
    m_modified = true;
}

int TRightsEditing::FirstIncompleteRow() const
{
    for (int r = 0; r < Count(); ++r) {
        const TRightsRow& row = m_rows[size_t(r)];
        if (row.Level.isNull())
            return r;
        for (const QVariant& v : row.Rights)
            if (v.isNull())
                return r;
    }
    return -1;
}

bool TRightsEditing::Save()
{
    if (!m_modified)
        return true;
    if (FirstIncompleteRow() >= 0) {
        MessageDlg(IncompleteRightsMessage, mtWarning, mbOK);
        return false;
    }
    try {
        TTransaction tr(m_db);
        TTable t;
        OpenRights(t, m_db);
        // Rows gone or moved to another level go first, so that levels may be exchanged.
        std::vector<QVariant> remove = m_deleted;
        // If levels 1 and 2 are exchanged, both keys are collected here and both records deleted;
        // each row is then appended under its new level. Editing them one at a time would meet the
        // other's key while it is still in use.
        for (const TRightsRow& row : m_rows)
            if (!row.LoadedLevel.isNull() && row.LoadedLevel.toInt() != row.Level.toInt())
                remove.push_back(row.LoadedLevel);
        for (const QVariant& key : remove)
            if (t.FindKey({key}))
                t.Delete();
        for (const TRightsRow& row : m_rows) {
            const bool keep = !row.LoadedLevel.isNull() && row.LoadedLevel.toInt() == row.Level.toInt();
            // A row whose key is unchanged is edited in place, but is appended if its record can
            // no longer be found. A new row may reuse a deleted level, since the old record is
            // already gone by now.
            if (keep && t.FindKey({row.Level})) {
                t.Edit();
            } else {
                t.Append();
            }
            StoreRow(t, row);
            t.Post();
        }
        t.Close();
        tr.Commit();
    } catch (...) {
        // The rows and the modified flag are left as they were, so the user can correct the entry
        // and save again.
        AppException(std::current_exception());
        return false;
    }
    Load();
    return true;
}
