/*
 * Keeps the archiver settings in the program's INI file and provides both ways of archiving.
 * PackFiles and UnpackArchive do the work in process through libarchive and report trouble by
 * throwing EArchiveError. BuildArchiverCommand turns a template into a program with arguments, and
 * RunArchiver runs it and answers with a TOutcome. The global ArchiverSettings is shared state
 * that LoadArchiverSettings must fill before the stored choice counts. Names read from an archive
 * pass several checks before a file is created from them.
 */
#include "frame/archiver.h"

#include "controls/file_utils.h"
#include "controls/program_utils.h"
#include "frame/defaults.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <memory>
#include <optional>

// Holds default values until LoadArchiverSettings runs. SaveArchiverSettings writes whatever is
// here at that moment.
TArchiverSettings ArchiverSettings;

namespace {
const QString kInternal = QStringLiteral("Internal");

// These texts are what ReadArchiverSettings compares, after upper-casing, so a changed spelling
// here must be matched there.
QString typeText(TArchiverType t)
{
    switch (t) {
    case TArchiverType::Internal: return kInternal;
    case TArchiverType::PKZip: return QStringLiteral("PKZIP");
    case TArchiverType::Arj: return QStringLiteral("ARJ");
    case TArchiverType::Other: break;
    }
    return QStringLiteral("Other");
}

// Deleters for unique_ptr, so that a throw in the middle of packing or unpacking still closes the
// archive and frees its handle.
struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
}  // namespace

// Type and Multivolume must be set before the call. Multivolume changes only the ARJ commands; for
// Internal and Other the templates stay as they are.
void SetFixedTemplates(TArchiverSettings& s)
{
    if (s.Type == TArchiverType::PKZip) {
        s.ArchiveTemplate = QString::fromUtf8(ArchiverTemplates::PkzipArchive);
        s.RestoreTemplate = QString::fromUtf8(ArchiverTemplates::PkzipRestore);
    } else if (s.Type == TArchiverType::Arj) {
        s.ArchiveTemplate = QString::fromUtf8(s.Multivolume ? ArchiverTemplates::ArjArchiveMulti : ArchiverTemplates::ArjArchive);
        s.RestoreTemplate = QString::fromUtf8(s.Multivolume ? ArchiverTemplates::ArjRestoreMulti : ArchiverTemplates::ArjRestore);
    }
}

TArchiverSettings ReadArchiverSettings(const TIniFile& ini)
{
    using namespace ProgramIni;
    TArchiverSettings s;
    s.Multivolume = ini.ReadBool(XZip, Multivolum, false);
    // Compared in upper case, so "arj" and "ARJ" are the same. Text that matches none of the three
    // known names counts as Other.
    const QString type = ini.ReadString(XZip, XZipType, kInternal).toUpper();
    if (type == "INTERNAL") {
        s.Type = TArchiverType::Internal;
    } else if (type == "PKZIP") {
        s.Type = TArchiverType::PKZip;
    } else if (type == "ARJ") {
        s.Type = TArchiverType::Arj;
    } else {
        s.Type = TArchiverType::Other;
        // Stored command lines are read for Other only, with the PKZip commands as defaults. For
        // PKZip and ARJ the fixed templates set below win over whatever the INI file holds.
        s.ArchiveTemplate = ini.ReadString(XZip, ZipCommandLine, QString::fromUtf8(ArchiverTemplates::PkzipArchive));
        s.RestoreTemplate = ini.ReadString(XZip, UnzipCommandLine, QString::fromUtf8(ArchiverTemplates::PkzipRestore));
    }
    SetFixedTemplates(s);
    return s;
}

bool WriteArchiverSettings(TIniFile& ini, const TArchiverSettings& s)
{
    using namespace ProgramIni;
    ini.BeginUpdate();
    ini.WriteString(XZip, XZipType, typeText(s.Type));
    // With the internal archiver the command lines already in the file are left alone instead of
    // being overwritten.
    if (s.Type != TArchiverType::Internal) {
        ini.WriteString(XZip, ZipCommandLine, s.ArchiveTemplate);
        ini.WriteString(XZip, UnzipCommandLine, s.RestoreTemplate);
    }
    ini.WriteBool(XZip, Multivolum, s.Multivolume);
    return ini.EndUpdate();
}

