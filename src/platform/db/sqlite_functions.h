#pragma once
// The collation and the functions the program's SQL relies on, registered on one SQLite
// connection: RO_CI (the Romanian case-blind ordering) and RO_UPPER(x) (the text in
// capitals, ş ţ as ș ț; NULL stays NULL). The program includes this after <sqlite3.h>;
// the loadable extension (app/ro_ci_extension.cpp) after <sqlite3ext.h>, so that the
// same calls go there through the routines SQLite hands to an extension.
#include "platform/db/collation_core.h"

#include <QByteArray>
#include <QString>

namespace {

inline void RoUpperSqlFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray out = CaseFoldText(QString::fromUtf8(text ? text : "")).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// SQLITE_OK, or the first code that was not.
inline int RegisterRomanianSql(sqlite3* db)
{
    int rc = sqlite3_create_collation_v2(db, "RO_CI", SQLITE_UTF8, nullptr, &RomanianCollateUtf8, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "RO_UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        &RoUpperSqlFunction, nullptr, nullptr, nullptr);
    return rc;
}

}  // namespace
