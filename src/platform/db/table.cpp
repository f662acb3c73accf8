#include "platform/db/dataset.h"
#include "platform/db/collation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <charconv>
#include <optional>


class TTable::MasterLink : public TDataLink {
public:
    explicit MasterLink(TTable* t) : m_table(t) {}
    void sync(TField* field)
    {
        if (!m_table->Active()) return;
        if (field) {
            bool ours = false;
            for (const QString& n : SplitFieldNames(m_table->m_masterFields))
                if (n.compare(field->FieldName, Qt::CaseInsensitive) == 0) ours = true;
            if (!ours) return;
        }
        QVariantList vals = m_table->currentMasterValues();
        if (vals == m_table->m_masterValues && field == nullptr && m_seen) return;
        m_seen = true;
        m_table->m_masterValues = vals;
        if (m_table->State() == dsEdit || m_table->State() == dsInsert) m_table->CheckBrowseMode();
        m_table->reopenWindow();
    }
    bool m_seen = false;

protected:
    void ActiveChanged() override { m_seen = false; sync(nullptr); }
    void DataSetChanged() override { sync(nullptr); }
    void DataSetScrolled(int) override { sync(nullptr); }
    void RecordChanged(TField* f) override { sync(f); }

private:
    TTable* m_table;
};

TTable::TTable() = default;

TTable::~TTable()
{
    try {
        Close();
    } catch (...) {
    }
}

QVariantList TTable::currentMasterValues() const
{
    QVariantList vals;
    TDataSet* m = m_masterSource ? m_masterSource->DataSet() : nullptr;
    const QStringList mf = SplitFieldNames(m_masterFields);
    if (!m || !m->Active() || (m->IsEmpty() && m->State() != dsInsert)) {
        vals << QVariant(QStringLiteral("\x01<none>"));  // master without a record: no detail rows
        return vals;
    }
    for (const QString& n : mf) vals << m->FieldByName(n).Value();
    return vals;
}

void TTable::SetIndexName(const QString& name)
{
    m_indexName = name;
    m_indexFieldNames.clear();
    if (Active()) {
        CheckBrowseMode();
        chooseOrder();
        reopenWindow();
    }
}

void TTable::SetIndexFieldNames(const QString& names)
{
    m_indexFieldNames = names;
    m_indexName.clear();
    if (Active()) {
        CheckBrowseMode();
        chooseOrder();
        reopenWindow();
    }
}

void TTable::SetMasterSource(TDataSource* source)
{
    m_masterSource = source;
    if (!m_masterLink) m_masterLink = std::make_unique<MasterLink>(this);
    m_masterLink->SetDataSource(source);
    m_masterLink->m_seen = false;
    if (Active()) {
        m_masterValues = currentMasterValues();
        reopenWindow();
    }
}

void TTable::SetMasterFields(const QString& fields)
{
    m_masterFields = fields;
    if (Active() && m_masterSource) {
        m_masterValues = currentMasterValues();
        reopenWindow();
    }
}

QStringList TTable::IndexFieldList() const
{
    QStringList l;
    for (const OrderCol& c : m_order)
        if (!c.locator) l << c.name;
    return l;
}

// ---- open

std::vector<TDataSet::ColumnInfo> TTable::openSource()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    prepareTable();
    m_resolved = db.ResolveTableName(engineTableName());
    m_statisticsSeen = false;
    if (!db.IsKnownTable(m_resolved)) {
        // another program may have created it since the names were read
        db.InvalidateCatalog();
        m_resolved = db.ResolveTableName(engineTableName());
        if (!db.IsKnownTable(m_resolved)) throw EDatabaseError(QString(DbMsg::TableMissing).arg(NormalizeTableName(TableName)));
    }
    TFieldDefs defs;
    db.CachedTableDefs(m_resolved, defs, m_indexes);
    QStringList pk;
    for (const TIndexDef& ix : m_indexes)
        if (ix.IsPrimary()) pk = ix.FieldList();
    std::vector<ColumnInfo> cols;
    m_colNames.clear();
    for (const TFieldDef& d : defs) {
        ColumnInfo c;
        c.name = d.Name;
        c.type = d.DataType;
        c.size = d.Size;
        c.required = d.Required;
        c.primaryKey = pk.contains(d.Name, Qt::CaseInsensitive);
        cols.push_back(c);
        m_colNames << d.Name;
    }
    m_hasPk = !pk.isEmpty();
    m_stmts.clear();
    forgetKeptTexts();
    m_selectHead = "SELECT " + selectList() + " FROM " + db.TableRef(m_resolved);
    return cols;
}

void TTable::closeSource()
{
    m_stmts.clear();
    forgetKeptTexts();
    m_selectHead.clear();
    m_order.clear();
    ++m_orderSerial;
}

void TTable::forgetKeptTexts()
{
    m_keyReads.clear();
    m_updates.clear();
    m_inserts.clear();
    for (KeptText& k : m_reread) k = KeptText();
    m_delete = KeptText();
    m_baseKept = false;
}

QSqlQuery& TTable::keptStatement(KeptText& k)
{
    if (!k.q) {
        auto q = std::make_unique<QSqlQuery>(Database().Connection());
        q->setForwardOnly(true);
        if (!q->prepare(k.sql)) Database().raiseError(q->lastError(), k.sql);
        k.q = std::move(q);
    }
    return *k.q;
}

void TTable::fieldsReady()
{
    m_pkFields.clear();
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i).IsPrimaryKey && Fields(i).FieldKind == fkData) m_pkFields.push_back(i);
    noteUniqueFields();
    chooseOrder();
    m_masterValues = currentMasterValues();
    if (m_masterLink) m_masterLink->m_seen = true;
}

