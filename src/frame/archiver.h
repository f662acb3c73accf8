#pragma once
// The archivers behind the archive and restore operations: the settings ([XZip] of the
// program INI file), the command of an outside archiver as an argument vector, the seven
// groups of file masks, and the internal archiver (zip written, zip and the other common
// formats, ARJ among them, read through libarchive).
#include "frame/doc_outcome.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

class TIniFile;

enum class TArchiverType { Internal = 0, PKZip = 1, Arj = 2, Other = 3 };

struct TArchiverSettings {
    TArchiverType Type = TArchiverType::Internal;
    QString ArchiveTemplate;
    QString RestoreTemplate;
    bool Multivolume = false;
};

// The program-wide settings, read when the program starts.
extern TArchiverSettings ArchiverSettings;

namespace ArchiverTemplates {
inline constexpr const char* PkzipArchive = "pkzip25 -add -excl=*.zip -excl=*.lck -temp=c:\\ @arc @spec";
inline constexpr const char* PkzipRestore = "pkzip25 -extract -overwrite @arc @dir @spec";
inline constexpr const char* ArjArchiveMulti = "arj a -vva @arc @dir @spec";
inline constexpr const char* ArjRestoreMulti = "arj e -vva -y @arc @dir @spec";
inline constexpr const char* ArjArchive = "arj a @arc @dir @spec";
inline constexpr const char* ArjRestore = "arj e -y @arc @dir @spec";
}  // namespace ArchiverTemplates

// PKZIP and ARJ take their fixed templates (ARJ's follow the multivolume switch); the
// others keep theirs.
void SetFixedTemplates(TArchiverSettings& s);
// [XZip] "XZipType" (upper-cased: "INTERNAL", "PKZIP", "ARJ", anything else is another
// archiver with "ZipCommandLine" and "UnzipCommandLine", the PKZIP templates by default)
// and "Multivolum". With no type stored the internal archiver is used.
TArchiverSettings ReadArchiverSettings(const TIniFile& ini);
bool WriteArchiverSettings(TIniFile& ini, const TArchiverSettings& s);
// The program INI file's [XZip] into ArchiverSettings, and back; each opens the file.
void LoadArchiverSettings();
bool SaveArchiverSettings();

// The outside archiver's program and arguments from a template split at blanks: "@ARC"
// (any case) is the archive file, "@DIR" the directory without its trailing delimiter,
// "@SPEC" the masks, one argument each; every other word is passed as it is. The
// program runs without a shell, so no file name can break the command.
QStringList BuildArchiverCommand(const QString& tmpl, const QString& archive, const QString& dir,
                                 const QStringList& masks);

// The choices of what to archive or restore (dialog "Selecteaza scopul arhivarii /
// restaurarii"), the first one the whole database.
struct TMaskGroup {
    const char* Name;
    const char* Caption;
    const char* Masks;
};
const std::vector<TMaskGroup>& ArchiveMaskGroups();
inline constexpr int kWholeDatabaseGroup = 0;
// True when a file name matches one of the masks ("*" and "?", any letter case).
bool MatchesMasks(const QString& fileName, const QStringList& masks);

class EArchiveError : public std::runtime_error {
public:
    explicit EArchiveError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// The internal archiver. PackFiles writes the named files of `folder` into a new zip
// archive (under a temporary name renamed at the end, so a failure leaves an earlier
// archive of that name as it was). Both raise EArchiveError with the reason in Romanian.
void PackFiles(const QString& archive, const QString& folder, const QStringList& files);

// UnpackArchive writes into `folder` the files at the archive's top level whose names
// `taken` accepts (any letter case; each under its own name) and answers their names; other
// plain files and folders stay in the archive. The archive is refused, naming the entry,
// when any entry has an unsafe name (absolute, climbing out with "..", control characters
// or a NUL, longer than 255 bytes), is a link or anything else than a plain file or a folder,
// or names a file taken twice, and when the files taken unpack to more than `maxBytes`
// together (a zip bomb); what was written by then is the caller's to discard.
QStringList UnpackArchive(const QString& archive, const QString& folder,
                          const std::function<bool(const QString&)>& taken, qint64 maxBytes);
// The most an archive of `archiveBytes` may unpack to: 100 times its size, at least 64 MB.
qint64 UnpackLimit(qint64 archiveBytes);
// The texts of the refusals above; %1 the archive, %2 the entry.
inline const char* const kUnsafeEntryName = "Arhiva %1 nu poate fi restaurata: intrarea \"%2\" are un nume nepermis!";
inline const char* const kLinkEntry = "Arhiva %1 nu poate fi restaurata: intrarea \"%2\" este o legatura!";
inline const char* const kSpecialEntry = "Arhiva %1 nu poate fi restaurata: intrarea \"%2\" nu este un fisier!";
inline const char* const kOversizedEntry = "Arhiva %1 nu poate fi restaurata: intrarea \"%2\" este prea mare!";
inline const char* const kRepeatedEntry = "Arhiva %1 nu poate fi restaurata: intrarea \"%2\" apare de doua ori!";
// An entry's name as a message shows it: control characters as "?", long names shortened.
QString ShownEntryName(const QString& name);

inline const char* const kArchiverNotRun =
    "Nu este posibila executarea programului specificat!\rVerificati existenta programului si precizati calea de "
    "acces la program!";
// Runs an outside archiver in `currentDir` and waits for it: refused when it cannot be
// started or ends with an exit code other than 0.
TOutcome RunArchiver(const QStringList& command, const QString& currentDir);
