// The collation RO_CI as a loadable SQLite extension, so that the sqlite3 shell and other
// SQLite tools can read, check and order the program's database as the program does:
//
//   sqlite3 gestiune.sqlite
//   sqlite> .load /path/to/ro_ci
//   sqlite> PRAGMA integrity_check;
#include "platform/db/collation_core.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" {

// The entry point SQLite looks for when loading "ro_ci" (its name without other characters).
__attribute__((visibility("default"))) int sqlite3_roci_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation_v2(db, "RO_CI", SQLITE_UTF8, nullptr, &RomanianCollateUtf8, nullptr);
}

}