void TTable::chooseOrder()
{
    m_order.clear();
    ++m_orderSerial;
    QStringList names;
    int options = 0;
    bool unique = false;
    if (!m_indexName.isEmpty()) {
        const TIndexDef* found = nullptr;
        for (const TIndexDef& ix : m_indexes)
            if (ix.Name.compare(m_indexName, Qt::CaseInsensitive) == 0) found = &ix;
        if (!found) throw EDatabaseError(QStringLiteral("Indexul %1 nu exista in tabela %2").arg(m_indexName, m_resolved));
        names = found->FieldList();
        options = found->Options;
        unique = found->Options & (ixUnique | ixPrimary);
    } else if (!m_indexFieldNames.isEmpty()) {
        names = SplitFieldNames(m_indexFieldNames);
        // options of an index that starts with these fields
        for (const TIndexDef& ix : m_indexes) {
            QStringList f = ix.FieldList();
            if (f.size() < names.size()) continue;
            bool ok = true;
            for (int i = 0; i < names.size() && ok; ++i) ok = f[i].compare(names[i], Qt::CaseInsensitive) == 0;
            if (ok) {
                options = ix.Options & (ixCaseInsensitive | ixDescending);
                unique = (ix.Options & (ixUnique | ixPrimary)) && f.size() == names.size();
                break;
            }
        }
    } else {
        for (int i : m_pkFields) names << Fields(i).FieldName;
        unique = !names.isEmpty();
    }
    for (const QString& n : names) {
        TField& f = FieldByName(n);
        if (f.FieldKind != fkData) throw EDatabaseError(QStringLiteral("Campul %1 nu poate fi folosit pentru ordonare").arg(n));
        OrderCol c;
        c.name = f.FieldName;
        c.field = f.Index();
        c.desc = options & ixDescending;
        c.ci = (options & ixCaseInsensitive) && IsTextType(f.DataType);
        c.notNull = f.IsPrimaryKey;
        m_order.push_back(c);
    }
    if (!unique) {
        // Ties are broken so that the order is total (paging needs it).
        const bool pg = Database().Engine() == TEngine::PostgreSQL;
        if (pg && m_hasPk) {
            for (int i : m_pkFields) {
                bool present = false;
                for (const OrderCol& c : m_order)
                    if (c.field == i && !c.ci) present = true;
                if (present) continue;
                OrderCol c;
                c.name = Fields(i).FieldName;
                c.field = i;
                c.notNull = true;
                m_order.push_back(c);
            }
        } else {
            OrderCol c;
            c.name = locatorExpr();
            c.locator = true;
            c.notNull = true;
            m_order.push_back(c);
        }
    }
    m_orderText[0] = orderBy(false);
    m_orderText[1] = orderBy(true);
}

QString TTable::locatorExpr() const
{
    return Database().Engine() == TEngine::SQLite ? QStringLiteral("rowid") : QStringLiteral("ctid");
}

QString TTable::columnExpr(const OrderCol& c) const
{
    if (c.locator) return c.name;
    QString e = QuoteIdent(c.name);
    if (c.ci) e += Database().collationClause();
    return e;
}

QString TTable::selectList() const
{
    QStringList l;
    for (const QString& n : m_colNames) l << QuoteIdent(n);
    // the engine's row locator: SQLite's rowid always; PostgreSQL's ctid only for a table
    // without a primary key (the key finds the row otherwise), under a name of its own: a
    // column of the result named "ctid" would be what ORDER BY ctid sorts, as text
    // ("(0,10)" before "(0,2)"), while the pages seek on the row places themselves
    if (Database().Engine() == TEngine::SQLite) l << QStringLiteral("rowid");
    else if (!m_hasPk) l << QStringLiteral("ctid::text AS gp_row_place");
    return l.join(", ");
}

QString TTable::orderBy(bool reverse) const
{
    const bool pg = Database().Engine() == TEngine::PostgreSQL;
    QStringList parts;
    for (const OrderCol& c : m_order) {
        const bool desc = c.desc != reverse;
        QString p = columnExpr(c) + (desc ? " DESC" : " ASC");
        if (pg && !c.notNull) p += desc ? " NULLS LAST" : " NULLS FIRST";
        parts << p;
    }
    return parts.join(", ");
}

QVariant TTable::keyParam(int orderIndex, const QVariant& v) const
{
    const OrderCol& c = m_order[size_t(orderIndex)];
    if (c.locator) return v;
    return v;
}

QVariantList TTable::keyOf(const Row& row) const
{
    QVariantList k;
    for (const OrderCol& c : m_order) k << (c.locator ? row.loc.value(0) : row.v[size_t(c.field)]);
    return k;
}

// A condition selecting the records after (or before) a key in the dataset's order, on its
// first `count` columns; `inclusive` also takes the records equal on those columns.
TTable::Cond TTable::seekCond(const QVariantList& key, int count, bool after, bool inclusive) const
{
    Cond out;
    const bool pg = Database().Engine() == TEngine::PostgreSQL;
    count = std::min<int>(count, int(m_order.size()));
    if (count <= 0) {
        out.sql = inclusive ? "1=1" : "1=0";
        return out;
    }
    auto expr = [&](int i) {
        QString e = columnExpr(m_order[size_t(i)]);
        if (pg && m_order[size_t(i)].locator) e = "ctid";
        return e;
    };
    auto param = [&](int i, Cond& c) {
        c.params << key.value(i);
        return pg && m_order[size_t(i)].locator ? QStringLiteral("?::tid") : QStringLiteral("?");
    };
    // "later" in the order, for column i
    auto strict = [&](int i, Cond& c) -> QString {
        const OrderCol& oc = m_order[size_t(i)];
        const QVariant v = key.value(i);
        const bool forward = after != oc.desc;  // larger values wanted
        if (v.isNull()) {
            // NULL sorts before every value in ascending order
            return forward ? (oc.notNull ? "1=1" : expr(i) + " IS NOT NULL") : "1=0";
        }
        if (forward) return expr(i) + " > " + param(i, c);
        if (oc.notNull) return expr(i) + " < " + param(i, c);
        return "(" + expr(i) + " < " + param(i, c) + " OR " + expr(i) + " IS NULL)";
    };
    auto orEqual = [&](int i, Cond& c) -> QString {
        const OrderCol& oc = m_order[size_t(i)];
        const QVariant v = key.value(i);
        const bool forward = after != oc.desc;
        if (v.isNull()) return forward ? "1=1" : (oc.notNull ? "1=0" : expr(i) + " IS NULL");
        if (forward) return expr(i) + " >= " + param(i, c);
        if (oc.notNull) return expr(i) + " <= " + param(i, c);
        return "(" + expr(i) + " <= " + param(i, c) + " OR " + expr(i) + " IS NULL)";
    };
    auto equal = [&](int i, Cond& c) -> QString {
        const QVariant v = key.value(i);
        if (v.isNull()) return expr(i) + " IS NULL";
        return expr(i) + " = " + param(i, c);
    };
    std::function<QString(int, Cond&)> build = [&](int i, Cond& c) -> QString {
        if (i == count - 1) return inclusive ? orEqual(i, c) : strict(i, c);
        QString s = "(" + strict(i, c) + " OR (" + equal(i, c) + " AND ";
        s += build(i + 1, c) + "))";
        return s;
    };
    // Columns that are never NULL and run in one direction compare as one row value, which
    // both engines answer with a single index seek.
    int eligible = 0;
    while (eligible < count) {
        const OrderCol& oc = m_order[size_t(eligible)];
        if (!oc.notNull || oc.desc != m_order[0].desc || key.value(eligible).isNull()) break;
        ++eligible;
    }
    auto rowValue = [&](int k, bool incl, Cond& c) -> QString {
        const bool forward = after != m_order[0].desc;
        QStringList lhs, rhs;
        for (int i = 0; i < k; ++i) {
            lhs << expr(i);
            rhs << param(i, c);
        }
        return "(" + lhs.join(", ") + ") " + (forward ? (incl ? ">=" : ">") : (incl ? "<=" : "<")) + " (" + rhs.join(", ") + ")";
    };
    if (eligible == count && count > 1) {
        out.sql = rowValue(count, inclusive, out);
        return out;
    }
    // Otherwise a leading range on the first columns lets the engine seek in the index.
    Cond lead;
    QString leadSql = eligible >= 2 ? rowValue(eligible, true, lead) : (count > 1 ? orEqual(0, lead) : QString());
    Cond body;
    QString bodySql = build(0, body);
    if (!leadSql.isEmpty() && leadSql != "1=1") {
        out.sql = leadSql + " AND " + bodySql;
        out.params = lead.params + body.params;
    } else {
        out.sql = bodySql;
        out.params = body.params;
    }
    return out;
}

