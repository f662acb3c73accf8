/*
 * Moves the records of Source into the table of Destination with SQL statements built from the
 * fields both have. Execute first settles the table, recreating it for batCopy, then pairs its
 * columns with source fields, builds the statements, and runs them for each source record inside
 * one transaction. The vectors cols and destFields run in parallel, so one index k names a column,
 * its source field and its checker. At the end the source gets back its position and its open or
 * closed state.
 */
#include "platform/db/batch_move.h"

#include <QSqlError>
#include <QSqlQuery>
#include <map>
#include <memory>

int TBatchMove::Execute()
{
    m_moved = 0;
    if (!Source || !Destination) throw EDatabaseError(QStringLiteral("Mutarea de date nu are sursa sau destinatie"));
    const bool wasOpen = Source->Active();
    if (!wasOpen) Source->Open();
    const bool destWasOpen = Destination->Active();
    if (destWasOpen) Destination->CheckBrowseMode();
    TDatabase& db = Destination->Database();
    if (!db.Connected()) db.Open();
    if (Mode == batCopy) {
        TFieldDefs defs;
        for (int i = 0; i < Source->FieldCount(); ++i) {
            const TField& f = Source->Fields(i);
            // Only stored fields become columns; calculated ones and the like have no data to
            // copy.
            if (f.FieldKind != fkData) continue;
            // An auto-increment field becomes a plain integer, so the copied numbers are stored as
            // ordinary values. A string without a size gets 255, a memo keeps its size, and other
            // types get 0.
            TFieldType t = f.DataType == ftAutoInc ? ftInteger : f.DataType;
            int size = t == ftString ? (f.Size > 0 ? f.Size : 255) : (t == ftMemo ? f.Size : 0);
            defs.emplace_back(f.FieldName, t, size);
        }
        if (destWasOpen) Destination->Close();
        // The table is replaced before the transaction below begins; that one covers the records
        // only. The empty list means the new table gets no indexes.
        db.DropTable(Destination->TableName);
        db.CreateTable(Destination->TableName, defs, {});
    }
    const QString table = db.ResolveTableName(Destination->TableName);
    TFieldDefs destDefs;
    TIndexDefs destIdx;
    db.GetTableDefs(table, destDefs, destIdx);
    QStringList pk;
    for (const TIndexDef& ix : destIdx)
        if (ix.IsPrimary()) pk = ix.FieldList();
    struct Col {
        QString name;
        TFieldDef def;
        int srcField;
        bool key;
    };
    std::vector<Col> cols;
    for (const TFieldDef& d : destDefs) {
        TField* sf = Source->FindField(d.Name);
        // A destination column without a source field stays out of the statements: an insert
        // leaves it to the table's default and an update does not touch it.
        if (!sf) continue;
        cols.push_back({d.Name, d, sf->Index(), pk.contains(d.Name, Qt::CaseInsensitive)});
    }
    // These modes find the destination record by its primary key, so without one their WHERE
    // clause would have no condition.
    if ((Mode == batUpdate || Mode == batAppendUpdate || Mode == batDelete) && pk.isEmpty())
        throw EDatabaseError(QStringLiteral("Tabela %1 nu are cheie primara").arg(table));
    const QString ref = db.TableRef(table);
    QStringList names, marks, sets, keys;
    // For a table T with key ID and field NAME this gives, quoting aside, "INSERT INTO T (ID,
    // NAME) VALUES (?, ?)" and "UPDATE T SET NAME = ? WHERE ID = ?".
    for (const Col& c : cols) {
        names << QuoteIdent(c.name);
        marks << "?";
        if (c.key) keys << QuoteIdent(c.name) + " = ?";
        else sets << QuoteIdent(c.name) + " = ?";
    }
    const QString insertSql = "INSERT INTO " + ref + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    // Empty when every shared column belongs to the key: there is nothing to set, and the loop
    // counts matching records instead.
    const QString updateSql = sets.isEmpty() ? QString() : "UPDATE " + ref + " SET " + sets.join(", ") + " WHERE " + keys.join(" AND ");
    const QString keyCountSql = "SELECT COUNT(*) FROM " + ref + " WHERE " + keys.join(" AND ");
    const QString deleteSql = "DELETE FROM " + ref + " WHERE " + keys.join(" AND ");

    // Each value is checked against the destination field as a posted record would be: blanks
    // by the one rule, text that is no number or date refused (SQLite would store it as it is).
    std::vector<std::unique_ptr<TField>> destFields;
    for (const Col& c : cols) {
        auto f = std::make_unique<TField>(nullptr, c.name, c.def.DataType, c.def.Size, fkData);
        f->IsPrimaryKey = c.key;
        destFields.push_back(std::move(f));
    }
    auto value = [&](size_t k) -> QVariant { return destFields[k]->Coerce(Source->Fields(cols[k].srcField).Value()); };
    // statements prepared once for the whole move
    std::map<QString, std::unique_ptr<QSqlQuery>> stmts;
    // Returns a reference to the cached query, keyed by its SQL text. Callers finish() it after
    // use, which frees its result and leaves it ready for the next record.
    auto run = [&](const QString& sql, const QVariantList& params) -> QSqlQuery& {
        auto& q = stmts[sql];
        if (!q) {
            q = std::make_unique<QSqlQuery>(db.Connection());
            q->setForwardOnly(true);
            if (!q->prepare(sql)) db.raiseError(q->lastError(), sql);
        }
        db.ExecPrepared(*q, sql, params);
        return *q;
    };
    TBookmark pos = Source->GetBookmark();
    // Keeps attached controls from following the loop through every record.
    Source->DisableControls();
    try {
        TTransaction tr(db);
        for (Source->First(); !Source->Eof(); Source->Next()) {
            // all follows the column order of the INSERT; setVals and keyVals are split so that,
            // joined, they match the UPDATE, whose SET marks come before the WHERE marks.
            QVariantList all, setVals, keyVals;
            for (size_t k = 0; k < cols.size(); ++k) {
                QVariant v = value(k);
                all << v;
                (cols[k].key ? keyVals : setVals) << v;
            }
            switch (Mode) {
            case batAppend:
            case batCopy:
                run(insertSql, all).finish();
                ++m_moved;
                break;
            case batUpdate:
            case batAppendUpdate: {
                bool exists;
                if (!updateSql.isEmpty()) {
                    QSqlQuery& q = run(updateSql, setVals + keyVals);
                    // An update that touched no row means the key is absent. With three source
                    // records of which two match, batUpdate counts 2, while batAppendUpdate
                    // inserts the third and counts 3.
                    exists = q.numRowsAffected() > 0;
                    q.finish();
                } else {
                    QSqlQuery& q = run(keyCountSql, keyVals);
                    exists = q.next() && q.value(0).toInt() > 0;
                    q.finish();
                }
                if (exists) ++m_moved;
                else if (Mode == batAppendUpdate) {
                    run(insertSql, all).finish();
                    ++m_moved;
                }
                break;
            }
            case batDelete: {
                QSqlQuery& q = run(deleteSql, keyVals);
                // Counts source records that deleted something, not deleted rows.
                m_moved += q.numRowsAffected() > 0 ? 1 : 0;
                q.finish();
                break;
            }
            }
        }
        tr.Commit();
    } catch (...) {
        // An exception skips the Commit and has already destroyed tr, which is local to the try
        // block; what remains is to give the source back its controls and its closed state before
        // passing the error on.
        Source->EnableControls();
        if (!wasOpen) Source->Close();
        throw;
    }
    // The position is restored while controls are still disabled, so they show only the final
    // record.
    if (pos.Valid && Source->BookmarkValid(pos)) Source->GotoBookmark(pos);
    Source->EnableControls();
    if (!wasOpen) Source->Close();
    db.InvalidateCatalog();
    // The rows were changed by direct SQL, so an open destination has to be refreshed to show
    // them.
    if (Destination->Active()) Destination->Refresh();
    return m_moved;
}
