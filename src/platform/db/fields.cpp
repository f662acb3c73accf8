/*
 * Converts field values between the engines' raw form, the typed accessors, the stored form and
 * the text a user sees or types, and parses the compact notation of field definitions. A TField
 * reads and writes its value through its dataset, so its accessors are conversions around Value()
 * and SetValue(). User text enters through SetText, which parses it by the program's formats.
 * Coerce turns a value of mixed origin into the stored form and throws EDatabaseError when it does
 * not fit, while FieldValueFromEngine converts raw engine values leniently.
 */
#include "platform/db/fields.h"
#include "platform/db/dataset.h"
#include "platform/db/db_errors.h"
#include "platform/db/value_text.h"
#include "platform/core/formats.h"

#include <cmath>

// The letters are not a full inverse of FieldTypeFromLetter, because several types share one.
// ftCurrency gives 'N' and is read back as ftFloat, ftWord comes back as ftInteger and ftFmtMemo
// as ftMemo. Types without a letter, such as ftDateTime, give '?'.
QChar FieldTypeLetter(TFieldType t)
{
    switch (t) {
    case ftString: return 'A';
    case ftFloat: case ftCurrency: case ftBCD: return 'N';
    case ftDate: return 'D';
    case ftBoolean: return 'L';
    case ftInteger: case ftWord: return 'I';
    case ftSmallint: return 'S';
    case ftAutoInc: return '+';
    case ftMemo: case ftFmtMemo: return 'M';
    default: return '?';
    }
}

// Lower case is accepted too. '$' is read as currency although FieldTypeLetter never produces it,
// and any unlisted letter, '?' included, gives ftUnknown.
TFieldType FieldTypeFromLetter(QChar c)
{
    switch (c.toUpper().unicode()) {
    case 'A': return ftString;
    case 'N': return ftFloat;
    case 'D': return ftDate;
    case 'L': return ftBoolean;
    case 'I': return ftInteger;
    case 'S': return ftSmallint;
    case '+': return ftAutoInc;
    case 'M': return ftMemo;
    case '$': return ftCurrency;
    default: return ftUnknown;
    }
}

// Coerce puts this text into its date errors. The layout is fixed as day.month.year whatever the
// program's format settings are; 5 March 2024 at 14:30 gives "05.03.2024 14:30:00". A value that
// holds no valid date is shown by its plain string form.
QString DateValueText(const QVariant& v)
{
    QDate d;
    QTime t;
    if (v.typeId() == QMetaType::QDate) {
        d = v.toDate();
    } else if (v.typeId() == QMetaType::QDateTime) {
        d = v.toDateTime().date();
        t = v.toDateTime().time();
    }
    if (!d.isValid())
        return v.toString();
    QString s = QStringLiteral("%1.%2.%3").arg(d.day(), 2, 10, QChar('0')).arg(d.month(), 2, 10, QChar('0')).arg(d.year());
    // Midnight counts as "no time", so a moment at 00:00:00 prints like a plain date.
    if (t.isValid() && t != QTime(0, 0))
        s += ' ' + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

bool IsTextType(TFieldType t) { return t == ftString || t == ftMemo || t == ftFmtMemo; }
bool IsNumericType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftFloat || t == ftCurrency || t == ftBCD || t == ftAutoInc;
}

QStringList SplitFieldNames(const QString& fields)
{
    QStringList out;
    // Empty parts are dropped twice: here when nothing stands between two separators, and after
    // trimming when only blanks do. "A; ;B;" gives A and B.
    for (const QString& p : fields.split(';', Qt::SkipEmptyParts)) {
        QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QStringList TIndexDef::FieldList() const { return SplitFieldNames(Fields); }

// ---------------------------------------------------------------------------------------
TField::TField(TDataSet* dataSet, QString name, TFieldType type, int size, TFieldKind kind)
    : FieldName(std::move(name)), DataType(type), Size(size), FieldKind(kind), m_dataSet(dataSet)
{
    if (IsNumericType(type)) Alignment = 1;
}

int TField::Width() const
{
    // An explicit DisplayWidth wins. The others are sized for their longest plain text: "False"
    // takes 5, "-32768" takes 6 and "-2147483648" takes 11. A string of size 0 still gets a width
    // of 1.
    if (DisplayWidth > 0) return DisplayWidth;
    switch (DataType) {
    case ftString: return std::max(Size, 1);
    case ftDate: return 10;
    case ftBoolean: return 5;
    case ftSmallint: return 6;
    case ftInteger: case ftAutoInc: return 11;
    case ftMemo: return 10;
    default: return 10;
    }
}

QVariant TField::Value() const { return m_dataSet->fieldValue(*this); }
void TField::SetValue(const QVariant& v) { m_dataSet->setFieldValue(*this, v); }
bool TField::IsNull() const { return Value().isNull(); }
void TField::Clear() { SetValue(QVariant()); }
QVariant TField::OldValue() const { return m_dataSet->oldFieldValue(*this); }

int TextCharCount(const QString& s)
{
    // The count starts at the number of UTF-16 units and loses one for each high and low surrogate
    // pair. A letter followed by one emoji has 3 units and counts as 2; a lone surrogate still
    // counts as one.
    int n = s.size();
    for (int i = 0; i + 1 < s.size(); ++i)
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate()) {
            --n;
            // Steps over the low half, which has already been counted with its pair.
            ++i;
        }
    return n;
}

bool HasForbiddenChar(const QString& s)
{
    // A high surrogate must be followed directly by a low one, and that pair is skipped as a
    // whole. A low surrogate that the loop itself lands on therefore has no partner.
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.unicode() == 0) return true;
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate()) return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