void LoadArchiverSettings()
{
    ArchiverSettings = ReadArchiverSettings(TIniFile(ExeIniFileName()));
}

bool SaveArchiverSettings()
{
    TIniFile ini(ExeIniFileName());
    return WriteArchiverSettings(ini, ArchiverSettings);
}

// The template is split first and filled in afterwards, so a path with spaces stays one argument.
// For example "prog a @ARC @SPEC" with archive "C:/My Data/x.zip" and masks *.DB and *.PX gives
// five items: prog, a, C:/My Data/x.zip, *.DB, *.PX. A placeholder counts only as a whole word, in
// either case. An empty template gives an empty list, which RunArchiver refuses.
QStringList BuildArchiverCommand(const QString& tmpl, const QString& archive, const QString& dir,
                                 const QStringList& masks)
{
    QString directory = dir;
    // One trailing separator is dropped, so "/data/" is passed as "/data". The size test keeps a
    // lone "/" from becoming empty.
    if (directory.size() > 1 && (directory.endsWith('/') || directory.endsWith('\\')))
        directory.chop(1);
    QStringList command;
    for (const QString& word : tmpl.split(' ', Qt::SkipEmptyParts)) {
        if (word.compare("@ARC", Qt::CaseInsensitive) == 0)
            command << archive;
        else if (word.compare("@DIR", Qt::CaseInsensitive) == 0)
            command << directory;
        else if (word.compare("@SPEC", Qt::CaseInsensitive) == 0)
            command << masks;
        else
            command << word;
    }
    return command;
}

// The order is a contract: the index is the group number, and the choice window marks 0, 1 and 3
// as large by position. Masks within a group are separated by spaces.
const std::vector<TMaskGroup>& ArchiveMaskGroups()
{
    static const std::vector<TMaskGroup> groups = {
        {"CBIntegral", "Baza de date integrala", "*.DB *.PX *.MB *.X* *.Y* *.INI"},
        {"CBNoOffer", "Baza de date fara istoricul ofertelor",
         "ae*.* ba*.* cat*.* c*.* doc*.* f*.* g*.* it*.* op*.* s*.* u*.* v*.*"},
        {"CBDocOnly", "Numai documentele si stocurile", "ae*.* cf*.* ch*.* co*.* doc*.* fct*.* it*.* spl*.* st*.*"},
        {"CBAllDocCat",
         "Documente, stocuri si cataloage de articole, gestiuni, clienti si"
         "furnizori, incasari de la clienti, plati catre furnizori",
         "ae*.* cat*.* cf*.* ch*.* cl*.* co*.* doc*.* fct*.* fu*.* ge*.* it*.* spl*.* st*.*"},
        {"CBCatOnly", "Numai cataloagele de articole, clienti si furnizori", "cat*.* cl*.* fu*.* g*.*"},
        {"CBExpense", "Cheltuieli agenti si cheltuieli speciale", "us*.* ch_*.*"},
        {"CBCurs", "Datele de curs valutar", "curs.* valuta.*"},
    };
    return groups;
}

// The generated expression is anchored, so the mask must cover the whole name: "cf*.*" takes
// "CF01.DB" but not "acf1.db", and needs a dot in the name. An empty mask list matches nothing.
bool MatchesMasks(const QString& fileName, const QStringList& masks)
{
    for (const QString& mask : masks)
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                               QRegularExpression::CaseInsensitiveOption).match(fileName).hasMatch())
            return true;
    return false;
}

namespace {
const char* const kCannotWrite = "Nu pot scrie fisierul %1! Verificati spatiul liber pe disc.";
const char* const kNotReadable = "Fisierul %1 nu este o arhiva care poate fi citita!";
const char* const kDamaged = "Arhiva %1 este deteriorata!";
}  // namespace

