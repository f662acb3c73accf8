#include "platform/core/formats.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

TFormatSettings::TFormatSettings()
{
    QLocale c(QLocale::English);
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = c.monthName(i + 1, QLocale::ShortFormat);
        LongMonthNames[i] = c.monthName(i + 1, QLocale::LongFormat);
    }
    // Qt numbers days Monday = 1 .. Sunday = 7; ours start with Sunday.
    for (int i = 0; i < 7; ++i) {
        int qtDay = i == 0 ? 7 : i;
        ShortDayNames[i] = c.dayName(qtDay, QLocale::ShortFormat);
        LongDayNames[i] = c.dayName(qtDay, QLocale::LongFormat);
    }
}

TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

namespace {

enum class RoundMode { HalfEven, HalfUp };

// The value as decimal digits rounded to `decimals` places: sign, integer digits
// and fraction digits (exactly `decimals` of them).
struct Decimal {
    bool negative = false;
    QString intPart;   // at least "0"
    QString fracPart;  // exactly `decimals` digits
};

Decimal decimalRound(double value, int decimals, RoundMode mode)
{
    Decimal d;
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(value)) {
        d.intPart = "0";
        d.fracPart = QString(decimals, '0');
        return d;
    }
    d.negative = value < 0;
    // 15 significant digits: the shortest form a double reliably keeps.
    QString e = QString::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde+XX
    int epos = e.indexOf('e');
    int exp10 = e.mid(epos + 1).toInt();
    QString digits = e.left(epos);
    digits.remove('.');
    // digits[0] has weight 10^exp10; position of decimal point after (exp10+1) digits.
    int pointPos = exp10 + 1;
    if (pointPos <= 0) {
        digits = QString(-pointPos, '0') + digits;
        pointPos = 0;
    }
    while (digits.size() < pointPos + decimals + 1)
        digits += '0';
    // keep = digits up to the rounding position
    QString keep = digits.left(pointPos + decimals);
    QChar next = digits[pointPos + decimals];
    bool restNonZero = false;
    for (int i = pointPos + decimals + 1; i < digits.size(); ++i)
        if (digits[i] != '0') { restNonZero = true; break; }
    bool up = false;
    if (next > '5')
        up = true;
    else if (next == '5') {
        if (restNonZero || mode == RoundMode::HalfUp)
            up = true;
        else {
            int last = keep.isEmpty() ? 0 : keep.back().digitValue();
            up = (last % 2) == 1;
        }
    }
    if (keep.isEmpty())
        keep = "0", pointPos = 1;
    if (up) {
        int i = keep.size() - 1;
        while (i >= 0) {
            if (keep[i] == '9') { keep[i] = '0'; --i; }
            else { keep[i] = QChar(keep[i].unicode() + 1); break; }
        }
        if (i < 0) { keep.prepend('1'); ++pointPos; }
    }
    d.intPart = keep.left(pointPos);
    d.fracPart = keep.mid(pointPos);
    while (d.intPart.size() > 1 && d.intPart[0] == '0')
        d.intPart.remove(0, 1);
    if (d.intPart.isEmpty())
        d.intPart = "0";
    auto noDigitAboveZero = [](const QString& t) {
        return std::none_of(t.begin(), t.end(), [](QChar c) { return c >= '1' && c <= '9'; });
    };
    bool allZero = noDigitAboveZero(d.intPart) && noDigitAboveZero(d.fracPart);
    if (allZero)
        d.negative = false;
    return d;
}

double decimalToDouble(const Decimal& d)
{
    QString s = (d.negative ? "-" : "") + d.intPart;
    if (!d.fracPart.isEmpty())
        s += "." + d.fracPart;
    return s.toDouble();
}

QString groupThousands(const QString& intPart, QChar sep)
{
    QString out;
    int n = intPart.size();
    for (int i = 0; i < n; ++i) {
        out += intPart[i];
        int remaining = n - i - 1;
        if (remaining > 0 && remaining % 3 == 0)
            out += sep;
    }
    return out;
}

// Splits a mask on ';' outside quotes.
QStringList maskSections(const QString& mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == '"' || c == '\'') { quote = c; cur += c; continue; }
        if (c == ';') { out << cur; cur.clear(); continue; }
        cur += c;
    }
    out << cur;
    return out;
}

