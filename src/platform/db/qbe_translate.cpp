// Translation of query-by-example text into SQL (see qbe_translate.h for the forms).
#include "platform/db/qbe_translate.h"

#include "platform/db/database.h"
#include "platform/db/db_errors.h"

#include <QDate>
#include <QRegularExpression>
#include <map>

namespace {

// Being noreturn lets callers refuse in the middle of a branch without inventing a value to
// return, as the boolean case of constantValue does.
[[noreturn]] void refuse(const QString& what)
{
    throw EDatabaseError(QStringLiteral("Interogare QBE nesuportata: %1").arg(what));
}

// Splits at `sep` outside double quotes.
QStringList splitOutsideQuotes(const QString& s, QChar sep)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : s) {
        // The quotes stay in the pieces, because parseCellItem later recognises a quoted constant
        // by them. Split at a comma, the text "a,b", c gives "a,b" with its quotes and then c.
        if (c == '"') quoted = !quoted;
        if (c == sep && !quoted) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (quoted) refuse(QStringLiteral("ghilimele neinchise in \"%1\"").arg(s));
    // The text after the last separator is added even when empty, so n separators give n + 1
    // pieces and an empty text gives one empty piece.
    out << cur;
    return out;
}

bool isWord(const QString& s, const char* word)
{
    return s.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words of the QBE language this translator does not handle.
bool isUnsupportedKeyword(const QString& firstWord)
{
    // These are compared with the whole first word of an item. A constant such as Notes therefore
    // passes, while not AE is refused; a constant that begins with one of these words has to be
    // quoted.
    static const char* words[] = {"insert", "delete", "set", "find", "calc", "as", "like", "not", "or", "today",
                                  "count", "sum", "average", "min", "max", "all", "unique", "only", "no",
                                  "every", "exactly", "checkdescending", "checkgroup", "groupby"};
    for (const char* w : words)
        if (isWord(firstWord, w)) return true;
    return false;
}

// What one column of the example row asks for. The items of a cell add up here, so a column can be
// checked, joined and restricted at the same time.
struct Cell {
    QString field;  // stored spelling
    TFieldType type = ftString;
    int size = 0;
    bool check = false;
    QStringList elements;       // example elements
    bool blank = false;
    QStringList constants;      // constants, unquoted
    bool changeto = false;
    QString changeValue;        // constant or example element
};

// One table of the statement. The alias stays empty until all grids are read, because it depends
// on which table is being changed.
struct Grid {
    QString spelling;
    QString sqlRef;
    QString alias;
    std::vector<Cell> cells;
};

QString firstWord(const QString& s)
{
    const int sp = s.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return sp < 0 ? s : s.left(sp);
}

// Converts a constant to the type of its column, so that the bound parameter is compared as a
// number, date or boolean and not as text.
QVariant constantValue(const QString& text, TFieldType type, const QString& field)
{
    if (IsNumericType(type) || type == ftAutoInc) {
        bool ok = false;
        // Works on a copy because replace edits in place and the error must show the original
        // text. A decimal comma gets here only from inside quotes, since a bare one has already
        // split the cell: "12,5" becomes 12.5.
        QString t = text;
        const double v = t.replace(',', '.').toDouble(&ok);
        if (!ok) refuse(QStringLiteral("'%1' nu este un numar pentru campul %2").arg(text, field));
        return v;
    }
    if (type == ftDate) {
        // The separator decides the order of day and month: 5.3.2024 is 5 March, while 5/3/2024 is
        // 3 May.
        QDate d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
        if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("M/d/yyyy"));
        if (!d.isValid()) refuse(QStringLiteral("'%1' nu este o data pentru campul %2").arg(text, field));
        return d;
    }
    if (type == ftBoolean) {
        if (isWord(text, "true")) return true;
        if (isWord(text, "false")) return false;
        refuse(QStringLiteral("'%1' nu este o valoare logica pentru campul %2").arg(text, field));
    }
    return text;
}

