#include "frame/data_import.h"

// Databases made by this program need no import and no upgrade yet.
bool ImportOlderProduct(const QString&)
{
    return false;
}

bool ImportPreviousVersion(const QString&)
{
    return false;
}

void UpgradeStructure(const QString&)
{
}

bool UpgradeStructureLate(const QString&)
{
    return false;
}
