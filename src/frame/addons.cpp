#include "frame/addons.h"

TAddOnList& AddOns()
{
    static TAddOnList list;
    return list;
}
