/*
 * Compiles expression text into a flat vector of nodes that refer to their operands by index, then
 * evaluates that tree on demand. A recursive descent parser appends the nodes and turns field
 * names into slots through the resolver, which is asked again for the slot's value at each
 * evaluation and so must outlive the compiled expression. Aggregate nodes keep their running
 * totals inside themselves: Accumulate adds the current record, Evaluate only reads the totals,
 * and Reset starts them again. Values are loosely typed variants, with shared helpers deciding
 * truth, order and conversion to numbers.
 */
#include "platform/report/report_expr.h"

#include <cmath>

namespace {

bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Numbers are true when not zero, and everything else is true when its text is not empty. A null
// therefore counts as false, while the text "0" counts as true.
bool truth(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumeric(v))
        return v.toDouble() != 0;
    return !v.toString().isEmpty();
}

// Returns a negative, zero or positive number; only the sign matters, since the text comparison is
// not limited to -1 and 1. Beside a number a null counts as 0, and two nulls are equal.
int compareValues(const QVariant& x, const QVariant& y)
{
    if ((isNumeric(x) || x.isNull()) && (isNumeric(y) || y.isNull())) {
        const double a = QRToDouble(x), b = QRToDouble(y);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    if (x.typeId() == QMetaType::QDate && y.typeId() == QMetaType::QDate) {
        const QDate a = x.toDate(), b = y.toDate();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // Whatever is left, including values of mixed kinds, is compared as text without regard to
    // case, so 'abc' equals 'ABC'.
    return QString::compare(x.toString(), y.toString(), Qt::CaseInsensitive);
}

}  // namespace

// Never fails: nulls and texts that are not numbers give 0. Text is read with a decimal point
// whatever the locale, so " 12.5 " gives 12.5 and "12,5" gives 0.
double QRToDouble(const QVariant& v)
{
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return v.toDouble();
}

// Recursive descent parser with one token of lookahead: tok and tokKind hold the next unread
// token, and each parse method leaves them on the first token it did not use. Precedence follows
// the call chain, from OR (loosest) through AND, NOT, comparison, sums and products to the unary
// signs. Parse methods return a node index; after an error that index may be -1 or point at a
// half-built node, so it must not be used until run has checked err.
class TQRExprParser {
public:
    TQRExprParser(TQRExpression& e, const QString& text, TQRFieldResolver* r) : x(e), s(text), res(r) {}

    bool run(QString* error)
    {
        next();
        const int root = parseOr();
        // The whole text must be used up: "1 2" parses 1 and then fails on the left-over "2".
        if (err.isEmpty() && tokKind != End)
            fail(QStringLiteral("unexpected \"%1\"").arg(tok));
        if (!err.isEmpty()) {
            if (error)
                *error = err;
            return false;
        }
        x.m_root = root;
        return true;
    }

private:
    enum Kind { End, Number, Text, Ident, Sym };

    // Returns an index, not a reference, because later additions can reallocate the vector. An
    // operand left at -1 is absent.
    int add(TQRExpression::Op op, int a = -1, int b = -1, int c = -1)
    {
        TQRExpression::Node n;
        n.op = op;
        n.a = a; n.b = b; n.c = c;
        x.m_nodes.push_back(n);
        return int(x.m_nodes.size()) - 1;
    }
    // Keeps the first message only, as later ones are usually consequences of it.
    void fail(const QString& m)
    {
        if (err.isEmpty())
            err = m;
    }

    // Reads the next token into tok and tokKind. Errors are recorded through fail, and a token is
    // still delivered, so callers need no separate check here.
    void next()
    {
        while (pos < s.size() && s[pos].isSpace())
            ++pos;
        tok.clear();
        if (pos >= s.size()) { tokKind = End; return; }
        const QChar ch = s[pos];
        if (ch.isDigit() || (ch == '.' && pos + 1 < s.size() && s[pos + 1].isDigit())) {
            int st = pos;
            while (pos < s.size() && (s[pos].isDigit() || s[pos] == '.'))
                ++pos;
            if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
                ++pos;
                if (pos < s.size() && (s[pos] == '+' || s[pos] == '-'))
                    ++pos;
                while (pos < s.size() && s[pos].isDigit())
                    ++pos;
            }
            tok = s.mid(st, pos - st);
            tokKind = Number;
            return;
        }
        if (ch == '\'' || ch == '"') {
            ++pos;
            QString t;
            while (true) {
                if (pos >= s.size()) { fail(QStringLiteral("unterminated text")); break; }
                if (s[pos] == ch) {
                    // A doubled quote stands for one quote character inside the text: 'it''s'
                    // gives it's.
                    if (pos + 1 < s.size() && s[pos + 1] == ch) { t += ch; pos += 2; continue; }
                    ++pos;
                    break;
                }
                t += s[pos++];
            }
            tok = t;
            tokKind = Text;
            return;
        }
        // Brackets allow characters such as blanks in part of a name and are dropped from the
        // token: Q.[Unit price] becomes the single name "Q.Unit price".
        if (ch.isLetter() || ch == '_' || ch == '[') {
            QString t;
            while (pos < s.size()) {
                const QChar c = s[pos];
                if (c == '[') {
                    const int close = s.indexOf(']', pos);
                    if (close < 0) { fail(QStringLiteral("missing ]")); pos = s.size(); break; }
                    t += s.mid(pos + 1, close - pos - 1);
                    pos = close + 1;
                } else if (c.isLetterOrNumber() || c == '_' || c == '.') {
                    t += c;
                    ++pos;
                } else {
                    break;
                }
            }
            tok = t;
            tokKind = Ident;
            return;
        }
        // Two-character operators are tried first; otherwise "<=" would be split into "<" and "=".
        static const char* two[] = {"<>", "<=", ">="};
        for (const char* t : two) {
            if (s.mid(pos, 2) == QLatin1String(t)) {
                tok = QLatin1String(t);
                pos += 2;
                tokKind = Sym;
                return;
            }
        }
        tok = QString(ch);
        ++pos;
        tokKind = Sym;
    }

    bool isSym(const char* t) const { return tokKind == Sym && tok == QLatin1String(t); }
    bool isWord(const char* w) const
    {
        return tokKind == Ident && tok.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expect(const char* t)
    {
        if (!isSym(t))
            fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(t)));
        else
            next();
    }

    int parseOr()
    {
        int l = parseAnd();
        while (err.isEmpty() && isWord("OR")) { next(); l = add(TQRExpression::Or, l, parseAnd()); }
        return l;
    }
    int parseAnd()
    {
        int l = parseNot();
        while (err.isEmpty() && isWord("AND")) { next(); l = add(TQRExpression::And, l, parseNot()); }
        return l;
    }
    // NOT takes a whole comparison as its operand, so NOT A = 1 means NOT (A = 1).
    int parseNot()
    {
        if (isWord("NOT")) { next(); return add(TQRExpression::Not, parseNot()); }
        return parseCmp();
    }
    // Takes at most one comparison. In 1 < 2 < 3 the second "<" stays unread and run reports it as
    // unexpected.
    int parseCmp()
    {
        int l = parseAdd();
        struct { const char* t; TQRExpression::Op op; } ops[] = {
            {"=", TQRExpression::Eq}, {"<>", TQRExpression::Ne}, {"<", TQRExpression::Lt},
            {">", TQRExpression::Gt}, {"<=", TQRExpression::Le}, {">=", TQRExpression::Ge}};
        for (auto& o : ops)
            if (isSym(o.t)) { next(); return add(o.op, l, parseAdd()); }
        return l;
    }
    // The loop makes the operators group from the left: 10 - 4 - 3 is (10 - 4) - 3 = 3.
    int parseAdd()
    {
        int l = parseMul();
        while (err.isEmpty() && (isSym("+") || isSym("-"))) {
            const auto op = isSym("+") ? TQRExpression::Add : TQRExpression::Sub;
            next();
            l = add(op, l, parseMul());
        }
        return l;
    }
    int parseMul()
    {
        int l = parseUnary();
        while (err.isEmpty() && (isSym("*") || isSym("/"))) {
            const auto op = isSym("*") ? TQRExpression::Mul : TQRExpression::Div;
            next();
            l = add(op, l, parseUnary());
        }
        return l;
    }
    // The sign binds tighter than "*" and "/", and signs may be repeated. A unary plus adds no
    // node, so it does not convert its operand to a number.
    int parseUnary()
    {
        if (isSym("-")) { next(); return add(TQRExpression::Neg, parseUnary()); }
        if (isSym("+")) { next(); return parseUnary(); }
        return parsePrimary();
    }
    int parsePrimary()
    {
        // Stops the descent after an error, so that no more tokens are consumed or fields
        // resolved.
        if (!err.isEmpty())
            return -1;
        if (tokKind == Number) {
            int n = add(TQRExpression::Const);
            x.m_nodes[n].value = tok.toDouble();
            next();
            return n;
        }
        if (tokKind == Text) {
            int n = add(TQRExpression::Const);
            x.m_nodes[n].value = tok;
            next();
            return n;
        }
        if (isSym("(")) {
            next();
            int n = parseOr();
            expect(")");
            return n;
        }
        if (tokKind == Ident) {
            const QString name = tok;
            next();
            // The words TRUE and FALSE, and COUNT below, are recognised before the resolver is
            // asked, so fields with those bare names cannot be reached.
            if (name.compare("TRUE", Qt::CaseInsensitive) == 0 || name.compare("FALSE", Qt::CaseInsensitive) == 0) {
                int n = add(TQRExpression::Const);
                x.m_nodes[n].value = name.compare("TRUE", Qt::CaseInsensitive) == 0;
                return n;
            }
            const QString up = name.toUpper();
            // COUNT without parentheses gets no operand, which makes it count every accumulated
            // record.
            if (up == "COUNT" && !isSym("(")) {
                x.m_hasAggregates = true;
                int n = add(TQRExpression::Count);
                x.m_aggregates.push_back(n);
                return n;
            }
            if (isSym("("))
                return parseCall(up);
            // Without a resolver every field name is unknown, and only constants, functions and a
            // plain COUNT compile.
            const int slot = res ? res->ResolveField(name) : -1;
            if (slot < 0) {
                fail(QStringLiteral("unknown field \"%1\"").arg(name));
                return -1;
            }
            int n = add(TQRExpression::Field);
            x.m_nodes[n].slot = slot;
            return n;
        }
        fail(tokKind == End ? QStringLiteral("unexpected end") : QStringLiteral("unexpected \"%1\"").arg(tok));
        return -1;
    }
    // Parses the arguments first and checks their number afterwards. The name arrives in upper
    // case, so function names ignore case. Entered with "(" as the current token.
    int parseCall(const QString& f)
    {
        next();  // (
        std::vector<int> args;
        const bool aggregate = f == "SUM" || f == "COUNT" || f == "MAX" || f == "MIN" || f == "AVERAGE" || f == "AVG";
        if (aggregate) {
            if (inAggregate)
                fail(QStringLiteral("an aggregate cannot hold another"));
            inAggregate = true;
        }
        if (!isSym(")")) {
            args.push_back(parseOr());
            while (err.isEmpty() && isSym(",")) { next(); args.push_back(parseOr()); }
        }
        expect(")");
        inAggregate = false;
        auto need = [&](size_t n) {
            if (args.size() != n)
                fail(QStringLiteral("%1 takes %2 argument(s)").arg(f).arg(n));
        };
        TQRExpression::Op op;
        if (f == "IF") { need(3); op = TQRExpression::If; }
        else if (f == "STR") { need(1); op = TQRExpression::Str; }
        else if (f == "INT") { need(1); op = TQRExpression::Int; }
        else if (f == "SUM") { need(1); op = TQRExpression::Sum; }
        else if (f == "COUNT") { if (args.size() > 1) need(1); op = TQRExpression::Count; }
        else if (f == "MAX") { need(1); op = TQRExpression::Max; }
        else if (f == "MIN") { need(1); op = TQRExpression::Min; }
        else if (f == "AVERAGE" || f == "AVG") { need(1); op = TQRExpression::Avg; }
        else { fail(QStringLiteral("unknown function \"%1\"").arg(f)); return -1; }
        if (!err.isEmpty())
            return -1;
        // Arguments become the operands a, b and c in order; for IF these are the condition, the
        // value when true and the value when false.
        int n = add(op, args.size() > 0 ? args[0] : -1, args.size() > 1 ? args[1] : -1,
                    args.size() > 2 ? args[2] : -1);
        if (aggregate) {
            x.m_hasAggregates = true;
            // Only nodes listed here are visited by Accumulate and Reset.
            x.m_aggregates.push_back(n);
        }
        return n;
    }

    TQRExpression& x;
    // Refers to the caller's text, so the parser must not outlive it.
    const QString& s;
    TQRFieldResolver* res;
    int pos = 0;
    Kind tokKind = End;
    QString tok;
    QString err;
    bool inAggregate = false;
};

