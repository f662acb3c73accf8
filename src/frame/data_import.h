#pragma once
// Bringing a working directory up to the current structure: data of older versions and
// structure upgrades. Each answers whether it changed anything.
#include <QString>

bool ImportOlderProduct(const QString& dir);
bool ImportPreviousVersion(const QString& dir);
void UpgradeStructure(const QString& dir);
bool UpgradeStructureLate(const QString& dir);