// Writes to a ".part" file beside the target and renames it at the end, so a failure while packing
// leaves an existing archive untouched. The names in `files` are relative to `folder` and are
// stored unchanged as entry names.
void PackFiles(const QString& archiveFile, const QString& folder, const QStringList& files)
{
    const QString temp = archiveFile + ".part";
    QFile::remove(temp);
    {
        std::unique_ptr<archive, WriteCloser> a(archive_write_new());
        if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
            archive_write_open_filename(a.get(), QFile::encodeName(temp).constData()) != ARCHIVE_OK)
            throw EArchiveError(QStringLiteral("Nu pot crea arhiva %1!").arg(archiveFile));
        auto fail = [&](const QString& why) {
            // The archive must be closed before its file is removed, because Windows does not
            // delete a file that is still open.
            a.reset();
            QFile::remove(temp);
            throw EArchiveError(why);
        };
        const QString cannotWrite = QString::fromUtf8(kCannotWrite).arg(archiveFile);
        for (const QString& name : files) {
            QFile in(IncludeBackslash(folder) + name);
            const QString cannotRead = QStringLiteral("Nu pot citi fisierul %1!").arg(in.fileName());
            if (!in.open(QIODevice::ReadOnly))
                fail(cannotRead);
            std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
            archive_entry_set_pathname_utf8(e.get(), name.toUtf8().constData());
            // The size goes into the entry's header, so it has to be known before the data is
            // written.
            archive_entry_set_size(e.get(), in.size());
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0600);
            archive_entry_set_mtime(e.get(), QFileInfo(in).lastModified().toSecsSinceEpoch(), 0);
            if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
                fail(cannotWrite);
            QByteArray chunk;
            while (!(chunk = in.read(1 << 16)).isEmpty())
                if (archive_write_data(a.get(), chunk.constData(), size_t(chunk.size())) < 0)
                    fail(cannotWrite);
            // read returns an empty block both at the end and on an error; only this test tells a
            // complete file from one that broke off.
            if (in.error() != QFile::NoError)
                fail(cannotRead);
        }
        // Closing writes the zip's central directory and can fail on a full disk. Leaving it to
        // the deleter would lose that result.
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            fail(cannotWrite);
    }
    // QFile::rename does not replace an existing file, so the old archive has to go first. The
    // block above has already closed the temporary file.
    QFile::remove(archiveFile);
    if (!QFile::rename(temp, archiveFile)) {
        QFile::remove(temp);
        throw EArchiveError(QString::fromUtf8(kCannotWrite).arg(archiveFile));
    }
}

// The larger of 64 MiB and 100 times the archive's size. An archive of 100,000 bytes gives
// 10,000,000, so 64 MiB applies; one of 1,000,000 bytes may unpack to 100,000,000. A negative size
// counts as 0.
qint64 UnpackLimit(qint64 archiveBytes)
{
    return std::max<qint64>(qint64(64) << 20, 100 * std::max<qint64>(archiveBytes, 0));
}

// Makes a name fit for a message: control characters become "?", and a name over 80 characters
// keeps its first 77 plus three dots, 80 in all.
QString ShownEntryName(const QString& name)
{
    QString shown;
    for (QChar c : name)
        shown += c.unicode() < 0x20 || c.unicode() == 0x7f ? QChar('?') : c;
    return shown.size() > 80 ? shown.left(77) + "..." : shown;
}