TTable::Cond TTable::eqCond(const QVariantList& values, int count) const
{
    Cond c;
    QStringList parts;
    for (int i = 0; i < count && i < int(m_order.size()); ++i) {
        const OrderCol& oc = m_order[size_t(i)];
        const QVariant v = values.value(i);
        if (v.isNull()) parts << columnExpr(oc) + " IS NULL";
        else {
            parts << columnExpr(oc) + " = ?";
            c.params << v;
        }
    }
    c.sql = parts.isEmpty() ? QStringLiteral("1=1") : parts.join(" AND ");
    return c;
}

TTable::Cond TTable::baseWhere() const
{
    Cond c;
    QStringList parts;
    if (m_masterSource && !m_masterFields.isEmpty()) {
        if (m_masterValues.size() == 1 && m_masterValues[0].toString() == QStringLiteral("\x01<none>")) {
            parts << "1=0";
        } else {
            QVariantList vals;
            for (int i = 0; i < m_masterValues.size() && i < int(m_order.size()); ++i) {
                const OrderCol& oc = m_order[size_t(i)];
                vals << (oc.locator ? m_masterValues[i] : Fields(oc.field).Coerce(m_masterValues[i]));
            }
            Cond e = eqCond(vals, int(vals.size()));
            parts << e.sql;
            c.params << e.params;
        }
    }
    if (m_rangeActive) {
        if (!m_rangeStart.isEmpty()) {
            Cond s = seekCond(m_rangeStart, int(m_rangeStart.size()), true, true);
            parts << s.sql;
            c.params << s.params;
        }
        if (!m_rangeEnd.isEmpty()) {
            Cond e = seekCond(m_rangeEnd, int(m_rangeEnd.size()), false, true);
            parts << e.sql;
            c.params << e.params;
        }
    }
    if (m_filtered && !m_filter.trimmed().isEmpty()) parts << "(" + Database().RewriteSQL(m_filter) + ")";
    c.sql = parts.join(" AND ");
    return c;
}

TTable::BaseState TTable::currentBaseState() const
{
    BaseState s;
    s.order = m_orderSerial;
    s.master = m_masterSource && !m_masterFields.isEmpty();
    if (s.master) s.masterValues = m_masterValues;
    s.range = m_rangeActive;
    if (s.range) {
        s.rangeStart = m_rangeStart;
        s.rangeEnd = m_rangeEnd;
    }
    s.filtered = m_filtered && !m_filter.trimmed().isEmpty();
    if (s.filtered) s.filter = m_filter;
    return s;
}

bool TTable::sameBaseState(const BaseState& a, const BaseState& b)
{
    // values compare with their type and NULL-ness: a NULL makes another condition text
    auto same = [](const QVariantList& x, const QVariantList& y) {
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (x[i].typeId() != y[i].typeId() || x[i].isNull() != y[i].isNull() || x[i] != y[i]) return false;
        return true;
    };
    return a.order == b.order && a.master == b.master && a.range == b.range && a.filtered == b.filtered &&
           a.filter == b.filter && same(a.masterValues, b.masterValues) && same(a.rangeStart, b.rangeStart) &&
           same(a.rangeEnd, b.rangeEnd);
}

// The base condition, kept while what it is built from stays the same. A filter's text is
// built again at every read (it goes through the catalog's names), and so is never kept.
const TTable::Cond& TTable::cachedBaseWhere()
{
    BaseState now = currentBaseState();
    if (m_baseKept && !now.filtered && sameBaseState(now, m_baseState)) return m_base;
    m_base = baseWhere();
    m_baseState = std::move(now);
    m_baseKept = true;
    ++m_baseSerial;
    m_keyReads.clear();  // their texts hold the old condition
    return m_base;
}

QString TTable::selectText(const Cond& base, const QString& where, bool reverse, int limit, bool lock) const
{
    QString sql = m_selectHead.isEmpty() ? "SELECT " + selectList() + " FROM " + Database().TableRef(m_resolved) : m_selectHead;
    if (!base.sql.isEmpty() && !where.isEmpty()) sql += " WHERE " + base.sql + " AND " + where;
    else if (!base.sql.isEmpty()) sql += " WHERE " + base.sql;
    else if (!where.isEmpty()) sql += " WHERE " + where;
    sql += " ORDER BY " + m_orderText[reverse ? 1 : 0];
    if (limit > 0) sql += " LIMIT " + QString::number(limit);
    if (lock) sql += " FOR UPDATE";
    return sql;
}

QSqlQuery& TTable::statement(const QString& sql)
{
    auto it = m_stmts.find(sql);
    if (it != m_stmts.end()) {
        it->second.lastUse = ++m_stmtTick;
        return *it->second.q;
    }
    auto q = std::make_unique<QSqlQuery>(Database().Connection());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) Database().raiseError(q->lastError(), sql);
    if (m_stmts.size() >= 64) {
        auto oldest = m_stmts.begin();
        for (auto i = m_stmts.begin(); i != m_stmts.end(); ++i)
            if (i->second.lastUse < oldest->second.lastUse) oldest = i;
        m_stmts.erase(oldest);
    }
    KeptStatement& k = m_stmts[sql];
    k.q = std::move(q);
    k.lastUse = ++m_stmtTick;
    return *k.q;
}

void TTable::bindExec(QSqlQuery& q, const QString& sql, const QVariantList& params)
{
    const bool sqlite = Database().IsSQLite();
    if (!sqlite && !params.isEmpty()) Database().PgPlanEachRun();
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        if (sqlite && v.typeId() == QMetaType::QDate) q.bindValue(i, v.toDate().toString(Qt::ISODate));
        else if (sqlite && v.typeId() == QMetaType::Bool) q.bindValue(i, v.toBool() ? 1 : 0);
        else q.bindValue(i, v);
    }
    if (!q.exec()) {
        QSqlError e = q.lastError();
        q.finish();
        Database().raiseError(e, sql);
    }
}

// A record from the values of the select list (`value(k)` gives column k).
template <class Value>
TDataSet::Row TTable::rowFrom(Value value) const
{
    Row r = makeRow();
    const int n = int(m_colNames.size());
    for (int k = 0; k < n; ++k) {
        const int fi = m_colField[size_t(k)];
        r.v[size_t(fi)] = FieldValueFromEngine(value(k), Fields(fi).DataType);
    }
    if (Database().Engine() == TEngine::SQLite || !m_hasPk) r.loc = {value(n)};
    r.readAt = Database().StateSerial();
    return r;
}

