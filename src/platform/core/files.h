#pragma once
// Small path helpers shared by every area.
#include <QString>
#include <functional>

// The path of an existing file or folder that matches `path` without regard to letter
// case in its last component; `path` itself when nothing matches (or it exists as given).
QString FindFileNoCase(const QString& path);

// The path with exactly one trailing directory separator.
QString IncludeTrailingPathDelimiter(const QString& dir);
QString ExcludeTrailingPathDelimiter(const QString& dir);

// True when a file can be created in the directory.
bool IsDirectoryWritable(const QString& dir);
// Tests stand in for the probe (a program run as root can write anywhere); empty restores it.
void SetDirectoryWritableProbe(std::function<bool(const QString&)> probe);
