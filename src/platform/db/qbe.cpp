/*
 * Runs a query written as QBE text or as plain SQL, either once through ExecQBE or as an open
 * dataset through openSource. Both begin with prepareStatement, which opens the database if
 * needed, applies the text replacements and translates QBE into SQL with its parameters. The
 * answer of a QBE select can also be written to AnswerTable, while openSource refuses statements
 * that change data.
 */
#include "platform/db/qbe.h"

#include "platform/db/qbe_translate.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const int MaxReplacements = 16;

TQbeTableLookup lookupOn(TDatabase& db)
{
    // The database is captured by reference, so the lookup must not outlive it. For an unknown
    // table it returns false and leaves `ref` and `cols` untouched.
    return [&db](const QString& spelling, QString& ref, std::vector<TQbeColumnInfo>& cols) {
        if (!db.TableExists(spelling)) return false;
        const QString name = db.ResolveTableName(spelling);
        ref = db.TableRef(name);
        for (const TFieldDef& f : db.GetFieldDefs(name)) cols.push_back({f.Name, f.DataType, f.Size});
        return true;
    };
}

// "?" placeholders of translated text as named parameters of the query.
QString namedPlaceholders(const QString& sql, int& count)
{
    QString out;
    count = 0;
    // A '?' inside quotes is text, not a placeholder: a = ? AND b = '?' becomes a = :qbe1 AND b =
    // '?' with a count of 1. A doubled quote closes and reopens the quoted part, so it needs no
    // special case.
    bool quoted = false;
    QChar quote;
    for (QChar c : sql) {
        if (quoted) {
            if (c == quote) quoted = false;
        } else if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
        } else if (c == '?') {
            out += QStringLiteral(":qbe%1").arg(++count);
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

TCustomQBE::TCustomQBE() = default;

TCustomQBE::~TCustomQBE()
{
    // An exception leaving a destructor would end the program, so errors while closing are
    // swallowed.
    try {
        Close();
    } catch (...) {
    }
}

void TCustomQBE::AddReplacement(const QString& search, const QString& replace)
{
    if (int(m_replace.size()) >= MaxReplacements)
        throw EDatabaseError(QStringLiteral("Cel mult %1 inlocuiri").arg(MaxReplacements));
    m_replace.emplace_back(search, replace);
}

QStringList TCustomQBE::StatementText() const
{
    QStringList out;
    for (QString line : m_qbe) {
        // Replacements run in the order they were added, each on the result of the one before, so
        // a later one can change text an earlier one put in. The loop works on copies and m_qbe
        // keeps its original lines.
        for (const auto& [from, to] : m_replace)
            if (!from.isEmpty()) line.replace(from, to);
        out << line;
    }
    return out;
}

QString TCustomQBE::ResolveAliasPath(const QString& name)
{
    // ":DATE:cod" splits into the alias DATE and the table cod, and the result is the alias's
    // directory with cod joined directly to it. A name without both colons is returned as it is.
    if (!name.startsWith(':')) return name;
    const int second = name.indexOf(':', 1);
    if (second < 0) return name;
    const QString alias = name.mid(1, second - 1);
    const QString table = name.mid(second + 1);
    TDatabase* db = Session().FindDatabase(alias);
    if (!db) throw EDatabaseError("Alias " + alias + " doesnt exist");
    const QString dir = db->Directory();
    if (dir.isEmpty()) throw EDatabaseError("Alias path from " + alias + " invalid");
    return dir + table;
}

bool TCustomQBE::prepareStatement(QString& sql, QVariantList& params)
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    const QStringList text = StatementText();
    if (QueryLang == qlSQL) {
        sql = text.join('\n');
        params.clear();
        // True here does not mean that the SQL is a select. ExecQBE therefore checks the language
        // before it uses this result.
        return true;  // handed over as it is; the engine decides
    }
    TQbeStatement st = TranslateQBE(text, lookupOn(db));
    sql = st.Sql;
    params = st.Params;
    return st.IsSelect;
}

void TCustomQBE::writeAnswer(const QString& selectSql, const QVariantList& params)
{
    // Where the answer goes: the alias's connection, else this dataset's.
    TDatabase* target = &Database();
    QString alias;
    const QString table = NormalizeTableName(AnswerTable, &alias);
    if (!alias.isEmpty()) {
        ResolveAliasPath(AnswerTable);  // raises the alias messages
        target = Session().FindDatabase(alias);
        if (!target->Connected()) target->Open();
    }
    TDatabase& db = Database();
    QSqlQuery q = db.ExecRaw(selectSql, params);
    QSqlRecord rec = q.record();
    // All rows are read and the query finished before the target table is dropped, so the select
    // may read the very table it replaces.
    std::vector<QVariantList> rows;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < rec.count(); ++i) r << q.value(i);
        rows.push_back(r);
    }
    q.finish();
    TFieldDefs defs;
    const std::vector<TQbeColumnInfo> cols = [&] {
        std::vector<TQbeColumnInfo> c;
        // The text is translated a second time to get the answer's column names and types, in the
        // order of the selected values.
        if (QueryLang == qlQBE) c = TranslateQBE(StatementText(), lookupOn(db)).AnswerColumns;
        else
            for (int i = 0; i < rec.count(); ++i) c.push_back({rec.fieldName(i), ftString, 255});
        return c;
    }();
    QStringList names, marks;
    for (const TQbeColumnInfo& c : cols) {
        // Auto-increment columns become plain integers in the answer, and only text columns carry
        // a size.
        defs.emplace_back(c.Name, c.Type == ftAutoInc ? ftInteger : c.Type, IsTextType(c.Type) ? c.Size : 0);
        names << QuoteIdent(c.Name);
        marks << QStringLiteral("?");
    }
    // Drop, create and inserts share one transaction on the target connection; an exception on the
    // way skips the Commit.
    TTransaction tr(*target);
    target->DropTable(table);
    target->CreateTable(table, defs, {});
    const QString ins = "INSERT INTO " + target->TableRef(table) + " (" + names.join(", ") + ") VALUES (" + marks.join(", ") + ")";
    for (const QVariantList& r : rows) target->ExecRaw(ins, r);
    tr.Commit();
}

