/*
 * Runs SQL text with ":Name" parameters and holds the complete result in memory. The parameters
 * are found by scanning the text, keep their values when the text changes, and are replaced by '?'
 * marks with a matching value list just before execution. Opening executes the statement, settles
 * the column types and fills m_rows; loadFirst then arranges those rows by field and passes them
 * to the dataset's window, so it must run after openSource. A parameter left unbound takes its
 * value from the master dataset, and a link reopens the query when that dataset moves or changes.
 */
#include "platform/db/dataset.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>


namespace {
// Types not listed here are treated as text.
TFieldType typeOfMeta(int id)
{
    switch (id) {
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: return ftInteger;
    case QMetaType::Short: return ftSmallint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftString;
    }
}
}  // namespace

// Makes this query the detail of another dataset: a change in the master closes the query and
// opens it again with fresh parameter values.
class TQuery::ParamLink : public TDataLink {
public:
    explicit ParamLink(TQuery* q) : m_query(q) {}

protected:
    void DataSetScrolled(int) override { rerun(); }
    void DataSetChanged() override { rerun(); }
    void ActiveChanged() override { rerun(); }

private:
    void rerun()
    {
        // A closed query is left closed. m_busy ignores notifications that arrive while Close or
        // Open is still running, and it is reset on an exception too, or the link would stay dead.
        if (!m_query->Active() || m_busy) return;
        m_busy = true;
        try {
            m_query->Close();
            if (DataSet() && DataSet()->Active()) m_query->Open();
        } catch (...) {
            m_busy = false;
            throw;
        }
        m_busy = false;
    }
    TQuery* m_query;
    bool m_busy = false;
};

TQuery::TQuery() = default;

void TQuery::SetDataSource(TDataSource* source)
{
    // boundSql reads the master through this pointer; the link only triggers the reruns and is
    // created once.
    m_paramSource = source;
    if (!m_paramLink) m_paramLink = std::make_unique<ParamLink>(this);
    m_paramLink->SetDataSource(source);
}

void TQuery::refreshSource()
{
    // runs the statement again and comes back to the same record number
    const int pos = m_cur;
    // The column list is dropped because the dataset's fields already exist; the call is needed
    // for refilling m_rows.
    std::vector<ColumnInfo> cols = openSource();
    (void)cols;
    loadFirst(false);
    // With fewer rows than before, the position moves to the last one: index 9 of a result that
    // now has 4 rows becomes 3.
    if (!m_buf.empty()) m_cur = std::clamp(pos, 0, int(m_buf.size()) - 1);
}

TQuery::~TQuery()
{
    // An exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
    }
}

// Finds ":Name" parameters outside string literals, quoted names and comments.
static QStringList scanParams(const QString& sql, std::vector<std::pair<int, int>>* spans)
{
    QStringList names;
    const int n = sql.size();
    for (int i = 0; i < n; ++i) {
        QChar c = sql[i];
        if (c == '\'' || c == '"') {
            // A doubled quote needs no special case: 'it''s' is read as two literals side by side,
            // and nothing between them is scanned.
            int j = i + 1;
            while (j < n && sql[j] != c) ++j;
            i = j;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            continue;
        }
        if (c == ':') {
            // Skips a PostgreSQL cast such as x::date, which is not a parameter.
            if (i + 1 < n && sql[i + 1] == ':') {
                ++i;
                continue;
            }
            if (i > 0 && sql[i - 1] == ':') continue;
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
            if (j == i + 1) continue;
            // Continuing after the second colon keeps the table name from being read as a
            // parameter.
            if (j < n && sql[j] == ':') {  // ":TSTOCK:Name" table spelling
                i = j;
                continue;
            }
            names << sql.mid(i + 1, j - i - 1);
            // A span is the start and the length with the colon: in "a = :Id" it is 4 and 3.
            if (spans) spans->emplace_back(i, j - i);
            i = j - 1;
        }
    }
    return names;
}

