// The Romanian ordering itself. Needs only Qt Core: the SQLite extension "ro_ci" that
// lets other SQLite tools read the database is built from this file too.
#include "platform/db/collation_core.h"

#include <algorithm>
#include <array>

namespace {
// Primary weight of one character: letters by base letter without regard to case or accent,
// the Romanian letters ă â î ș ț as letters of their own right after their base letters.
inline uint primary(QChar ch)
{
    const ushort u = ch.unicode();
    switch (u) {
    case 0x0103: case 0x0102: return ('a' << 2) | 1;  // ă
    case 0x00E2: case 0x00C2: return ('a' << 2) | 2;  // â
    case 0x00EE: case 0x00CE: return ('i' << 2) | 1;  // î
    case 0x0219: case 0x0218: case 0x015F: case 0x015E: return ('s' << 2) | 1;  // ș ş
    case 0x021B: case 0x021A: case 0x0163: case 0x0162: return ('t' << 2) | 1;  // ț ţ
    default: break;
    }
    if ((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z')) return uint(u) << 2;
    if (u >= 'A' && u <= 'Z') return uint(u - 'A' + 'a') << 2;
    // Blanks, punctuation and symbols come before digits, in the order the server's
    // collation gives them, so that both engines sort codes like "A-1", "A_1", "A.1" and
    // names in Romanian quotes alike.
    static const QString kPunct = QString::fromUtf8("_-\u2013\u2014,;:!?.\u2026'\u2018\u2019\u201A\"\u201C\u201D\u201E\u00AB\u00BB()[]{}\u00A7@*/\\&#%`^\u00B0+<=>|~$\u20AC");
    if (const qsizetype i = kPunct.indexOf(ch); i >= 0) return uint(i + 1) << 2;
    if (u < 128 || ch.isSpace()) return 0;
    QChar base = ch;
    if (ch.decompositionTag() == QChar::Canonical) {
        const QString d = ch.decomposition();
        if (!d.isEmpty() && d[0].isLetter()) base = d[0];
    }
    return uint(base.toLower().unicode()) << 2;
}

// Secondary weight: 0 for a plain letter, the accented letter's own code otherwise.
inline uint secondary(QChar ch)
{
    const QChar l = ch.toLower();
    if (l.unicode() < 128) return 0;
    switch (l.unicode()) {
    case 0x0103: case 0x00E2: case 0x00EE: case 0x0219: case 0x015F: case 0x021B: case 0x0163: return 0;
    case 0x00A0: return 0;  // no-break space: a blank like any other
    default: return l.unicode();
    }
}

}  // namespace

int RomanianCollateUtf8(void*, int la, const void* a, int lb, const void* b)
{
    // Codes and most names are plain ASCII: their weights come straight from the bytes,
    // without making texts of them. An ASCII character has no secondary weight, so two
    // ASCII texts equal on the primary weights and in length are equal; the first byte
    // outside ASCII sends both texts the full way.
    static const auto kAscii = [] {
        std::array<uint, 128> w{};
        for (ushort c = 0; c < 128; ++c) w[c] = primary(QChar(c));
        return w;
    }();
    const auto* pa = static_cast<const unsigned char*>(a);
    const auto* pb = static_cast<const unsigned char*>(b);
    const int n = std::min(la, lb);
    int i = 0;
    for (; i < n; ++i) {
        const unsigned char ca = pa[i], cb = pb[i];
        if ((ca | cb) & 0x80) break;
        const uint wa = kAscii[ca], wb = kAscii[cb];
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (i == n) {
        // The shorter text ended within ASCII: the longer holds at least one more character.
        if (la != lb) return la < lb ? -1 : 1;
        return 0;
    }
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    return RomanianCompare(sa, sb);
}

int RomanianCompare(const QString& a, const QString& b)
{
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const uint wa = primary(a[i]), wb = primary(b[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (int i = 0; i < n; ++i) {
        const uint wa = secondary(a[i]), wb = secondary(b[i]);
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return 0;
}

QString CaseFoldText(const QString& s)
{
    QString u = s.toUpper();
    for (QChar& c : u) {
        if (c.unicode() == 0x015E) c = QChar(0x0218);  // Ş -> Ș
        else if (c.unicode() == 0x0162) c = QChar(0x021A);  // Ţ -> Ț
    }
    return u;
}

QString RomanianSortKey(const QString& s)
{
    QString k;
    k.reserve(s.size() * 3 + 1);
    for (QChar c : s) {
        const uint w = primary(c);
        k += QChar(ushort((w >> 15) + 1));
        k += QChar(ushort((w & 0x7FFF) + 1));
    }
    k += QChar(1);
    for (QChar c : s) k += QChar(ushort(secondary(c) + 1));
    return k;
}