void TCustomQBE::ExecQBE()
{
    if (Active()) throw EDatabaseError(QStringLiteral("Operatia nu se poate efectua pe un set de date deschis"));
    // Reset first, so a select or a failed statement leaves 0 and not the count of an earlier run.
    m_rowsChanged = 0;
    QString sql;
    QVariantList params;
    const bool isSelect = prepareStatement(sql, params);
    TDatabase& db = Database();
    if (QueryLang == qlSQL) {
        QSqlQuery q = db.Exec(sql, params);
        m_rowsChanged = q.numRowsAffected();
        return;
    }
    // Without an AnswerTable a select is translated, which still reports errors in its text, but
    // it is not run.
    if (isSelect) {
        if (!AnswerTable.isEmpty()) writeAnswer(sql, params);
        return;
    }
    TTransaction tr(db);
    QSqlQuery q = db.ExecRaw(sql, params);
    m_rowsChanged = q.numRowsAffected();
    tr.Commit();
}

std::vector<TDataSet::ColumnInfo> TCustomQBE::openSource()
{
    QString sql;
    QVariantList params;
    const bool isSelect = prepareStatement(sql, params);
    if (!isSelect) throw EDatabaseError(QStringLiteral("Interogarea QBE modifica date si nu poate fi deschisa; folositi ExecQBE"));
    // The answer table is filled by its own run of the select; the dataset then opens on the
    // select, not on that table.
    if (QueryLang == qlQBE && !AnswerTable.isEmpty()) writeAnswer(sql, params);
    int count = 0;
    SQL = QStringList{QueryLang == qlQBE ? namedPlaceholders(sql, count) : sql};
    // Names count from 1 and the list from 0, so qbe1 takes the first value. SQL has to be set
    // before, as it brings in the names. For plain SQL the count stays 0 and nothing is bound
    // here.
    for (int i = 0; i < count; ++i) ParamByName(QStringLiteral("qbe%1").arg(i + 1)).SetValue(params.value(i));
    return TQuery::openSource();
}