void TQuery::syncParams()
{
    const QString text = SQL.join('\n');
    // ListParams clears m_parsedText to get past this shortcut.
    if (text == m_parsedText && !m_params.empty()) return;
    m_parsedText = text;
    std::vector<TParam> fresh;
    for (const QString& name : scanParams(text, nullptr)) {
        bool dup = false;
        for (const TParam& p : fresh)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0) dup = true;
        if (dup) continue;
        TParam p;
        p.Name = name;
        // Copying the whole parameter keeps a value that was set before the text changed.
        for (const TParam& o : m_params)
            if (o.Name.compare(name, Qt::CaseInsensitive) == 0) p = o;
        auto pending = m_pendingValues.find(name.toLower());
        // Values given through ListParams win, as they may be set before their names appear in the
        // text.
        if (pending != m_pendingValues.end()) p.SetValue(pending->second);
        fresh.push_back(p);
    }
    m_params = std::move(fresh);
}

// Builds the inside of an IN list: prefix c with the values 5 and 7 returns ":c0, :c1" and
// remembers both. An empty list gives NULL, so IN matches no row and the SQL stays valid.
QString TQuery::ListParams(const QString& prefix, const QVariantList& values)
{
    if (values.isEmpty()) return QStringLiteral("NULL");
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        const QString n = prefix + QString::number(i);
        names << ":" + n;
        m_pendingValues[n.toLower()] = values[i];
        if (TParam* p = FindParam(n)) p->SetValue(values[i]);
    }
    m_parsedText.clear();  // parse again with the new names
    return names.join(", ");
}

std::vector<TParam>& TQuery::Params()
{
    syncParams();
    return m_params;
}

// The pointer leads into m_params, so it must not be kept across a change of the SQL text, which
// rebuilds that list.
TParam* TQuery::FindParam(const QString& name)
{
    syncParams();
    for (TParam& p : m_params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

TParam& TQuery::ParamByName(const QString& name)
{
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parametrul '%1' nu exista").arg(name));
    return *p;
}

QString TQuery::boundSql(QVariantList& values)
{
    syncParams();
    const QString text = SQL.join('\n');
    std::vector<std::pair<int, int>> spans;
    QStringList names = scanParams(text, &spans);
    QString out;
    int last = 0;
    TDataSet* master = m_paramSource ? m_paramSource->DataSet() : nullptr;
    // Works per occurrence, not per name: a parameter used twice gives two '?' marks and two
    // values.
    for (size_t k = 0; k < spans.size(); ++k) {
        out += text.mid(last, spans[k].first - last);
        out += '?';
        last = spans[k].first + spans[k].second;
        TParam* p = FindParam(names[int(k)]);
        QVariant v = p ? p->Value : QVariant();
        // An explicitly bound value takes precedence over the master's field of the same name.
        if (p && !p->Bound && master && master->Active())
            if (TField* f = master->FindField(p->Name)) v = f->Value();
        values << v;
    }
    out += text.mid(last);
    return out;
}

std::vector<TDataSet::ColumnInfo> TQuery::openSource()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    QVariantList values;
    const QString sql = db.RewriteSQL(boundSql(values));
    QSqlQuery q = db.ExecRaw(sql, values);
    QSqlRecord rec = q.record();
    m_cols.clear();
    sqlite3_stmt* stmt = nullptr;
    if (db.IsSQLite()) {
        // Qt hands out the SQLite statement inside a QVariant, and the type name is checked before
        // the cast. The handle is used only before q.finish().
        QVariant h = q.result() ? q.result()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0) stmt = *static_cast<sqlite3_stmt* const*>(h.data());
    }
    QSet<QString> seen;
    for (int i = 0; i < rec.count(); ++i) {
        ColumnInfo c;
        QString name = rec.fieldName(i);
        QString unique = name;
        // Repeated names get a number, ignoring case: Name, Name_1, Name_2.
        for (int k = 1; seen.contains(unique.toLower()); ++k) unique = name + "_" + QString::number(k);
        seen.insert(unique.toLower());
        c.name = unique;
        const QSqlField f = rec.field(i);
        c.type = typeOfMeta(f.metaType().id());
        if (c.type == ftString && f.length() > 0) c.size = f.length();
        if (stmt) {
            const char* decl = sqlite3_column_decltype(stmt, i);
            if (decl) {
                TFieldDef d = FieldDefFromDeclaredType(c.name, QString::fromUtf8(decl));
                if (d.DataType != ftUnknown) {
                    c.type = d.DataType == ftAutoInc ? ftInteger : d.DataType;
                    c.size = d.Size;
                }
            } else {
                c.type = ftUnknown;  // an expression: typed from its values below
            }
        }
        m_cols.push_back(c);
    }
    m_rows.clear();
    int rowNo = 0;
    std::vector<std::vector<QVariant>> raw;
    // The rows are read completely first, because the type of an expression depends on its values.
    while (q.next()) {
        std::vector<QVariant> r(size_t(rec.count()));
        for (int i = 0; i < rec.count(); ++i) r[size_t(i)] = q.value(i);
        raw.push_back(std::move(r));
    }
    q.finish();
    for (size_t i = 0; i < m_cols.size(); ++i) {
        if (m_cols[i].type != ftUnknown) continue;
        TFieldType t = ftUnknown;
        for (const auto& r : raw) {
            const QVariant& v = r[i];
            if (v.isNull()) continue;
            TFieldType vt = typeOfMeta(v.typeId());
            // An integer does not settle the type, since a later 2.5 turns the column into a
            // float; the first value of another type ends the search.
            if (vt == ftInteger && t == ftFloat) continue;
            t = vt;
            if (t != ftInteger) break;
        }
        if (t == ftString) {
            // dates computed by SQLite (MAX of a date field) come back as ISO text
            static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
            bool allDates = true;
            for (const auto& r : raw)
                if (!r[i].isNull() && !iso.match(r[i].toString()).hasMatch()) allDates = false;
            if (allDates) t = ftDate;
        }
        // A column with no rows or only NULLs offers no evidence and becomes a float.
        m_cols[i].type = t == ftUnknown ? ftFloat : t;
    }
    for (auto& r : raw) {
        Row row;
        row.v.resize(m_cols.size());
        for (size_t i = 0; i < m_cols.size(); ++i) row.v[i] = FieldValueFromEngine(r[i], m_cols[i].type, true);
        // The row number serves as identity, by which resyncAt finds the row again.
        row.loc = {rowNo++};
        m_rows.push_back(std::move(row));
    }
    return m_cols;
}

