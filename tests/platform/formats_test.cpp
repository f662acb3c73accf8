/*
 * Checks rounding, number formatting and parsing, and date formatting and parsing against literal
 * expected results. The rounding cases use no separators, while the formatting and parsing tests
 * first install a RomanianFormats object, because the functions they call read the shared
 * FormatSettings().
 */
#include "platform/core/formats.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Copies the shared settings before the constructor body changes them and puts the whole copy back
// on scope exit. Later edits in a test, such as month names, are therefore undone too.
struct RomanianFormats {
    TFormatSettings saved = FormatSettings();
    RomanianFormats()
    {
        FormatSettings().DecimalSeparator = ',';
        FormatSettings().ThousandSeparator = '.';
        FormatSettings().DateSeparator = '.';
        FormatSettings().ShortDateFormat = "d.m.yyyy";
    }
    ~RomanianFormats() { FormatSettings() = saved; }
};
}  // namespace

TEST(Rounding, HalfToEvenOnTheDecimalForm)
{
    // Ties are judged on the printed decimal: 2.665 sits between 2.66 and 2.67 and goes to the
    // even 6.
    struct Case { double v; int n; double expect; };
    const Case cases[] = {
        {2.675, 2, 2.68},   // prints as 2.675: the 5 rounds to the even 8
        {2.665, 2, 2.66},
        {0.125, 2, 0.12},
        {0.135, 2, 0.14},
        {-1.005, 2, -1.0},
        {1.0049999, 2, 1.0},
        {12.5, 0, 12},
        {13.5, 0, 14},
        {99.995, 2, 100.0},
        {0.1 + 0.2, 2, 0.3},
        {1234567.125, 2, 1234567.12},
        {9.995, 2, 10.0},    // the carry runs through every digit
        {-99.5, 0, -100.0},
        {-0.004, 2, 0.0},
        {1e-20, 2, 0.0},
        {123456789.5, 0, 123456790.0},
        {5.0, -1, 5.0},     // no negative places
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.v, c.n), c.expect) << c.v << " to " << c.n;
    // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign of a negative value rounded to
    // zero needs its own check.
    EXPECT_FALSE(std::signbit(RoundDecimals(-0.004, 2)));
}

TEST(Rounding, HalfUpOnTheDecimalForm)
{
    // Same ties as above, but away from zero: -1.005 gives -1.01 here and -1.0 under half-to-even.
    struct Case { double v; int n; double expect; };
    const Case cases[] = {
        {2.665, 2, 2.67}, {0.125, 2, 0.13}, {-1.005, 2, -1.01}, {9.995, 2, 10.0}, {12.5, 0, 13}, {1.0049999, 2, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfUp(c.v, c.n), c.expect) << c.v << " to " << c.n;
}

TEST(FormatFloat, MasksWithProgramSeparators)
{
    RomanianFormats ro;
    struct Case { const char* mask; double v; const char* expect; };
    // In a mask, comma and point are fixed symbols; the output takes the program's separators.
    // Ties go up, so 2.5 with "0" gives 3. Sections split by semicolons serve positive, negative
    // and zero values, and the negative one supplies its own sign marks.
    const Case cases[] = {
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", -1234.5, "-1.234,50"},
        {"#,##0.00", 0.004, "0,00"},
        {"0.###", 2.5, "2,5"},
        {"#,##0.00 lei", 10, "10,00 lei"},
        {"0", 2.5, "3"},
        {"#.##", 0, ""},
        {"#,##0.00;(#,##0.00);zero", -3, "(3,00)"},
        {"#,##0.00;(#,##0.00);zero", 0, "zero"},
        {"", 1.5, "1,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.mask, c.v), QString::fromUtf8(c.expect)) << c.mask;
}

TEST(Numbers, ParseWithTheProgramSeparator)
{
    RomanianFormats ro;
    double d = 0;
    EXPECT_TRUE(TryStrToFloat(" 12,5 ", d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_FALSE(TryStrToFloat("12.5", d));
    EXPECT_FALSE(TryStrToFloat("abc", d));
    EXPECT_FALSE(TryStrToFloat("", d));
    EXPECT_TRUE(TryStrToFloat("12.5", d, '.'));
    // The sum is stored as slightly more than 0.3, so printing every significant digit would fail
    // here.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FloatToStrFixed(2.5, 2), "2,50");
}

TEST(Dates, FormatAndParseInTheProgramFormat)
{
    RomanianFormats ro;
    // Name arrays start at January and Sunday; 4 January 2026 is a Sunday.
    FormatSettings().LongMonthNames[0] = "Ianuarie";
    FormatSettings().ShortDayNames[0] = "Dum";
    EXPECT_EQ(DateToStr(QDate(2026, 1, 4)), "4.1.2026");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate(2026, 1, 4)), "04.01.2026");
    EXPECT_EQ(FormatDateTime("d mmmm yyyy, ddd", QDate(2026, 1, 4)), "4 Ianuarie 2026, Dum");
    EXPECT_EQ(FormatDateTime("hh:nn", QDateTime(QDate(2026, 1, 4), QTime(9, 5))), "09:05");
    // After hh, mm means minutes; read as the month it would give 09:01.
    EXPECT_EQ(FormatDateTime("hh:mm", QDateTime(QDate(2026, 1, 4), QTime(9, 5))), "09:05");
    QDate d;
    EXPECT_TRUE(TryStrToDate("31.12.2025", d));
    EXPECT_EQ(d, QDate(2025, 12, 31));
    // A slash is accepted although the separator is a point, and year 26 becomes 2026.
    EXPECT_TRUE(TryStrToDate("1/2/26", d));
    EXPECT_EQ(d, QDate(2026, 2, 1));
    EXPECT_TRUE(TryStrToDate("5.3", d));
    EXPECT_EQ(d, QDate(QDate::currentDate().year(), 3, 5));
    QDate kept(2020, 1, 1);
    d = kept;
    EXPECT_FALSE(TryStrToDate("30.2.2025", d));
    EXPECT_FALSE(TryStrToDate("a.b.c", d));
    EXPECT_FALSE(TryStrToDate("", d));
    // digits typed without separators: day, month, then a year of four or two digits
    for (const char* bad : {"3122026", "1312202", "13", "123", "3213", "31022026"})
        EXPECT_FALSE(TryStrToDate(bad, d)) << bad;
    // Failed parses must leave the output argument untouched.
    EXPECT_EQ(d, kept);
    EXPECT_TRUE(TryStrToDate("13122026", d));
    EXPECT_EQ(d, QDate(2026, 12, 13));
    EXPECT_TRUE(TryStrToDate(" 010226 ", d));
    EXPECT_EQ(d, QDate(2026, 2, 1));
    // Four digits are day and month, with the current year filled in.
    EXPECT_TRUE(TryStrToDate("0503", d));
    EXPECT_EQ(d, QDate(QDate::currentDate().year(), 3, 5));
}