// A whole ISO date ("yyyy-MM-dd"), or a moment ("yyyy-MM-ddTHH:mm[:ss[.zzz]]", also with a
// space) when `moment`; anything after it is refused.
static QDateTime parseIsoMoment(const QString& s, bool moment)
{
    // Ten characters can only be a bare date, which is accepted whether or not `moment` is set and
    // becomes midnight of that day. A day that does not exist, such as 2024-02-30, gives an
    // invalid result.
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
    }
    // 16 is the length of "yyyy-MM-ddTHH:mm", the shortest moment accepted; the check also
    // guarantees that position 10 exists below.
    if (!moment || s.size() < 16) return {};
    QString t = s;
    if (t[10] == ' ') t[10] = 'T';
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

static QDate toDate(const QVariant& v)
{
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    // For text only the first ten characters are read, so "2024-03-05 14:30" gives 5 March 2024.
    // Text that is not ISO gives an invalid date, not an error.
    const QString s = v.toString();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    return d;
}

QString TField::AsString() const
{
    QVariant v = Value();
    if (v.isNull()) return {};
    // Floating kinds, dates and moments follow the program's formats. Integer kinds and texts take
    // the variant's own string form.
    switch (DataType) {
    case ftFloat: case ftCurrency: case ftBCD: return FloatToStr(v.toDouble());
    case ftDate: return DateToStr(toDate(v));
    case ftDateTime: {
        QDateTime dt = v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime::fromString(v.toString(), Qt::ISODate);
        return FormatDateTime(FormatSettings().ShortDateFormat + " " + FormatSettings().LongTimeFormat, dt);
    }
    case ftBoolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

void TField::SetAsString(const QString& s)
{
    // Texts are stored untrimmed and without calling OnSetText. The other types go through
    // SetText, where that handler can take over the whole assignment.
    if (IsTextType(DataType) || DataType == ftUnknown) {
        SetValue(s);
        return;
    }
    SetText(s);
}

double TField::AsFloat() const
{
    QVariant v = Value();
    if (v.isNull()) return 0.0;
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        QString s = v.toString().trimmed();
        bool ok = false;
        d = s.toDouble(&ok);
        if (!ok && !TryStrToFloat(s, d)) return 0.0;
        return d;
    }
    return v.toDouble();
}
void TField::SetAsFloat(double v) { SetValue(v); }
int TField::AsInteger() const
{
    QVariant v = Value();
    if (v.isNull()) return 0;
    // A Double is rounded to the nearest whole number with halves away from zero, so 2.5 gives 3
    // and -2.5 gives -3. Other kinds go through AsFloat, and the cast drops what fraction is left.
    if (v.typeId() == QMetaType::Double) return int(std::llround(v.toDouble()));
    return int(AsFloat());
}
void TField::SetAsInteger(int v) { SetValue(v); }
bool TField::AsBoolean() const
{
    QVariant v = Value();
    if (v.isNull()) return false;
    // Text is compared without regard to case or outer blanks; text outside this list reads as
    // false.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toLower();
        return s == "true" || s == "1" || s == "t" || s == "da";
    }
    return v.toBool();
}
void TField::SetAsBoolean(bool v) { SetValue(v); }
QDate TField::AsDate() const { return toDate(Value()); }
// An invalid date is stored as null.
void TField::SetAsDate(const QDate& d) { SetValue(d.isValid() ? QVariant(d) : QVariant()); }
QDateTime TField::AsDateTime() const
{
    QVariant v = Value();
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    // A date field always yields midnight, even when its value carries a time.
    if (DataType == ftDate || v.typeId() == QMetaType::QDate) return QDateTime(toDate(v), QTime(0, 0));
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}
void TField::SetAsDateTime(const QDateTime& d)
{
    // An invalid moment clears the field, and a date field keeps only the day, dropping the time.
    if (!d.isValid()) SetValue(QVariant());
    else if (DataType == ftDate) SetValue(d.date());
    else SetValue(d);
}

