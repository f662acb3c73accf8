/*
 * Offers path helpers, a writability test, a commit that checks the flush first, and the removal
 * of what ended processes left behind. The functions keep no state except a replaceable probe,
 * which IsDirectoryWritable asks instead of making its own test when one is set.
 */
#include "platform/core/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <csignal>

QString FindFileNoCase(const QString& path)
{
    QFileInfo fi(path);
    if (fi.exists())
        return path;
    QDir dir = fi.absoluteDir();
    if (!dir.exists())
        return path;
    const QString name = fi.fileName();
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // When several names differ only in case, the first one listed is taken.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return path;
}

QString IncludeTrailingPathDelimiter(const QString& dir)
{
    // An empty path stays empty, since adding a slash would turn it into the root folder.
    if (dir.isEmpty() || dir.endsWith('/'))
        return dir;
    return dir + '/';
}

QString ExcludeTrailingPathDelimiter(const QString& dir)
{
    QString d = dir;
    // The length test keeps the root "/" from becoming empty.
    while (d.size() > 1 && d.endsWith('/'))
        d.chop(1);
    return d;
}

namespace {
std::function<bool(const QString&)>& writableProbe()
{
    static std::function<bool(const QString&)> probe;
    return probe;
}
}  // namespace

void SetDirectoryWritableProbe(std::function<bool(const QString&)> probe)
{
    writableProbe() = std::move(probe);
}

bool IsDirectoryWritable(const QString& dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    if (writableProbe())
        return writableProbe()(dir);
    // Creating a file is the test itself; the temporary file is removed when `probe` goes out of
    // scope.
    QTemporaryFile probe(IncludeTrailingPathDelimiter(dir) + ".writetest.XXXXXX");
    return probe.open();
}

bool CommitWhole(QSaveFile& file)
{
    // The device buffers what is written: its end reaches the disk only at the flush, and a
    // failure there is not always seen by the commit itself.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool ProcessGone(long long pid)
{
    // To kill, 0 and negative numbers mean process groups, so they are not passed on.
    if (pid <= 0)
        return false;
#ifdef Q_OS_UNIX
    // kill(pid, 0) fails with ESRCH only for a process that does not exist.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#else
    // Here no process is ever reported as gone, so the cleanup below removes nothing.
    return false;
#endif
}

void RemoveLeftByEndedProcesses(const QString& dir, const QRegularExpression& pattern)
{
    const QDir folder(dir);
    for (const QFileInfo& f : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = pattern.match(f.fileName());
        // A name that does not match, or a capture that is not a number or is too large, gives 0
        // and is skipped.
        const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (pid <= 0 || pid == QCoreApplication::applicationPid() || !ProcessGone(pid))
            continue;
        if (f.isDir() && !f.isSymLink())
            QDir(f.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(f.absoluteFilePath());
    }
}
