#include "frame/main_menu.h"
#include "frame/addons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

// The table is a function-local static, filled on the first call and kept until the program ends.
// Build stores the addresses of its rows, so the returned reference must go on naming the same
// unmoved vector, which this guarantees.
const std::vector<TMenuItemDef>& MainMenuItems()
{
    // Row order carries meaning: items appear in their menu in this order, and a submenu must
    // stand above its children, as "Facturineachitate1" does above "nLei1". Names are the keys of
    // the maps in TMainMenu and so must be unique, while a handler may serve several items:
    // "StockLeiClick" is used by "StockLei", "Gestiuni" and "Stocuri1". Flags are bits joined with
    // |, so "Retur1" holds mfHidden | mfDisabled = 3.
    static const std::vector<TMenuItemDef> items = {
        // name, parent, caption, handler, shortcut, flags, group index
        {"Sistem1", "", "&Sistem", "", "Ctrl+I", mfSubmenu, 0},
        {"Bazadedate1", "Sistem1", "&Director de lucru", "Bazadedate1Click", "", mfNone, 0},
        {"Datedefirma1", "Sistem1", "&Unitatea", "Datedefirma1Click", "", mfNone, 0},
        {"Documentedeintrare1", "Sistem1", "Pre&zenta/Intrari", "Documentedeintrare1Click", "", mfNone, 0},
        {"DocOut1", "Sistem1", "In&casari/Iesiri", "DocOut1Click", "", mfNone, 0},
        {"Retur1", "Sistem1", "Retur/Return&ari", "SpeedReturClick", "", mfHidden | mfDisabled, 0},
        {"DateFactProforma", "Sistem1", "Date pentru &facturi proforma", "DateFactProformaClick", "", mfHidden, 0},
        {"Editaregriladiscount1", "Sistem1", "Editare grila discount", "Editaregriladiscount1Click", "", mfHidden | mfDisabled, 0},
        {"Catalogarticole1", "Sistem1", "Catalog &beneficiari", "Catalogarticole1Click", "", mfNone, 0},
        {"Catalogclienti1", "Sistem1", "&Parinti/Apartinatori/Clienti", "Catalogclienti1Click", "", mfNone, 0},
        {"Catalogfurnizori1", "Sistem1", "&Locatii/Sali/Saloane", "Catalogfurnizori1Click", "", mfNone, 0},
        {"Cataloggestiuni1", "Sistem1", "&Grupe/Gestiuni", "Cataloggestiuni1Click", "", mfNone, 0},
        {"Users1", "Sistem1", "U&tilizatori", "Users1Click", "", mfNone, 0},
        {"Target1", "Sistem1", "Target pe gestiuni", "TargetClick", "", mfHidden, 0},
        {"Targetagenti1", "Sistem1", "Target pe agenti", "TargetAClick", "", mfHidden, 0},
        {"Stocuriinitiale1", "Sistem1", "Solduri &initiale", "Stocuriinitiale1Click", "", mfNone, 0},
        {"Stocuricurente1", "Sistem1", "&Solduri curente", "Stocuricurente1Click", "", mfNone, 0},
        {"Facturineincasate1", "Sistem1", "Facturi &neincasate", "Facturineincasate1Click", "", mfDisabled, 0},
        {"Facturineachitate1", "Sistem1", "Facturi n&eachitate", "", "", mfSubmenu, 0},
        {"nLei1", "Facturineachitate1", "în &Lei", "nLei1Click", "", mfNone, 0},
        {"Invaluta1", "Facturineachitate1", "în &valuta", "Invaluta1Click", "", mfNone, 0},
        {"ComenziEmise1", "Sistem1", "Situatie Comenzi", "ComenziEmise1Click", "", mfHidden, 0},
        {"Comenzi", "Sistem1", "Co&menzi", "ComenziClick", "", mfHidden, 0},
        {"Oferta1", "Sistem1", "&Oferta", "", "", mfSubmenu | mfDisabled, 0},
        {"Oferta2", "Oferta1", "O&ferta", "SpeedOfClick", "", mfHidden, 0},
        {"Ofertacucantitate1", "Oferta1", "&Oferta cu cantitate", "Ofertacucantitate1Click", "", mfNone, 0},
        {"Inchide1", "Sistem1", "Inc&hide fereastra", "Inchide1Click", "Ctrl+F4", mfHidden, 0},
        {"Exit1", "Sistem1", "Iesi&re", "Exit1Click", "Alt+X", mfNone, 0},

        {"Setari1", "", "S&etari", "", "", mfSubmenu, 5},
        {"Intervaldeactualizare1", "Setari1", "Interval de &actualizare", "Intervaldeactualizare1Click", "", mfHidden, 5},
        {"Valoriimplicite1", "Setari1", "&Parametri aplicatiei", "Valoriimplicite1Click", "", mfNone, 5},
        {"Recalculare1", "Setari1", "Recalculare &stocuri", "Recalculare1Click", "", mfNone, 5},
        {"StergeCFG", "Setari1", "Sterge &fisierele .cfg", "StergeCFGClick", "", mfNone, 5},
        {"ModuleAuxiliare1", "Setari1", "Module Au&xiliare", "ModuleAuxiliare1Click", "", mfNone, 5},
        {"Imagini1", "Setari1", "&Imagini...", "Imagini1Click", "", mfHidden, 5},
        {"Arhivare2", "Setari1", "A&rhivare", "Arhivare2Click", "", mfHidden, 5},
        {"RapoarteinGermana1", "Setari1", "Rapoarte in &Germana", "RapoarteinGermana1Click", "", mfHidden | mfDisabled | mfCheckable, 5},
        {"Directordecontrolinretea1", "Setari1", "&Director de control in retea", "Directordecontrolinretea1Click", "", mfHidden, 5},

        {"Rapoarte1", "", "&Listari", "", "", mfSubmenu, 5},
        {"Incasari1", "Rapoarte1", "&Borderou incasari", "Incasari1Click", "", mfNone, 1},
        {"ComenziListari1", "Rapoarte1", "Com&enzi", "", "", mfSubmenu | mfHidden, 1},
        {"Neonorate", "ComenziListari1", "&Neonorate", "NeonorateClick", "", mfNone, 1},
        {"Centralizator", "ComenziListari1", "&Centralizator", "CentralizatorClick", "", mfNone, 1},
        {"Intrari1", "Rapoarte1", "&Documente de intrare", "", "", mfSubmenu, 1},
        {"InLei3", "Intrari1", "în &Lei", "DocIn1Click", "", mfNone, 1},
        {"IntrariInvaluta2", "Intrari1", "în &valuta", "IntrariInvaluta2Click", "", mfNone, 1},
        {"Iesiri1", "Rapoarte1", "D&ocumente de iesire", "", "", mfSubmenu, 1},
        {"InLei4", "Iesiri1", "în &Lei", "Documente1Click", "", mfNone, 1},
        {"IesiriInUSD1", "Iesiri1", "în &Valuta", "IesiriInUSD1Click", "", mfNone, 1},
        {"SolduriLaData1", "Rapoarte1", "&Solduri", "", "", mfSubmenu, 1},
        {"StockLei", "SolduriLaData1", "&in Lei", "StockLeiClick", "", mfNone, 1},
        {"StockLotLei", "SolduriLaData1", "in &Lei", "StockLotLeiClick", "", mfNone, 1},
        {"StockUSD", "SolduriLaData1", "in &Valuta", "StockUSDClick", "", mfNone, 1},
        {"StockLotVal", "SolduriLaData1", "i&n Valuta", "StockLotValClick", "", mfNone, 1},
        {"AgentiLot", "SolduriLaData1", "&Agenti", "AgentiLotClick", "", mfNone, 1},
        {"StocAgenti", "SolduriLaData1", "&Beneficiari/Gestionari", "StocAgentiClick", "", mfNone, 1},
        {"Gestiuni", "SolduriLaData1", "&Gestiuni", "StockLeiClick", "", mfNone, 1},
        {"Intrari2", "Rapoarte1", "&Prezenta/Intrari", "", "", mfSubmenu, 1},
        {"Furnizori1", "Intrari2", "&Documente", "DocIn1Click", "", mfNone, 1},
        {"Articole1", "Intrari2", "&Articole", "Articole1Click", "", mfNone, 1},
        {"Documente2", "Intrari2", "&Furnizori", "Furn1Click", "", mfNone, 1},
        {"IntrAgenti", "Intrari2", "&Beneficiari", "IntrAgentiClick", "", mfHidden, 1},
        {"Iesiri2", "Rapoarte1", "&Incasari/Iesiri", "", "", mfSubmenu, 1},
        {"Clienti1", "Iesiri2", "&Clienti", "Clienti1Click", "", mfNone, 1},
        {"Documente1", "Iesiri2", "&Documente", "Documente1Click", "", mfNone, 1},
        {"Agenti1", "Iesiri2", "Cli&enti", "", "", mfSubmenu | mfHidden, 1},
        {"Iesiritotale1", "Agenti1", "Iesiri &totale", "Agenti1Click", "", mfNone, 1},
        {"Vnzari2", "Agenti1", "&Consumuri", "Agenti2Click", "", mfNone, 1},
        {"Articoledetaliat1", "Iesiri2", "&Articole (detaliat)", "Articoledetaliat1Click", "", mfNone, 1},
        {"Articoletotal1", "Iesiri2", "A&rticole (total)", "Articoletotal1Click", "", mfNone, 1},
        {"Articoleselectie1", "Iesiri2", "Ar&ticole (selectie)", "Articoleselectie1Click", "", mfNone, 1},
        {"Vinzarizilnice1", "Iesiri2", "Zi&lnice cu totaluri", "Vinzarizilnice1Click", "", mfNone, 1},
        {"Vanzarizilnice1", "Iesiri2", "&Zilnice detaliat", "Vanzarizilnice1Click", "", mfNone, 1},
        {"VinzariLunare", "Iesiri2", "&Iesiri pe perioada...", "VinzariLunareClick", "", mfNone, 1},
        {"VanzariPerGest", "Iesiri2", "Iesiri &pe perioada,  pe gestiune", "VanzariPerGestClick", "", mfNone, 1},
        {"Jurnale1", "Rapoarte1", "&Jurnale", "", "", mfSubmenu | mfHidden, 1},
        {"Cumparari1", "Jurnale1", "&Achizitii (receptii)", "Cumparari1Click", "", mfNone, 1},
        {"Vnzari1", "Jurnale1", "&Iesiri (consumuri)/Vanzari", "Vnzari1Click", "", mfNone, 1},
        {"Notecontabile1", "Rapoarte1", "&Note contabile", "Notecontabile1Click", "", mfHidden, 1},
        {"Fisademagazie1", "Rapoarte1", "&Fisa de evidenta", "Fisademagazie1Click", "", mfNone, 1},
        {"Balanta1", "Rapoarte1", "B&alanta", "Balanta1Click", "", mfNone, 1},
        {"BalVer1", "Rapoarte1", "Balanta de &verificare", "BalVer1Click", "", mfNone, 1},
        {"Listaintrariiesiriinperioada1", "Rapoarte1", "Lis&ta intrari/iesiri in perioada", "Listaintrariiesiriinperioada1Click", "", mfNone, 1},
        {"Faravaloarevanzare1", "Rapoarte1", "Solduri &la data...", "Faravaloarevanzare1Click", "", mfNone, 1},
        {"Plati1", "Rapoarte1", "Plati", "", "", mfSubmenu | mfHidden, 1},
        {"PlatiInLei2", "Plati1", "în &Lei", "Plati1Click", "", mfNone, 1},
        {"PlatiInvaluta1", "Plati1", "în &valuta", "PlatiInvaluta1Click", "", mfNone, 1},
        {"Stocuri2", "Rapoarte1", "Sto&curi la data...", "", "", mfSubmenu | mfHidden, 1},
        {"Stocuri1", "Stocuri2", "&Cu valoare vanzare", "StockLeiClick", "", mfNone, 1},
        {"Stocuritotale2", "Rapoarte1", "Stoc&uri totale", "", "", mfSubmenu | mfHidden, 1},
        {"Stocuritotale1", "Stocuritotale2", "&Defalcat pe gestiuni", "Stocuritotale1Click", "", mfNone, 1},
        {"Faradefalcarepegestiuni1", "Stocuritotale2", "&Fara defalcare pe gestiuni", "Faradefalcarepegestiuni1Click", "", mfNone, 1},
        {"Stoculminim1", "Rapoarte1", "Stocul &minim", "Stoculminim1Click", "", mfHidden, 1},
        {"Target2", "Rapoarte1", "Target indeplinit pe &gestiuni", "Target2Click", "", mfHidden, 1},
        {"Targetindeplinitpeagenti1", "Rapoarte1", "Ta&rget indeplinit pe agenti", "Targetindeplinitpeagenti1Click", "", mfHidden, 1},
        {"Vanzaripeagent1", "Rapoarte1", "Van&zari pe agent", "Vanzaripeagent1Click", "", mfHidden | mfDisabled, 1},

        {"Ajutor1", "", "&Ajutor", "", "", mfSubmenu, 5},
        {"Actualizareonline1", "Ajutor1", "&Actualizare online", "Actualizareonline1Click", "", mfNone, 5},

        {"Actiuni1", "", "A&ctiuni", "", "", mfSubmenu | mfHidden, 5},
        {"ArhivareExt", "Actiuni1", "&Arhivare", "ArhivareExtClick", "", mfDisabled, 5},
        {"RestaurareExt", "Actiuni1", "&Restaurare", "RestaurareExtClick", "", mfDisabled, 5},
        {"ConsolidareIntrari1", "Actiuni1", "Consolidare I&ntrari", "ConsolidareIntrari1Click", "", mfDisabled, 5},
        {"ConsolidareIesiri1", "Actiuni1", "Consolidare Ie&siri", "ConsolidareIesiri1Click", "", mfDisabled, 5},
        {"ConversielaRON1", "Actiuni1", "&Conversie la RON", "ConversielaRON1Click", "", mfNone, 5},

        {"Ferestre1", "", "&Ferestre", "", "", mfSubmenu | mfHidden, 5},
        {"Cascada1", "Ferestre1", "&Cascada", "Cascada1Click", "", mfNone, 5},
        {"Domino1", "Ferestre1", "&Domino", "Domino1Click", "", mfNone, 5},
        {"Inchidetot1", "Ferestre1", "&Inchide tot", "CloseAll1Click", "", mfNone, 5},
        {"ToolVisible", "Ferestre1", "&Butoane vizibile", "ToolVisibleClick", "", mfCheckable, 5},

        {"Asistent1", "", "As&istent", "", "", mfSubmenu | mfHidden, 5},
        {"Help1", "Asistent1", "&Help", "Help1Click", "F1", mfNone, 5},
        {"Despre1", "Asistent1", "&Despre...", "Despre1Click", "", mfNone, 5},
        {"Verificaversiunea1", "Asistent1", "&Verifica versiunea", "Verificaversiunea1Click", "", mfHidden, 5},
    };
    return items;
}

