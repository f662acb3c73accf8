#include "platform/db/collation.h"
#include "platform/db/database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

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

// RO_UPPER(x): the text in capitals with the cedilla letters as their comma forms; NULL stays NULL.
void roUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray out = CaseFoldText(QString::fromUtf8(text ? text : "")).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

int collate(void*, int la, const void* a, int lb, const void* b)
{
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    return RomanianCompare(sa, sb);
}
}  // namespace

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

void RegisterSQLiteCollation(QSqlDatabase& db)
{
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle) return;
    sqlite3_create_collation_v2(handle, "RO_CI", SQLITE_UTF8, nullptr, &collate, nullptr);
    sqlite3_create_function_v2(handle, "RO_UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &roUpper,
                               nullptr, nullptr, nullptr);
    // A double-quoted name is always a name: a misspelt field is an error, not a string.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

void EnsurePostgresObjects(TDatabase& db)
{
    auto tryExec = [&](const QString& sql) {
        try {
            db.ExecRaw(sql);
        } catch (const EDatabaseError&) {
            // another program created it at the same moment
        }
    };
    if (!db.ExecRaw("SELECT 1 FROM pg_collation WHERE collname = 'ro_ci'").next())
        tryExec("CREATE COLLATION IF NOT EXISTS ro_ci (provider = icu, locale = 'ro-u-ks-level2', deterministic = false)");
    if (!db.ExecRaw("SELECT 1 FROM pg_proc WHERE proname = 'gp_autoinc'").next())
        tryExec(R"(CREATE OR REPLACE FUNCTION gp_autoinc() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE v integer;
BEGIN
  IF (to_jsonb(NEW) -> TG_ARGV[0]) IS NULL OR (to_jsonb(NEW) -> TG_ARGV[0]) = 'null'::jsonb THEN
    EXECUTE format('SELECT COALESCE(MAX(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO v;
    NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], v));
  END IF;
  RETURN NEW;
END $f$)");
}
