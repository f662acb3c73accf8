#pragma once
// Small path helpers shared by every area.
#include <QString>
#include <functional>

class QRegularExpression;
class QSaveFile;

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

// Puts a file written through `file` in its place only when every byte reached the disk:
// a short write (a full disk, a quota) or a failed flush discards the new text and leaves
// the earlier file as it was. False, with the file's error text, when it did not.
bool CommitWhole(QSaveFile& file);

// True when no process with this id runs on this machine: what a program that has ended
// (killed, a power cut) left under a name carrying its id may then be removed. A process of
// another user still counts as running.
bool ProcessGone(long long pid);
// Removes from `dir` what programs that have ended left there: the files and folders whose
// names `pattern` matches, its first capture being the id of the process that made them, when
// that process runs no more (never this program's own). A link is removed, not followed.
void RemoveLeftByEndedProcesses(const QString& dir, const QRegularExpression& pattern);
