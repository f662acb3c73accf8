#pragma once
// A consistent copy of an open database, taken while other programs may be writing it.
#include <QString>

class TDatabase;

// SQLite: copies the whole database file through the engine's online backup into
// `targetFile` (a complete, consistent database, never a half-written file).
// PostgreSQL: writes a dump of the database into `targetFile` with the server's own
// dump tool. Throws EDatabaseError with the reason when the copy cannot be made.
void BackupDatabase(TDatabase& db, const QString& targetFile);
