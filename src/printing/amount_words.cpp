/*
 * Writes an amount of lei in Romanian words. AmountInWords cuts the rounded amount into decimal
 * digits, has SpellGroup word the bani and each group of three digits, and builds the text from
 * the lowest group up, putting each new group in front. The two constant word tables differ in
 * spelling only, and the style flag picks one.
 */
#include "printing/amount_words.h"

#include "platform/core/formats.h"

#include <cmath>

namespace {

struct TWords {
    const char16_t* Units[10];
    const char16_t* FeminineTwo;
    const char16_t* Hundred;
    const char16_t* And;
    const char16_t* TwoOfGroup[6];
};

const TWords kStyle1{
    {u"", u"unu", u"doi", u"trei", u"patru", u"cinci", u"sase", u"sapte", u"opt", u"noua"},
    u"doua",
    u"suta",
    u"si",
    {u"", u"doi lei", u"doua mii", u"doua milioane", u"doua miliarde", u"doua trilioane"},
};

const TWords kStyle2{
    {u"", u"unu", u"doi", u"trei", u"patru", u"cinci", u"\u015Fase", u"\u015Fapte", u"opt", u"nou\u0103"},
    u"dou\u0103",
    u"sut\u0103",
    u"\u015Fi",
    {u"", u"doi lei", u"dou\u0103 mii", u"dou\u0103 milioane", u"dou\u0103 miliarde", u"dou\u0103 trilioane"},
};

const char16_t* const kGroupName[6] = {u"", u"lei", u"mii", u"milioane", u"miliarde", u"trilioane"};
const char16_t* const kOneOfGroup[6] = {u"", u"un leu", u"o mie", u"un milion", u"un miliard", u"un trilion"};

const TWords& words(bool style2)
{
    return style2 ? kStyle2 : kStyle1;
}

QString w(const char16_t* s)
{
    return QString::fromUtf16(s);
}

}  // namespace

QString SpellGroup(int h, int t, int u, bool style2, int group)
{
    const TWords& W = words(style2);
    QString r;
    if (h == 1)
        r = "o" + w(W.Hundred);
    else if (h == 2)
        r = w(W.FeminineTwo) + "sute";
    else if (h >= 3 && h <= 9)
        r = w(W.Units[h]) + "sute";

    if (t == 1) {
        if (u == 0) return r + "zece";
        if (u == 1) return r + "unsprezece";
        if (u == 2) return r + "doisprezece";
        return r + w(W.Units[u]) + "sprezece";
    }
    if (t == 2)
        r += w(W.FeminineTwo) + "zeci";
    else if (t >= 3 && t <= 9)
        r += w(W.Units[t]) + "zeci";

    if (u != 0) {
        if (t != 0) r += w(W.And);
        // From group 2 up, a final 1 or 2 takes the feminine form, so 21 gives "douazecisiuna". A
        // lone 1 stays "unu", because AmountInWords looks for exactly that word to write "o mie"
        // or "un milion".
        if (group >= 2 && u == 1 && (t != 0 || h != 0))
            r += "una";
        else if (group >= 2 && u == 2)
            r += w(W.FeminineTwo);
        else
            r += w(W.Units[u]);
    }
    return r;
}

QString AmountInWords(bool style2, double amount)
{
    if (!std::isfinite(amount) || amount <= 0 || amount >= 1e15) return {};
    // whole bani, rounded as the figures printed beside the words are
    const long long n = std::llround(RoundDecimals(amount, 2) * 100.0);
    if (n == 0) return {};
    const TWords& W = words(style2);

    int digits[20] = {};
    int count = 0;
    // Digits are stored lowest first: 1234.05 is 123405 bani, stored as 5, 0, 4, 3, 2, 1. d(i)
    // counts from 1 and gives 0 past the end, so d(1) and d(2) are the bani and group g reads
    // d(3g) to d(3g + 2).
    for (long long v = n; v > 0 && count < 20; v /= 10) digits[count++] = int(v % 10);
    auto d = [&](int i) { return i >= 1 && i <= count ? digits[i - 1] : 0; };

    QString r = SpellGroup(0, d(2), d(1), style2, 1);
    if (!r.isEmpty()) {
        if (r == "unu")
            r = "un ban";
        else if (d(2) == 0 || d(2) == 1)
            r += "bani";
        else
            r += "de bani";
    }
    const bool hasLei = n >= 100;
    for (int g = 1; g <= 5; ++g) {
        if (g > 1 && count < 3 * g - 1) break;
        const QString G = SpellGroup(d(3 * g + 2), d(3 * g + 1), d(3 * g), style2, g);
        if (G.isEmpty()) {
            // no lei units: "lei" still names the higher groups' amount; an amount under
            // one leu is its bani alone
            if (g == 1 && hasLei) r = r.isEmpty() ? w(kGroupName[1]) : w(kGroupName[1]) + " " + w(W.And) + " " + r;
            continue;
        }
        // The joining word is needed only when there are bani. For 1234.05 this pass ends with
        // "douasutetreizecisipatru lei si cincibani", and the next one puts " o mie " in front.
        if (g == 1 && !r.isEmpty()) r = w(W.And) + " " + r;
        if (G == "unu")
            r = " " + w(kOneOfGroup[g]) + " " + r;
        else if (G == "doi")
            r = " " + w(W.TwoOfGroup[g]) + " " + r;
        else
            r = G + " " + w(kGroupName[g]) + " " + r;
    }
    return r;
}

void AmountInWords(bool style2, QString& text, double amount)
{
    text = AmountInWords(style2, amount);
}