TDataSet::Row TTable::rowFromValues(const QVariantList& values) const
{
    return rowFrom([&](int k) { return values.value(k); });
}

TDataSet::Row TTable::rowFromQuery(QSqlQuery& q) const
{
    return rowFrom([&](int k) { return q.value(k); });
}

// A value of a PostgreSQL result as its field holds it: the common cases read straight
// from the server's text, the rest as Qt's driver and FieldValueFromEngine give them.
static QVariant pgFieldValue(const TPgRow& res, int c, TFieldType t)
{
    if (res.IsNull(c)) return {};
    // the server's type numbers: bool, int2, int4, name, text, float4, float8, bpchar,
    // varchar, date, numeric
    const unsigned type = res.ColumnType(c);
    const char* s = res.Text(c);
    const int len = res.Length(c);
    switch (t) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
        if (type == 25 || type == 1043 || type == 1042 || type == 19) return QString::fromUtf8(s, len);
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        if (type == 701 || type == 700 || type == 1700) {
            double d = 0;
            const auto [end, ec] = std::from_chars(s, s + len, d);
            if (ec == std::errc() && end == s + len) return d;
        }
        break;
    case ftInteger:
    case ftSmallint:
    case ftWord:
    case ftAutoInc:
        if (type == 23 || type == 21) {
            int i = 0;
            const auto [end, ec] = std::from_chars(s, s + len, i);
            if (ec == std::errc() && end == s + len) return i;
        }
        break;
    case ftBoolean:
        if (type == 16) return s[0] == 't';
        break;
    case ftDate:
        if (type == 1082 && len == 10 && s[4] == '-' && s[7] == '-') {
            int y = 0, m = 0, d = 0;
            if (std::from_chars(s, s + 4, y).ptr == s + 4 && std::from_chars(s + 5, s + 7, m).ptr == s + 7 &&
                std::from_chars(s + 8, s + 10, d).ptr == s + 10) {
                const QDate date(y, m, d);
                if (date.isValid()) return date;
            }
        }
        break;
    default: break;
    }
    return FieldValueFromEngine(res.Value(c), t);
}

// A record from a row of a PostgreSQL result read straight through the client library.
TDataSet::Row TTable::rowFromPg(const TPgRow& res, quint64 serial) const
{
    Row row = makeRow();
    const int n = int(m_colNames.size());
    for (int k = 0; k < n; ++k) {
        const int fi = m_colField[size_t(k)];
        row.v[size_t(fi)] = pgFieldValue(res, k, Fields(fi).DataType);
    }
    if (!m_hasPk) row.loc = {res.Value(n)};
    row.readAt = serial;
    return row;
}

// Runs a read on PostgreSQL planned for its own values (see fetchAfter), its rows read at once.
std::vector<TDataSet::Row> TTable::pgOwnPlanRead(const QString& sql, const QVariantList& params)
{
    TDatabase& db = Database();
    const quint64 serial = db.StateSerial();
    std::vector<Row> rows;
    const bool direct = db.PgReadRaw(sql, params, [&](const TPgRow& res) { rows.push_back(rowFromPg(res, serial)); });
    if (direct) return rows;
    QSqlQuery q = db.ExecRaw(sql, params);
    while (q.next()) rows.push_back(rowFromQuery(q));
    q.finish();
    return rows;
}

// PostgreSQL: a statement of the write path (key read, locking read, change) through the
// connection's statement kept by the client library (TDatabase::PgRunKept), its rows made
// records; the rows it changed, or nullopt (nothing run) when it goes through Qt's driver.
std::optional<int> TTable::pgKeptRun(const QString& sql, const QVariantList& params, std::vector<Row>* rows, bool planOnce)
{
    TDatabase& db = Database();
    if (db.Engine() != TEngine::PostgreSQL) return std::nullopt;
    if (!rows) return db.PgRunKept(sql, params, {}, planOnce);
    // (read at the state after the statement, as rowFromQuery takes it)
    return db.PgRunKept(
        sql, params, [&](const TPgRow& res) { rows->push_back(rowFromPg(res, db.StateSerial())); }, planOnce);
}

std::vector<TDataSet::Row> TTable::runSelect(const Cond& where, bool reverse, int limit, bool lock, bool ownPlan)
{
    const Cond& base = cachedBaseWhere();
    const QString sql = selectText(base, where.sql, reverse, limit, lock);
    const QVariantList params = base.params + where.params;
    std::vector<Row> rows;
    if ((params.isEmpty() || ownPlan) && Database().Engine() == TEngine::PostgreSQL) {
        // a statement without values runs at once, without a prepare round trip; one
        // with its own plan is planned for this run
        rows = pgOwnPlanRead(sql, params);
    } else {
        QSqlQuery& q = statement(sql);
        bindExec(q, sql, params);
        while (q.next()) rows.push_back(rowFromQuery(q));
        q.finish();
    }
    if (lock)
        for (Row& r : rows) r.locked = true;
    if (reverse) std::reverse(rows.begin(), rows.end());
    return rows;
}

// How many fields of an order a key names (its locator aside).
template <class Order> static int namedOrderFields(const Order& order)
{
    int named = 0;
    for (const auto& c : order)
        if (!c.locator) ++named;
    return named;
}

std::vector<TDataSet::Row> TTable::keyRead(const QVariantList& key, int count, int flags, int limit)
{
    const Cond& base = cachedBaseWhere();
    count = std::min(count, int(m_order.size()));
    KeyReadShape shape;
    shape.base = m_baseSerial;
    shape.count = count;
    shape.limit = limit;
    shape.flags = flags;
    for (int i = 0; i < count && i < 64; ++i)
        if (key.value(i).isNull()) shape.nulls |= quint64(1) << i;
    auto it = m_keyReads.find(shape);
    if (it == m_keyReads.end() || count > 64) {
        // The text depends on the key only by which values are NULL: built once from a key
        // whose values are their own places, its marks then name the value each one takes.
        QVariantList places;
        for (int i = 0; i < count; ++i) places << (key.value(i).isNull() ? QVariant() : QVariant(i));
        const Cond c = (flags & krEqual) ? eqCond(places, count) : seekCond(places, count, flags & krAfter, flags & krInclusive);
        KeptText k;
        k.sql = selectText(base, c.sql, flags & krReverse, limit, flags & krLock);
        for (const QVariant& p : c.params) k.keyIndex.push_back(p.toInt());
        if (m_keyReads.size() >= 32) m_keyReads.clear();
        it = m_keyReads.insert_or_assign(shape, std::move(k)).first;
    }
    KeptText& k = it->second;
    QVariantList params = base.params;
    for (int i : k.keyIndex) params << key.value(i);
    std::vector<Row> rows;
    TDatabase& db = Database();
    // the one record a key on every field of the order names: planned once (a shorter key's
    // first record is planned for its values, as seeks are)
    const bool oneNamed = (flags & krEqual) && limit == 1 && count >= namedOrderFields(m_order);
    if (limit == 1 && db.IsSQLite()) {
        // one record: through the engine's own kept statement (Qt would describe every
        // column again at each run)
        const QVariantList v = db.FirstRowRaw(k.sql, params);
        if (!v.isEmpty()) rows.push_back(rowFromValues(v));
    } else if ((flags & krOwnPlan) && db.Engine() == TEngine::PostgreSQL) {
        // a long read: planned for this key, not by the kept statement's plan for any key
        rows = pgOwnPlanRead(k.sql, params);
    } else if (!pgKeptRun(k.sql, params, &rows, oneNamed)) {
        QSqlQuery& q = keptStatement(k);
        bindExec(q, k.sql, params);
        while (q.next()) rows.push_back(rowFromQuery(q));
        q.finish();
    }
    if (flags & krLock)
        for (Row& r : rows) r.locked = true;
    if (flags & krReverse) std::reverse(rows.begin(), rows.end());
    return rows;
}

