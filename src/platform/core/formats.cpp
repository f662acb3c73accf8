/*
 * Converts numbers and dates to text and back, and rounds numbers on their decimal digits instead
 * of in binary. roundDigits does the rounding: RoundDecimals and RoundHalfUp turn its digits back
 * into a double, while FloatToStrFixed and FormatFloat take them as text through decimalRound.
 * Separators, names and the order of a typed date come from the one FormatSettings object, read
 * during the call, so a change there shows in the next conversion. The parsers answer false for
 * text they refuse and then leave the caller's variable as it was.
 */
#include "platform/core/formats.h"

#include <algorithm>

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <QByteArray>
#include <string>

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

// Built at the first call and returned by reference: what a caller assigns holds for the whole
// program.
TFormatSettings& FormatSettings()
{
    static TFormatSettings settings;
    return settings;
}

namespace {

// On an exact half at two decimals, HalfEven turns 2.665 into 2.66 and 2.675 into 2.68; HalfUp
// gives 2.67 and 2.68.
enum class RoundMode { HalfEven, HalfUp };

// The value as decimal digits rounded to `decimals` places, worked on a character buffer
// (this runs for every amount of every document line): sign, the digits and where the
// decimal point falls among them.
struct Digits {
    bool negative = false;
    std::string digits;  // integer digits (at least one) followed by exactly `decimals` digits
    int pointPos = 1;    // how many of `digits` are integer digits
};

// Writes the value in scientific form, cuts the digits after the wanted decimals and lets the rest
// decide whether the last kept digit goes up. For 2.675 at two decimals 267 is kept, the next
// digit is 5 and only zeros follow, so HalfEven goes up from the odd 7 to 268. NaN and infinity
// come out as zero.
Digits roundDigits(double value, int decimals, RoundMode mode)
{
    Digits d;
    if (decimals < 0)
        decimals = 0;
    if (!std::isfinite(value)) {
        d.digits.assign(1 + decimals, '0');
        return d;
    }
    d.negative = value < 0;
    // 15 significant digits: the shortest form a double reliably keeps.
    // Qt's conversion rounds an exact tie at the 15th digit up, like the program always did.
    const QByteArray e = QByteArray::number(std::fabs(value), 'e', 14);  // d.dddddddddddddde+XX
    const qsizetype ePos = e.indexOf('e');
    const int exp10 = std::atoi(e.constData() + ePos + 1);
    std::string digits;
    digits.reserve(48 + decimals);
    for (qsizetype i = 0; i < ePos; ++i)
        if (e[i] != '.') digits += e[i];
    // digits[0] has weight 10^exp10; position of decimal point after (exp10+1) digits.
    int pointPos = exp10 + 1;
    // Below 0.1 the zeros after the point are written out: 0.004 has exponent -3, so two zeros go
    // in front of the 4 and the point stands before them.
    if (pointPos <= 0) {
        std::string zeros(size_t(-pointPos), '0');
        zeros += digits;
        digits.swap(zeros);
        pointPos = 0;
    }
    // Pads with zeros so that the digit after the last kept one exists: 123456 with 12 decimals
    // needs 19 digits and has 15. The indexing below relies on it.
    if (int(digits.size()) < pointPos + decimals + 1)
        digits.append(size_t(pointPos + decimals + 1 - int(digits.size())), '0');
    // keep = digits up to the rounding position
    std::string keep = digits.substr(0, size_t(pointPos + decimals));
    const char next = digits[size_t(pointPos + decimals)];
    const bool restNonZero =
        digits.find_first_not_of('0', size_t(pointPos + decimals + 1)) != std::string::npos;
    bool up = false;
    if (next > '5')
        up = true;
    else if (next == '5') {
        if (restNonZero || mode == RoundMode::HalfUp)
            up = true;
        else {
            // With nothing kept, as for 0.5 at no decimals, the last digit counts as an even 0:
            // HalfEven gives 0, HalfUp gives 1.
            const int last = keep.empty() ? 0 : keep.back() - '0';
            up = (last % 2) == 1;
        }
    }
    if (keep.empty()) {
        keep.push_back('0');
        pointPos = 1;
    }
    if (up) {
        // Adds one from the right, carrying over nines: 9.996 at two decimals keeps 999, which
        // becomes 000 and then 1000 with two integer digits, 10.00.
        int i = int(keep.size()) - 1;
        while (i >= 0) {
            if (keep[size_t(i)] == '9') { keep[size_t(i)] = '0'; --i; }
            else { ++keep[size_t(i)]; break; }
        }
        if (i < 0) {  // all nines became zeros: one more digit in front
            keep[0] = '1';
            keep += '0';
            ++pointPos;
        }
    }
    // no leading zeros on the integer part, but at least one integer digit
    int lead = 0;
    while (pointPos - lead > 1 && keep[size_t(lead)] == '0')
        ++lead;
    keep.erase(0, size_t(lead));
    pointPos -= lead;
    if (pointPos == 0) {
        std::string withZero(1, '0');
        withZero += keep;
        keep.swap(withZero);
        pointPos = 1;
    }
    // A result of zero loses its sign, so -0.001 at two decimals does not become -0.00.
    if (keep.find_first_not_of('0') == std::string::npos)
        d.negative = false;
    d.digits = std::move(keep);
    d.pointPos = pointPos;
    return d;
}

// Spells the digits as plain decimal text and parses that, which gives the double nearest to the
// rounded decimal; scaling by a power of ten could add an error of its own.
double digitsToDouble(const Digits& d)
{
    std::string s;
    s.reserve(d.digits.size() + 2);
    if (d.negative) s += '-';
    s.append(d.digits, 0, size_t(d.pointPos));
    if (size_t(d.pointPos) < d.digits.size()) {
        s += '.';
        s.append(d.digits, size_t(d.pointPos), std::string::npos);
    }
    // from_chars ignores the C locale, which may write a decimal comma
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The same, as text: sign, integer digits and fraction digits (exactly `decimals` of them).
struct Decimal {
    bool negative = false;
    QString intPart;   // at least "0"
    QString fracPart;  // exactly `decimals` digits
};

Decimal decimalRound(double value, int decimals, RoundMode mode)
{
    const Digits r = roundDigits(value, decimals, mode);
    Decimal d;
    d.negative = r.negative;
    d.intPart = QString::fromLatin1(r.digits.data(), r.pointPos);
    d.fracPart = QString::fromLatin1(r.digits.data() + r.pointPos, qsizetype(r.digits.size()) - r.pointPos);
    return d;
}

// Puts the separator wherever a multiple of three digits still follows: 1234567 gets it after the
// 1 and the 4. A sign in the text would be counted as a digit.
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
    // The last part is added even when empty, so there is always at least one section and
    // FormatFloat can take sections[0] unchecked.
    out << cur;
    return out;
}

// Formats a non-negative value with one mask section; the sign comes only from withMinus and
// stands before the literal prefix. A section without placeholders gives its text alone.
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
    // The last 0 sets how many decimals are always shown, the last 0 or # how many at most:
    // "0.0##" gives 1 and 3, so the decimals of 1.5 are rounded to "500" and trimmed to "5".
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
    // Padding comes before grouping, so that "0,000" shows 5 as 0,005.
    while (ip.size() < minInt)
        ip.prepend('0');
    const TFormatSettings& fs = FormatSettings();
    if (thousands)
        ip = groupThousands(ip, fs.ThousandSeparator);
    QString num = ip;
    if (!frac.isEmpty())
        num += fs.DecimalSeparator + frac;
    // The sign is decided on the finished digits: -0.001 under "0.00" shows 0.00 without a minus.
    bool zero = std::none_of(num.begin(), num.end(), [](QChar c) { return c >= '1' && c <= '9'; });
    return ((withMinus && !zero) ? "-" : "") + prefix + num + suffix;
}

}  // namespace

