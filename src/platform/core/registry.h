#pragma once
// The registry values the program keeps (last working directory, sort choices, the
// add-on list) live in a per-user INI file under the same key paths.

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TIniFile;

enum class HKEY { CurrentUser, LocalMachine };
constexpr HKEY HKEY_CURRENT_USER = HKEY::CurrentUser;
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::LocalMachine;

class TRegistry {
public:
    TRegistry();
    ~TRegistry();

    HKEY RootKey = HKEY_CURRENT_USER;

    // Opens a key path such as "Software\\Marovent\\Tulvane"; false when it does not
    // exist and `canCreate` is false.
    bool OpenKey(const QString& key, bool canCreate);
    bool OpenKeyReadOnly(const QString& key) { return OpenKey(key, false); }
    void CloseKey();
    bool KeyExists(const QString& key);

    QString CurrentPath() const { return m_path; }
    bool ValueExists(const QString& name) const;
    QString ReadString(const QString& name) const;  // empty when absent
    int ReadInteger(const QString& name) const;     // 0 when absent
    bool WriteString(const QString& name, const QString& value);
    bool WriteInteger(const QString& name, int value);
    bool DeleteValue(const QString& name);
    QStringList GetValueNames() const;
    // Replaces every value of the key by `values` (name, text), in one write: when the write
    // fails the key keeps the values it had.
    bool ReplaceKeyValues(const QString& key, const std::vector<std::pair<QString, QString>>& values);

    // Where the values are stored. Tests point it at a file of their own.
    static QString StoreFile();
    static void SetStoreFile(const QString& fileName);
    // Where the machine-wide values (HKEY_LOCAL_MACHINE) are stored: a system-wide settings
    // file (GP_MACHINE_REGISTRY_FILE, else registry.ini in the system's configuration
    // folder). Tests point it at a file of their own.
    static QString MachineStoreFile();
    static void SetMachineStoreFile(const QString& fileName);

private:
    QString section() const;
    QString storeFile() const;
    std::unique_ptr<TIniFile> m_ini;
    QString m_path;
    bool m_open = false;
};
