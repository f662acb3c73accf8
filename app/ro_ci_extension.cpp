// The collation RO_CI and the function RO_UPPER as a loadable SQLite extension, so that the
// sqlite3 shell and other SQLite tools can read, check, order and search the program's
// database as the program does:
//
//   sqlite3 gestiune.sqlite
//   sqlite> .load /path/to/ro_ci
//   sqlite> PRAGMA integrity_check;
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/sqlite_functions.h"

extern "C" {

// The entry point SQLite looks for when loading "ro_ci" (its name without other characters).
__attribute__((visibility("default"))) int sqlite3_roci_init(sqlite3* db, char** error, const sqlite3_api_routines* api)
{
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    return RegisterRomanianSql(db);
}

}
