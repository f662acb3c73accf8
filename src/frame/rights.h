#pragma once
// Access rights: one record per access level in table Acces, one Boolean per menu
// function. The menu follows the logged-in level's record.
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TMainMenu;
class TDatabase;
struct TSettings;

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

// What ApplyRights read: whether a database was open and the level's record (none when
// the level has none).
struct TRightsRead {
    bool Active = false;
    std::optional<TRightsRecord> Record;
};

// Sets the menu from the rights of `level` read from `db`; without a database (nullptr)
// every governed item is off. The main window calls it with its menu, the open database,
// the logged-in level and the live settings, and keeps what was read.
TRightsRead ApplyRights(TMainMenu& menu, TDatabase* db, int level, const TSettings& settings);

// Sets the menu again from rights already read, with the settings as they are now: the
// items that follow a setting (lots, orders) change at once, the rights themselves are
// read again only at the next opening of a database.
void ApplySettingsToMenu(TMainMenu& menu, const TRightsRead& read, const TSettings& settings);
