#pragma once
// Small path helpers shared by every area.
#include <QString>

// The path of an existing file or folder that matches `path` without regard to letter
// case in its last component; `path` itself when nothing matches (or it exists as given).
QString FindFileNoCase(const QString& path);

// The path with exactly one trailing directory separator.
QString IncludeTrailingPathDelimiter(const QString& dir);
QString ExcludeTrailingPathDelimiter(const QString& dir);

// True when a file can be created in the directory.
bool IsDirectoryWritable(const QString& dir);
