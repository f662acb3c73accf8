#pragma once
// The main window's menu: one table states every item with its parent, caption,
// shortcut, handler and design-time state; the menu is built from it.

#include <QHash>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;

enum TMenuFlag : unsigned {
    mfNone = 0,
    mfHidden = 1,     // not visible at design time
    mfDisabled = 2,   // disabled at design time
    mfCheckable = 4,
    mfSubmenu = 8,    // the item opens a submenu
};

struct TMenuItemDef {
    const char* name;      // the item's name, e.g. "DocOut1"
    const char* parent;    // the parent item's name, empty for a top-level menu
    const char* caption;
    const char* handler;   // the handler's name, empty for submenus
    const char* shortcut;  // key sequence text, may be empty
    unsigned flags;
    int groupIndex;        // where add-on menus merge in
};

const std::vector<TMenuItemDef>& MainMenuItems();

// The built menu: every item by name (a submenu by its menu action).
class TMainMenu {
public:
    void Build(QMenuBar* bar, const std::vector<TMenuItemDef>& items);
    QAction* Item(const QString& name) const { return m_items.value(name); }
    QMenu* Menu(const QString& name) const { return m_menus.value(name); }
    const TMenuItemDef* Def(const QString& name) const;

    // The item's own enabled and visible states, held by its action alone. A hidden QAction
    // reports itself disabled, so while hidden its own enabled state rides on the action
    // (Qt restores it when the action is shown again).
    void SetEnabled(const QString& name, bool enabled);
    void SetVisible(const QString& name, bool visible);
    bool Enabled(const QString& name) const;
    bool Visible(const QString& name) const;
    QStringList Names() const;

private:
    QHash<QString, QAction*> m_items;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, const TMenuItemDef*> m_defs;
    QHash<QString, QShortcut*> m_hiddenKeys;  // the keys of items while they are hidden
    QStringList m_order;
};
