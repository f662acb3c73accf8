/*
 * Loads the add-on modules named in the registry, runs their entries and merges their menus into
 * the program's. ReadAddOnInfo examines a file's metadata, TKqnAddOn binds one module for its
 * lifetime, and TKqnAddOns keeps the loaded ones and passes events on to them. LoadFromRegistry
 * has to run before the merge and notify calls, which reach just the modules loaded by then. Menu
 * items are copied, not moved, and a copy triggers the module's own action.
 */
#include "frame/addons.h"

#include "platform/core/messages.h"
#include "platform/core/registry.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPluginLoader>

namespace {
// Names given to modules without a name of their own, one count per family, and the
// number of the next menu copy; for the whole run.
int g_unnamed[2] = {0, 0};
int g_menuCopies = 0;

// Written with the first family's names; familyName translates them for a module of the second.
const QStringList kRequired = {"InitAddOnDLL", "ClearAddOnDLL", "KqnAddOnMainForm", "KqnAddOnChangeDB"};

// The entry's name in the module's family.
QString familyName(const QString& entry, bool second)
{
    // The prefix "KqnAddOn" has 8 characters: "KqnAddOnMainForm" becomes "ZvbAddOnMainForm", while
    // "InitAddOnDLL" is the same in both families.
    if (second && entry.startsWith("KqnAddOn")) return "ZvbAddOn" + entry.mid(8);
    return entry;
}
}  // namespace

TAddOnInfo ReadAddOnInfo(const QString& path)
{
    TAddOnInfo info;
    if (path.trimmed().isEmpty()) {
        info.Error = AddOnMsg::NoPath;
        return info;
    }
    QPluginLoader loader(path);
    // metaData reads the plugin's description without running its code, and is empty for a file
    // that is missing or is no Qt plugin.
    const QJsonObject meta = loader.metaData();
    if (meta.isEmpty()) {
        info.Error = QStringLiteral("Modulul %1 nu poate fi citit!").arg(path);
        return info;
    }
    // The interface id tells this program's modules from other Qt plugins, which also have
    // metadata.
    if (meta.value("IID").toString() != QLatin1String(GP_ADDON_MODULE_IID)) {
        info.Error = QStringLiteral("%1 nu este un modul al programului!").arg(path);
        return info;
    }
    const QJsonObject data = meta.value("MetaData").toObject();
    info.Name = data.value("Name").toString().trimmed();
    for (const QJsonValue& v : data.value("Entries").toArray()) info.Entries << v.toString();
    info.Valid = true;
    return info;
}

TKqnAddOn::TKqnAddOn(const QString& path)
{
    const TAddOnInfo info = ReadAddOnInfo(path);
    if (!info.Valid) throw EAddOn(info.Error);
    m_second = info.SecondFamily();
    m_entries = info.Entries;
    // Checked on the declared entries before the library is loaded, so a module lacking one is
    // refused without any of its code being run.
    for (const QString& e : kRequired) {
        const QString named = familyName(e, m_second);
        if (!m_entries.contains(named))
            throw EAddOn(QStringLiteral("Modulul %1 nu are functia %2!").arg(path, named));
    }
    m_loader = std::make_unique<QPluginLoader>(path);
    QObject* instance = m_loader->instance();
    m_module = qobject_cast<TAddOnModule*>(instance);
    if (!m_module) {
        // The text is fetched before unload, which may replace it. The destructor does not run for
        // a constructor that throws, so unloading has to be done here.
        const QString why = m_loader->errorString();
        // Nothing of a module that could not be bound stays loaded.
        if (m_loader->isLoaded()) m_loader->unload();
        throw EAddOn(QStringLiteral("Modulul %1 nu poate fi incarcat: %2").arg(path, why));
    }
    // A module of the second family gets this call before any other, even before it is asked for
    // its name.
    if (m_second) m_module->ZvbAddOnDLL(QString::fromUtf8(AddOnMsg::SpecRapKey));
    Name = Has("KqnAddOnGetName") ? m_module->AddOnGetName().trimmed() : QString();
    if (Name.isEmpty()) Name = info.Name;
    // The last resort after the module's own answer and its metadata. Each family counts from 0,
    // so the first nameless module of either one is "AddOn 0".
    if (Name.isEmpty()) Name = QStringLiteral("AddOn %1").arg(g_unnamed[m_second ? 1 : 0]++);
    FileName = path;
    m_module->InitAddOnDLL(QGuiApplication::primaryScreen(), qobject_cast<QApplication*>(QCoreApplication::instance()));
}

