// A library whose metadata names every entry of a module but whose object is not one of
// this program's modules: it cannot be bound.
#include "frame/addons.h"

#include <QObject>

class TForeignAddOn : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID GP_ADDON_MODULE_IID FILE "foreign_addon.json")
};

#include "foreign_addon.moc"
