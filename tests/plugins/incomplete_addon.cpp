// A module that lacks a required entry: it is reported and never started.
#include "plugins/sample_addon.h"

class TIncompleteAddOn : public TSampleAddOnBase {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GP_ADDON_MODULE_IID FILE "incomplete_addon.json")
};

#include "incomplete_addon.moc"