TKqnAddOn::~TKqnAddOn()
{
    // Must come before unload, after which the module's code is no longer in memory.
    if (m_module) m_module->ClearAddOnDLL();
    m_module = nullptr;
    if (m_loader && m_loader->isLoaded()) m_loader->unload();
}

bool TKqnAddOn::Has(const QString& entry) const
{
    return m_entries.contains(familyName(entry, m_second));
}

// ---------------------------------------------------------------------------------------

TKqnAddOns::~TKqnAddOns()
{
    Clear();
}

// The modules are destroyed one by one because the standard does not say in which order clear()
// would destroy the elements.
void TKqnAddOns::Clear()
{
    // In list order, as they were loaded.
    for (auto& a : m_items) a.reset();
    m_items.clear();
}

// A module that cannot be bound is reported and skipped, and the rest still load. New modules are
// added after those already held.
void TKqnAddOns::LoadFromRegistry()
{
    for (const TAddOnEntry& e : ReadAddOnList()) {
        try {
            m_items.push_back(std::make_unique<TKqnAddOn>(e.Path));
        } catch (const EAddOn& error) {
            MessageDlg(error.Message(), mtError, mbOK);
        }
    }
}

void TKqnAddOns::MergeMainForms(QMainWindow& form)
{
    QMenuBar* bar = form.menuBar();
    if (!bar) return;
    // No Has check is needed here or in NotifyChangeDB: the constructor refuses modules without
    // these two entries.
    for (auto& a : m_items)
        if (QMenuBar* menu = a->Module()->AddOnMainForm(&form)) MergeAddOnMenu(menu->actions(), bar);
}

void TKqnAddOns::NotifyChangeDB(const QString& workingDir)
{
    for (auto& a : m_items) a->Module()->AddOnChangeDB(workingDir);
}

// The entry is optional, so the module is asked first; Has takes the first family's name and
// translates it. Without a menu to merge into, the modules are not called at all.
void TKqnAddOns::NotifyDocInForm(QWidget& form, QMenuBar* menu, TDataSet* header, TDataSet* lines)
{
    if (!menu) return;
    for (auto& a : m_items)
        if (a->Has("KqnAddOnDocInForm"))
            if (QMenuBar* m = a->Module()->AddOnDocInForm(&form, header, lines)) MergeAddOnMenu(m->actions(), menu);
}

void TKqnAddOns::NotifyDocOutForm(QWidget& form, QMenuBar* menu, TDataSet* header, TDataSet* lines)
{
    if (!menu) return;
    for (auto& a : m_items)
        if (a->Has("KqnAddOnDocOutForm"))
            if (QMenuBar* m = a->Module()->AddOnDocOutForm(&form, header, lines)) MergeAddOnMenu(m->actions(), menu);
}

TKqnAddOns& AddOns()
{
    static TKqnAddOns list;
    return list;
}

// ---------------------------------------------------------------------------------------

std::vector<TAddOnEntry> ReadAddOnList()
{
    // Each value of the key is one module, its name being the module's name and its data the path.
    // A key that cannot be opened gives an empty list, just like a key without values.
    std::vector<TAddOnEntry> out;
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    if (!reg.OpenKeyReadOnly(QString::fromUtf8(AddOnMsg::RegistryKey))) return out;
    for (const QString& name : reg.GetValueNames()) out.push_back({name, reg.ReadString(name)});
    return out;
}

