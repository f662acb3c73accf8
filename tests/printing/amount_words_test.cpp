// Amounts in words: the worked results, the edge cases and the amounts that give no text.
#include "printing/amount_words.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

// Texts are compared exactly, spaces included: 1 gives " un leu " with a space on both sides,
// while 10 gives "zece lei " with only the last one.
TEST(AmountWords, Table)
{
    struct Case {
        double amount;
        const char* text;
    };
    // In 123.45 the group 123 gives "osutadouazecisitrei", then come " lei si " and the 45 bani.
    // The bani take "de" in the rows from 20 up, as in "douazecide bani", but not at 5 or 10, as
    // in "zecebani". Zero gives an empty text.
    const Case cases[] = {
        {123.45, "osutadouazecisitrei lei si patruzecisicincide bani"},
        {1, " un leu "},
        {2, " doi lei "},
        {12, "doisprezece lei "},
        {11, "unsprezece lei "},
        {15, "cincisprezece lei "},
        {1000, " o mie lei"},
        {2000, "doua mii lei"},
        {21000, "douazecisiuna mii lei"},
        {2002, "doua mii  doi lei "},
        {1001, " o mie  un leu "},
        {22000000, "douazecisidoua milioane lei"},
        {0, ""},
        {10, "zece lei "},
        {100, "osuta lei "},
        {200, "douasute lei "},
        {999, "nouasutenouazecisinoua lei "},
        {101000, "osutauna mii lei"},
        {1.1, " un leu si zecebani"},
        {5.2, "cinci lei si douazecide bani"},
        {3.01, "trei lei si un ban"},
        {1000000, " un milion lei"},
        {2000000000, "doua miliarde lei"},
        {1e12, " un trilion lei"},
        // mended: whole bani, rounded as the figures are
        {19.99, "nouasprezece lei si nouazecisinouade bani"},
        {0.29, "douazecisinouade bani"},
        // mended: an amount under one leu is its bani alone, and lei stay named above a thousand
        {0.05, "cincibani"},
        {0.01, "un ban"},
        {1000.05, " o mie lei si cincibani"},
        {2000.5, "doua mii lei si cincizecide bani"},
    };
    for (const Case& c : cases) EXPECT_EQ(AmountInWords(false, c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(AmountWords, Style2UsesRomanianLetters)
{
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" of "ase" would join \x9f.
    EXPECT_EQ(AmountInWords(true, 6), QString::fromUtf8("\xc5\x9f" "ase lei "));
    EXPECT_EQ(AmountInWords(true, 9), QString::fromUtf8("nou\xc4\x83 lei "));
    EXPECT_EQ(AmountInWords(true, 2000), QString::fromUtf8("dou\xc4\x83 mii lei"));
    EXPECT_EQ(AmountInWords(true, 1.23), QString::fromUtf8(" un leu \xc5\x9fi dou\xc4\x83zeci\xc5\x9fitreide bani"));
}

TEST(AmountWords, NoTextOutsideTheTables)
{
    // Negative, infinite and NaN amounts give nothing, nor does 1e15, the first whole amount too
    // large. 0.004 is positive but rounds to zero bani.
    for (double a : {-1.0, -0.01, 1e15, 2e15, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 0.004}) {
        EXPECT_TRUE(AmountInWords(false, a).isEmpty()) << a;
    }
    // The largest whole amount accepted, fifteen digits; a double holds it exactly, so the limit
    // is tested right at its edge.
    EXPECT_FALSE(AmountInWords(false, 999999999999999.0).isEmpty());
    // The overload with an output argument must replace the old content, not append to it.
    QString text = "old";
    AmountInWords(false, text, 7);
    EXPECT_EQ(text, "sapte lei ");
}

// The first three arguments are the hundreds, tens and units digits, and the last selects the
// form: 2 is "doi" with 1 but "doua" with 2. A lone 1 with 2 is "unu", yet after hundreds it
// becomes "una", as in "treisuteuna". An all-zero group is empty.
TEST(AmountWords, SpellGroup)
{
    EXPECT_EQ(SpellGroup(0, 0, 0, false, 1), "");
    EXPECT_EQ(SpellGroup(1, 2, 3, false, 1), "osutadouazecisitrei");
    EXPECT_EQ(SpellGroup(0, 1, 7, false, 2), "saptesprezece");
    EXPECT_EQ(SpellGroup(3, 0, 1, false, 2), "treisuteuna");
    EXPECT_EQ(SpellGroup(0, 0, 1, false, 2), "unu");
    EXPECT_EQ(SpellGroup(0, 0, 2, false, 2), "doua");
    EXPECT_EQ(SpellGroup(0, 0, 2, false, 1), "doi");
    EXPECT_EQ(SpellGroup(0, 3, 2, false, 3), "treizecisidoua");
}