void TTable::loadFirst(bool fromEnd)
{
    std::vector<Row> rows = prepareRows(runSelect({}, fromEnd, PageSize));
    // a short page holds every record (filtered-out records aside, which FetchForward skips)
    setWindow(std::move(rows), fromEnd ? PageSize : 0, true, true);
    if (!m_buf.empty()) {
        // the raw page was full: there may be more
        m_startKnown = m_endKnown = true;
        if (int(m_buf.size()) >= PageSize || m_filtered) {
            if (fromEnd) m_startKnown = false;
            else m_endKnown = false;
        }
        m_cur = fromEnd ? int(m_buf.size()) - 1 : 0;
    } else if (m_filtered && OnFilterRecord) {
        // the first page was filtered out entirely: look further
        std::vector<Row> raw = runSelect({}, fromEnd, PageSize);
        if (!raw.empty()) {
            m_buf.clear();
            m_buf.push_back(raw.front());
            m_startKnown = m_endKnown = false;
            if (fromEnd) FetchBackward(PageSize); else FetchForward(PageSize);
            m_buf.erase(m_buf.begin() + (fromEnd ? int(m_buf.size()) - 1 : 0));
            if (!fromEnd) m_startKnown = true; else m_endKnown = true;
            if (m_buf.empty()) resetWindow();
            else {
                m_cur = fromEnd ? int(m_buf.size()) - 1 : 0;
                m_bof = m_eof = false;
            }
        }
    }
}

// The next pages of a read go on from the last row held, each an index seek "after this
// key, in key order, n rows". On PostgreSQL two things can turn that seek into the whole
// table read and sorted, for every page of a long read (a scan of 100,000 rows took 7-10
// times the plain read): a statement kept prepared gets, after a few runs, one plan for
// any key (so it is planned for each page's key), and a table the server has never
// counted (filled moments ago, or a temporary answer table, which autovacuum never visits)
// is guessed from its file size with wide rows (so it is analysed before the first long
// page). A page of a grid's size stays on the kept statement: for so few rows the plan
// for any key is the index too.
std::vector<TDataSet::Row> TTable::fetchAfter(const Row& anchor, int n)
{
    const bool longRead = n > PageSize;
    if (longRead) ensureStatistics();
    return keyRead(keyOf(anchor), int(m_order.size()), krAfter | (longRead ? krOwnPlan : 0), n);
}

std::vector<TDataSet::Row> TTable::fetchBefore(const Row& anchor, int n)
{
    const bool longRead = n > PageSize;
    if (longRead) ensureStatistics();
    return keyRead(keyOf(anchor), int(m_order.size()), krReverse | (longRead ? krOwnPlan : 0), n);
}

void TTable::ensureStatistics()
{
    if (m_statisticsSeen) return;
    m_statisticsSeen = true;
    TDatabase& db = Database();
    if (db.Engine() != TEngine::PostgreSQL) return;
    const QString ref = db.TableRef(m_resolved);
    // (a negative count: never vacuumed nor analysed)
    const QVariant rows = db.ScalarRaw("SELECT c.\"reltuples\" FROM pg_class c WHERE c.oid = to_regclass(?)", {ref});
    if (rows.isValid() && !rows.isNull() && rows.toDouble() < 0) {
        // changes no data (so the rows held stay current): straight to the connection; a
        // refusal (not the table's owner) only leaves the guess
        QSqlQuery q(db.Connection());
        q.exec("ANALYZE " + ref);
    }
}

void TTable::resyncAt(const Row& row, bool exact)
{
    const int n = std::max(SeekFetch, 2);
    std::vector<Row> rows = prepareRows(keyRead(keyOf(row), int(m_order.size()), krAfter | krInclusive, n));
    if (rows.empty()) {
        loadFirst(true);
        return;
    }
    const bool full = int(rows.size()) >= n;
    setWindow(std::move(rows), 0, false, !full && !m_filtered);
}

void TTable::reopenWindow()
{
    if (!Active()) return;
    loadFirst(false);
    dataEvent(deDataSetChange);
}

int TTable::countRecords()
{
    QString sql = "SELECT COUNT(*) FROM " + Database().TableRef(m_resolved);
    const Cond& base = cachedBaseWhere();
    if (!base.sql.isEmpty()) sql += " WHERE " + base.sql;
    QSqlQuery& q = statement(sql);
    bindExec(q, sql, base.params);
    int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n;
}

int TTable::recNoOf(const Row& row)
{
    Cond before = seekCond(keyOf(row), int(m_order.size()), false, false);
    QString sql = "SELECT COUNT(*) FROM " + Database().TableRef(m_resolved);
    const Cond& base = cachedBaseWhere();
    QStringList conds;
    QVariantList params;
    if (!base.sql.isEmpty()) {
        conds << base.sql;
        params << base.params;
    }
    conds << before.sql;
    params << before.params;
    sql += " WHERE " + conds.join(" AND ");
    QSqlQuery& q = statement(sql);
    bindExec(q, sql, params);
    int n = q.next() ? q.value(0).toInt() : 0;
    q.finish();
    return n + 1;
}

// ---- keys

QVariantList TTable::coerceKey(const QVariantList& values) const
{
    QVariantList out;
    for (int i = 0; i < values.size() && i < int(m_order.size()); ++i) {
        const OrderCol& oc = m_order[size_t(i)];
        out << (oc.locator ? values[i] : Fields(oc.field).Coerce(values[i]));
    }
    return out;
}

// A table that has edited a record in the PostgreSQL transaction in progress is taken to
// seek the records it will edit next: its key search reads the one record it lands on with
// the record's lock, as Edit would, so that Edit needs no second read of it (the lock holds
// it as read until the transaction ends). Other tables, and a table outside a transaction,
// seek without locking anything.
bool TTable::lockingSeek() const
{
    const TDatabase& db = Database();
    return db.Engine() == TEngine::PostgreSQL && m_editedInTx != 0 && m_editedInTx == db.TransactionNumber() &&
           !m_filtered && CanModify();
}