bool WriteAddOnList(const std::vector<TAddOnEntry>& entries)
{
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    return reg.ReplaceKeyValues(QString::fromUtf8(AddOnMsg::RegistryKey), [&] {
        std::vector<std::pair<QString, QString>> values;
        for (const TAddOnEntry& e : entries) values.emplace_back(e.Name, e.Path);
        return values;
    }());
}

// ---------------------------------------------------------------------------------------

int AddOnGroupIndex(const QAction* action)
{
    // An action without the property gives an invalid QVariant, which toInt turns into 0, so
    // unmarked items belong to group 0.
    return action ? action->property("GroupIndex").toInt() : 0;
}

void SetAddOnGroupIndex(QAction* action, int groupIndex)
{
    action->setProperty("GroupIndex", groupIndex);
}

QAction* CopyAddOnMenuItem(QAction* source, QObject* parent)
{
    auto* copy = new QAction(source->text(), parent);
    copy->setObjectName(QStringLiteral("_AddOn_Menu%1").arg(g_menuCopies++));
    copy->setShortcut(source->shortcut());
    copy->setCheckable(source->isCheckable());
    copy->setChecked(source->isChecked());
    copy->setEnabled(source->isEnabled());
    copy->setStatusTip(source->statusTip());
    copy->setToolTip(source->toolTip());
    copy->setSeparator(source->isSeparator());
    // The module keeps its own menu; the copy runs the source's handler.
    QObject::connect(copy, &QAction::triggered, source, [source] { source->trigger(); });
    if (QMenu* sub = source->menu()) {
        auto* menu = new QMenu(source->text());
        menu->setObjectName(copy->objectName() + "Menu");
        // An action does not own its menu, and this one has no parent, so it is tied to the copy's
        // lifetime here. The copied subitems are children of the menu and go with it.
        QObject::connect(copy, &QObject::destroyed, menu, &QObject::deleteLater);
        for (QAction* a : sub->actions()) menu->addAction(CopyAddOnMenuItem(a, menu));
        copy->setMenu(menu);
    }
    return copy;
}

// Merges by group number. With groups 0, 10 and 20 in dest, an item of group 15 goes before the
// 20; one of group 10 with the same text is joined to the existing item, and with another text it
// goes right after it. The position p only moves forward, so source must be in ascending group
// order.
void MergeAddOnMenu(const QList<QAction*>& source, QWidget* dest)
{
    int p = 0;
    for (QAction* s : source) {
        const int group = AddOnGroupIndex(s);
        // Read again for each item, since the previous round may have inserted an action.
        QList<QAction*> items = dest->actions();
        while (p < items.size() && AddOnGroupIndex(items[p]) < group) ++p;
        if (p >= items.size()) {
            dest->addAction(CopyAddOnMenuItem(s, dest));
            continue;
        }
        QAction* at = items[p];
        if (AddOnGroupIndex(at) == group) {
            if (at->text() == s->text()) {
                // Items with equal text are not doubled: the existing one keeps its own handler,
                // and just the submenu's items are merged, level by level.
                if (QMenu* sub = s->menu()) {
                    QMenu* target = at->menu();
                    if (!target) {
                        target = new QMenu(at->text(), dest);
                        at->setMenu(target);
                    }
                    MergeAddOnMenu(sub->actions(), target);
                }
                ++p;
            } else {
                // right after the item at p; p stays
                QAction* after = p + 1 < items.size() ? items[p + 1] : nullptr;
                QAction* copy = CopyAddOnMenuItem(s, dest);
                if (after) dest->insertAction(after, copy);
                else dest->addAction(copy);
            }
        } else {
            dest->insertAction(at, CopyAddOnMenuItem(s, dest));
        }
    }
}