// Compiling again replaces the earlier tree and its totals. The resolver pointer is kept for
// evaluation, not owned.
bool TQRExpression::Compile(const QString& text, TQRFieldResolver* resolver, QString* error)
{
    m_nodes.clear();
    m_aggregates.clear();
    m_root = -1;
    m_hasAggregates = false;
    m_resolver = resolver;
    if (text.trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("empty expression");
        return false;
    }
    TQRExprParser p(*this, text, resolver);
    if (!p.run(error)) {
        // Drops the partly built nodes; with the root at -1 a failed expression evaluates to null.
        m_nodes.clear();
        m_aggregates.clear();
        m_root = -1;
        return false;
    }
    return true;
}

// Lists the slots in node order, fields inside aggregate arguments included. A field used twice
// appears twice.
std::vector<int> TQRExpression::FieldSlots() const
{
    std::vector<int> out;
    for (const Node& n : m_nodes)
        if (n.op == Field)
            out.push_back(n.slot);
    return out;
}

QVariant TQRExpression::Evaluate() const
{
    return m_root < 0 ? QVariant() : eval(m_root);
}

// Walks the tree from node i without changing it. Aggregates return their stored state and do not
// look at their argument, so in SUM(A) + B the total is as of the last Accumulate while B is the
// current value.
QVariant TQRExpression::eval(int i) const
{
    const Node& n = m_nodes[i];
    switch (n.op) {
    case Const: return n.value;
    case Field: return m_resolver->SlotValue(n.slot);
    case Neg: return -QRToDouble(eval(n.a));
    case Not: return !truth(eval(n.a));
    case Add: {
        const QVariant a = eval(n.a), b = eval(n.b);
        // One text operand makes the whole sum a concatenation: 'No. ' + 5 gives "No. 5".
        // Otherwise both sides are added as numbers, a null counting as 0.
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString() + b.toString();
        return QRToDouble(a) + QRToDouble(b);
    }
    case Sub: return QRToDouble(eval(n.a)) - QRToDouble(eval(n.b));
    case Mul: return QRToDouble(eval(n.a)) * QRToDouble(eval(n.b));
    case Div: {
        const double d = QRToDouble(eval(n.b));
        // Dividing by zero, or by a null, gives 0 instead of an infinity in the printed report.
        return d == 0 ? 0.0 : QRToDouble(eval(n.a)) / d;
    }
    case Eq: return compareValues(eval(n.a), eval(n.b)) == 0;
    case Ne: return compareValues(eval(n.a), eval(n.b)) != 0;
    case Lt: return compareValues(eval(n.a), eval(n.b)) < 0;
    case Gt: return compareValues(eval(n.a), eval(n.b)) > 0;
    case Le: return compareValues(eval(n.a), eval(n.b)) <= 0;
    case Ge: return compareValues(eval(n.a), eval(n.b)) >= 0;
    case And: return truth(eval(n.a)) && truth(eval(n.b));
    case Or: return truth(eval(n.a)) || truth(eval(n.b));
    // Only the chosen branch is evaluated.
    case If: return truth(eval(n.a)) ? eval(n.b) : eval(n.c);
    case Str: return eval(n.a).toString();
    // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    case Int: return std::trunc(QRToDouble(eval(n.a)));
    case Sum: return n.sum;
    case Count: return double(n.count);
    // Null until a value has been accumulated, whereas a sum or average starts at 0.
    case Max: case Min: return n.extreme;
    case Avg: return n.count ? n.sum / double(n.count) : 0.0;
    }
    return QVariant();
}