namespace {

// Little-endian readers: the bytes 34 12 give 0x1234. The cast to quint8 stops a byte above 0x7F
// from being sign-extended. There is no bounds check, so callers must first make sure the bytes
// are there.
quint32 le16(const QByteArray& b, qint64 at) { return quint8(b[at]) | quint32(quint8(b[at + 1])) << 8; }
quint32 le32(const QByteArray& b, qint64 at) { return le16(b, at) | le16(b, at + 2) << 16; }
quint64 le64(const QByteArray& b, qint64 at) { return le32(b, at) | quint64(le32(b, at + 4)) << 32; }

// A zip entry whose stored name holds a NUL byte: the archive library reads such a name only
// up to the NUL, so the names are looked at as they are stored, in the central directory and
// in each entry's own header. Empty when there is none (or the file is no zip archive).
std::optional<QString> zipNameWithNul(const QString& archiveFile)
{
    QFile f(archiveFile);
    if (!f.open(QIODevice::ReadOnly) || f.peek(2) != "PK")
        return std::nullopt;
    const qint64 size = f.size();
    // The end record has 22 fixed bytes and a comment of at most 0xFFFF, so it must start within
    // this tail.
    const qint64 tailStart = std::max<qint64>(0, size - (0xFFFF + 22));
    f.seek(tailStart);
    const QByteArray tail = f.read(size - tailStart);
    const qint64 end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > tail.size())
        return std::nullopt;
    quint64 count = le16(tail, end + 10);
    quint64 offset = le32(tail, end + 16);
    // Full fields mean the real values are in the zip64 record. Its locator is the 20 bytes just
    // before the end record and holds that record's position at byte 8.
    if ((count == 0xFFFF || offset == 0xFFFFFFFF) && end >= 20 && tail.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        f.seek(qint64(le64(tail, end - 20 + 8)));
        const QByteArray z64 = f.read(56);
        if (z64.size() < 56 || !z64.startsWith(QByteArray("PK\x06\x06", 4)))
            return std::nullopt;
        count = le64(z64, 32);
        offset = le64(z64, 48);
    }
    auto named = [](const QByteArray& raw) -> std::optional<QString> {
        if (!raw.contains('\0'))
            return std::nullopt;
        return QString::fromUtf8(raw).replace(QChar(0), QStringLiteral("\\0"));
    };
    qint64 at = qint64(offset);
    // The count comes from the file, so the loop is also capped at a million entries.
    for (quint64 i = 0; i < count && i < 1000000; ++i) {
        f.seek(at);
        const QByteArray h = f.read(46);
        if (h.size() < 46 || !h.startsWith(QByteArray("PK\x01\x02", 4)))
            return std::nullopt;
        const qint64 nameLen = le16(h, 28), extraLen = le16(h, 30), commentLen = le16(h, 32);
        const quint32 local = le32(h, 42);
        if (auto bad = named(f.read(nameLen)))
            return bad;
        // Moves past the fixed 46 bytes and the three variable fields to the next central entry.
        // Reading the local header below moves the file position, but the next round seeks to `at`
        // again.
        at += 46 + nameLen + extraLen + commentLen;
        if (local != 0xFFFFFFFF && f.seek(local)) {
            const QByteArray l = f.read(30);
            if (l.size() == 30 && l.startsWith(QByteArray("PK\x03\x04", 4)))
                if (auto bad = named(f.read(le16(l, 26))))
                    return bad;
        }
    }
    return std::nullopt;
}

// An entry's name as parts of a path: none when it is unsafe (absolute, climbing out, control
// characters, too long); "." parts are dropped.
std::optional<QStringList> safeParts(const QByteArray& raw, const QString& name)
{
    // The limit applies to the stored bytes, not to characters, so a name with accented letters
    // reaches it sooner.
    if (raw.isEmpty() || raw.size() > 255)
        return std::nullopt;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    QString path = name;
    // Backslashes count as separators too, so "..\x.db" is split and refused just like "../x.db".
    // The next test also catches drive forms such as "C:x.db".
    path.replace('\\', '/');
    if (path.startsWith('/') || (path.size() >= 2 && path[1] == ':'))
        return std::nullopt;
    // "./art.db" gives one part, "sub/art.db" two, and "./" an empty list, which is a valid answer
    // and not a refusal.
    QStringList parts;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        if (part == "..")
            return std::nullopt;
        if (part != ".")
            parts << part;
    }
    return parts;
}

}  // namespace