bool TTable::FindKey(const QVariantList& values)
{
    checkActive();
    CheckBrowseMode();
    QVariantList key = coerceKey(values);
    const int n = int(key.size());
    // One read. A key on every field of the order (or a search with the lock) reads the
    // record it names alone; a shorter key reads its first record and the records after it.
    // A record a filter handler turns away needs the ones after it too.
    const bool lock = lockingSeek();
    const bool exact = lock || (n >= namedOrderFields(m_order) && !(m_filtered && OnFilterRecord));
    const int pageN = exact ? 1 : SeekFetch;
    std::vector<Row> rows =
        prepareRows(exact ? keyRead(key, n, krEqual | (lock ? krLock : 0), 1) : keyRead(key, n, krAfter | krInclusive, pageN));
    if (rows.empty()) return false;
    // the first record must match the key exactly
    {
        const Row& r = rows.front();
        for (int i = 0; i < n; ++i) {
            const OrderCol& oc = m_order[size_t(i)];
            QVariant have = oc.locator ? r.loc.value(0) : r.v[size_t(oc.field)];
            QVariant want = key[i];
            bool eq;
            if (have.isNull() || want.isNull()) eq = have.isNull() && want.isNull();
            else if (oc.ci) eq = RomanianCompareVariant(have, want) == 0;
            else if (have.typeId() == QMetaType::Double || want.typeId() == QMetaType::Double) eq = have.toDouble() == want.toDouble();
            else eq = have == want;
            if (!eq) return false;
        }
    }
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    const bool full = int(rows.size()) >= pageN;
    setWindow(std::move(rows), 0, false, !full && !m_filtered);
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
    return true;
}

void TTable::FindNearest(const QVariantList& values)
{
    checkActive();
    CheckBrowseMode();
    QVariantList key = coerceKey(values);
    if (BeforeScroll) BeforeScroll(*this);
    const int before = m_cur;
    const int pageN = SeekFetch;
    std::vector<Row> rows = prepareRows(keyRead(key, int(key.size()), krAfter | krInclusive, pageN));
    if (rows.empty()) loadFirst(true);
    else {
        const bool full = int(rows.size()) >= pageN;
        setWindow(std::move(rows), 0, false, !full && !m_filtered);
    }
    if (AfterScroll) AfterScroll(*this);
    dataEvent(deDataSetScroll, nullptr, m_cur - before);
}

void TTable::SetKey()
{
    openKeyBuffer(kkKey);
}

void TTable::EditKey()
{
    checkActive();
    CheckBrowseMode();
    m_keyKind = kkKey;
    if (m_keyBuf.size() != m_fields.size()) {
        m_keyBuf.assign(m_fields.size(), QVariant());
        m_keyAssigned.assign(m_fields.size(), false);
    }
    m_state = dsSetKey;
    dataEvent(deUpdateState);
}

QVariantList TTable::keyFromBuffer() const
{
    QVariantList vals;
    for (const OrderCol& c : m_order) {
        if (c.locator || size_t(c.field) >= m_keyAssigned.size() || !m_keyAssigned[size_t(c.field)]) break;
        vals << m_keyBuf[size_t(c.field)];
    }
    return vals;
}

bool TTable::GotoKey()
{
    QVariantList vals = keyFromBuffer();
    if (m_state == dsSetKey) {
        m_state = dsBrowse;
        dataEvent(deUpdateState);
    }
    return FindKey(vals);
}

void TTable::GotoNearest()
{
    QVariantList vals = keyFromBuffer();
    if (m_state == dsSetKey) {
        m_state = dsBrowse;
        dataEvent(deUpdateState);
    }
    FindNearest(vals);
}

void TTable::stashKeyBuffer()
{
    if (m_state != dsSetKey) return;
    if (m_keyKind == kkRangeStart) {
        m_rangeStartBuf = m_keyBuf;
        m_rangeStartSet = m_keyAssigned;
    } else if (m_keyKind == kkRangeEnd) {
        m_rangeEndBuf = m_keyBuf;
        m_rangeEndSet = m_keyAssigned;
    }
}

void TTable::SetRangeStart()
{
    openKeyBuffer(kkRangeStart);
}

void TTable::SetRangeEnd()
{
    openKeyBuffer(kkRangeEnd);
}

void TTable::openKeyBuffer(KeyKind kind)
{
    checkActive();
    if (kind == kkKey) {
        CheckBrowseMode();
    } else {
        // The bounds of a range are set one after the other: the first one is kept.
        if (m_state != dsSetKey) CheckBrowseMode();
        stashKeyBuffer();
    }
    m_keyKind = kind;
    m_keyBuf.assign(m_fields.size(), QVariant());
    m_keyAssigned.assign(m_fields.size(), false);
    m_state = dsSetKey;
    dataEvent(deUpdateState);
}

void TTable::ApplyRange()
{
    stashKeyBuffer();
    if (m_state == dsSetKey) {
        m_state = dsBrowse;
        dataEvent(deUpdateState);
    }
    auto collect = [&](const std::vector<QVariant>& buf, const std::vector<bool>& set) {
        QVariantList vals;
        for (const OrderCol& c : m_order) {
            if (c.locator || size_t(c.field) >= set.size() || !set[size_t(c.field)]) break;
            vals << buf[size_t(c.field)];
        }
        return vals;
    };
    SetRange(collect(m_rangeStartBuf, m_rangeStartSet), collect(m_rangeEndBuf, m_rangeEndSet));
}

void TTable::SetRange(const QVariantList& start, const QVariantList& end)
{
    checkActive();
    CheckBrowseMode();
    m_rangeStart = coerceKey(start);
    m_rangeEnd = coerceKey(end);
    m_rangeActive = true;
    reopenWindow();
}

void TTable::CancelRange()
{
    if (!m_rangeActive) return;
    m_rangeActive = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (Active()) {
        CheckBrowseMode();
        reopenWindow();
    }
}

void TTable::beforeNewRecord(Row& row)
{
    if (!m_masterSource || m_masterFields.isEmpty()) return;
    TDataSet* m = m_masterSource->DataSet();
    if (!m || !m->Active()) return;
    const QStringList mf = SplitFieldNames(m_masterFields);
    for (int i = 0; i < mf.size() && i < int(m_order.size()); ++i) {
        const OrderCol& oc = m_order[size_t(i)];
        if (oc.locator) break;
        row.v[size_t(oc.field)] = Fields(oc.field).Coerce(m->FieldByName(mf[i]).Value());
    }
}

// ---- writes

// Where a record is: SQLite's rowid; on PostgreSQL the primary key, or the ctid of a table
// without one.
QString TTable::locateSql() const
{
    if (Database().Engine() == TEngine::SQLite) return QStringLiteral("rowid = ?");
    if (!m_hasPk) return QStringLiteral("ctid = ?::tid");
    QStringList parts;
    for (int i : m_pkFields) parts << QuoteIdent(Fields(i).FieldName) + " = ?";
    return parts.join(" AND ");
}