// Call once for each record to be counted, while that record's values are current in the resolver;
// a second call counts the record twice.
void TQRExpression::Accumulate()
{
    for (int i : m_aggregates)
        accumulate(i);
}

void TQRExpression::accumulate(int i)
{
    Node& n = m_nodes[i];
    if (n.op == Count) {
        // COUNT with an argument skips records where it is null; without one it counts them all.
        if (n.a < 0 || !eval(n.a).isNull())
            ++n.count;
        return;
    }
    const QVariant v = eval(n.a);
    // Nulls leave the totals untouched, so they do not pull an average down: 10, null and 20
    // average 30 / 2 = 15.
    if (v.isNull())
        return;
    switch (n.op) {
    case Sum: case Avg:
        n.sum += QRToDouble(v);
        ++n.count;
        break;
    case Max:
        // A null extreme means no value yet, so the first one is taken whatever its sign. The
        // value is stored unconverted, so the maximum of dates is still a date.
        if (n.extreme.isNull() || compareValues(v, n.extreme) > 0)
            n.extreme = v;
        break;
    case Min:
        if (n.extreme.isNull() || compareValues(v, n.extreme) < 0)
            n.extreme = v;
        break;
    default:
        break;
    }
}

// Clears the totals but keeps the compiled tree, so accumulating can start again at once. The
// extreme goes back to null rather than 0, which would otherwise beat negative values in MAX and
// positive ones in MIN.
void TQRExpression::Reset()
{
    for (int i : m_aggregates) {
        m_nodes[i].sum = 0;
        m_nodes[i].count = 0;
        m_nodes[i].extreme = QVariant();
    }
}