double RoundDecimals(double value, int decimals)
{
    return digitsToDouble(roundDigits(value, decimals, RoundMode::HalfEven));
}

double RoundHalfUp(double value, int decimals)
{
    return digitsToDouble(roundDigits(value, decimals, RoundMode::HalfUp));
}

QString FloatToStr(double value)
{
    if (value == 0)
        return "0";
    QString s = QString::number(value, 'g', 15);
    if (s.contains('e')) {
        // The exponent loses its plus sign and gets a capital E: 1e+20 becomes 1E20, 1e-07 becomes
        // 1E-07.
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

// The section is chosen on the value before rounding: under "0.00;;none" an exact 0 shows none,
// while 0.001 uses the first section and shows 0.00.
QString FormatFloat(const QString& mask, double value)
{
    if (mask.trimmed().isEmpty())
        return FloatToStr(value);
    const QStringList sections = maskSections(mask);
    if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty())
        return formatSection(sections[2], 0, false);
    // A section for negatives carries its own marks, so the value goes in without its minus:
    // "0;(0)" shows -5 as (5). An empty one falls through to the first section.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty())
        return formatSection(sections[1], -value, false);
    return formatSection(sections[0], std::fabs(value), value < 0);
}

bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // With another separator a period is refused, not read as a decimal point, so "1.234" cannot
    // pass as a little over one.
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

// Turns every comma into a period and parses with that, so "2,5" and "2.5" are equal. "1,2,3"
// becomes "1.2.3", which the pattern refuses.
bool TryStrToFraction(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.contains(',') && t.contains('.'))
        return false;
    t.replace(',', '.');
    return TryStrToFloat(t, value, '.');
}

