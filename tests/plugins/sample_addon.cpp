// A module of the first family with a name of its own and menus.
#include "plugins/sample_addon.h"

class TSampleAddOn : public TSampleAddOnBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GP_ADDON_MODULE_IID FILE "sample_addon.json")
public:
    TSampleAddOn() { m_name = "Modul exemplu"; }
};

#include "sample_addon.moc"
