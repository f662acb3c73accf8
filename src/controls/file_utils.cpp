#include "controls/file_utils.h"
#include "platform/core/files.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <array>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

QString IncludeBackslash(const QString& path)
{
    // An empty path stays empty: "/" would name the root folder.
    if (path.isEmpty() || path.endsWith('/') || path.endsWith('\\'))
        return path;
    return path + '/';
}

// ---------------------------------------------------------------------------
// Run and wait

namespace {

bool hasDirectoryPart(const QString& program)
{
#ifdef Q_OS_WIN
    return program.contains('/') || program.contains('\\') || program.contains(':');
#else
    return program.contains('/');
#endif
}

// Finds the program file the way the system would; answers 0 with the file found, or
// the error code of a program that cannot be started.
int resolveProgram(const QString& program, QString& resolved)
{
    if (program.trimmed().isEmpty())
        return kExecFileNotFound;
    if (hasDirectoryPart(program)) {
        QFileInfo fi(program);
        if (!fi.exists())
            return fi.absoluteDir().exists() ? kExecFileNotFound : kExecPathNotFound;
        if (fi.isDir() || !fi.isExecutable())
            return kExecAccessDenied;
        resolved = fi.absoluteFilePath();
        return 0;
    }
    resolved = QStandardPaths::findExecutable(program);
    return resolved.isEmpty() ? kExecFileNotFound : 0;
}

}  // namespace

int ExecuteAndWait(const QString& program, const QStringList& arguments, int showCommand, int timeoutMs,
                   int* exitCode)
{
    if (exitCode)
        *exitCode = -1;
    QString resolved;
    if (const int err = resolveProgram(program, resolved))
        return err;

    auto process = std::make_unique<QProcess>();
    process->setProgram(resolved);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    process->setCreateProcessArgumentsModifier([showCommand](QProcess::CreateProcessArguments* args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = static_cast<WORD>(showCommand);
    });
#else
    Q_UNUSED(showCommand);
#endif

    process->start();
    if (!process->waitForStarted(-1)) {
        const QProcess::ProcessError error = process->error();
        return error == QProcess::FailedToStart && !QFileInfo(resolved).isExecutable() ? kExecAccessDenied
                                                                                       : kExecBadFormat;
    }

    // Wait in an event loop: windows keep repainting and timers fire, and the loop
    // sleeps until the process ends (or the time-out runs out).
    QEventLoop loop;
    bool timedOut = false;
    QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(process.get(), &QProcess::errorOccurred, &loop, [&loop, p = process.get()] {
        if (p->state() == QProcess::NotRunning)
            loop.quit();
    });
    QTimer limit;
    if (timeoutMs >= 0) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        limit.start(timeoutMs);
    }
    if (process->state() != QProcess::NotRunning)
        loop.exec();

    if (process->state() != QProcess::NotRunning) {
        // The program goes on by itself; its process object goes when it ends.
        QProcess* running = process.release();
        QObject::disconnect(running, nullptr, &loop, nullptr);
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        // Without the time-out running out, the loop ended because this program quits.
        return timedOut ? kExecStarted : kExecInterrupted;
    }
    if (exitCode && process->exitStatus() == QProcess::NormalExit)
        *exitCode = process->exitCode();
    return kExecStarted;
}

// ---------------------------------------------------------------------------
// LZ expansion

namespace {

const QByteArray kSzddMagic("SZDD\x88\xF0\x27\x33", 8);
constexpr int kSzddHeaderSize = 14;
constexpr qint64 kChunk = 64 * 1024;

[[noreturn]] void copyError(const QString& source)
{
    throw EInOutError("Error copying file \"" + source + "\"");
}

// Reads the source in chunks, one byte at a time for the decoder.
class ByteReader {
public:
    explicit ByteReader(QFile& file) : m_file(file) {}
    // False at the end of the data; throws on a read error.
    bool next(quint8& byte, const QString& source)
    {
        if (m_pos == m_buffer.size()) {
            m_buffer = m_file.read(kChunk);
            m_pos = 0;
            if (m_buffer.isEmpty()) {
                if (m_file.error() != QFileDevice::NoError)
                    copyError(source);
                return false;
            }
        }
        byte = static_cast<quint8>(m_buffer[m_pos++]);
        return true;
    }

private:
    QFile& m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

// Collects output and writes it in chunks.
class ByteWriter {
public:
    ByteWriter(QSaveFile& file, const QString& source) : m_file(file), m_source(source) { m_buffer.reserve(kChunk); }
    void put(char c)
    {
        m_buffer.append(c);
        ++m_written;
        if (m_buffer.size() >= kChunk)
            flush();
    }
    void flush()
    {
        if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
            copyError(m_source);
        m_buffer.clear();
    }
    qint64 written() const { return m_written; }

private:
    QSaveFile& m_file;
    const QString& m_source;
    QByteArray m_buffer;
    qint64 m_written = 0;
};

// LZSS as the SZDD format packs it: a 4096-byte window filled with blanks, writing
// from position 4096 - 16; each flag byte governs the next eight items, lowest bit
// first: 1 = one literal byte, 0 = two bytes holding a 12-bit window position and a
// 4-bit length (+3).
void expandSzdd(QFile& in, QSaveFile& out, const QString& source)
{
    const QByteArray header = in.read(kSzddHeaderSize);
    if (header.size() != kSzddHeaderSize || header[8] != 'A')
        copyError(source);
    const quint32 length = static_cast<quint8>(header[10]) | (static_cast<quint8>(header[11]) << 8)
                           | (static_cast<quint8>(header[12]) << 16)
                           | (static_cast<quint32>(static_cast<quint8>(header[13])) << 24);

    std::array<char, 4096> window;
    window.fill(' ');
    unsigned pos = 4096 - 16;
    ByteReader reader(in);
    ByteWriter writer(out, source);
    quint8 flags = 0;
    bool more = true;
    while (more && reader.next(flags, source)) {
        for (int bit = 0; bit < 8 && more; ++bit) {
            if (flags & (1u << bit)) {
                quint8 c;
                if (!(more = reader.next(c, source)))
                    break;
                writer.put(static_cast<char>(c));
                window[pos] = static_cast<char>(c);
                pos = (pos + 1) & 0xFFF;
            } else {
                quint8 lo, hi;
                if (!(more = reader.next(lo, source)))
                    break;
                if (!reader.next(hi, source))
                    copyError(source);  // half a back-reference
                unsigned from = lo | ((hi & 0xF0u) << 4);
                const int count = (hi & 0x0F) + 3;
                for (int i = 0; i < count; ++i) {
                    const char c = window[from];
                    writer.put(c);
                    window[pos] = c;
                    pos = (pos + 1) & 0xFFF;
                    from = (from + 1) & 0xFFF;
                }
            }
            if (writer.written() > static_cast<qint64>(length))
                copyError(source);
        }
    }
    writer.flush();
    if (writer.written() != static_cast<qint64>(length))
        copyError(source);
}

void copyPlain(QFile& in, QSaveFile& out, const QString& source)
{
    for (;;) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                copyError(source);
            return;
        }
        if (out.write(chunk) != chunk.size())
            copyError(source);
    }
}

}  // namespace