bool TryStrToFloat(const QString& text, double& value)
{
    return TryStrToFloat(text, value, FormatSettings().DecimalSeparator);
}

// Walks the format once, taking a run of the same letter, in either case, as one field. Month
// names need a valid date: an invalid one has month 0, and the tables are indexed by month - 1.
QString FormatDateTime(const QString& format, const QDateTime& value)
{
    const TFormatSettings& fs = FormatSettings();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    const int n = format.size();
    // Makes m mean minutes after an hour. Separators and quoted text leave it set, so "hh:mm"
    // gives minutes, and the minutes then clear it, so a following "dd/mm" gives the month.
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
        // Qt's Sunday is 7, which % 7 turns into index 0 of the tables. Runs of five or more
        // format again with the short or long date format, so those must not lead back to
        // themselves, or the calls would not end.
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
    // Blanks are skipped, not taken as separators: "13. 12. 2026" works, and "13 12" joins into
    // 1312.
    for (QChar c : t) {
        if (seps.contains(c)) { parts << cur; cur.clear(); }
        else if (c.isDigit()) cur += c;
        else if (c.isSpace()) continue;
        else return false;
    }
    parts << cur;
    // Order of day, month and year from the short date format.
    QString order;
    // Takes the first appearance of each letter: "d/m/yyyy" gives dmy, "yyyy-mm-dd" gives ymd.
    for (QChar c : fs.ShortDateFormat.toLower())
        if ((c == 'd' || c == 'm' || c == 'y') && !order.contains(c))
            order += c;
    if (order.size() != 3)
        order = "dmy";
    // Digits typed without separators: two for the day, two for the month, and the year
    // of two or four digits ("13122026", "131226"), or day and month alone ("1312").
    if (parts.size() == 1 && (cur.size() == 4 || cur.size() == 6 || cur.size() == 8)) {
        parts.clear();
        int at = 0;
        for (QChar o : order) {
            // The year takes what is left after two digits each for day and month: 4 of 8, 2 of 6,
            // and none of 4, where it is passed over.
            const int n = o == 'y' ? cur.size() - 4 : 2;
            if (n == 0)
                continue;
            parts << cur.mid(at, n);
            at += n;
        }
    }
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // An empty group, as a trailing separator leaves, is refused. The limit of four digits also
    // keeps toInt from overflowing.
    for (const QString& p : parts)
        if (p.isEmpty() || p.size() > 4)
            return false;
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
    // In 2026 with a window of 50 the threshold is 1976: "76" stays 2076, while "77" becomes 2077,
    // lies beyond threshold + 100 and goes back to 1977. A window of 0 keeps the current century.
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
    // Also refuses 29 February when the year, typed or current, is not a leap year.
    QDate d(year, month, day);
    if (!d.isValid())
        return false;
    date = d;
    return true;
}