QString TField::formatValue(const QVariant& v, const QString& format) const
{
    // `v` decides only whether the result is empty. The text itself is made by the As...
    // accessors, which read the field again, so callers must pass the field's current value, as
    // DisplayText and Text do.
    if (v.isNull()) return {};
    switch (DataType) {
    case ftFloat: case ftCurrency: case ftBCD: case ftInteger: case ftSmallint: case ftWord: case ftAutoInc:
        if (!format.isEmpty()) return FormatFloat(format, AsFloat());
        return AsString();
    case ftDate:
        if (!format.isEmpty()) return FormatDateTime(format, AsDate());
        return AsString();
    case ftDateTime:
        if (!format.isEmpty()) return FormatDateTime(format, AsDateTime());
        return AsString();
    case ftBoolean:
        if (!format.isEmpty()) {
            // The format holds the text for true, a ';' and the text for false. With "X;-" a true
            // value shows "X" and a false one "-"; a missing second part shows as empty text.
            QStringList p = format.split(';');
            return AsBoolean() ? p.value(0) : p.value(1);
        }
        return AsString();
    default: return AsString();
    }
}

QString TField::DisplayText() const
{
    QString t = formatValue(Value(), DisplayFormat);
    // The handler receives the text already formatted and may replace it. It runs for null values
    // too, with an empty text, and the last argument tells display (true) from editing (false).
    if (OnGetText) OnGetText(const_cast<TField&>(*this), t, true);
    return t;
}

QString TField::Text() const
{
    QString t = formatValue(Value(), EditFormat.isEmpty() ? QString() : EditFormat);
    if (OnGetText) OnGetText(const_cast<TField&>(*this), t, false);
    return t;
}

void TField::SetText(const QString& text)
{
    // A handler replaces the parsing below completely: nothing is stored unless it does so itself.
    if (OnSetText) {
        OnSetText(*this, text);
        return;
    }
    const QString s = text.trimmed();
    // Blank input empties a field of another type, while for text types it falls through and is
    // stored as typed.
    if (s.isEmpty() && !IsTextType(DataType)) {
        Clear();
        return;
    }
    switch (DataType) {
    // The program's own format is tried first and the '.' reading only after it fails, so a text
    // readable both ways keeps the program's meaning.
    case ftFloat: case ftCurrency: case ftBCD: case ftInteger: case ftSmallint: case ftWord: case ftAutoInc: {
        double d = 0;
        // the program's decimal separator; a '.' is also taken when it cannot be a thousands separator
        const bool dotFallback = FormatSettings().ThousandSeparator != '.';
        if (!TryStrToFloat(s, d) && !(dotFallback && TryStrToFloat(s, d, '.')))
            throw EDatabaseError(QString(DbMsg::NotANumber).arg(text, Label()));
        SetValue(d);
        return;
    }
    case ftDate: case ftDateTime: {
        QDate d;
        // The program's date format comes first, then ISO, so a text that both could read follows
        // the program's.
        if (!TryStrToDate(s, d)) {
            d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) throw EDatabaseError(QString(DbMsg::NotADate).arg(text, Label()));
        }
        SetAsDate(d);
        return;
    }
    case ftBoolean: {
        QString l = s.toLower();
        if (l == "true" || l == "da" || l == "1" || l == "t" || l == "yes") SetValue(true);
        else if (l == "false" || l == "nu" || l == "0" || l == "f" || l == "no") SetValue(false);
        else throw EDatabaseError(QString(DbMsg::NotABoolean).arg(text, Label()));
        return;
    }
    // Stores `text`, not the trimmed copy, so blanks the user typed around a text are kept.
    default: SetValue(text);
    }
}

