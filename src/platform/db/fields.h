#pragma once
// Field types, field and index descriptors, and the field objects of a dataset.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <vector>

class TDataSet;

// The order of this enumeration is stored (table definitions keep the ordinal): append only.
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary
};

// The one-letter codes of table definitions: A N D L I S + M.
QChar FieldTypeLetter(TFieldType t);
TFieldType FieldTypeFromLetter(QChar c);
bool IsTextType(TFieldType t);     // string and memo kinds
bool IsNumericType(TFieldType t);  // integer and float kinds
// Characters of a text as the engines count them (a pair of surrogates is one character).
int TextCharCount(const QString& s);
// True when a text holds what no engine keeps as it is: a NUL character or a lone surrogate.
bool HasForbiddenChar(const QString& s);
// A date or moment the engines keep: a valid day of the years 1..9999.
inline bool StorableDate(const QDate& d) { return d.isValid() && d.year() >= 1 && d.year() <= 9999; }

struct TFieldDef {
    QString Name;
    TFieldType DataType = ftString;
    int Size = 0;  // characters for strings, record bytes for memos, 0 otherwise
    bool Required = false;

    TFieldDef() = default;
    TFieldDef(QString name, TFieldType type, int size = 0, bool required = false)
        : Name(std::move(name)), DataType(type), Size(size), Required(required) {}
    bool operator==(const TFieldDef&) const = default;
};
using TFieldDefs = std::vector<TFieldDef>;

// Index options, as stored in table definitions (a bit set).
enum TIndexOption { ixPrimary = 1, ixUnique = 2, ixDescending = 4, ixCaseInsensitive = 8, ixExpression = 16 };

struct TIndexDef {
    QString Name;    // "" is the primary index
    QString Fields;  // field names separated by ';'
    int Options = 0; // TIndexOption bits

    TIndexDef() = default;
    TIndexDef(QString name, QString fields, int options) : Name(std::move(name)), Fields(std::move(fields)), Options(options) {}
    QStringList FieldList() const;
    bool IsPrimary() const { return Options & ixPrimary; }
    bool operator==(const TIndexDef&) const = default;
};
using TIndexDefs = std::vector<TIndexDef>;

// Parses a ';' separated field list (blanks around names are dropped).
QStringList SplitFieldNames(const QString& fields);

enum TFieldKind { fkData, fkCalculated, fkLookup };

// One field of a dataset. The value lives in the dataset's current record (or in the
// edit, key or calculation buffer, by state); the field knows how to read and convert it.
class TField {
public:
    TField(TDataSet* dataSet, QString name, TFieldType type, int size, TFieldKind kind);

    // Description
    QString FieldName;
    TFieldType DataType;
    int Size;
    TFieldKind FieldKind;
    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    QString DisplayLabel;   // empty: FieldName
    int DisplayWidth = 0;   // characters; 0: from the size
    QString DisplayFormat;  // numbers: FormatFloat masks; dates: FormatDateTime formats
    QString EditFormat;
    QString EditMask;
    int Alignment = 0;      // 0 left, 1 right, 2 centre (numbers default right)
    bool IsPrimaryKey = false;  // part of the table's primary key (blank rule)

    // Lookup fields
    TDataSet* LookupDataSet = nullptr;
    QString KeyFields;          // fields of this dataset, ';' separated
    QString LookupKeyFields;    // matching fields of LookupDataSet
    QString LookupResultField;  // field of LookupDataSet whose value is shown
    bool LookupCache = false;   // keep looked-up values until this data set is opened or refreshed again
    void ClearLookupCache() { m_lookupCache.clear(); }

    // Events
    std::function<void(TField&)> OnValidate;  // before a new value is stored; may throw
    std::function<void(TField&)> OnChange;    // after a new value is stored
    std::function<void(TField&, QString& text, bool displayText)> OnGetText;
    std::function<void(TField&, const QString& text)> OnSetText;

    TDataSet& DataSet() const { return *m_dataSet; }
    int Index() const { return m_index; }
    QString Label() const { return DisplayLabel.isEmpty() ? FieldName : DisplayLabel; }
    int Width() const;

    // Value access. Reading a null value gives "" / 0 / false / invalid date.
    QVariant Value() const;
    void SetValue(const QVariant& v);
    bool IsNull() const;
    void Clear();
    QVariant OldValue() const;  // the value when the edit began

    QString AsString() const;
    void SetAsString(const QString& s);
    double AsFloat() const;
    void SetAsFloat(double v);
    int AsInteger() const;
    void SetAsInteger(int v);
    bool AsBoolean() const;
    void SetAsBoolean(bool v);
    QDate AsDate() const;
    void SetAsDate(const QDate& d);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& d);

    // Text for display (DisplayFormat) and for editing (EditFormat, else plain).
    QString DisplayText() const;
    QString Text() const;
    // Parses text typed by the user (program formats) and stores it; throws EDatabaseError
    // with a clear message for a non-number, a date that does not exist or a too long text.
    void SetText(const QString& text);

    // Converts a value to the field's stored form (blank rule, type, length); throws
    // EDatabaseError for values that do not fit.
    QVariant Coerce(const QVariant& v) const;

private:
    friend class TDataSet;
    TDataSet* m_dataSet;
    int m_index = -1;
    bool m_persistent = false;  // added by the caller (kept across Close/Open)
    std::map<QString, QVariant> m_lookupCache;
    QString formatValue(const QVariant& v, const QString& format) const;
};

// Field definitions from a compact list: "Cod A10, Den A30, Val N, \"Cod fiscal\" A15, Nr +".
// A "!" after the type marks a required field ("Cod A10!").
TFieldDefs ParseFieldDefs(const QString& notation);

// A value read from the engine as the field type holds it (dates from ISO text, Booleans
// from 0/1 or t/f). A date column holding text that is no date gives null, or the text
// itself with `keepUnreadableDate` (query columns whose type was only guessed).
QVariant FieldValueFromEngine(const QVariant& raw, TFieldType t, bool keepUnreadableDate = false);
