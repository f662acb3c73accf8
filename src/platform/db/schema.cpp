// Schema operations of TDatabase: tables from field and index descriptors, and reading
// the definitions back from the engine.
#include "platform/db/database.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Creation, renaming and the PostgreSQL catalog query in GetTableDefs must agree on this name,
// because there the trigger is what marks a field as auto-number. Field Id of table Clients gives
// autoinc_Clients_Id.
QString autoIncTrigger(const QString& table, const QString& field) { return "autoinc_" + table + "_" + field; }
}

// FieldDefFromDeclaredType reads these declarations back, so a new spelling here must be
// understood there. Some types merge on the way: ftCurrency is stored as DOUBLE PRECISION and
// returns as ftFloat.
QString TDatabase::SqlTypeFor(const TFieldDef& f) const
{
    const bool pg = Engine() == TEngine::PostgreSQL;
    switch (f.DataType) {
    // A string without a size gets 255, the same limit that TypeCheckSql applies.
    case ftString: return QStringLiteral("VARCHAR(%1)").arg(f.Size > 0 ? f.Size : 255);
    case ftFloat:
    case ftCurrency:
    case ftBCD: return QStringLiteral("DOUBLE PRECISION");
    case ftDate: return QStringLiteral("DATE");
    case ftTime: return QStringLiteral("TIME");
    case ftDateTime: return QStringLiteral("TIMESTAMP");
    case ftBoolean: return QStringLiteral("BOOLEAN");
    case ftInteger:
    case ftWord: return QStringLiteral("INTEGER");
    case ftSmallint: return QStringLiteral("SMALLINT");
    // SQLite accepts free type names, so AUTOINC itself records the auto-number there. PostgreSQL
    // needs a real type and relies on the trigger.
    case ftAutoInc: return pg ? QStringLiteral("INTEGER") : QStringLiteral("AUTOINC");
    case ftMemo:
    // On SQLite the memo size survives in the declaration: TEXT(240) is read back as a memo of
    // size 240.
    case ftFmtMemo: return pg ? QStringLiteral("TEXT") : QStringLiteral("TEXT(%1)").arg(f.Size);
    default: return pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    }
}

// SQLite does not enforce declared types by itself, so each column carries a CHECK. The result is
// empty on PostgreSQL and for types without a rule, such as blobs. UncheckedFields searches for
// this exact text in stored tables, so changing the wording makes existing tables count as
// unchecked.
QString TDatabase::TypeCheckSql(const TFieldDef& f) const
{
    if (!IsSQLite()) return {};
    const QString c = QuoteIdent(f.Name);
    QString cond;
    switch (f.DataType) {
    case ftString:
        // length() counts characters, as VARCHAR(n) does on PostgreSQL.
        cond = QStringLiteral("typeof(%1) = 'text' AND length(%1) <= %2").arg(c).arg(f.Size > 0 ? f.Size : 255);
        break;
    case ftMemo:
    case ftFmtMemo: cond = QStringLiteral("typeof(%1) = 'text'").arg(c); break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: cond = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(c); break;
    case ftInteger:
    case ftWord:
    // The limits are those of a 32-bit PostgreSQL INTEGER, since SQLite would store larger values.
    case ftAutoInc: cond = QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647").arg(c); break;
    case ftSmallint: cond = QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN -32768 AND 32767").arg(c); break;
    case ftBoolean: cond = QStringLiteral("typeof(%1) = 'integer' AND %1 IN (0, 1)").arg(c); break;
    // SQLite turns 2024-02-30 into 2024-03-01, which differs from the stored text and fails. The
    // comparison uses IS because unreadable text gives NULL, and with = the CHECK would accept
    // that NULL.
    case ftDate:
        // ISO text of a real day of the years 1..9999 (the round trip refuses 2024-02-30).
        cond = QStringLiteral("typeof(%1) = 'text' AND %1 >= '0001-01-01' AND date(julianday(%1)) IS %1").arg(c);
        break;
    case ftDateTime: cond = QStringLiteral("typeof(%1) = 'text' AND %1 >= '0001-01-01' AND datetime(%1) IS NOT NULL").arg(c); break;
    case ftTime: cond = QStringLiteral("typeof(%1) = 'text' AND time(%1) IS NOT NULL").arg(c); break;
    default: return {};
    }
    // NULL is let through here; columns that forbid it get NOT NULL separately.
    return QStringLiteral("CHECK (%1 IS NULL OR (%2))").arg(c, cond);
}