QString formatSection(const QString& section, double absValue, bool withMinus)
{
    // Read the placeholders: the literal text before and after them is kept.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (c == '0' || c == '#' || ((c == '.' || c == ',') && first >= 0)) {
            if (first < 0) first = i;
            last = i;
        }
    }
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) { if (c == q) q = QChar(); else out += c; continue; }
            if (c == '"' || c == '\'') { q = c; continue; }
            out += c;
        }
        return out;
    };
    if (first < 0)
        return (withMinus ? "-" : "") + literal(section);
    const QString prefix = literal(section.left(first));
    const QString suffix = literal(section.mid(last + 1));
    const QString body = section.mid(first, last - first + 1);
    int point = body.indexOf('.');
    QString intMask = point >= 0 ? body.left(point) : body;
    QString fracMask = point >= 0 ? body.mid(point + 1) : QString();
    bool thousands = intMask.contains(',');
    int minInt = intMask.count('0');
    int minFrac = 0, maxFrac = 0;
    for (int i = 0; i < fracMask.size(); ++i) {
        if (fracMask[i] == '0') { minFrac = i + 1; maxFrac = i + 1; }
        else if (fracMask[i] == '#') maxFrac = i + 1;
    }
    Decimal d = decimalRound(absValue, maxFrac, RoundMode::HalfUp);
    QString frac = d.fracPart;
    while (frac.size() > minFrac && frac.endsWith('0'))
        frac.chop(1);
    QString ip = d.intPart;
    if (ip == "0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    const TFormatSettings& fs = FormatSettings();
    if (thousands)
        ip = groupThousands(ip, fs.ThousandSeparator);
    QString num = ip;
    if (!frac.isEmpty())
        num += fs.DecimalSeparator + frac;
    bool zero = std::none_of(num.begin(), num.end(), [](QChar c) { return c >= '1' && c <= '9'; });
    return ((withMinus && !zero) ? "-" : "") + prefix + num + suffix;
}

}  // namespace

double RoundDecimals(double value, int decimals)
{
    return decimalToDouble(decimalRound(value, decimals, RoundMode::HalfEven));
}

double RoundHalfUp(double value, int decimals)
{
    return decimalToDouble(decimalRound(value, decimals, RoundMode::HalfUp));
}

QString FloatToStr(double value)
{
    if (value == 0)
        return "0";
    QString s = QString::number(value, 'g', 15);
    if (s.contains('e')) {
        s.replace("e+", "E");
        s.replace('e', 'E');
    }
    s.replace('.', FormatSettings().DecimalSeparator);
    return s;
}

QString FloatToStrFixed(double value, int decimals)
{
    Decimal d = decimalRound(value, decimals, RoundMode::HalfUp);
    QString s = (d.negative ? "-" : "") + d.intPart;
    if (decimals > 0)
        s += FormatSettings().DecimalSeparator + d.fracPart;
    return s;
}

QString FormatFloat(const QString& mask, double value)
{
    if (mask.trimmed().isEmpty())
        return FloatToStr(value);
    const QStringList sections = maskSections(mask);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0, false);
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value, false);
    return formatSection(sections[0], std::fabs(value), value < 0);
}

bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    if (decimalSeparator != '.') {
        if (t.contains('.'))
            return false;
        t.replace(decimalSeparator, '.');
    }
    static const QRegularExpression re("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$");
    if (!re.match(t).hasMatch())
        return false;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings().DecimalSeparator);
}

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    const TFormatSettings& fs = FormatSettings();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const int n = format.size();
    bool lastWasHour = false;
    int i = 0;
    auto runOf = [&](QChar c) {
        int j = i;
        while (j < n && format[j].toLower() == c) ++j;
        return j - i;
    };
    while (i < n) {
        QChar c = format[i];
        QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            int j = format.indexOf(c, i + 1);
            if (j < 0) j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (lc == 'd') {
            int r = runOf('d');
            if (r == 1) out += QString::number(d.day());
            else if (r == 2) out += QString("%1").arg(d.day(), 2, 10, QChar('0'));
            else if (r == 3) out += fs.ShortDayNames[d.dayOfWeek() % 7];
            else if (r == 4) out += fs.LongDayNames[d.dayOfWeek() % 7];
            else if (r == 5) out += FormatDateTime(fs.ShortDateFormat, value);
            else out += FormatDateTime(fs.LongDateFormat, value);
            i += r;
            lastWasHour = false;
            continue;
        }
        if (lc == 'm') {
            int r = runOf('m');
            if (lastWasHour && r <= 2) {
                out += r == 1 ? QString::number(t.minute()) : QString("%1").arg(t.minute(), 2, 10, QChar('0'));
            } else if (r == 1) out += QString::number(d.month());
            else if (r == 2) out += QString("%1").arg(d.month(), 2, 10, QChar('0'));
            else if (r == 3) out += fs.ShortMonthNames[d.month() - 1];
            else out += fs.LongMonthNames[d.month() - 1];
            i += r;
            lastWasHour = false;
            continue;
        }
        if (lc == 'y') {
            int r = runOf('y');
            if (r <= 2) out += QString("%1").arg(d.year() % 100, 2, 10, QChar('0'));
            else out += QString("%1").arg(d.year(), 4, 10, QChar('0'));
            i += r;
            lastWasHour = false;
            continue;
        }
        if (lc == 'h') {
            int r = runOf('h');
            out += r == 1 ? QString::number(t.hour()) : QString("%1").arg(t.hour(), 2, 10, QChar('0'));
            i += r;
            lastWasHour = true;
            continue;
        }
        if (lc == 'n') {
            int r = runOf('n');
            out += r == 1 ? QString::number(t.minute()) : QString("%1").arg(t.minute(), 2, 10, QChar('0'));
            i += r;
            lastWasHour = false;
            continue;
        }
        if (lc == 's') {
            int r = runOf('s');
            out += r == 1 ? QString::number(t.second()) : QString("%1").arg(t.second(), 2, 10, QChar('0'));
            i += r;
            lastWasHour = false;
            continue;
        }
        if (lc == 'z') {
            int r = runOf('z');
            out += r < 3 ? QString::number(t.msec()) : QString("%1").arg(t.msec(), 3, 10, QChar('0'));
            i += r;
            continue;
        }
        if (c == '/') { out += fs.DateSeparator; ++i; continue; }
        if (c == ':') { out += fs.TimeSeparator; ++i; continue; }
        out += c;
        ++i;
    }
    return out;
}

QString FormatDateTime(const QString& format, const QDate& value)
{
    return FormatDateTime(format, QDateTime(value, QTime(0, 0)));
}

QString DateToStr(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return FormatDateTime(FormatSettings().ShortDateFormat, date);
}

bool TryStrToDate(const QString& text, QDate& date)
{
    const TFormatSettings& fs = FormatSettings();
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    QString seps = QString(fs.DateSeparator) + "./-";
    QStringList parts;
    QString cur;
    for (QChar c : t) {
        if (seps.contains(c)) { parts << cur; cur.clear(); }
        else if (c.isDigit()) cur += c;
        else if (c.isSpace()) continue;
        else return false;
    }
    parts << cur;
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > 4)
            return false;
    // Order of day, month and year from the short date format.
    QString order;
    for (QChar c : fs.ShortDateFormat.toLower())
        if ((c == 'd' || c == 'm' || c == 'y') && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = "dmy";
    int day = 0, month = 0, year = QDate::currentDate().year();
    bool yearGiven = parts.size() == 3;
    int yearDigits = 4;
    int pi = 0;
    for (QChar o : order) {
        if (o == 'y' && !yearGiven) continue;
        if (pi >= parts.size()) break;
        int v = parts[pi].toInt();
        if (o == 'd') day = v;
        else if (o == 'm') month = v;
        else { year = v; yearDigits = parts[pi].size(); }
        ++pi;
    }
    if (yearGiven && yearDigits <= 2) {
        int now = QDate::currentDate().year();
        int century = now - now % 100;
        year += century;
        if (fs.TwoDigitYearCenturyWindow > 0) {
            int threshold = now - fs.TwoDigitYearCenturyWindow;
            if (year < threshold) year += 100;
            else if (year > threshold + 100) year -= 100;
        }
    }
    QDate d(year, month, day);
    if (!d.isValid())
        return false;
    date = d;
    return true;
}
