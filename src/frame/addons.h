#pragma once
// Add-on modules: outside plug-ins that extend the program without changing it. Each one
// listed under the machine-wide key "SOFTWARE\Marovent\Qarlin3\AddOns" (value name: the
// display name, value: the plug-in's path) is loaded once when the main window is made,
// may merge a menu into the main window and into the receipt, issue and return windows, and
// is told the working directory whenever it changes.
//
// A module is a Qt plug-in implementing `TAddOnModule`. Its metadata (the JSON file of
// Q_PLUGIN_METADATA) names the entry points it offers, which the program checks before it
// calls any of them, and may give its display name:
//
//   { "Name": "Rapoarte speciale",
//     "Entries": ["InitAddOnDLL", "ClearAddOnDLL", "KqnAddOnMainForm", "KqnAddOnChangeDB",
//                 "KqnAddOnGetName", "KqnAddOnDocOutForm"] }
//
// A module offering "ZvbAddOnDLL" is of the second family: its six other entries are named
// "ZvbAddOn..." instead of "KqnAddOn...". The program's keys and counters treat the two
// families apart, as the older modules expect.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <memory>
#include <vector>

class QAction;
class QApplication;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPluginLoader;
class QScreen;
class QWidget;
class TDataSet;

// The interface a module implements. Entries a module does not list in its metadata are
// never called.
class TAddOnModule {
public:
    virtual ~TAddOnModule() = default;
    virtual void InitAddOnDLL(QScreen* screen, QApplication* application) = 0;
    virtual void ClearAddOnDLL() = 0;
    virtual void ZvbAddOnDLL(const QString& registryPath) { (void)registryPath; }
    // A menu to merge into the main window's menu, or none. The module keeps it.
    virtual QMenuBar* AddOnMainForm(QMainWindow* mainWindow) = 0;
    virtual void AddOnChangeDB(const QString& workingDir) = 0;
    virtual QString AddOnGetName() { return QString(); }
    virtual void AddOnAddTables() {}
    virtual QMenuBar* AddOnDocInForm(QWidget* window, TDataSet* header, TDataSet* lines)
    {
        (void)window, (void)header, (void)lines;
        return nullptr;
    }
    virtual QMenuBar* AddOnDocOutForm(QWidget* window, TDataSet* header, TDataSet* lines)
    {
        (void)window, (void)header, (void)lines;
        return nullptr;
    }
};
#define GP_ADDON_MODULE_IID "ro.gestiunea-prezentei.AddOnModule/1"
Q_DECLARE_INTERFACE(TAddOnModule, GP_ADDON_MODULE_IID)

namespace AddOnMsg {
inline const char* RegistryKey = "SOFTWARE\\Marovent\\Qarlin3\\AddOns";
inline const char* SpecRapKey = "SOFTWARE\\Marovent\\Qarlin3\\AddOns\\SpecRap\\";
inline const char* EditorCaption = "Module Qarlin3";
inline const char* EditorLabel = "Lista de module utilizate de Qarlin3:";
inline const char* OpenCaption = "Selecteaza modulul Benvor add-on";
inline const char* Restart =
    "Pentru ca modificarile efectuate sa devina functionale trebuie sa inchideti si sa lansati din nou programul Tulvane!";
inline const char* NoPath = "Modulul nu are cale!";
inline const char* CannotWrite = "Nu pot salva lista modulelor!";
}  // namespace AddOnMsg

// What a module's metadata says, read without loading the module.
struct TAddOnInfo {
    bool Valid = false;       // a plug-in of our interface
    QString Error;            // why not
    QString Name;             // empty when the module gives none
    QStringList Entries;
    bool SecondFamily() const { return Entries.contains("ZvbAddOnDLL"); }
};
TAddOnInfo ReadAddOnInfo(const QString& path);

// One loaded module.
class TKqnAddOn {
public:
    // Loads and binds the module; throws EAddOn with the reason when it cannot, leaving
    // nothing loaded.
    explicit TKqnAddOn(const QString& path);
    ~TKqnAddOn();
    TKqnAddOn(const TKqnAddOn&) = delete;
    TKqnAddOn& operator=(const TKqnAddOn&) = delete;

    QString Name;
    QString FileName;
    TAddOnModule* Module() const { return m_module; }
    bool Has(const QString& entry) const;  // by its first-family name ("KqnAddOnDocInForm")

private:
    std::unique_ptr<QPluginLoader> m_loader;
    TAddOnModule* m_module = nullptr;
    QStringList m_entries;
    bool m_second = false;
};

class EAddOn : public std::exception {
public:
    explicit EAddOn(QString message) : m_message(std::move(message)), m_bytes(m_message.toUtf8()) {}
    const char* what() const noexcept override { return m_bytes.constData(); }
    const QString& Message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_bytes;
};

// The loaded modules, in the order of the list.
class TKqnAddOns {
public:
    TKqnAddOns() = default;
    ~TKqnAddOns();
    // Reads the list and loads each module; one that cannot be loaded is reported (error
    // box with the reason) and left out, the others still load.
    void LoadFromRegistry();
    void Clear();
    const std::vector<std::unique_ptr<TKqnAddOn>>& Items() const { return m_items; }

    void MergeMainForms(QMainWindow& form);
    void NotifyChangeDB(const QString& workingDir);
    void NotifyDocInForm(QWidget& form, QMenuBar* menu, TDataSet* header, TDataSet* lines);
    void NotifyDocOutForm(QWidget& form, QMenuBar* menu, TDataSet* header, TDataSet* lines);

private:
    std::vector<std::unique_ptr<TKqnAddOn>> m_items;
};
TKqnAddOns& AddOns();

// The stored list: one (display name, path) pair per module, in order.
struct TAddOnEntry {
    QString Name, Path;
    bool operator==(const TAddOnEntry&) const = default;
};
std::vector<TAddOnEntry> ReadAddOnList();
// Replaces the whole list in one write (the old list stays when the write fails).
bool WriteAddOnList(const std::vector<TAddOnEntry>& entries);

// Merges the items of `source` into `dest` by group index and caption: an item goes after
// the destination items of a lower group index; one of the same group index and the same
// caption takes the source's sub-items, merged the same way; another of the same group index
// goes right after it; before an item of a higher group index. A QAction's group index is
// its property "GroupIndex" (0 when not set).
void MergeAddOnMenu(const QList<QAction*>& source, QWidget* dest);
// A copy of a source item (caption, shortcut, checked and enabled states, hint, sub-items)
// named "_AddOn_Menu" + a running number, whose trigger runs the source's. Group index 0.
QAction* CopyAddOnMenuItem(QAction* source, QObject* parent);
int AddOnGroupIndex(const QAction* action);
void SetAddOnGroupIndex(QAction* action, int groupIndex);