// Files one comma-separated item under the matching part of the cell. The order of the tests
// matters: quoted text is taken before the keywords, so "blank" in quotes is an ordinary constant.
void parseCellItem(const QString& raw, Cell& cell)
{
    QString item = raw.trimmed();
    // An empty cell arrives as one empty item and sets no condition.
    if (item.isEmpty()) return;
    // A check mark stands in front of the rest of the cell's first item.
    const QString fw = firstWord(item);
    if (isWord(fw, "check") || isWord(fw, "checkplus")) {
        cell.check = true;
        item = item.mid(fw.size()).trimmed();
        if (item.isEmpty()) return;
    }
    if (item.startsWith('"')) {
        // A closing quote must end the item, so text after it is refused. The size test catches a
        // lone quote, which both starts and ends with the same character.
        if (!item.endsWith('"') || item.size() < 2) refuse(QStringLiteral("constanta \"%1\"").arg(item));
        cell.constants << item.mid(1, item.size() - 2);
        return;
    }
    const QString w = firstWord(item);
    // The word counts only when it stands alone; blank page falls through and becomes a constant.
    if (isWord(w, "blank") && item.size() == w.size()) {
        cell.blank = true;
        return;
    }
    if (isWord(w, "changeto")) {
        // A column can be assigned only once in an UPDATE.
        if (cell.changeto) refuse(QStringLiteral("doua changeto in campul %1").arg(cell.field));
        QString v = item.mid(w.size()).trimmed();
        if (v.isEmpty()) refuse(QStringLiteral("changeto fara valoare in campul %1").arg(cell.field));
        // Quoted text is taken literally, so only an unquoted value is searched for operators and
        // wildcards.
        if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
        else if (v.contains(QRegularExpression(QStringLiteral("[<>=@]|\\.\\.")))) refuse(QStringLiteral("changeto %1").arg(v));
        cell.changeto = true;
        cell.changeValue = v;
        return;
    }
    if (item.startsWith('_')) {
        // The whole item must be the element name, so a calculation such as _x + 1 is refused.
        static const QRegularExpression elemRe(QStringLiteral("^_[A-Za-z0-9_]+$"));
        if (!elemRe.match(item).hasMatch()) refuse(QStringLiteral("element exemplu \"%1\"").arg(item));
        // Lower case makes _Join1 and _join1 the same key when TranslateQBE looks for joins.
        cell.elements << item.toLower();
        return;
    }
    if (isUnsupportedKeyword(w)) refuse(QStringLiteral("cuvantul \"%1\"").arg(w));
    // Comparison signs are refused only at the start of the item, but @ and .. anywhere in it.
    if (item.contains(QRegularExpression(QStringLiteral("^[<>=!]|[@]|\\.\\."))))
        refuse(QStringLiteral("operatorul din \"%1\"").arg(item));
    cell.constants << item;
}

}  // namespace

