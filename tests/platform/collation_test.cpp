// The SQLite collation callback orders UTF-8 texts exactly as the ordering over QString does,
// on the ASCII shortcut and when a text leaves ASCII part-way.
#include "platform/db/collation_core.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>
#include <QStringList>

namespace {
int sign(int v) { return (v > 0) - (v < 0); }

int collate(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return RomanianCollateUtf8(nullptr, int(ua.size()), ua.constData(), int(ub.size()), ub.constData());
}
}  // namespace

TEST(RomanianCollation, Utf8CallbackAgreesWithTheTextOrdering)
{
    const QStringList cases{"",      "a",     "A",      "ab",    "aB",    "abc",   "a-1",   "a_1",   "a.1",   "a 1",
                            "A1",    "a10",   "a9",     "Zz",    "z",     "ă",     "Ă",     "â",     "aă",    "aâ",
                            "ab\u0103", "abă",  "abz",    "ș",     "ş",     "Ș",     "ț",     "țara",  "tara",  "Tara",
                            "é",     "e",     "ée",     "ee",    "€",     "$",     "«a»",   "\"a\"", "a\u00A0b", "a b",
                            "GR",    "gr",    "GR1",    "G1",    "A00050", "A00051", "a00050", "abc\u00e9", "abcd"};
    for (const QString& a : cases)
        for (const QString& b : cases)
            EXPECT_EQ(sign(collate(a, b)), sign(RomanianCompare(a, b))) << a.toStdString() << " / " << b.toStdString();

    // Random texts over an alphabet that mixes ASCII letters, digits, punctuation and
    // Romanian and other accented letters, so that many share long prefixes.
    const QString alphabet = QString::fromUtf8("aAbB09 -_.zZăâîșțĂÂÎȘȚşţéÉ€");
    QRandomGenerator rnd(7);
    auto text = [&] {
        QString s;
        const int n = int(rnd.bounded(6));
        for (int i = 0; i < n; ++i) s += alphabet[int(rnd.bounded(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 200000; ++i) {
        const QString a = text(), b = text();
        ASSERT_EQ(sign(collate(a, b)), sign(RomanianCompare(a, b))) << a.toStdString() << " / " << b.toStdString();
    }
}
