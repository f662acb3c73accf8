#pragma once
// The program-wide formats: separators, date formats and month and day names.
// One object, set at start (SetupLocale) and by the database defaults; every
// conversion between numbers or dates and text goes through the helpers below.

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

struct TFormatSettings {
    QChar ThousandSeparator = ',';
    QChar DecimalSeparator = '.';
    QChar DateSeparator = '/';
    QString ShortDateFormat = "d/m/yyyy";
    QString LongDateFormat = "dd/mm/yyyy";
    QChar TimeSeparator = ':';
    QString ShortTimeFormat = "hh:nn";
    QString LongTimeFormat = "hh:nn:ss";
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;  // Sunday first
    std::array<QString, 7> LongDayNames;   // Sunday first
    int TwoDigitYearCenturyWindow = 50;

    TFormatSettings();
};

// The one program-wide formats object.
TFormatSettings& FormatSettings();

// Rounding of money, prices and quantities: to n decimals with halves going to the
// even neighbour, done on the value's shortest decimal form (15 significant digits),
// so that a value printed as 2.675 rounds like the decimal 2.675 would.
double RoundDecimals(double value, int decimals);
// The same, halves away from zero (what display masks do).
double RoundHalfUp(double value, int decimals);

// Formats a number with a display mask ("#,##0.00", "0.###", "#,##0.00 lei",
// sections "pos;neg;zero"). An empty mask gives FloatToStr.
QString FormatFloat(const QString& mask, double value);
// General form: up to 15 significant digits, the program's decimal separator.
QString FloatToStr(double value);
// Fixed form with n decimals and the program's decimal separator (no thousands).
QString FloatToStrFixed(double value, int decimals);
// Parses a number written with the program's decimal separator (blanks around allowed).
bool TryStrToFloat(const QString& text, double& value);
// Parses a number written with the given decimal separator.
bool TryStrToFloat(const QString& text, double& value, QChar decimalSeparator);
// Parses a number typed where a fraction is expected: a comma and a period both mark the
// decimals, whatever the program's separator (one mark at most; no thousands separators).
bool TryStrToFraction(const QString& text, double& value);

// Dates and times in the program's formats. Format letters: d dd ddd dddd ddddd dddddd
// m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, '/' (date separator), ':' (time
// separator), quoted literals; 'm' right after an hour means minutes.
QString FormatDateTime(const QString& format, const QDateTime& value);
QString FormatDateTime(const QString& format, const QDate& value);
QString DateToStr(const QDate& date);
// Parses day, month and year in the order of the short date format, separated by the
// date separator (or any of ". / -"); a missing year is the current one, two-digit
// years fall in the century window. False for a date that does not exist.
bool TryStrToDate(const QString& text, QDate& date);