void TMainMenu::Build(QMenuBar* bar, const std::vector<TMenuItemDef>& items)
{
    // The loop variable has to be a reference: its address is stored below, and the address of a
    // copy would dangle after each pass.
    for (const TMenuItemDef& d : items) {
        const QString name = QString::fromUtf8(d.name);
        const QString caption = QString::fromUtf8(d.caption);
        // An empty parent string starts with the terminating zero, so the test sends that row to
        // the menu bar. A parent name not built yet also gives nullptr from the map and puts the
        // item on the bar, which is why parents come first in the table.
        QMenu* parent = *d.parent ? m_menus.value(QString::fromUtf8(d.parent)) : nullptr;
        QAction* action = nullptr;
        // A submenu is represented by its menuAction, so from here on both kinds of item are plain
        // actions and the state methods need no special case. For example, hiding "Actiuni1" hides
        // the action that opens the menu, and with it the way to everything inside.
        if (d.flags & mfSubmenu) {
            QMenu* menu = parent ? parent->addMenu(caption) : bar->addMenu(caption);
            menu->setObjectName(name);
            // Registered at once, so that the rows that follow can find this menu as their parent.
            // The map does not own the menu; the parent menu or the bar that created it does.
            m_menus.insert(name, menu);
            action = menu->menuAction();
        } else {
            action = parent ? parent->addAction(caption) : bar->addAction(caption);
        }
        action->setObjectName(name);
        if (*d.shortcut)
            action->setShortcut(QKeySequence(QString::fromUtf8(d.shortcut)));
        // The keys work from whichever window of the application is active, not just from the one
        // that holds the menu bar, which would be Qt's default.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // The masked value is 4 or 0 and converts to true or false. Among the rows above only
        // "RapoarteinGermana1" and "ToolVisible" become checkable.
        action->setCheckable(d.flags & mfCheckable);
        SetAddOnGroupIndex(action, d.groupIndex);
        // Stores the address of the caller's row, not a copy, so Def hands out the very row the
        // item was built from.
        m_defs.insert(name, &d);
        m_items.insert(name, action);
        if (*d.shortcut && !(d.flags & mfSubmenu)) {
            // A hidden QAction's keys do not fire; a hidden item keeps its keys through a
            // stand-in shortcut on the main window, live only while the item is hidden.
            auto* keys = new QShortcut(action->shortcut(), bar->window());
            keys->setContext(Qt::WindowShortcut);
            // The action is the context object, so the connection ends when the action is
            // destroyed. The lambda also holds a bare `this`, so this object must live as long as
            // the shortcut can fire.
            QObject::connect(keys, &QShortcut::activated, action, [this, name] {
                QAction* a = m_items.value(name);
                // The action is hidden at this point and would report itself disabled, so the
                // item's own state is asked for instead. Emitting the signal directly runs the
                // connected slots without flipping the mark of a checkable item.
                if (a && Enabled(name))
                    emit a->triggered(a->isChecked());
            });
            // Must come before the SetVisible call below. A new QShortcut starts enabled, and if
            // SetVisible did not find it here, a visible item would have two live owners of the
            // same keys; Qt treats that as ambiguous and does not activate either normally.
            m_hiddenKeys.insert(name, keys);
        }
        // Both calls look the item up by name, so they must follow the insert into m_items. For
        // "DateFactProforma", with only mfHidden set, the first records enabled = true and the
        // second hides the action, after which Enabled gives true and Visible gives false.
        SetEnabled(name, !(d.flags & mfDisabled));
        SetVisible(name, !(d.flags & mfHidden));
        // A QHash has no useful iteration order, so the row order is kept apart for Names.
        m_order << name;
    }
}

