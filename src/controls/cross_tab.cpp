#include "controls/cross_tab.h"

#include "controls/collections.h"
#include "controls/wait_cursor.h"
#include "platform/core/formats.h"
#include "platform/db/bulk_insert.h"
#include "platform/db/collation_core.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <set>

namespace {

bool isDateKind(TFieldType t) { return t == ftDate || t == ftDateTime; }
bool isTextKind(TFieldType t) { return t == ftString; }

// Types a cross-tab can group by and write: text, whole numbers the engines read as such,
// floating numbers, dates. Everything else (memo, Boolean, binary kinds, time, BCD,
// auto-increment, and types the engines know but this table layer does not) is refused.
bool appropriate(TFieldType t)
{
    switch (t) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency:
    case ftDate: case ftDateTime:
        return true;
    default:
        return false;
    }
}

TDatabase& mainOf(TDatabase& db) { return db.IsPrivate() && db.MainDatabase() ? *db.MainDatabase() : db; }

QString dateTimeLabel(const QDateTime& v)
{
    return v.time() == QTime(0, 0) ? DateToStr(v.date()) : FormatDateTime(QStringLiteral("ddddd hh:nn:ss"), v);
}

double numberKey(const QVariant& v, TFieldType t)
{
    const QVariant c = FieldValueFromEngine(v, t);
    if (t == ftDate) return double(c.toDate().toJulianDay());
    if (t == ftDateTime) return double(c.toDateTime().toMSecsSinceEpoch());
    return c.toDouble();
}

QString numberLabel(double key, TFieldType t)
{
    if (t == ftDate) return DateToStr(QDate::fromJulianDay(qint64(key)));
    if (t == ftDateTime) return dateTimeLabel(QDateTime::fromMSecsSinceEpoch(qint64(key)));
    return FloatToStr(key);
}

// The shortest text that reads back as exactly this number, with the program's separator.
QString exactNumberLabel(double v)
{
    QString s = QString::number(v, 'g', 17);
    const QChar sep = FormatSettings().DecimalSeparator;
    if (sep != '.') s.replace('.', sep);
    return s;
}

struct SourceField {
    QString name;  // as stored
    TFieldType type = ftString;
    int size = 0;
};

}  // namespace

TCrossTab::TCrossTab()
{
    DatabaseName.clear();
    TableName = QStringLiteral("CROSSTAB");
}

TCrossTab::~TCrossTab() = default;

void TCrossTab::SetSourceDBName(const QString& name)
{
    m_sourceDBName = name;
    if (DatabaseName.isEmpty()) DatabaseName = name;
}

QString TCrossTab::GetColLabel(int index) const
{
    if (index < 0 || index >= ColCount()) throw ECrossTab(QStringLiteral("Column index out of range: %1").arg(index));
    return m_cols[size_t(index)].label;
}

QString TCrossTab::ValueFieldName(int j, int c) const
{
    if (j < 0 || j >= int(m_valueNames.size()) || c < 0 || c >= ColCount())
        throw ECrossTab(QStringLiteral("Crosstab field out of range: %1, %2").arg(j).arg(c));
    return m_valueNames[size_t(j)] + FieldSeparator + m_cols[size_t(c)].fieldLabel;
}

TField& TCrossTab::ColumnField(int j, int c) const
{
    return FieldByName(ValueFieldName(j, c));
}

QString TCrossTab::TableRef() const
{
    checkActive();
    return Database().TableRef(ResolvedTableName());
}

int TCrossTab::ColIndexOf(const QVariant& value) const
{
    const TFieldType t = TFieldType(m_colType);
    if (value.isNull() || !value.isValid() || (isTextKind(t) && value.toString().isEmpty())) return m_blankIndex;
    if (isTextKind(t)) {
        auto it = m_textIndex.find(value.toString());
        return it == m_textIndex.end() ? -1 : it->second;
    }
    auto it = m_numIndex.find(numberKey(value, t));
    return it == m_numIndex.end() ? -1 : it->second;
}