QVariantList TTable::locateParams(const Row& row) const
{
    QVariantList params;
    if (Database().Engine() == TEngine::SQLite || !m_hasPk) params << row.loc.value(0);
    else
        for (int i : m_pkFields) params << Fields(i).Coerce(row.v[size_t(i)]);
    return params;
}

TTable::Cond TTable::locateCond(const Row& row) const
{
    return Cond{locateSql(), locateParams(row)};
}

bool TTable::writeMayBreakKey(const Row& row, const Row& old) const
{
    auto changed = [&](int fi) {
        const QVariant& a = row.v[size_t(fi)];
        const QVariant& b = old.v[size_t(fi)];
        return a.isNull() != b.isNull() || (!a.isNull() && a != b);
    };
    if (!m_hasPk || m_uniqueFields.empty()) return true;
    for (int i : m_uniqueFields)
        if (i < 0 || changed(i)) return true;
    return false;
}

void TTable::noteUniqueFields()
{
    m_uniqueFields = m_pkFields;
    for (const TIndexDef& ix : m_indexes) {
        if (!(ix.Options & (ixUnique | ixPrimary))) continue;
        for (const QString& name : ix.Fields.split(';', Qt::SkipEmptyParts)) {
            const TField* f = FindField(name.trimmed());
            m_uniqueFields.push_back(f ? f->Index() : -1);  // -1: a column without a field, taken as changed
        }
    }
}

bool TTable::rereadRow(Row& row)
{
    // SQLite's write transaction holds the whole database: a record read inside it with
    // no change made since is as the database holds it.
    TDatabase& db = Database();
    if (db.IsSQLite() && db.InTransaction() && row.readAt != 0 && row.readAt == db.StateSerial()) return true;
    // A record read with its lock in this transaction, with no change made since, is as
    // the database holds it on PostgreSQL too (a rolled-back savepoint, which gives up
    // locks, moves the state number on).
    if (row.locked && db.InTransaction() && row.readAt != 0 && row.readAt == db.StateSerial()) return true;
    // Inside a transaction the record is locked as it is read (SQLite's write transaction
    // already holds the whole database), so a concurrent writer waits instead of failing.
    const bool lock = !db.IsSQLite() && db.InTransaction();
    KeptText& k = m_reread[lock ? 1 : 0];
    if (k.sql.isEmpty()) k.sql = m_selectHead + " WHERE " + locateSql() + (lock ? " FOR UPDATE" : "");
    const QVariantList params = locateParams(row);
    std::optional<Row> fresh;
    std::vector<Row> read;
    if (db.IsSQLite()) {
        const QVariantList v = db.FirstRowRaw(k.sql, params);
        if (!v.isEmpty()) fresh = rowFromValues(v);
    } else if (pgKeptRun(k.sql, params, &read, true)) {
        if (!read.empty()) fresh = std::move(read.front());
    } else {
        QSqlQuery& q = keptStatement(k);
        bindExec(q, k.sql, params);
        if (q.next()) fresh = rowFromQuery(q);
        q.finish();
    }
    if (!fresh) return false;
    for (size_t c = 0; c < m_colField.size(); ++c) row.v[size_t(m_colField[c])] = fresh->v[size_t(m_colField[c])];
    row.loc = fresh->loc;
    row.readAt = fresh->readAt;
    row.locked = lock;
    return true;
}

void TTable::insertRow(Row& row)
{
    TDatabase& db = Database();
    db.NoteWrite();
    const bool pg = db.Engine() == TEngine::PostgreSQL;
    const size_t n = size_t(m_colNames.size());
    QByteArray shape(qsizetype(n), '\0');  // per column: 1 when left to the engine (a blank autoincrement)
    QVariantList params;
    bool hasAuto = false;
    for (size_t k = 0; k < n; ++k) {
        const TField& f = Fields(m_colField[k]);
        const QVariant& v = row.v[size_t(f.Index())];
        if (f.DataType == ftAutoInc) {
            hasAuto = true;
            if (v.isNull()) {
                shape[qsizetype(k)] = 1;
                continue;
            }
        }
        params << v;
    }
    auto it = m_inserts.find(shape);
    if (it == m_inserts.end()) {
        QStringList cols, marks;
        for (size_t k = 0; k < n; ++k) {
            if (shape[qsizetype(k)]) continue;
            cols << QuoteIdent(Fields(m_colField[k]).FieldName);
            marks << "?";
        }
        KeptText t;
        t.sql = "INSERT INTO " + db.TableRef(m_resolved) +
                (cols.isEmpty() ? QStringLiteral(" DEFAULT VALUES") : " (" + cols.join(", ") + ") VALUES (" + marks.join(", ") + ")");
        if (pg) t.sql += " RETURNING " + selectList();
        if (m_inserts.size() >= 64) m_inserts.clear();
        it = m_inserts.emplace(shape, std::move(t)).first;
    }
    const QString& sql = it->second.sql;
    // the record as the engine stored it (numbered, defaults): its values and its locator
    auto take = [&](const Row& fresh) {
        if (fresh.v.size() == row.v.size())
            for (size_t k = 0; k < m_colField.size(); ++k) row.v[size_t(m_colField[k])] = fresh.v[size_t(m_colField[k])];
        row.loc = fresh.loc;
    };
    std::vector<Row> stored;
    if (pg && pgKeptRun(sql, params, &stored, true)) {
        if (!stored.empty()) take(stored.front());
        return;
    }
    QSqlQuery& q = keptStatement(it->second);
    bindExec(q, sql, params);
    if (pg) {
        if (q.next()) take(rowFromQuery(q));
        q.finish();
    } else {
        QVariant id = q.lastInsertId();
        q.finish();
        row.loc = {id};
        if (hasAuto) rereadRow(row);
    }
}

