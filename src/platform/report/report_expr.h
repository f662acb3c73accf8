#pragma once
// Report expressions: field references ("QFact.Numar", "Cantitate", "Ds.[Cod fiscal]"),
// numbers, 'texts', + - * /, comparisons (= <> < > <= >=), AND OR NOT, the functions
// IF(c, a, b), STR(x), INT(x), and the aggregates SUM(x), COUNT, MAX(x), MIN(x),
// AVERAGE(x). Names and functions match without regard to letter case.
// Aggregates keep their running state in the expression: Accumulate() adds the
// current record, Reset() starts again.

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

// Turns field names into slots and gives the slots' current values.
class TQRFieldResolver {
public:
    virtual ~TQRFieldResolver() = default;
    // The slot of a field reference; -1 when no source has that field.
    virtual int ResolveField(const QString& reference) = 0;
    virtual QVariant SlotValue(int slot) const = 0;
};

class TQRExpression {
public:
    // Parses the text; false with a message in `error` when it is not valid.
    bool Compile(const QString& text, TQRFieldResolver* resolver, QString* error = nullptr);
    bool IsCompiled() const { return m_root >= 0; }
    bool HasAggregates() const { return m_hasAggregates; }

    // The field slots the expression reads.
    std::vector<int> FieldSlots() const;

    QVariant Evaluate() const;
    void Accumulate();
    void Reset();

private:
    enum Op {
        Const, Field, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Gt, Le, Ge, And, Or,
        If, Str, Int, Sum, Count, Max, Min, Avg
    };
    struct Node {
        Op op = Const;
        QVariant value;  // constant
        int slot = -1;
        int a = -1, b = -1, c = -1;
        // aggregate state
        double sum = 0;
        qint64 count = 0;
        QVariant extreme;
    };
    friend class TQRExprParser;

    QVariant eval(int n) const;
    void accumulate(int n);

    std::vector<Node> m_nodes;
    std::vector<int> m_aggregates;
    int m_root = -1;
    bool m_hasAggregates = false;
    TQRFieldResolver* m_resolver = nullptr;
};

// Numbers in expressions: a null or text value that is not a number counts as 0.
double QRToDouble(const QVariant& v);