// Unpacks the top-level files that `taken` accepts and returns their names in archive order. Name
// and link checks come before the choice, so a bad entry stops the work even if it would not have
// been taken. Files written before a throw stay in `folder`; nothing is removed here. `maxBytes`
// limits the sum over all files taken.
QStringList UnpackArchive(const QString& archiveFile, const QString& folder,
                          const std::function<bool(const QString&)>& taken, qint64 maxBytes)
{
    auto refuse = [&archiveFile](const char* text, const QString& entry) {
        // Both arguments are filled in by one call, so a "%1" inside an entry name is not expanded
        // again. The code after each refuse relies on it throwing.
        throw EArchiveError(QString::fromUtf8(text).arg(archiveFile, ShownEntryName(entry)));
    };
    if (const auto cut = zipNameWithNul(archiveFile))
        refuse(kUnsafeEntryName, *cut);
    std::unique_ptr<archive, ReadCloser> a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    const QString notArchive = QString::fromUtf8(kNotReadable).arg(archiveFile);
    if (archive_read_open_filename(a.get(), QFile::encodeName(archiveFile).constData(), 1 << 16) != ARCHIVE_OK)
        throw EArchiveError(notArchive);
    QStringList names;
    qint64 unpacked = 0;
    archive_entry* e = nullptr;
    int rc;
    // A warning still delivers a usable header, so the loop goes on; the value that ends it is
    // examined after the loop.
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        const char* utf8 = archive_entry_pathname_utf8(e);
        const char* native = archive_entry_pathname(e);
        const QByteArray raw(native ? native : utf8 ? utf8 : "");
        const QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw);
        const auto parts = safeParts(raw, name);
        if (!parts)
            refuse(kUnsafeEntryName, name);
        if (archive_entry_hardlink(e) || archive_entry_symlink(e) || archive_entry_filetype(e) == AE_IFLNK)
            refuse(kLinkEntry, name);
        if (archive_entry_filetype(e) == AE_IFDIR)
            continue;
        if (archive_entry_filetype(e) != AE_IFREG)
            refuse(kSpecialEntry, name);
        if (parts->size() != 1 || !taken(parts->first()))
            continue;  // left in the archive
        const QString own = parts->first();
        // Compared without case because ART.DB and art.db are one file on Windows, where the
        // second would overwrite the first.
        if (names.contains(own, Qt::CaseInsensitive))
            refuse(kRepeatedEntry, name);
        // The announced size allows an early refusal: with a limit of 100 and 60 already unpacked,
        // an entry of 50 exceeds the remaining 40. The size may be absent or untrue, so the write
        // loop measures again.
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > maxBytes - unpacked)
            refuse(kOversizedEntry, name);
        QFile out(IncludeBackslash(folder) + own);
        const QString cannotWrite = QString::fromUtf8(kCannotWrite).arg(out.fileName());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EArchiveError(cannotWrite);
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int r;
        while ((r = archive_read_data_block(a.get(), &buffer, &size, &offset)) == ARCHIVE_OK) {
            // Counts up to the end of the block, gaps included: one byte at offset 1,000,000
            // counts as 1,000,001, since the file would grow to that size.
            if (offset + qint64(size) > maxBytes - unpacked)
                refuse(kOversizedEntry, name);
            // Sparse entries arrive as blocks with holes between them, so the write position has
            // to follow the block's offset.
            if (out.pos() != offset && !out.seek(offset))
                throw EArchiveError(cannotWrite);
            if (out.write(static_cast<const char*>(buffer), qint64(size)) != qint64(size))
                throw EArchiveError(cannotWrite);
        }
        if (r != ARCHIVE_EOF)
            throw EArchiveError(QString::fromUtf8(kDamaged).arg(archiveFile));
        // QFile buffers its writes, so a full disk may show only here. Flushing also comes before
        // the size is added to the total.
        if (!out.flush())
            throw EArchiveError(cannotWrite);
        unpacked += out.size();
        out.close();
        names << own;
    }
    // An error before the first file was unpacked is reported as not being a readable archive, a
    // later one as damage.
    if (rc != ARCHIVE_EOF)
        throw EArchiveError(names.isEmpty() ? notArchive : QString::fromUtf8(kDamaged).arg(archiveFile));
    return names;
}

// The working folder belongs to the whole process: it is switched so that the program starts in
// `currentDir`, where masks without a path apply, and put back as soon as the program has ended.
TOutcome RunArchiver(const QStringList& command, const QString& currentDir)
{
    if (command.isEmpty())
        return TOutcome::Refused(QString::fromUtf8(kArchiverNotRun));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(currentDir);
    // Starts at a failing value, so a code that was never filled in is not taken for success; only
    // 0 is.
    int exitCode = -1;
    const int answer = ExecuteAndWait(command.first(), command.mid(1), kSwShowNormal, -1, &exitCode);
    QDir::setCurrent(previous);
    if (answer < kExecStarted)
        return TOutcome::Refused(QString::fromUtf8(kArchiverNotRun));
    if (exitCode != 0)
        return TOutcome::Refused(QStringLiteral("Programul de arhivare %1 s-a terminat cu eroare (cod %2)!")
                                     .arg(command.first())
                                     .arg(exitCode));
    return TOutcome::Success();
}