void TTable::updateRow(Row& row, const Row& old)
{
    TDatabase& db = Database();
    // The record must still hold what this program read: otherwise another program changed
    // it meanwhile and writing would lose that change. Every column but memos and blobs is
    // checked against the value read, unless the record cannot have changed since: read
    // inside the transaction in progress with nothing changed through the connection since,
    // and held since by SQLite's write transaction or by the record's PostgreSQL lock.
    const bool asRead = db.InTransaction() && old.readAt != 0 && old.readAt == db.StateSerial() && (db.IsSQLite() || old.locked);
    db.NoteWrite();
    const bool pg = db.Engine() == TEngine::PostgreSQL;
    auto checked = [asRead](const TField& f) {
        return !asRead && f.DataType != ftMemo && f.DataType != ftBlob && f.DataType != ftGraphic;
    };
    const size_t n = size_t(m_colNames.size());
    QByteArray shape(qsizetype(n) + 1, '\0');  // per column: 1 changed, 2 read as NULL; last: unchecked
    shape[qsizetype(n)] = asRead ? 1 : 0;
    QVariantList params, checkParams;
    for (size_t k = 0; k < n; ++k) {
        const TField& f = Fields(m_colField[k]);
        const QVariant& nv = row.v[size_t(f.Index())];
        const QVariant& ov = old.v[size_t(f.Index())];
        if (nv.isNull() != ov.isNull() || (!nv.isNull() && nv != ov)) {
            shape[qsizetype(k)] = 1;
            params << nv;
        }
        if (!checked(f)) continue;
        if (ov.isNull()) shape[qsizetype(k)] = char(shape[qsizetype(k)] | 2);
        else checkParams << ov;
    }
    if (params.isEmpty()) return;
    auto it = m_updates.find(shape);
    if (it == m_updates.end()) {
        QStringList sets, checks;
        for (size_t k = 0; k < n; ++k) {
            const TField& f = Fields(m_colField[k]);
            const QString col = QuoteIdent(f.FieldName);
            if (shape[qsizetype(k)] & 1) sets << col + " = ?";
            if (checked(f)) checks << col + ((shape[qsizetype(k)] & 2) ? QStringLiteral(" IS NULL") : QStringLiteral(" = ?"));
        }
        KeptText t;
        t.sql = "UPDATE " + db.TableRef(m_resolved) + " SET " + sets.join(", ") + " WHERE " + locateSql();
        if (!checks.isEmpty()) t.sql += " AND " + checks.join(" AND ");
        if (pg && !m_hasPk) t.sql += " RETURNING ctid::text";
        if (m_updates.size() >= 64) m_updates.clear();
        it = m_updates.emplace(shape, std::move(t)).first;
    }
    params << locateParams(old) << checkParams;
    const QString& sql = it->second.sql;
    int affected;
    if (!pg) {
        affected = db.ExecCountedRaw(sql, params);
        if (affected == 0) throw EDatabaseError(DbMsg::RecordChanged);
        return;
    }
    // (the record named by its key, or by its place: planned once)
    if (const std::optional<int> n = m_hasPk ? pgKeptRun(sql, params, nullptr, true)
                                             : db.PgRunKept(
                                                   sql, params,
                                                   [&](const TPgRow& res) {
                                                       row.loc = {res.Value(0)};  // (RETURNING the record's new place)
                                                   },
                                                   true)) {
        if (*n == 0) throw EDatabaseError(DbMsg::RecordChanged);
        return;
    }
    QSqlQuery& q = keptStatement(it->second);
    bindExec(q, sql, params);
    if (!m_hasPk) {
        affected = 0;
        while (q.next()) {
            ++affected;
            row.loc = {q.value(0)};
        }
    } else {
        affected = q.numRowsAffected();
    }
    q.finish();
    if (affected == 0) throw EDatabaseError(DbMsg::RecordChanged);
}

void TTable::deleteRow(const Row& row)
{
    Database().NoteWrite();
    if (m_delete.sql.isEmpty()) m_delete.sql = "DELETE FROM " + Database().TableRef(m_resolved) + " WHERE " + locateSql();
    const QVariantList params = locateParams(row);
    if (pgKeptRun(m_delete.sql, params, nullptr, true)) return;
    QSqlQuery& q = keptStatement(m_delete);
    bindExec(q, m_delete.sql, params);
    q.finish();
}

// ---- locate, bookmarks

bool TTable::locateRow(const QString& keyFields, const QVariantList& values, int options, Row& found)
{
    TDatabase& db = Database();
    QStringList names = SplitFieldNames(keyFields);
    QStringList parts;
    QVariantList params;
    for (int i = 0; i < names.size(); ++i) {
        TField& f = FieldByName(names[i]);
        if (f.FieldKind != fkData) return TDataSet::locateRow(keyFields, values, options, found);
        const QString col = QuoteIdent(f.FieldName);
        QVariant v = values.value(i);
        const bool text = IsTextType(f.DataType);
        const bool blank = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        if (blank) {
            parts << (text ? BlankCondition(col) : (IsNumericType(f.DataType) && f.IsPrimaryKey ? col + " = 0" : col + " IS NULL"));
            continue;
        }
        if (text) {
            QString s = v.toString();
            if (options & loPartialKey) {
                QString lhs = "substr(" + col + ", 1, " + QString::number(s.size()) + ")";
                parts << lhs + ((options & loCaseInsensitive) ? db.collationClause() : QString()) + " = ?";
            } else {
                parts << col + ((options & loCaseInsensitive) ? db.collationClause() : QString()) + " = ?";
            }
            params << s;
        } else {
            parts << col + " = ?";
            params << f.Coerce(v);
        }
    }
    Cond where;
    where.sql = parts.join(" AND ");
    where.params = params;
    std::vector<Row> rows = runSelect(where, false, m_filtered && OnFilterRecord ? 0 : 1);
    for (Row& r : rows) {
        computeCalcFields(r);
        if (acceptRow(r)) {
            found = r;
            return true;
        }
    }
    return false;
}

TBookmark TTable::bookmarkOf(const Row& row) const
{
    TBookmark b;
    b.Key = keyOf(row);
    b.Key << row.loc.value(0);
    b.Valid = true;
    return b;
}

bool TTable::rowOfBookmark(const TBookmark& b, Row& row)
{
    Row r = makeRow();
    r.loc = {b.Key.value(int(m_order.size()))};
    for (size_t i = 0; i < m_order.size(); ++i)
        if (!m_order[i].locator) r.v[size_t(m_order[i].field)] = b.Key.value(int(i));
    // the record must still exist
    Cond c = eqCond(keyOf(r), int(m_order.size()));
    std::vector<Row> rows = runSelect(c, false, 1);
    if (rows.empty()) return false;
    row = rows.front();
    return true;
}

// ---- table operations

bool TTable::Exists()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    return db.TableExists(TableName);
}

void TTable::CreateTable()
{
    TDatabase& db = Database();
    if (!db.Connected()) db.Open();
    db.CreateTable(NormalizeTableName(TableName), FieldDefs, IndexDefs);
}

void TTable::DeleteTable()
{
    if (Active()) Close();
    Database().DropTable(TableName);
}

void TTable::EmptyTable()
{
    TDatabase& db = Database();
    db.ExecRaw("DELETE FROM " + db.TableRef(engineTableName()));
    if (Active()) reopenWindow();
}

void TTable::AddIndex(const QString& name, const QString& fields, int options)
{
    Database().AddIndex(TableName, TIndexDef(name, fields, options));
    if (Active()) {
        m_indexes = Database().GetIndexDefs(m_resolved);
        noteUniqueFields();
    }
}

void TTable::DeleteIndex(const QString& name)
{
    Database().DropIndex(TableName, name);
    if (Active()) {
        m_indexes = Database().GetIndexDefs(m_resolved);
        noteUniqueFields();
    }
}

int TTable::PrepareRefresh()
{
    // Every read goes to the database, and no read transaction is left open between
    // reads, so the next Refresh sees what other programs committed.
    return 0;
}