// Lists the fields whose current CHECK text is not found in the stored CREATE TABLE statement.
// Fields without a rule are left out, and a missing table raises the error of GetTableDefs.
QStringList TDatabase::UncheckedFields(const QString& table) const
{
    if (!IsSQLite()) return {};
    auto* self = const_cast<TDatabase*>(this);
    const QString name = ResolveTableName(table);
    // With m_main set the tables are looked up in the priv schema, otherwise in main.
    const QString master = m_main ? QStringLiteral("\"priv\".sqlite_master") : QStringLiteral("main.sqlite_master");
    QSqlQuery q = self->ExecRaw("SELECT sql FROM " + master + " WHERE type = 'table' AND lower(name) = lower(?)", {name});
    const QString sql = q.next() ? q.value(0).toString() : QString();
    q.finish();
    QStringList out;
    for (const TFieldDef& f : GetFieldDefs(name)) {
        const QString check = TypeCheckSql(f);
        if (!check.isEmpty() && !sql.contains(check)) out << f.Name;
    }
    return out;
}

QStringList TDatabase::TableNames() const
{
    auto* self = const_cast<TDatabase*>(this);
    QStringList out;
    if (IsSQLite()) {
        // The underscore is a LIKE wildcard, so it is escaped; otherwise a table named sqliteX
        // would be hidden together with SQLite's own tables.
        QString sql = m_main ? QStringLiteral("SELECT name FROM priv.sqlite_master WHERE type='table' ORDER BY name")
                             : QStringLiteral("SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        QSqlQuery q = self->ExecRaw(sql);
        while (q.next()) out << q.value(0).toString();
    } else {
        // With m_main set, only the temporary tables of this session are listed.
        QString where = m_main ? QStringLiteral("c.relnamespace = pg_my_temp_schema()")
                               : QStringLiteral("c.relnamespace = current_schema()::regnamespace");
        QSqlQuery q = self->ExecRaw("SELECT c.relname FROM pg_class c WHERE c.relkind IN ('r','p') AND " + where + " ORDER BY c.relname");
        while (q.next()) out << q.value(0).toString();
    }
    return out;
}

bool TDatabase::TableExists(const QString& table) const
{
    // Both sides are lowered, so a table is found whatever the case of its name.
    const QString n = NormalizeTableName(table).toLower();
    for (const QString& t : TableNames())
        if (t.toLower() == n) return true;
    return false;
}

// Index names share one namespace per schema in both engines, so the table name is put in front:
// ByName on Clients becomes Clients$ByName. GetTableDefs removes the prefix again.
QString TDatabase::indexSqlName(const QString& table, const QString& index) const
{
    return table + "$" + index;
}

// Creates the table, its auto-number triggers and its secondary indexes in one transaction, then
// drops the cached definitions.
void TDatabase::CreateTable(const QString& table, const TFieldDefs& fields, const TIndexDefs& indexes, bool temporary)
{
    const QString name = NormalizeTableName(table);
    const bool pg = Engine() == TEngine::PostgreSQL;
    if (fields.empty()) throw EDatabaseError(QStringLiteral("Tabela %1 nu are campuri").arg(name));
    QStringList pk;
    // The primary index becomes a PRIMARY KEY clause of the table, so the index loop at the end
    // skips it.
    for (const TIndexDef& ix : indexes)
        if (ix.IsPrimary()) pk = ix.FieldList();
    auto inPk = [&](const QString& f) {
        for (const QString& p : pk)
            if (p.compare(f, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    QStringList cols;
    for (const TFieldDef& f : fields) {
        QString c = QuoteIdent(f.Name) + ' ' + SqlTypeFor(f);
        if (const QString check = TypeCheckSql(f); !check.isEmpty()) c += ' ' + check;
        // Auto-number fields stay nullable, because the SQLite trigger fills the number only after
        // the row has been inserted with NULL.
        if (inPk(f.Name) && f.DataType != ftAutoInc) {
            // Key fields are never NULL: a blank key is '' (numbers 0) so keys stay unique.
            c += " NOT NULL";
            // The default also records that the key field was not required: GetTableDefs reads NOT
            // NULL with a default on a key as optional. A date key gets no default, so it must be
            // supplied and reads back as required.
            if (!f.Required) {
                if (IsTextType(f.DataType)) c += " DEFAULT ''";
                else if (IsNumericType(f.DataType)) c += " DEFAULT 0";
            }
        } else if (f.Required && f.DataType != ftAutoInc) {
            c += " NOT NULL";
        }
        cols << c;
    }
    if (!pk.isEmpty()) {
        QStringList q;
        for (const QString& p : pk) q << QuoteIdent(p);
        cols << "PRIMARY KEY (" + q.join(", ") + ")";
    }
    const bool priv = m_main != nullptr || temporary;
    QString create;
    if (pg && priv)
        create = "CREATE TEMPORARY TABLE " + QuoteIdent(name);
    else
        create = "CREATE TABLE " + schemaPrefix() + QuoteIdent(name);
    // The commit is reached only when the table, the triggers and the indexes have all been
    // created.
    TTransaction tr(*this);
    ExecRaw(create + " (" + cols.join(", ") + ")");
    for (const TFieldDef& f : fields) {
        if (f.DataType != ftAutoInc) continue;
        if (pg) {
            // PostgreSQL limits names to 63 bytes, so the name is cut here, and GetTableDefs cuts
            // its comparison in the same way. The field name is passed as a string literal, with
            // its single quotes doubled.
            ExecRaw(QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION public.gp_autoinc(%3)")
                        .arg(QuoteIdent(autoIncTrigger(name, f.Name).left(63)), schemaPrefix() + QuoteIdent(name),
                             "'" + QString(f.Name).replace("'", "''") + "'"));
        } else {
            // A number given by the caller is kept, since the trigger acts only on NULL. MAX
            // ignores the new row's NULL: a highest number of 7 gives 8, and the first row gets 1
            // through COALESCE. SQLite allows no schema prefix on the tables inside a trigger, so
            // only the trigger's own name has one.
            ExecRaw(QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NULL BEGIN "
                                   "UPDATE %3 SET %4 = (SELECT COALESCE(MAX(%4), 0) + 1 FROM %3) WHERE rowid = NEW.rowid; END")
                        .arg(schemaPrefix(), QuoteIdent(autoIncTrigger(name, f.Name)), QuoteIdent(name), QuoteIdent(f.Name)));
        }
    }
    for (const TIndexDef& ix : indexes)
        if (!ix.IsPrimary()) createIndexSql(name, ix, fields);
    tr.Commit();
    InvalidateCatalog();
}

// Builds a secondary index. The field definitions are needed only to tell which columns are text,
// as a collation applies to those alone.
void TDatabase::createIndexSql(const QString& table, const TIndexDef& ix, const TFieldDefs& fields)
{
    const bool pg = Engine() == TEngine::PostgreSQL;
    if (ix.Options & ixExpression) throw EDatabaseError(QStringLiteral("Indexurile pe expresii nu sunt suportate: %1").arg(ix.Name));
    QStringList parts;
    for (const QString& f : ix.FieldList()) {
        TFieldType t = ftString;
        for (const TFieldDef& d : fields)
            if (d.Name.compare(f, Qt::CaseInsensitive) == 0) t = d.DataType;
        QString p = QuoteIdent(f);
        if ((ix.Options & ixCaseInsensitive) && IsTextType(t)) p += collationClause();
        // Places NULLs on PostgreSQL where SQLite puts them by default: first when ascending, last
        // when descending. Indexed order is then the same on both engines.
        if (ix.Options & ixDescending) p += pg ? " DESC NULLS LAST" : " DESC";
        else if (pg) p += " NULLS FIRST";
        parts << p;
    }
    QString sql = QString((ix.Options & ixUnique) ? "CREATE UNIQUE INDEX " : "CREATE INDEX ");
    // The schema goes on the table for PostgreSQL, where an index joins its table's schema, but on
    // the index name for SQLite.
    if (pg)
        sql += QuoteIdent(indexSqlName(table, ix.Name).left(63)) + " ON " + schemaPrefix() + QuoteIdent(table);
    else
        sql += schemaPrefix() + QuoteIdent(indexSqlName(table, ix.Name)) + " ON " + QuoteIdent(table);
    sql += " (" + parts.join(", ") + ")";
    ExecRaw(sql);
}

// Dropping a missing table is not an error. Indexes and triggers disappear with their table.
void TDatabase::DropTable(const QString& table)
{
    const QString name = ResolveTableName(table);
    ExecRaw("DROP TABLE IF EXISTS " + schemaPrefix() + QuoteIdent(name));
    InvalidateCatalog();
}

// Renames the table together with the indexes and triggers that carry its name, so that
// GetTableDefs still recognises them afterwards.
void TDatabase::RenameTable(const QString& from, const QString& to)
{
    const QString a = ResolveTableName(from);
    const QString b = NormalizeTableName(to);
    if (!TableExists(a)) throw EDatabaseError(QString(DbMsg::TableMissing).arg(a));
    TFieldDefs fields;
    TIndexDefs idx;
    // The definitions are read first, while the table can still be found under its old name.
    GetTableDefs(a, fields, idx);
    TTransaction tr(*this);
    ExecRaw("ALTER TABLE " + schemaPrefix() + QuoteIdent(a) + " RENAME TO " + QuoteIdent(b));
    // Index and trigger names carry the table name: follow the rename.
    for (const TIndexDef& ix : idx) {
        if (ix.IsPrimary()) continue;
        // The index still bears the old table's name, so it is dropped through a and built again
        // through b.
        DropIndex(a, ix.Name);
        createIndexSql(b, ix, fields);
    }
    for (const TFieldDef& f : fields) {
        if (f.DataType != ftAutoInc) continue;
        if (IsSQLite()) {
            ExecRaw("DROP TRIGGER IF EXISTS " + schemaPrefix() + QuoteIdent(autoIncTrigger(a, f.Name)));
            // SQLite cannot rename a trigger, so it is created anew with the same body as in
            // CreateTable; PostgreSQL can rename it in place.
            ExecRaw(QStringLiteral("CREATE TRIGGER %1%2 AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NULL BEGIN "
                                   "UPDATE %3 SET %4 = (SELECT COALESCE(MAX(%4), 0) + 1 FROM %3) WHERE rowid = NEW.rowid; END")
                        .arg(schemaPrefix(), QuoteIdent(autoIncTrigger(b, f.Name)), QuoteIdent(b), QuoteIdent(f.Name)));
        } else {
            ExecRaw("ALTER TRIGGER " + QuoteIdent(autoIncTrigger(a, f.Name).left(63)) + " ON " + schemaPrefix() + QuoteIdent(b) +
                    " RENAME TO " + QuoteIdent(autoIncTrigger(b, f.Name).left(63)));
        }
    }
    tr.Commit();
    InvalidateCatalog();
}

// A secondary index is simply created, but a primary key means copying the table: move the old one
// aside, create it again with the key, copy the rows and drop the old one.
void TDatabase::AddIndex(const QString& table, const TIndexDef& index)
{
    const QString name = ResolveTableName(table);
    if (index.IsPrimary()) {
        // The primary key is part of the table: rebuild it with the key.
        TFieldDefs f;
        TIndexDefs ix;
        GetTableDefs(name, f, ix);
        // The new key replaces an existing one, so a table never ends up with two primary
        // definitions.
        ix.erase(std::remove_if(ix.begin(), ix.end(), [](const TIndexDef& d) { return d.IsPrimary(); }), ix.end());
        ix.insert(ix.begin(), index);
        const QString tmp = name + "_gp_old";
        TTransaction tr(*this);
        // The rename also moves the index names to the temporary table, which frees them for
        // CreateTable. Both calls start a TTransaction inside this one, so the code depends on
        // nesting.
        RenameTable(name, tmp);
        CreateTable(name, f, ix);
        QStringList cols;
        for (const TFieldDef& d : f) cols << QuoteIdent(d.Name);
        // Both sides name the columns in the same order. Duplicate values in the new key make the
        // copy fail, and this comes before the old table is dropped.
        ExecRaw("INSERT INTO " + schemaPrefix() + QuoteIdent(name) + " (" + cols.join(", ") + ") SELECT " + cols.join(", ") +
                " FROM " + schemaPrefix() + QuoteIdent(tmp));
        DropTable(tmp);
        tr.Commit();
        InvalidateCatalog();
        return;
    }
    createIndexSql(name, index, GetFieldDefs(name));
}

void TDatabase::DropIndex(const QString& table, const QString& indexName)
{
    const QString name = ResolveTableName(table);
    // On PostgreSQL the name must be cut exactly as createIndexSql cut it, or IF EXISTS would
    // silently skip the index.
    if (IsSQLite())
        ExecRaw("DROP INDEX IF EXISTS " + schemaPrefix() + QuoteIdent(indexSqlName(name, indexName)));
    else
        ExecRaw("DROP INDEX IF EXISTS " + schemaPrefix() + QuoteIdent(indexSqlName(name, indexName).left(63)));
}

void TDatabase::AddColumn(const QString& table, const TFieldDef& field)
{
    const QString name = ResolveTableName(table);
    // Numbering depends on a trigger, which this method does not create.
    if (field.DataType == ftAutoInc) throw EDatabaseError(QStringLiteral("Nu se poate adauga un camp auto-numar: %1").arg(field.Name));
    // Required is not turned into NOT NULL, because the rows already in the table have NULL in the
    // new column.
    QString c = QuoteIdent(field.Name) + ' ' + SqlTypeFor(field);
    if (const QString check = TypeCheckSql(field); !check.isEmpty()) c += ' ' + check;
    ExecRaw("ALTER TABLE " + schemaPrefix() + QuoteIdent(name) + " ADD COLUMN " + c);
    InvalidateCatalog();
}

TFieldDefs TDatabase::GetFieldDefs(const QString& table) const
{
    TFieldDefs f;
    TIndexDefs i;
    GetTableDefs(table, f, i);
    return f;
}

TIndexDefs TDatabase::GetIndexDefs(const QString& table) const
{
    TFieldDefs f;
    TIndexDefs i;
    GetTableDefs(table, f, i);
    return i;
}

// The reverse of SqlTypeFor, also used for the columns of query results. An unrecognised
// declaration gives ftUnknown, which tells TQuery to keep the type reported by the driver.
TFieldDef FieldDefFromDeclaredType(const QString& name, const QString& declared, int charLen)
{
    QString t = declared.trimmed().toUpper();
    static const QRegularExpression sizeRe(QStringLiteral("\\((\\d+)\\)"));
    int size = 0;
    auto m = sizeRe.match(t);
    if (m.hasMatch()) size = m.captured(1).toInt();
    // A length from the catalog takes precedence over one written in the declaration.
    if (charLen > 0) size = charLen;
    TFieldType type = ftUnknown;
    // The order matters where one name begins with another: TIMESTAMP has to be tested before
    // TIME. Prefix tests also accept longer forms such as "timestamp without time zone".
    if (t.startsWith("VARCHAR") || t.startsWith("CHARACTER VARYING") || t.startsWith("CHAR")) type = ftString;
    else if (t.startsWith("DOUBLE") || t == "REAL" || t == "FLOAT" || t == "NUMERIC") type = ftFloat;
    else if (t == "DATE") type = ftDate;
    else if (t.startsWith("TIMESTAMP")) type = ftDateTime;
    else if (t.startsWith("TIME")) type = ftTime;
    else if (t == "BOOLEAN" || t == "BOOL") type = ftBoolean;
    else if (t == "AUTOINC") type = ftAutoInc;
    else if (t == "INTEGER" || t == "INT" || t == "INT4") type = ftInteger;
    else if (t == "SMALLINT" || t == "INT2") type = ftSmallint;
    else if (t.startsWith("TEXT")) type = ftMemo;
    else if (t == "BLOB" || t == "BYTEA") type = ftBlob;
    // Only strings and memos keep a size; a number in brackets after another type is dropped.
    if (type != ftString && type != ftMemo) size = 0;
    return TFieldDef(name, type, size, false);
}

// Answers from the catalog cache when it is loaded and knows the table. Otherwise it asks the
// engine, and stores the result only if the cache is loaded. The lower-case key makes different
// spellings share one entry.
void TDatabase::CachedTableDefs(const QString& table, TFieldDefs& fields, TIndexDefs& indexes) const
{
    const QString key = ResolveTableName(table).toLower();
    auto it = m_catalog.defs.find(key);
    if (m_catalog.loaded && it != m_catalog.defs.end()) {
        fields = it->second.first;
        indexes = it->second.second;
        return;
    }
    GetTableDefs(table, fields, indexes);
    if (m_catalog.loaded) m_catalog.defs[key] = {fields, indexes};
}

// Reads fields and indexes from the engine's own catalog. The output lists are emptied first, and
// a missing table raises an error. The primary index, if there is one, comes first with an empty
// name, and the others follow by name.
void TDatabase::GetTableDefs(const QString& table, TFieldDefs& fields, TIndexDefs& indexes) const
{
    auto* self = const_cast<TDatabase*>(this);
    const QString name = ResolveTableName(table);
    fields.clear();
    indexes.clear();
    if (!TableExists(name)) throw EDatabaseError(QString(DbMsg::TableMissing).arg(name));
    const QString prefix = schemaPrefix();
    if (IsSQLite()) {
        // Holds the key fields by their place in the key, which may differ from the column order:
        // with a key of B then A, pk is 1 for B and 2 for A, giving "B;A".
        QStringList pkCols(32);
        int pkCount = 0;
        {
            QSqlQuery q = self->ExecRaw(QStringLiteral("PRAGMA %1table_info(%2)").arg(prefix, QuoteIdent(name)));
            while (q.next()) {
                TFieldDef f = FieldDefFromDeclaredType(q.value(1).toString(), q.value(2).toString(), 0);
                const bool notNull = q.value(3).toInt() != 0;
                const bool hasDefault = !q.value(4).isNull();
                const int pk = q.value(5).toInt();
                // Undoes the rule of CreateTable: a key field with a default was declared
                // optional, although the column is NOT NULL.
                f.Required = notNull && !(pk > 0 && hasDefault);
                if (pk > 0 && pk <= 32) {
                    pkCols[pk - 1] = f.Name;
                    pkCount = std::max(pkCount, pk);
                }
                fields.push_back(f);
            }
        }
        if (pkCount > 0) indexes.emplace_back(QString(), pkCols.mid(0, pkCount).join(';'), ixPrimary | ixUnique);
        QSqlQuery l = self->ExecRaw(QStringLiteral("PRAGMA %1index_list(%2)").arg(prefix, QuoteIdent(name)));
        std::vector<std::pair<QString, bool>> list;
        // Origin "c" marks indexes made by CREATE INDEX, which leaves out those SQLite creates
        // itself for PRIMARY KEY and UNIQUE.
        while (l.next())
            if (l.value(3).toString() == "c") list.emplace_back(l.value(1).toString(), l.value(2).toInt() != 0);
        l.finish();
        for (const auto& [ixName, unique] : list) {
            // Indexes not named after the table in the form of indexSqlName are ignored.
            if (!ixName.startsWith(name + "$", Qt::CaseInsensitive)) continue;
            TIndexDef d;
            d.Name = ixName.mid(name.size() + 1);
            d.Options = unique ? ixUnique : 0;
            QStringList flds;
            bool desc = false, ci = false;
            QSqlQuery x = self->ExecRaw(QStringLiteral("PRAGMA %1index_xinfo(%2)").arg(prefix, QuoteIdent(ixName)));
            while (x.next()) {
                if (x.value(5).toInt() == 0) continue;  // not a key column
                flds << x.value(2).toString();
                // The definition has one flag for the whole index, so a single descending column
                // sets it, and createIndexSql would then apply it to all the fields.
                if (x.value(3).toInt()) desc = true;
                if (x.value(4).toString().compare("RO_CI", Qt::CaseInsensitive) == 0) ci = true;
            }
            if (desc) d.Options |= ixDescending;
            if (ci) d.Options |= ixCaseInsensitive;
            d.Fields = flds.join(';');
            indexes.push_back(d);
        }
        // The sort starts after the primary index, which has to stay in front.
        std::sort(indexes.begin() + (pkCount > 0 ? 1 : 0), indexes.end(), [](const TIndexDef& a, const TIndexDef& b) { return a.Name < b.Name; });
        return;
    }
    // PostgreSQL
    const QString rel = prefix + QuoteIdent(name);
    {
        // For sized character types atttypmod is the length plus 4, so VARCHAR(40) is stored as 44
        // and yields 40. System columns have negative numbers and dropped columns remain in the
        // catalog, so both are filtered out.
        QSqlQuery q = self->ExecRaw(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attnotnull, a.atthasdef, "
            "CASE WHEN a.atttypid IN (1043, 1042) AND a.atttypmod > 4 THEN a.atttypmod - 4 ELSE 0 END, "
            "EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = a.attrelid AND i.indisprimary AND a.attnum = ANY(i.indkey)), "
            "EXISTS (SELECT 1 FROM pg_trigger t WHERE t.tgrelid = a.attrelid AND t.tgname = left('autoinc_' || c.relname || '_' || a.attname, 63)) "
            "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid WHERE a.attrelid = ?::regclass AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
            {rel});
        while (q.next()) {
            QString decl = q.value(1).toString();
            TFieldDef f = FieldDefFromDeclaredType(q.value(0).toString(), decl, q.value(4).toInt());
            if (decl.startsWith("character varying")) f.DataType = ftString;
            // The column is a plain INTEGER here, and only the trigger shows that it numbers
            // itself.
            if (q.value(6).toBool()) f.DataType = ftAutoInc;
            const bool notNull = q.value(2).toBool();
            const bool pk = q.value(5).toBool();
            // An auto-number field is not reported as required even when it is NOT NULL as a key,
            // because the trigger supplies its value.
            f.Required = notNull && !(pk && q.value(3).toBool()) && f.DataType != ftAutoInc;
            fields.push_back(f);
        }
    }
    // WITH ORDINALITY keeps the fields and collations in index order, which a plain join would not
    // guarantee. Sorting indisprimary descending puts the primary key first.
    QSqlQuery q = self->ExecRaw(
        "SELECT ci.relname, i.indisprimary, i.indisunique, i.indnatts, "
        "array_to_string(ARRAY(SELECT a.attname FROM unnest(i.indkey) WITH ORDINALITY k(n, o) JOIN pg_attribute a "
        "ON a.attrelid = i.indrelid AND a.attnum = k.n ORDER BY k.o), ';'), "
        "array_to_string(i.indoption, ' '), "
        "array_to_string(ARRAY(SELECT coalesce(co.collname, '') FROM unnest(i.indcollation) WITH ORDINALITY k(n, o) "
        "LEFT JOIN pg_collation co ON co.oid = k.n ORDER BY k.o), ';') "
        "FROM pg_index i JOIN pg_class ci ON ci.oid = i.indexrelid WHERE i.indrelid = ?::regclass ORDER BY i.indisprimary DESC, ci.relname",
        {rel});
    while (q.next()) {
        TIndexDef d;
        const bool primary = q.value(1).toBool();
        const QString ixName = q.value(0).toString();
        if (primary) {
            d.Name.clear();
            d.Options = ixPrimary | ixUnique;
        } else {
            const QString prefixName = (name + "$");
            // Index names were cut to 63 characters when created, so the prefix is limited to the
            // same length for the comparison.
            if (!ixName.startsWith(prefixName.left(63), Qt::CaseInsensitive)) continue;
            d.Name = ixName.mid(prefixName.size());
            d.Options = q.value(2).toBool() ? ixUnique : 0;
            const QStringList opts = q.value(5).toString().split(' ', Qt::SkipEmptyParts);
            // The lowest bit of each column's option means descending; the other bit concerns the
            // place of NULLs and is ignored.
            for (const QString& o : opts)
                if (o.toInt() & 1) d.Options |= ixDescending;
            // There is one collation name per column, empty where none applies; a single match
            // marks the whole index as case-insensitive.
            for (const QString& c : q.value(6).toString().split(';'))
                if (c == "ro_ci") d.Options |= ixCaseInsensitive;
        }
        d.Fields = q.value(4).toString();
        indexes.push_back(d);
    }
}
