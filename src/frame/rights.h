#pragma once
// Access rights: one record per access level in table Acces, one Boolean per menu
// function. The menu follows the logged-in level's record.
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

class TMainMenu;
class TDatabase;

// The rights of table Acces, in field order.
const QStringList& RightNames();

enum class TRightCondition { None, LotsOn, LotsOff, OrdersOn };
enum class TRightProperty { Enabled, Visible };

// Which right sets which menu item, and how.
struct TRightRule {
    const char* right;
    const char* item;
    TRightProperty property;
    TRightCondition condition;
};
const std::vector<TRightRule>& RightRules();

using TRightsRecord = QHash<QString, bool>;

// Sets the menu from a rights record. Without a record (no database open, or no record
// for the level) every item governed by a right is disabled or hidden.
void ApplyRightsToMenu(TMainMenu& menu, const TRightsRecord* record, bool active, bool lotsEnabled, bool ordersEnabled);

// Reads the rights of a level; an empty table first gets an all-rights record for
// level 0. False when the level has no record.
bool ReadRights(TDatabase& db, int level, TRightsRecord& record);

extern const char* const kNoRightsRecordWarning;

// Sets the menu from the logged-in level's rights; `active` tells whether a database is open.
// The main window calls it with its menu.
void ApplyRights(TMainMenu& menu, bool active);
