// A module of the first family without a name and without menus of documents.
#include "plugins/sample_addon.h"

class TUnnamedAddOn : public TSampleAddOnBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GP_ADDON_MODULE_IID FILE "unnamed_addon.json")
};

#include "unnamed_addon.moc"