// Gives nullptr for an unknown name. The row describes the design-time state; its flags do not
// follow later calls to SetEnabled or SetVisible.
const TMenuItemDef* TMainMenu::Def(const QString& name) const
{
    return m_defs.value(name);
}

namespace {
// The item's own enabled state while its action is hidden.
const char* const kOwnEnabled = "gpOwnEnabled";
}  // namespace

void TMainMenu::SetEnabled(const QString& name, bool enabled)
{
    if (QAction* a = m_items.value(name)) {
        // On a hidden action setEnabled(true) does not make isEnabled() true, so the property is
        // what preserves the request until the item is shown.
        a->setProperty(kOwnEnabled, enabled);
        a->setEnabled(enabled);
    }
}

void TMainMenu::SetVisible(const QString& name, bool visible)
{
    if (QAction* a = m_items.value(name)) {
        // The state is saved only on the step from visible to hidden, and before the action is
        // hidden. Hiding an enabled item twice shows why: the first call saves true, while a
        // second save would read the false that a hidden action reports and lose it.
        if (!visible && a->isVisible())
            a->setProperty(kOwnEnabled, a->isEnabled());
        a->setVisible(visible);
        if (QShortcut* keys = m_hiddenKeys.value(name))
            keys->setEnabled(!visible);
    }
}

// An unknown name counts as disabled. While the item is hidden the saved property answers, so a
// change made straight on the hidden QAction is not seen here; changes should go through
// SetEnabled.
bool TMainMenu::Enabled(const QString& name) const
{
    QAction* a = m_items.value(name);
    if (!a)
        return false;
    return a->isVisible() ? a->isEnabled() : a->property(kOwnEnabled).toBool();
}

// Tells the item's own state, not whether the user can reach it: "Cascada1" reports visible
// although its menu "Ferestre1" starts hidden. An unknown name gives false.
bool TMainMenu::Visible(const QString& name) const
{
    QAction* a = m_items.value(name);
    return a && a->isVisible();
}

// Lists the names in the order Build met the rows, submenus included, so a parent comes before its
// children.
QStringList TMainMenu::Names() const
{
    return m_order;
}
