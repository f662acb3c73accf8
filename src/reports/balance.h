#pragma once
// The balances over a period, computed from the document lines with set-based SQL.
//
// ANSW_B: one row per key that had stock before the period or a movement in it: warehouse,
// group, article, purchase price in lei and, for the verification balance and the record
// card, agent and lot (blank parts are the empty text, so equal to each other on both
// engines; the plain balance leaves them empty). Stock before the period (QInit) counts
// the receipts before the first day (initial stock, held under a header without a
// registration date, included) minus the issues before it; RQIn and RQOut are the
// quantities received and issued in the period; QFin = QInit + RQIn - RQOut; the values
// are the purchase price times each. A side with no lines counts 0 (a key with issues but
// no receipts before the period keeps its negative stock). `Nr` numbers the rows in the
// printed order (warehouse, group, article name, article, price, agent, lot).
//
// ANSW_BF (verification balance and record card): every receipt ("IN", Intrari) and issue
// ("OUT", Iesiri) line of the period under its row's `Nr` (indexed), with its document's
// registration date, date, number, type and id and its line number; readers put a card's
// lines in `LinesOrder` and compute the running stock from QInit in the same statement.
#include "frame/code_selection.h"

#include <QDate>
#include <QString>
#include <functional>

class TDatabase;
struct TSettings;

namespace BalanceMsg {
inline const char* Turnover = " Calculez rulajele...";
inline const char* Details = " Selectez intrarile si iesirile pentru detaliu...";
inline const char* Listing = " Listez...";
inline const char* Done = " OK.";
inline const char* OpeningStock = "Stoc initial";
}  // namespace BalanceMsg

enum class TBalanceKind {
    Plain,         // by warehouse, group, article and price
    Verification,  // also by agent and lot, with the lines of the period
};

struct TBalanceRequest {
    QDate FromDate, ToDate;
    TCodeSelection Warehouses;      // none: all
    TCodeSelection Groups, Codes;   // the articles picked, in step; none: all
};

class TBalance {
public:
    static constexpr const char* AnswerTable = "ANSW_B";
    static constexpr const char* LinesTable = "ANSW_BF";
    // The order of a card's lines in ANSW_BF (alias F): registration date, receipts before
    // issues on the same day, document date, number, type, document, line.
    static constexpr const char* LinesOrder =
        "F.\"Data_inregistrarii\", F.\"Mod\", F.\"Data\" NULLS FIRST, F.\"Numar\" NULLS FIRST, F.\"Tip\" NULLS FIRST, "
        "F.\"Contor\", F.\"Contor_secundar\"";

    TBalance(TDatabase& db, const TSettings& settings);

    // Rebuilds ANSW_B (and ANSW_BF for the verification kind) in the private place.
    void Build(TBalanceKind kind, const TBalanceRequest& request);

    // Status texts of the phases.
    std::function<void(const QString&)> OnStatus;

    // The SQL spelling of an answer table of the private place on the main connection.
    QString TableRef(const char* table) const;

private:
    void status(const char* text);
    void buildLines(const TBalanceRequest& request);
    TDatabase& m_db;
    const TSettings& m_settings;
};
