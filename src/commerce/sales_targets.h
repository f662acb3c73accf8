#pragma once
// Monthly sales targets per warehouse or per sales agent and article group, and how far a
// period's sales reached them. The two sides differ only in their table and key column,
// which `TTargetDimension` holds; one service serves both.
//
//   TSalesTargets t(db, TTargetDimension::Warehouses());
//   t.EnsureMonths({"G1", "GR", 2024}, "LEI");      // the twelve month rows, target 0
//   t.SetTarget({"G1", "GR", 2024}, 3, 100.0);
//   TTargetAchievement a(db, TTargetDimension::Warehouses());
//   auto rows = a.Build(QDate(2024, 3, 1), QDate(2024, 5, 31));
#include "frame/doc_outcome.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

class TDatabase;

struct TTargetDimension {
    QString Table;          // "Target" or "TargetA"
    QString KeyField;       // the warehouse or agent column of the target table
    QString GroupField;     // the group column of the target table
    QString SalesKeyField;  // the matching column of the issue lines
    QString KeyCatalog;     // the catalog naming the keys: "Gest" or "User"
    QString KeyCatalogCode, KeyCatalogName;
    QString IndexName;      // the unique key of the month rows
    // Messages and captions that name the dimension.
    QString KeyCaption;     // "Gestiunea" / "Agentul"
    QString NoKeyMessage;

    static const TTargetDimension& Warehouses();
    static const TTargetDimension& Agents();
};

namespace TargetMsg {
inline const char* NoTargets = "Nu exista target pe perioada specificata!";
inline const char* BadYear = "Anul trebuie sa fie un numar de cel putin 2002!";
inline const char* NoGroup = "Alegeti grupa!";
inline const char* NoWarehouse = "Alegeti gestiunea!";
inline const char* NoAgent = "Alegeti agentul!";
inline const char* BadTarget = "Targetul trebuie sa fie un numar pozitiv!";
inline const char* BadMonth = "Luna trebuie sa fie intre 1 si 12!";
}  // namespace TargetMsg

// One warehouse (or agent), group and year.
struct TTargetKey {
    QString Key;
    QString Group;
    int Year = 0;
};

struct TTargetMonth {
    int Month = 0;
    double Target = 0;
    QString Currency;
};

// The first year targets may be set for.
constexpr int FirstTargetYear = 2002;

// The year as typed: digits only, 2002 and later.
TOutcome ParseTargetYear(const QString& text, int& year);
// A target as typed: a number (comma or period as the decimal separator), not negative.
TOutcome ParseTargetValue(const QString& text, double& value);
// Whether a key typed in the year edit is taken (digits and the editing keys).
bool IsYearEditChar(QChar c);

// Makes the unique key of the month rows when the table lacks it. Rows that an earlier
// version stored twice for one month are first made one (the larger target is kept).
void EnsureTargetKey(TDatabase& db, const TTargetDimension& dim);

class TSalesTargets {
public:
    TSalesTargets(TDatabase& db, const TTargetDimension& dim);

    // A currency code of at most three characters (blanks around it do not count).
    static TOutcome CheckCurrency(const QString& currency);
    TOutcome CheckKey(const TTargetKey& key) const;
    // Adds the months the key lacks (target 0, `currency`); a month another workstation
    // added meanwhile is left as it is. One transaction.
    TOutcome EnsureMonths(const TTargetKey& key, const QString& currency);
    std::vector<TTargetMonth> Months(const TTargetKey& key) const;
    TOutcome SetTarget(const TTargetKey& key, int month, double target);
    // The currency of every month row of the key.
    TOutcome SetCurrency(const TTargetKey& key, const QString& currency);
    // The currency the rows hold (the first month's), empty when none.
    QString Currency(const TTargetKey& key) const;
    double YearTotal(const TTargetKey& key) const;

private:
    TDatabase& m_db;
    const TTargetDimension& m_dim;
};

// One line of the achievement report.
struct TTargetAchievementRow {
    QString Key, KeyName, Group, GroupName;
    double YearTarget = 0;    // "Targetul anual": the targets of the year(s) the period touches
    double PeriodTarget = 0;  // the targets of the months inside the period
    double Sales = 0;         // quantity x sale price of the issue lines of the period
};

// "-" for a zero target, else the percentage reached with two decimals.
QString TargetPercentText(double sales, double target);

class TTargetAchievement {
public:
    TTargetAchievement(TDatabase& db, const TTargetDimension& dim);
    // Keys and groups with a target in the year(s) of the period, in key and group order;
    // a key with sales but no target is left out, one with targets and no sales has 0.
    std::vector<TTargetAchievementRow> Build(const QDate& from, const QDate& to) const;

private:
    TDatabase& m_db;
    const TTargetDimension& m_dim;
};