void TQuery::closeSource() { m_rows.clear(); }

void TQuery::loadFirst(bool fromEnd)
{
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (const Row& r0 : m_rows) {
        Row r = makeRow();
        for (size_t k = 0; k < m_colField.size(); ++k) r.v[size_t(m_colField[k])] = r0.v[k];
        r.loc = r0.loc;
        rows.push_back(std::move(r));
    }
    rows = prepareRows(std::move(rows));
    // The count is taken before rows is moved into setWindow.
    const int n = int(rows.size());
    setWindow(std::move(rows), fromEnd ? n - 1 : 0, true, true);
}

void TQuery::resyncAt(const Row& row, bool exact)
{
    for (int i = 0; i < int(m_buf.size()); ++i)
        if (m_buf[size_t(i)].loc == row.loc) {
            m_cur = i;
            m_bof = m_eof = false;
            return;
        }
    // If the row is gone, stay at the same index, limited to the rows that exist.
    if (!m_buf.empty()) m_cur = std::min(std::max(m_cur, 0), int(m_buf.size()) - 1);
}

void TQuery::ExecSQL()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    QVariantList values;
    const QString sql = db.RewriteSQL(boundSql(values));
    QSqlQuery q = db.ExecRaw(sql, values);
    // Must be read before finish(), after which the query is inactive and reports -1.
    m_rowsAffected = q.numRowsAffected();
    q.finish();
    // statements may create or drop tables
    const QString head = sql.trimmed().left(12).toUpper();
    // The cached table definitions may no longer be true after such a statement.
    if (head.startsWith("CREATE") || head.startsWith("DROP") || head.startsWith("ALTER")) db.InvalidateCatalog();
}