void TCrossTab::prepareTable()
{
    TWaitCursor wait;
    buildCrossTab();
}

void TCrossTab::buildCrossTab()
{
    m_cols.clear();
    m_textIndex.clear();
    m_numIndex.clear();
    m_blankIndex = -1;
    m_rowLabelCount = 0;
    m_valueFieldCount = 0;
    m_valueNames.clear();

    // ---- the source and its fields
    TDatabase* srcDbp = Session().FindDatabase(m_sourceDBName.isEmpty() ? QStringLiteral("TSTOCK") : m_sourceDBName);
    if (!srcDbp) throw EDatabaseError(QString(DbMsg::CannotConnect).arg(m_sourceDBName));
    TDatabase& srcDb = *srcDbp;
    if (!srcDb.Connected()) srcDb.Open();
    TDatabase& db = mainOf(srcDb);
    const bool pg = db.Engine() == TEngine::PostgreSQL;
    QString srcRef;
    TFieldDefs srcDefs;
    if (!SourceQuery.isEmpty()) {
        srcRef = "(" + SourceQuery + ") " + QuoteIdent(QStringLiteral("S"));
        srcDefs = SourceFields;
    } else {
        const QString srcName = srcDb.ResolveTableName(SourceTable);
        if (!srcDb.TableExists(srcName)) throw EDatabaseError(QString(DbMsg::TableMissing).arg(NormalizeTableName(SourceTable)));
        srcRef = srcDb.TableRef(srcName);
        srcDefs = srcDb.GetFieldDefs(srcName);
    }

    auto field = [&](const QString& name) {
        for (const TFieldDef& d : srcDefs)
            if (d.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) {
                if (!appropriate(d.DataType)) throw ECrossTab(QString(CrossTabMsg::InappropriateField).arg(name));
                return SourceField{d.Name, d.DataType, d.Size};
            }
        throw ECrossTab(QString(CrossTabMsg::AbsentField).arg(name));
    };

    const SourceField col = field(ColLabelField);
    m_colType = col.type;
    std::vector<SourceField> rows, values;
    for (const QString& n : SplitFieldNames(RowLabelFields)) rows.push_back(field(n));
    for (const QString& n : SplitFieldNames(ValueFields)) {
        SourceField v = field(n);
        if ((isTextKind(v.type) || isDateKind(v.type)) && Operation != ctMax && Operation != ctMin)
            throw ECrossTab(QString(CrossTabMsg::InvalidOperation).arg(n));
        values.push_back(v);
    }
    const int nr = int(rows.size());
    const int nv = int(values.size());

    // ---- the grouped source, read whole before anything is created: one group per output row
    // and column value, the groups of one output row adjacent. Blank text row labels are ''
    // (and blank numbers 0 when the labels make the key), so that NULL and '' meet. Texts are
    // told apart as the engines group them, row labels and column values alike.
    bool keyed = nr > 0;
    for (const SourceField& r : rows) keyed = keyed && !isDateKind(r.type);
    QStringList rowExprs;
    for (const SourceField& r : rows) {
        const QString n = QuoteIdent(r.name);
        if (isTextKind(r.type)) rowExprs << "COALESCE(" + n + ", '')";
        else if (keyed) rowExprs << "COALESCE(" + n + ", 0)";
        else rowExprs << n;
    }
    QStringList aggs;
    for (const SourceField& v : values) {
        const QString n = QuoteIdent(v.name);
        switch (Operation) {
        case ctSum: aggs << "SUM(CAST(" + n + " AS DOUBLE PRECISION))"; break;
        case ctCount: aggs << "COUNT(" + n + ")"; break;
        case ctCountDistinct: aggs << "COUNT(DISTINCT " + n + ")"; break;
        case ctAvg: aggs << "AVG(CAST(" + n + " AS DOUBLE PRECISION))"; break;
        case ctMax: aggs << "MAX(" + n + ")"; break;
        case ctMin: aggs << "MIN(" + n + ")"; break;
        }
    }
    const bool textCol = isTextKind(col.type);
    const QString colValue = textCol ? "COALESCE(" + QuoteIdent(col.name) + ", '')" : QuoteIdent(col.name);

    // What the grouped query gave: the labels of each output row once, and its cells (the
    // column value as an id, and the aggregates).
    struct Grouped {
        std::vector<QVariant> labels;     // nr a row
        std::vector<size_t> firstCell;    // a row's first cell; one more entry closes the last row
        std::vector<int> valueId;         // a cell's column value: index into spellings or numberIds, -1 blank
        std::vector<QVariant> cells;      // nv a cell
        std::vector<QString> spellings;   // text column values as the data spells them
        std::vector<double> numberIds;    // number column values (dates as their keys)
    } g;
    auto readGrouped = [&](const QString& colExpr, const QVariantList& params) {
        g = Grouped();
        QStringList select = rowExprs;
        select << colExpr << aggs;
        // Positions in GROUP BY and ORDER BY, so that a bound expression stands once.
        QStringList positions;
        for (int i = 1; i <= nr + 1; ++i) positions << QString::number(i);
        QString sql = "SELECT " + select.join(", ") + " FROM " + srcRef + " GROUP BY " + positions.join(", ");
        // The groups of one output row need only stand together: on PostgreSQL texts are
        // ordered by their bytes, many times faster than by the database's language rules
        // (equal labels are equal bytes either way).
        QStringList order;
        for (int i = 0; i < nr; ++i)
            order << (pg && isTextKind(rows[size_t(i)].type) ? rowExprs[i] + " COLLATE \"C\"" : positions[i]);
        if (nr > 0) sql += " ORDER BY " + order.join(", ");
        QHash<QString, int> spellingIds;
        std::map<double, int> numberIds;
        // One grouped row: its labels (a new output row when they differ from the last), its
        // column value and its aggregates.
        std::vector<QVariant> cur(size_t(nr + 1 + nv));
        auto take = [&]() {
            auto value = [&](int c) -> const QVariant& { return cur[size_t(c)]; };
            bool newRow = g.firstCell.empty();
            if (!newRow) {
                const QVariant* last = g.labels.data() + g.labels.size() - size_t(nr);
                for (int i = 0; i < nr && !newRow; ++i) newRow = value(i) != last[i];
            }
            if (newRow) {
                g.firstCell.push_back(g.valueId.size());
                for (int i = 0; i < nr; ++i) g.labels.push_back(value(i));
            }
            const QVariant k = value(nr);
            int id = -1;
            if (textCol) {
                const QString t = k.toString();
                if (!t.isEmpty()) {
                    auto it = spellingIds.find(t);
                    if (it == spellingIds.end()) {
                        it = spellingIds.insert(t, int(g.spellings.size()));
                        g.spellings.push_back(t);
                    }
                    id = *it;
                }
            } else if (!k.isNull()) {
                const double v = numberKey(k, col.type);
                auto it = numberIds.find(v);
                if (it == numberIds.end()) {
                    it = numberIds.emplace(v, int(g.numberIds.size())).first;
                    g.numberIds.push_back(v);
                }
                id = it->second;
            }
            g.valueId.push_back(id);
            for (int j = 0; j < nv; ++j) g.cells.push_back(value(nr + 1 + j));
        };
        // The column expression's values stand before the source query's in the text. On
        // PostgreSQL the rows come straight from the client library, each value converted
        // once (Qt's driver makes a value of every column at every row).
        const QVariantList all = params + SourceParams;
        const int width = nr + 1 + nv;
        if (!db.PgReadRaw(sql, all, [&](const TPgRow& row) {
                for (int c = 0; c < width; ++c) cur[size_t(c)] = row.Value(c);
                take();
            })) {
            QSqlQuery q = db.ExecRaw(sql, all);
            while (q.next()) {
                for (int c = 0; c < width; ++c) cur[size_t(c)] = q.value(c);
                take();
            }
            q.finish();
        }
        g.firstCell.push_back(g.valueId.size());
    };
    readGrouped(colValue, {});

    // ---- the column values: required labels and the source's values, merged; a text is
    // one value as spelled, as a row label is.
    bool blank = std::find(g.valueId.begin(), g.valueId.end(), -1) != g.valueId.end();
    std::set<QString> texts;
    TFloatSortedCollection numbers(16, 16);
    auto addNumber = [&](double v) {
        double* item = new double(v);
        int at;
        if (numbers.Search(item, at)) delete item;
        else numbers.AtInsert(at, item);
    };
    auto addText = [&](const QString& text) { texts.insert(text); };
    for (const QString& t : g.spellings) addText(t);
    for (double v : g.numberIds) addNumber(v);
    for (const QString& label : RequiredColLabels) {
        if (textCol) {
            if (label.isEmpty()) blank = true;
            else addText(label);
            continue;
        }
        const QString t = label.trimmed();
        if (t.isEmpty()) {
            blank = true;
            continue;
        }
        double v = 0;
        bool ok = false;
        if (col.type == ftDate) {
            QDate d;
            ok = TryStrToDate(t, d);
            v = double(d.toJulianDay());
        } else if (col.type == ftDateTime) {
            const int space = t.indexOf(' ');
            QDate d;
            QTime tm(0, 0);
            ok = TryStrToDate(space < 0 ? t : t.left(space), d);
            if (ok && space >= 0) {
                tm = QTime::fromString(t.mid(space + 1).trimmed(), QStringLiteral("H:mm:ss"));
                if (!tm.isValid()) tm = QTime::fromString(t.mid(space + 1).trimmed(), QStringLiteral("H:mm"));
                ok = tm.isValid();
            }
            v = double(QDateTime(d, tm).toMSecsSinceEpoch());
        } else {
            ok = TryStrToFloat(t, v) || TryStrToFloat(t, v, QChar('.'));
        }
        if (!ok) throw ECrossTab(QString(CrossTabMsg::InvalidLabel).arg(label));
        addNumber(v);
    }
    // ---- the columns, in ascending order; the blank one first
    if (blank) {
        m_blankIndex = 0;
        Column c;
        c.blank = true;
        m_cols.push_back(c);
    }
    if (textCol) {
        std::vector<Column> sorted;
        for (const QString& text : texts) {
            Column c;
            c.label = text;
            sorted.push_back(c);
        }
        std::stable_sort(sorted.begin(), sorted.end(), [](const Column& a, const Column& b) {
            const int r = RomanianCompare(a.label, b.label);
            return r != 0 ? r < 0 : a.label < b.label;
        });
        for (Column& c : sorted) {
            m_textIndex[c.label] = int(m_cols.size());
            m_cols.push_back(std::move(c));
        }
    } else {
        const int first = int(m_cols.size());
        for (int i = 0; i < numbers.Count(); ++i) {
            Column c;
            c.num = numbers.ValueAt(i);
            c.label = numberLabel(c.num, col.type);
            m_numIndex[c.num] = int(m_cols.size());
            m_cols.push_back(c);
        }
        // Two numbers that print alike in the general form get names that tell them apart.
        if (col.type != ftDate && col.type != ftDateTime)
            for (size_t i = size_t(first) + 1; i < m_cols.size(); ++i)
                if (m_cols[i].label == m_cols[i - 1].label) {
                    m_cols[i - 1].label = exactNumberLabel(m_cols[i - 1].num);
                    m_cols[i].label = exactNumberLabel(m_cols[i].num);
                }
    }
    // Field names: the label, unless an earlier column's name is the same but for case (the
    // engines and the field lookup tell names apart without regard to case); then "~2", "~3",
    // ... after it, the first that no other column's name takes.
    {
        QSet<QString> taken, used;
        for (const Column& c : m_cols) taken.insert(c.label.toCaseFolded());
        for (Column& c : m_cols) {
            QString name = c.label;
            for (int n = 2; used.contains(name.toCaseFolded()) || (name != c.label && taken.contains(name.toCaseFolded())); ++n)
                name = c.label + QStringLiteral("~%1").arg(n);
            c.fieldLabel = name;
            used.insert(name.toCaseFolded());
        }
    }
    const int nc = int(m_cols.size());
    if (nr + nv * nc > MaxColumns) {
        m_cols.clear();
        m_textIndex.clear();
        m_numIndex.clear();
        m_blankIndex = -1;
        throw ECrossTab(QString(CrossTabMsg::TooManyColumns).arg(MaxColumns));
    }
    m_rowLabelCount = nr;
    m_valueFieldCount = nv;
    for (const SourceField& v : values) m_valueNames.push_back(v.name);

    // ---- the destination's layout
    FieldDefs.clear();
    IndexDefs.clear();
    QStringList rowNames;
    for (const SourceField& r : rows) {
        FieldDefs.emplace_back(r.name, r.type, isTextKind(r.type) ? r.size : 0);
        rowNames << r.name;
    }
    for (const SourceField& v : values) {
        const bool keepType = Operation == ctMax || Operation == ctMin;
        for (const Column& c : m_cols)
            FieldDefs.emplace_back(v.name + FieldSeparator + c.fieldLabel, keepType ? v.type : ftFloat,
                                   keepType && isTextKind(v.type) ? v.size : 0);
    }
    if (keyed) IndexDefs.emplace_back(QString(), rowNames.join(';'), ixPrimary | ixUnique);
    else if (nr > 0) IndexDefs.emplace_back(QStringLiteral("ByRow"), rowNames.join(';'), 0);

    // ---- create and fill
    CreateTempTable();
    TDatabase& dest = Database();
    try {
        TDatabase& conn = mainOf(dest);
        QStringList names;
        for (const TFieldDef& d : FieldDefs) names << d.Name;
        std::vector<TFieldType> valueTypes;
        for (int j = 0; j < nv; ++j) valueTypes.push_back(FieldDefs[size_t(nr + j * nc)].DataType);

        // Where each column value of the groups goes.
        std::vector<int> place;
        if (textCol)
            for (const QString& t : g.spellings) place.push_back(ColIndexOf(t));
        else
            for (double v : g.numberIds) {
                auto it = m_numIndex.find(v);
                place.push_back(it == m_numIndex.end() ? -1 : it->second);
            }

        TTransaction tr(conn);
        TBulkInsert ins(conn, dest.TableRef(engineTableName()), names);
        QVariantList record;
        const size_t outputRows = g.firstCell.size() - 1;
        for (size_t r = 0; r < outputRows; ++r) {
            record = QVariantList();
            record.reserve(nr + nv * nc);
            for (int i = 0; i < nr; ++i) {
                QVariant v = FieldValueFromEngine(g.labels[r * size_t(nr) + size_t(i)], rows[size_t(i)].type);
                if (!keyed && isTextKind(rows[size_t(i)].type) && v.toString().isEmpty()) v = QVariant();
                record << v;
            }
            for (int i = 0; i < nv * nc; ++i) record << QVariant();
            for (size_t cell = g.firstCell[r]; cell < g.firstCell[r + 1]; ++cell) {
                const int id = g.valueId[cell];
                const int c = id < 0 ? m_blankIndex : place[size_t(id)];
                if (c < 0) throw EDatabaseError(QStringLiteral("Crosstab column not found for <%1>")
                                                    .arg(textCol ? g.spellings[size_t(id)] : FloatToStr(g.numberIds[size_t(id)])));
                for (int j = 0; j < nv; ++j)
                    record[nr + j * nc + c] = FieldValueFromEngine(g.cells[cell * size_t(nv) + size_t(j)], valueTypes[size_t(j)]);
            }
            ins.Add(record);
        }
        ins.Finish();
        tr.Commit();
    } catch (...) {
        closeSource();  // drops the table this opening made
        throw;
    }
}