void LZCopyFile(const QString& source, const QString& dest)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw EInOutError("Error opening source file \"" + source + "\"");
    // A link in the copy's place is replaced by the copy, never written through: the copy
    // lands where it was asked to and nowhere else.
    if (QFileInfo(dest).isSymLink() && !QFile::remove(dest))
        throw EInOutError("Error opening destination file \"" + dest + "\"");
    QSaveFile out(dest);
    if (QFileInfo(dest).isDir() || !out.open(QIODevice::WriteOnly))
        throw EInOutError("Error opening destination file \"" + dest + "\"");

    // Until commit() the data sits under a temporary name; leaving this function by an
    // exception discards it.
    if (in.peek(kSzddMagic.size()) == kSzddMagic)
        expandSzdd(in, out, source);
    else
        copyPlain(in, out, source);
    if (!CommitWhole(out))
        copyError(source);
}

// ---------------------------------------------------------------------------
// Drive kinds

namespace {

QString readFirstLine(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readLine()).trimmed();
}

}  // namespace

TDriveKind ClassifyMountedDevice(const QString& device, const QString& fsType, const QString& sysRoot)
{
    static const QStringList cdFileSystems{"iso9660", "udf"};
    static const QStringList remoteFileSystems{"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs",
                                               "ceph", "glusterfs", "fuse.sshfs", "fuse.glusterfs", "davfs"};
    const QString fs = fsType.toLower();
    if (cdFileSystems.contains(fs))
        return TDriveKind::CdRom;
    if (remoteFileSystems.contains(fs) || device.startsWith("//"))
        return TDriveKind::Remote;
    if (!device.startsWith("/dev/"))
        return TDriveKind::Fixed;  // memory and overlay file systems and the like

    QString node = device;
    const QString canonical = QFileInfo(device).canonicalFilePath();  // /dev/disk/by-label/... links
    if (!canonical.isEmpty())
        node = canonical;
    const QString name = QFileInfo(node).fileName();
    if (name.startsWith("sr") || name.startsWith("scd"))
        return TDriveKind::CdRom;

    const QString block = sysRoot + "/class/block/" + name;
    if (!QFileInfo::exists(block))
        return TDriveKind::Fixed;
    // A partition has no flags of its own; its disk is the folder above it.
    QString disk = block;
    if (!QFileInfo::exists(block + "/removable")) {
        const QString real = QFileInfo(block).canonicalFilePath();
        disk = real.isEmpty() ? block : QFileInfo(real).path();
    }
    if (readFirstLine(disk + "/device/type") == "5")  // SCSI type: CD/DVD
        return TDriveKind::CdRom;
    if (readFirstLine(disk + "/removable") == "1")
        return TDriveKind::Removable;
    return TDriveKind::Fixed;
}

TDriveKind DriveKindOf(const QString& path)
{
    if (path.isEmpty())
        return TDriveKind::Unknown;
    // The file (an archive about to be written) may not exist yet: its nearest
    // existing folder tells the drive.
    QFileInfo fi(path);
    QString existing = fi.absoluteFilePath();
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).path();
        if (up == existing)
            return TDriveKind::Unknown;
        existing = up;
    }
    QStorageInfo storage(existing);
    if (!storage.isValid())
        return TDriveKind::Unknown;
#ifdef Q_OS_WIN
    switch (GetDriveTypeW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(storage.rootPath()).utf16()))) {
    case DRIVE_REMOVABLE: return TDriveKind::Removable;
    case DRIVE_CDROM: return TDriveKind::CdRom;
    case DRIVE_REMOTE: return TDriveKind::Remote;
    case DRIVE_FIXED:
    case DRIVE_RAMDISK: return TDriveKind::Fixed;
    default: return TDriveKind::Unknown;
    }
#else
    return ClassifyMountedDevice(QString::fromLocal8Bit(storage.device()),
                                 QString::fromLatin1(storage.fileSystemType()));
#endif
}

bool IsRemovableDrive(const QString& path)
{
    return DriveKindOf(path) == TDriveKind::Removable;
}

bool IsCdRomDrive(const QString& path)
{
    return DriveKindOf(path) == TDriveKind::CdRom;
}
