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
#include <memory>

TArchiverSettings ArchiverSettings;

namespace {
const QString kInternal = QStringLiteral("Internal");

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

QString libraryError(archive* a, const QString& fallback)
{
    const char* text = a ? archive_error_string(a) : nullptr;
    return text ? QString::fromLocal8Bit(text) : fallback;
}

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};
}  // namespace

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
    const QString type = ini.ReadString(XZip, XZipType, kInternal).toUpper();
    if (type == "INTERNAL") {
        s.Type = TArchiverType::Internal;
    } else if (type == "PKZIP") {
        s.Type = TArchiverType::PKZip;
    } else if (type == "ARJ") {
        s.Type = TArchiverType::Arj;
    } else {
        s.Type = TArchiverType::Other;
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

QStringList BuildArchiverCommand(const QString& tmpl, const QString& archive, const QString& dir,
                                 const QStringList& masks)
{
    QString directory = dir;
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

bool MatchesMasks(const QString& fileName, const QStringList& masks)
{
    for (const QString& mask : masks)
        if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                               QRegularExpression::CaseInsensitiveOption).match(fileName).hasMatch())
            return true;
    return false;
}

void PackFiles(const QString& archiveFile, const QString& folder, const QStringList& files)
{
    const QString temp = archiveFile + ".part";
    QFile::remove(temp);
    {
        std::unique_ptr<archive, WriteCloser> a(archive_write_new());
        if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK)
            throw EArchiveError(QStringLiteral("Nu pot crea arhiva %1").arg(archiveFile));
        if (archive_write_open_filename(a.get(), QFile::encodeName(temp).constData()) != ARCHIVE_OK)
            throw EArchiveError(QStringLiteral("Nu pot crea arhiva %1\r%2").arg(archiveFile, libraryError(a.get(), temp)));
        auto fail = [&](const QString& why) {
            a.reset();
            QFile::remove(temp);
            throw EArchiveError(QStringLiteral("Nu pot scrie arhiva %1\r%2").arg(archiveFile, why));
        };
        for (const QString& name : files) {
            QFile in(IncludeBackslash(folder) + name);
            if (!in.open(QIODevice::ReadOnly))
                fail(in.fileName() + ": " + in.errorString());
            std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(), archive_entry_free);
            archive_entry_set_pathname_utf8(e.get(), name.toUtf8().constData());
            archive_entry_set_size(e.get(), in.size());
            archive_entry_set_filetype(e.get(), AE_IFREG);
            archive_entry_set_perm(e.get(), 0600);
            archive_entry_set_mtime(e.get(), QFileInfo(in).lastModified().toSecsSinceEpoch(), 0);
            if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK)
                fail(libraryError(a.get(), name));
            QByteArray chunk;
            while (!(chunk = in.read(1 << 16)).isEmpty())
                if (archive_write_data(a.get(), chunk.constData(), size_t(chunk.size())) < 0)
                    fail(libraryError(a.get(), name));
            if (in.error() != QFile::NoError)
                fail(in.fileName() + ": " + in.errorString());
        }
        if (archive_write_close(a.get()) != ARCHIVE_OK)
            fail(libraryError(a.get(), temp));
    }
    QFile::remove(archiveFile);
    if (!QFile::rename(temp, archiveFile)) {
        QFile::remove(temp);
        throw EArchiveError(QStringLiteral("Nu pot scrie arhiva %1").arg(archiveFile));
    }
}

QStringList UnpackArchive(const QString& archiveFile, const QString& folder)
{
    std::unique_ptr<archive, ReadCloser> a(archive_read_new());
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    const QString notArchive = QStringLiteral("Fisierul %1 nu este o arhiva care poate fi citita!").arg(archiveFile);
    if (archive_read_open_filename(a.get(), QFile::encodeName(archiveFile).constData(), 1 << 16) != ARCHIVE_OK)
        throw EArchiveError(notArchive + "\r" + libraryError(a.get(), archiveFile));
    QStringList names;
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || rc == ARCHIVE_WARN) {
        if (archive_entry_filetype(e) != AE_IFREG)
            continue;  // folders, links, devices: nothing of ours
        const char* utf8 = archive_entry_pathname_utf8(e);
        QString name = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(e));
        name.replace('\\', '/');
        name = name.section('/', -1);  // a path inside the archive never leaves the folder
        if (name.isEmpty() || name == "." || name == "..")
            continue;
        QFile out(IncludeBackslash(folder) + name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EArchiveError(QStringLiteral("Nu pot scrie %1\r%2").arg(out.fileName(), out.errorString()));
        const void* buffer = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int r;
        while ((r = archive_read_data_block(a.get(), &buffer, &size, &offset)) == ARCHIVE_OK) {
            if (out.pos() != offset && !out.seek(offset))
                throw EArchiveError(QStringLiteral("Nu pot scrie %1").arg(out.fileName()));
            if (out.write(static_cast<const char*>(buffer), qint64(size)) != qint64(size))
                throw EArchiveError(QStringLiteral("Nu pot scrie %1\r%2").arg(out.fileName(), out.errorString()));
        }
        if (r != ARCHIVE_EOF)
            throw EArchiveError(notArchive + "\r" + libraryError(a.get(), name));
        if (!out.flush())
            throw EArchiveError(QStringLiteral("Nu pot scrie %1\r%2").arg(out.fileName(), out.errorString()));
        out.close();
        if (!names.contains(name))
            names << name;
    }
    if (rc != ARCHIVE_EOF)
        throw EArchiveError(notArchive + "\r" + libraryError(a.get(), archiveFile));
    return names;
}

TOutcome RunArchiver(const QStringList& command, const QString& currentDir)
{
    if (command.isEmpty())
        return TOutcome::Refused(QString::fromUtf8(kArchiverNotRun));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(currentDir);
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