// Works in stages: cut out the statement, read each grid into cells, decide between an answer and
// a change, collect the conditions, then write the SQL. Each stage relies on the earlier ones
// being complete. Params must follow the order of the '?' marks in the final text.
TQbeStatement TranslateQBE(const QStringList& lines, const TQbeTableLookup& lookup)
{
    // The statement between "Query" and "EndQuery".
    int begin = -1, end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (begin < 0 && isWord(t, "query")) begin = i;
        else if (begin >= 0 && isWord(t, "endquery")) {
            end = i;
            break;
        }
    }
    if (begin < 0) throw EDatabaseError(QStringLiteral("Textul QBE nu incepe cu \"Query\""));
    if (end < 0) throw EDatabaseError(QStringLiteral("Textul QBE nu se incheie cu \"EndQuery\""));
    for (int i = 0; i < begin; ++i)
        if (!lines[i].trimmed().isEmpty()) refuse(QStringLiteral("text inainte de \"Query\""));

    // Groups of lines separated by blank lines: a header line and one example row.
    std::vector<QStringList> groups;
    QStringList cur;
    for (int i = begin + 1; i <= end; ++i) {
        // The closing line is treated as a blank one, so that the last group is stored too.
        const QString t = i == end ? QString() : lines[i];
        if (t.trimmed().isEmpty()) {
            if (!cur.isEmpty()) groups.push_back(cur);
            cur.clear();
        } else {
            cur << t;
        }
    }
    if (groups.empty()) refuse(QStringLiteral("interogarea nu are nicio tabela"));

    std::vector<Grid> grids;
    for (const QStringList& g : groups) {
        if (g.size() != 2) refuse(QStringLiteral("tabela %1 trebuie sa aiba exact un rand exemplu").arg(g.first().section('|', 0, 0).trimmed()));
        QStringList head = splitOutsideQuotes(g[0], '|');
        QStringList row = splitOutsideQuotes(g[1], '|');
        // A header closed with a bar leaves an empty last piece, which would otherwise be refused
        // as a nameless column: "T | A |" gives three pieces and keeps two.
        if (!head.isEmpty() && head.last().trimmed().isEmpty()) head.removeLast();
        Grid grid;
        grid.spelling = head.value(0).trimmed();
        if (grid.spelling.isEmpty()) refuse(QStringLiteral("grila fara nume de tabela"));
        if (!row.value(0).trimmed().isEmpty()) refuse(QStringLiteral("operatorul de tabela \"%1\"").arg(row.value(0).trimmed()));
        std::vector<TQbeColumnInfo> columns;
        if (!lookup(grid.spelling, grid.sqlRef, columns))
            throw EDatabaseError(QString(DbMsg::TableMissing).arg(grid.spelling));
        for (int c = 1; c < head.size(); ++c) {
            const QString name = head[c].trimmed();
            if (name.isEmpty()) refuse(QStringLiteral("coloana fara nume in tabela %1").arg(grid.spelling));
            Cell cell;
            bool found = false;
            for (const TQbeColumnInfo& col : columns)
                if (col.Name.compare(name, Qt::CaseInsensitive) == 0) {
                    // The SQL uses the stored spelling, because the statement may write the name
                    // in another case and quoted names are case-sensitive on PostgreSQL.
                    cell.field = col.Name;
                    cell.type = col.Type;
                    cell.size = col.Size;
                    found = true;
                }
            if (!found) throw EDatabaseError(QString(DbMsg::FieldNotFound).arg(name));
            // A row shorter than its header is accepted: value() returns an empty text for the
            // missing cells.
            for (const QString& item : splitOutsideQuotes(row.value(c), ',')) parseCellItem(item, cell);
            grid.cells.push_back(cell);
        }
        for (int c = head.size(); c < row.size(); ++c)
            if (!row[c].trimmed().isEmpty()) refuse(QStringLiteral("valoare fara coloana in tabela %1").arg(grid.spelling));
        grids.push_back(grid);
    }

    // -1 means that no table is changed. Several changeto cells may share one grid, but not two
    // grids.
    int changeGrid = -1;
    bool anyCheck = false;
    for (size_t g = 0; g < grids.size(); ++g)
        for (const Cell& c : grids[g].cells) {
            if (c.check) anyCheck = true;
            if (c.changeto) {
                if (changeGrid >= 0 && changeGrid != int(g)) refuse(QStringLiteral("changeto in mai multe tabele"));
                changeGrid = int(g);
            }
        }
    if (anyCheck && changeGrid >= 0) refuse(QStringLiteral("changeto impreuna cu campuri bifate"));
    if (!anyCheck && changeGrid < 0) refuse(QStringLiteral("nici un camp bifat si nici o modificare"));

    // Column references: the changed table by its own name, the others by an alias.
    for (size_t g = 0; g < grids.size(); ++g)
        grids[g].alias = int(g) == changeGrid ? grids[g].sqlRef : QStringLiteral("q%1").arg(g + 1);
    // Usable only once the aliases above are set. Their numbers follow the grid positions: when
    // the second of three tables is changed, the others are q1 and q3.
    auto colRef = [&](const Grid& g, const Cell& c) { return g.alias + '.' + QuoteIdent(c.field); };

    // Where each example element is first met; later meetings join to it.
    std::map<QString, QString> elementRef;
    // Together with the place of a later meeting, this decides whether a join belongs to the
    // changed table alone or goes into EXISTS.
    std::map<QString, bool> elementInChanged;
    struct Cond {
        QString sql;
        QVariantList params;
        bool onChanged;  // involves only the changed table
    };
    std::vector<Cond> conds;
    for (size_t g = 0; g < grids.size(); ++g) {
        const bool isChanged = int(g) == changeGrid;
        for (const Cell& c : grids[g].cells) {
            const QString ref = colRef(grids[g], c);
            for (const QString& e : c.elements) {
                auto it = elementRef.find(e);
                // Later meetings are compared with the first one, so an element in q1, q2 and q3
                // gives q1 = q2 and q1 = q3. An element met once adds no condition.
                if (it == elementRef.end()) {
                    elementRef[e] = ref;
                    elementInChanged[e] = isChanged;
                } else {
                    conds.push_back({it->second + " = " + ref, {}, isChanged && elementInChanged[e]});
                }
            }
            for (const QString& k : c.constants)
                conds.push_back({ref + " = ?", {constantValue(k, c.type, c.field)}, isChanged});
            // A blank text column goes through BlankCondition; for other types blank means NULL.
            if (c.blank)
                conds.push_back({IsTextType(c.type) ? BlankCondition(ref) : ref + " IS NULL", {}, isChanged});
        }
    }

    TQbeStatement st;
    if (changeGrid < 0) {
        // An answer: the checked fields, distinct and in field order.
        QStringList select, order, from;
        std::map<QString, int> used;
        for (const Grid& g : grids) {
            from << g.sqlRef + " " + g.alias;
            for (const Cell& c : g.cells) {
                if (!c.check) continue;
                QString name = c.field;
                // Keeps the answer's column names apart: a field Name checked in three tables
                // becomes Name, Name_1 and Name_2.
                const int n = used[name.toLower()]++;
                if (n > 0) name += QStringLiteral("_%1").arg(n);
                select << colRef(g, c) + " AS " + QuoteIdent(name);
                // Sorts by the same expressions that are selected, as SELECT DISTINCT requires on
                // PostgreSQL.
                order << colRef(g, c);
                st.AnswerColumns.push_back({name, c.type, c.size});
            }
        }
        st.IsSelect = true;
        st.Sql = "SELECT DISTINCT " + select.join(", ") + " FROM " + from.join(", ");
        QStringList where;
        for (const Cond& c : conds) {
            where << c.sql;
            st.Params += c.params;
        }
        if (!where.isEmpty()) st.Sql += " WHERE " + where.join(" AND ");
        st.Sql += " ORDER BY " + order.join(", ");
        return st;
    }

    // A change of one table: its own conditions directly, the rest in EXISTS.
    const Grid& target = grids[size_t(changeGrid)];
    QStringList sets;
    QVariantList setParams;
    for (const Cell& c : target.cells) {
        if (!c.changeto) continue;
        const QString v = c.changeValue;
        if (v.startsWith('_')) {
            // All cells have been read by now, so the element may stand in a column after the
            // changeto. One first met in another table is refused, since that table is visible
            // only inside EXISTS.
            auto it = elementRef.find(v.toLower());
            if (it == elementRef.end() || !elementInChanged[v.toLower()])
                refuse(QStringLiteral("changeto %1: elementul exemplu trebuie sa fie din aceeasi tabela").arg(v));
            sets << QuoteIdent(c.field) + " = " + it->second;
        } else {
            sets << QuoteIdent(c.field) + " = ?";
            setParams << constantValue(v, c.type, c.field);
        }
    }
    st.Sql = "UPDATE " + target.sqlRef + " SET " + sets.join(", ");
    // The values of SET come first, because their '?' marks stand before those of WHERE.
    st.Params = setParams;
    QStringList where, inner, from;
    QVariantList innerParams;
    // The conditions are walked twice so that values are added in text order: first the table's
    // own conditions, then those inside EXISTS, which is written last.
    for (const Cond& c : conds) {
        if (c.onChanged) {
            where << c.sql;
            st.Params += c.params;
        }
    }
    for (size_t g = 0; g < grids.size(); ++g)
        if (int(g) != changeGrid) from << grids[g].sqlRef + " " + grids[g].alias;
    for (const Cond& c : conds) {
        if (!c.onChanged) {
            inner << c.sql;
            innerParams += c.params;
        }
    }
    // All other tables share one EXISTS, so a single combination of their rows must meet all the
    // joined conditions. A row of the changed table is updated once however many combinations
    // match.
    if (!from.isEmpty()) {
        QString ex = "EXISTS (SELECT 1 FROM " + from.join(", ");
        if (!inner.isEmpty()) ex += " WHERE " + inner.join(" AND ");
        ex += ")";
        where << ex;
        st.Params += innerParams;
    }
    // With no condition at all, the UPDATE applies to the whole table.
    if (!where.isEmpty()) st.Sql += " WHERE " + where.join(" AND ");
    return st;
}
