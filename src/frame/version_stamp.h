#pragma once
// The program's own version and its stamp in the database's table Versiune.
#include <QString>

class TDatabase;

// The program's version: four numbers joined by points.
QString ReadFileVersion();
// Writes the version into Versiune when it holds no record or another version; answers
// whether it wrote.
bool StampVersion(TDatabase& db, const QString& version);