QVariant TField::Coerce(const QVariant& in) const
{
    if (in.isNull() || !in.isValid()) {
        // The blank rule: null in a stored primary key field becomes "" for texts and 0 for
        // numbers. Auto-increment keys stay null, as do key fields of the remaining types and
        // fields outside the key.
        if (IsPrimaryKey && FieldKind == fkData) {
            if (IsTextType(DataType)) return QString("");
            if (IsNumericType(DataType) && DataType != ftAutoInc) return 0.0;
        }
        return QVariant();
    }
    switch (DataType) {
    case ftString: case ftMemo: case ftFmtMemo: {
        // A Double is written with the program's number format before it is stored as text.
        QString s = in.typeId() == QMetaType::Double ? FloatToStr(in.toDouble()) : in.toString();
        // Empty text and null are the same thing outside the primary key: both are stored as null.
        // In a key field the result is "".
        if (s.isEmpty()) return IsPrimaryKey ? QVariant(QString("")) : QVariant();
        if (HasForbiddenChar(s)) throw EDatabaseError(QString(DbMsg::ForbiddenChar).arg(Label()));
        // The unit count is tested first because it is cheap and never smaller than the character
        // count. With Size 3, a text of 4 units with one surrogate pair has 3 characters and
        // passes. Memos have no length limit here.
        if (DataType == ftString && Size > 0 && s.size() > Size && TextCharCount(s) > Size)
            throw EDatabaseError(QString(DbMsg::ValueTooLong).arg(Label()));
        return s;
    }
    case ftFloat: case ftCurrency: case ftBCD: {
        if (in.typeId() == QMetaType::QString) {
            double d;
            QString s = in.toString().trimmed();
            // Blank text is treated as null and goes through the blank rule above: 0 in a primary
            // key, null elsewhere.
            if (s.isEmpty()) return Coerce(QVariant());
            bool ok = false;
            d = s.toDouble(&ok);
            if ((!ok && !TryStrToFloat(s, d)) || !std::isfinite(d)) throw EDatabaseError(QString(DbMsg::NotANumber).arg(s, Label()));
            return d;
        }
        bool ok = false;
        double d = in.toDouble(&ok);
        if (!ok || !std::isfinite(d)) throw EDatabaseError(QString(DbMsg::NotANumber).arg(in.toString(), Label()));
        return d;
    }
    case ftInteger: case ftSmallint: case ftWord: case ftAutoInc: {
        double d;
        if (in.typeId() == QMetaType::QString) {
            QString s = in.toString().trimmed();
            if (s.isEmpty()) return Coerce(QVariant());
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok && !TryStrToFloat(s, d)) throw EDatabaseError(QString(DbMsg::NotANumber).arg(s, Label()));
        } else {
            bool ok = false;
            d = in.toDouble(&ok);
            if (!ok) throw EDatabaseError(QString(DbMsg::NotANumber).arg(in.toString(), Label()));
        }
        // the column's range: -32768..32767, -2147483648..2147483647
        const double lim = DataType == ftSmallint ? 32767.0 : 2147483647.0;
        // The lower limit is one further from zero than the upper: for ftSmallint -32768 passes
        // and 32768 does not. A fraction such as 2.5 differs from its floor and is refused, never
        // rounded. NaN fails that same test and infinity fails the limits, so the cast below gets
        // only values an int can hold.
        if (d > lim || d < -lim - 1 || d != std::floor(d))
            throw EDatabaseError(QString(DbMsg::NotANumber).arg(in.toString(), Label()));
        return int(d);
    }
    case ftBoolean:
        if (in.typeId() == QMetaType::QString) {
            const QString l = in.toString().trimmed().toLower();
            if (l.isEmpty()) return Coerce(QVariant());
            // Romanian and English words are both accepted. Unlike AsBoolean, text outside the two
            // lists is an error here instead of false.
            if (l == "true" || l == "1" || l == "t" || l == "da" || l == "yes") return true;
            if (l == "false" || l == "0" || l == "f" || l == "nu" || l == "no") return false;
            throw EDatabaseError(QString(DbMsg::NotABoolean).arg(in.toString(), Label()));
        }
        if (in.typeId() == QMetaType::Bool) return in.toBool();
        {
            bool ok = false;
            const double d = in.toDouble(&ok);
            // Only 0 and 1 count as Booleans; a number such as 2 is refused, not taken as true.
            if (!ok || (d != 0 && d != 1)) throw EDatabaseError(QString(DbMsg::NotABoolean).arg(in.toString(), Label()));
            return d == 1;
        }
    case ftDate: {
        QDate d;
        if (in.typeId() == QMetaType::QDate) d = in.toDate();
        else if (in.typeId() == QMetaType::QDateTime) d = in.toDateTime().date();
        else {
            QString s = in.toString().trimmed();
            if (s.isEmpty()) return Coerce(QVariant());
            // With `false` only a ten-character ISO date is read here. Longer or local forms are
            // left to TryStrToDate, the program's own format.
            d = parseIsoMoment(s, false).date();
            if (!d.isValid() && !TryStrToDate(s, d)) throw EDatabaseError(QString(DbMsg::NotADate).arg(s, Label()));
        }
        // Checked for all sources, so a valid QDate outside the years 1 to 9999 is refused as
        // well.
        if (!StorableDate(d)) throw EDatabaseError(QString(DbMsg::NotADate).arg(DateValueText(in), Label()));
        return d;
    }
    case ftDateTime: {
        QDateTime dt;
        if (in.typeId() == QMetaType::QDate) dt = QDateTime(in.toDate(), QTime(0, 0));
        else if (in.typeId() == QMetaType::QDateTime) dt = in.toDateTime();
        else {
            const QString s = in.toString().trimmed();
            if (s.isEmpty()) return Coerce(QVariant());
            dt = parseIsoMoment(s, true);
            QDate d;
            // Text that is no ISO date or moment gets a second try as a date in the program's
            // format, and then stands for midnight of that day.
            if (!dt.isValid() && TryStrToDate(s, d)) dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid() || !StorableDate(dt.date())) throw EDatabaseError(QString(DbMsg::NotADate).arg(DateValueText(in), Label()));
        return dt;
    }
    // Types without a rule above, such as blobs, pass through unchanged.
    default: return in;
    }
}

