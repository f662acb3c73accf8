#include "platform/db/temp_table.h"

#include <QAtomicInt>
#include <algorithm>

namespace {
QAtomicInt g_openings;

// Definitions as the engine reads them back against the ones a table is made from.
bool sameShape(const TFieldDefs& have, const TIndexDefs& haveIx, const TFieldDefs& want, const TIndexDefs& wantIx)
{
    auto sameField = [](const TFieldDef& a, const TFieldDef& b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) == 0 && a.DataType == b.DataType &&
               (!IsTextType(a.DataType) || a.Size == b.Size) && a.Required == b.Required;
    };
    if (!std::equal(have.begin(), have.end(), want.begin(), want.end(), sameField)) return false;
    auto keys = [](const TIndexDefs& defs) {
        QStringList out;
        for (const TIndexDef& d : defs)
            out << (d.IsPrimary() ? QString() : d.Name.toLower()) + '|' + SplitFieldNames(d.Fields).join(';').toLower() +
                       '|' + QString::number(d.IsPrimary() ? 0 : d.Options & (ixUnique | ixDescending | ixCaseInsensitive));
        out.sort();
        return out;
    };
    return keys(haveIx) == keys(wantIx);
}
}  // namespace

void CreateOrEmptyTable(TDatabase& db, const QString& table, const TFieldDefs& fields, const TIndexDefs& indexes)
{
    if (db.IsKnownTable(table)) {
        TFieldDefs haveFields;
        TIndexDefs haveIndexes;
        db.CachedTableDefs(table, haveFields, haveIndexes);
        if (sameShape(haveFields, haveIndexes, fields, indexes)) {
            // SQLite empties a table named without a condition at once; PostgreSQL's TRUNCATE
            // gives it fresh storage instead of keeping every old row as a dead one.
            db.ExecRaw((db.IsSQLite() ? QStringLiteral("DELETE FROM ") : QStringLiteral("TRUNCATE ")) + db.TableRef(table));
            return;
        }
    }
    db.DropTable(table);
    db.CreateTable(table, fields, indexes);
}

TTempTable::TTempTable() { DatabaseName = "BNV_PRIV"; }

TTempTable::~TTempTable()
{
    try {
        Close();
    } catch (...) {
    }
}

void TTempTable::prepareTable() { CreateTempTable(); }

void TTempTable::CreateTempTable()
{
    TDatabase* db = &Database();
    // temporary tables always live in the private place of the program
    if (!db->IsPrivate()) {
        if (db->PrivateDatabase()) db = db->PrivateDatabase();
        else if (TDatabase* p = Session().FindDatabase("BNV_PRIV"); p && p->IsPrivate()) db = p;
        else throw EDatabaseError(QStringLiteral("Nu exista un loc privat pentru tabela temporara %1").arg(TableName));
    }
    if (!db->Connected()) db->Open();
    TFieldDefs defs = FieldDefs;
    if (defs.empty()) {
        for (int i = 0; i < FieldCount(); ++i) {
            const TField& f = Fields(i);
            if (f.FieldKind != fkData) continue;
            defs.emplace_back(f.FieldName, f.DataType, f.Size, f.Required);
        }
    }
    if (defs.empty()) throw EDatabaseError(QStringLiteral("Tabela temporara %1 nu are campuri").arg(TableName));
    // Every opening starts empty in a table of its own; a table of that name that is already
    // there belongs to someone else and is left alone.
    const QString base = NormalizeTableName(TableName);
    QString name;
    do
        name = base + QStringLiteral("$t%1").arg(g_openings.fetchAndAddRelaxed(1) + 1);
    while (db->TableExists(name));
    db->CreateTable(name, defs, IndexDefs, true);
    m_created = db;
    m_createdName = name;
    SetDatabase(db);
}

void TTempTable::closeSource()
{
    TTable::closeSource();
    if (m_created) {
        TDatabase* db = m_created;
        m_created = nullptr;
        try {
            if (db->Connected()) db->DropTable(m_createdName);
        } catch (...) {
        }
        m_createdName.clear();
    }
}
