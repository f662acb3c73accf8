/*
 * Keeps registry-style keys and values in INI files, one for the user and one for the machine,
 * chosen by RootKey. A key becomes a section named after its root and its normalized path, and a
 * value becomes an entry in it. OpenKey picks the file and the path, and the read and write
 * methods then work on that pair until CloseKey. RootKey must be set before OpenKey and left alone
 * while the key is open, because the file is chosen once but the section name is built anew at
 * each call.
 */
#include "platform/core/registry.h"
#include "platform/core/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& storeFileOverride()
{
    static QString f;
    return f;
}

QString& machineFileOverride()
{
    static QString f;
    return f;
}

// Gives one spelling per key: "/Software/App/" becomes "Software\App". Doubled separators inside
// the path are kept.
QString normalizeKey(const QString& key)
{
    QString k = key;
    k.replace('/', '\\');
    while (k.startsWith('\\')) k.remove(0, 1);
    while (k.endsWith('\\')) k.chop(1);
    return k;
}
}  // namespace

// Defined here because the header only declares TIniFile, and unique_ptr needs the complete type
// to delete it.
TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

QString TRegistry::StoreFile()
{
    // A file set in code wins over the environment variable, which wins over the user's
    // configuration folder. Only that last choice creates its folder.
    if (!storeFileOverride().isEmpty())
        return storeFileOverride();
    QString env = qEnvironmentVariable("GP_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + "/.config";
    QDir().mkpath(dir + "/gestiunea-prezentei");
    return dir + "/gestiunea-prezentei/registry.ini";
}

void TRegistry::SetStoreFile(const QString& fileName)
{
    storeFileOverride() = fileName;
}

QString TRegistry::MachineStoreFile()
{
    if (!machineFileOverride().isEmpty())
        return machineFileOverride();
    const QString env = qEnvironmentVariable("GP_MACHINE_REGISTRY_FILE");
    if (!env.isEmpty())
        return env;
    const QStringList dirs = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The list starts with the user's own folder, so a single entry means no system folder is
    // known and /etc/xdg is used. With more, the last one, of lowest priority, is taken.
    const QString dir = dirs.size() > 1 ? dirs.last() : QStringLiteral("/etc/xdg");
    return dir + "/gestiunea-prezentei/registry.ini";
}

void TRegistry::SetMachineStoreFile(const QString& fileName)
{
    machineFileOverride() = fileName;
}

QString TRegistry::storeFile() const
{
    return RootKey == HKEY_LOCAL_MACHINE ? MachineStoreFile() : StoreFile();
}

bool TRegistry::ReplaceKeyValues(const QString& key, const std::vector<std::pair<QString, QString>>& values)
{
    const QString file = storeFile();
    QDir().mkpath(QFileInfo(file).absolutePath());
    TIniFile ini(file);
    // section() builds its name from m_path, so it must be set before the erase; CurrentPath()
    // reports this key afterwards. No OpenKey is needed first.
    m_path = normalizeKey(key);
    ini.BeginUpdate();
    ini.EraseSection(section());
    for (const auto& [name, value] : values)
        ini.WriteString(section(), name, value);
    return ini.EndUpdate();
}

QString TRegistry::section() const
{
    return QString(RootKey == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\" : "HKEY_CURRENT_USER\\") + m_path;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    m_ini = std::make_unique<TIniFile>(storeFile());
    m_path = normalizeKey(key);
    if (!m_ini->SectionExists(section())) {
        // A key exists when it or a sub-key of it holds values.
        const QString prefix = section() + "\\";
        // The prefix ends in a backslash so that "Software\Ab" is not found merely because
        // "Software\Abc" exists.
        bool found = false;
        for (const QString& s : m_ini->ReadSections())
            if (s.startsWith(prefix, Qt::CaseInsensitive)) { found = true; break; }
        if (!found && !canCreate) {
            m_open = false;
            return false;
        }
    }
    // With canCreate a missing key also opens, but no section is added here. m_open is true only
    // while m_ini is set, which is what lets the methods below test m_open alone.
    m_open = true;
    return true;
}

bool TRegistry::KeyExists(const QString& key)
{
    // A separate object does the probing, so the key open in this one stays open and current.
    TRegistry probe;
    probe.RootKey = RootKey;
    return probe.OpenKey(key, false);
}

void TRegistry::CloseKey()
{
    m_open = false;
    m_ini.reset();
}

bool TRegistry::ValueExists(const QString& name) const
{
    return m_open && m_ini->ValueExists(section(), name);
}

QString TRegistry::ReadString(const QString& name) const
{
    // A closed key reads like a missing value; ValueExists tells an absent value from an empty
    // one.
    return m_open ? m_ini->ReadString(section(), name, QString()) : QString();
}

int TRegistry::ReadInteger(const QString& name) const
{
    return m_open ? m_ini->ReadInteger(section(), name, 0) : 0;
}

bool TRegistry::WriteString(const QString& name, const QString& value)
{
    return m_open && m_ini->WriteString(section(), name, value);
}

bool TRegistry::WriteInteger(const QString& name, int value)
{
    return m_open && m_ini->WriteInteger(section(), name, value);
}

bool TRegistry::DeleteValue(const QString& name)
{
    return m_open && m_ini->DeleteKey(section(), name);
}

QStringList TRegistry::GetValueNames() const
{
    return m_open ? m_ini->ReadSection(section()) : QStringList();
}