TFieldDefs ParseFieldDefs(const QString& notation)
{
    TFieldDefs out;
    QString cur;
    QStringList parts;
    bool inQuote = false;
    // The first pass cuts the list at commas outside quotes and leaves the quotes in the pieces,
    // so that the second pass can recognise a quoted name.
    for (QChar c : notation) {
        if (c == '"') inQuote = !inQuote;
        if (c == ',' && !inQuote) {
            parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // No comma follows the last entry, so it is added here; an empty piece is skipped below.
    parts << cur;
    for (QString p : parts) {
        p = p.trimmed();
        if (p.isEmpty()) continue;
        QString name, type;
        // For "Cod fiscal" A15! with its quotes, the name is what stands between them and the type
        // is A15!. The mark is then taken off, giving a required string of size 15.
        if (p.startsWith('"')) {
            int e = p.indexOf('"', 1);
            name = p.mid(1, e - 1);
            type = p.mid(e + 1).trimmed();
        } else {
            // Without quotes the last blank separates name and type, so "Val N" gives Val and N.
            int sp = p.lastIndexOf(' ');
            name = p.left(sp).trimmed();
            type = p.mid(sp + 1).trimmed();
        }
        bool required = type.endsWith('!');
        // The mark must go before the size is read, since "10!" would not convert to a number.
        if (required) type.chop(1);
        TFieldType t = FieldTypeFromLetter(type.isEmpty() ? QChar('?') : type[0]);
        // A type without digits, such as N, gets size 0.
        int size = type.mid(1).toInt();
        out.emplace_back(name, t, size, required);
    }
    return out;
}

QVariant FieldValueFromEngine(const QVariant& raw, TFieldType t, bool keepUnreadableDate)
{
    if (raw.isNull() || !raw.isValid()) return {};
    switch (t) {
    case ftString: case ftMemo: case ftFmtMemo: return raw.toString();
    case ftFloat: case ftCurrency: case ftBCD: return raw.toDouble();
    case ftInteger: case ftSmallint: case ftWord: case ftAutoInc: return raw.toInt();
    case ftBoolean:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().toLower();
            // Text other than these three reads as false; nothing is thrown for it.
            return s == "1" || s == "true" || s == "t";
        }
        return raw.toBool();
    case ftDate:
        if (raw.typeId() == QMetaType::QDate) return raw;
        if (raw.typeId() == QMetaType::QDateTime) return raw.toDateTime().date();
        {
            // Only the first ten characters count, so a time after the date is ignored. Without a
            // readable date the result is null, or the raw value if the caller asked to keep it.
            QDate d = QDate::fromString(raw.toString().left(10), Qt::ISODate);
            return d.isValid() ? QVariant(d) : (keepUnreadableDate ? raw : QVariant());
        }
    case ftDateTime:
        if (raw.typeId() == QMetaType::QDateTime) return raw;
        return QDateTime::fromString(raw.toString(), Qt::ISODate);
    default: return raw;
    }
}
