#pragma once
// The stock at a date, computed from the document lines: receipts up to the date (initial
// stock, held under a header without a registration date, counts at every date) minus
// issues up to the date (returns are issue lines with negative quantities; an issue whose
// header has no registration date is never subtracted). One row per warehouse, group,
// article and purchase price in lei, and lot when lots are in use, into the answer table
// ANSW_ST of the private place (QIn received, QOut issued). One set-based statement; the
// stock, balance and sales reports share it.
#include "frame/doc_outcome.h"
#include "frame/code_selection.h"

#include <QDate>
#include <QString>
#include <functional>

class TDatabase;
struct TSettings;

namespace StockAtDateMsg {
inline const char* NoDocuments = "Nu exista documente pentru gestiunea si data specificate!";
inline const char* NoDocumentsAtDate = "Nu exista documente pentru data specificata!";
inline const char* DroppingZero = " Elimin stocurile nule...";
inline const char* SummingReceipts = " Insumez intrarile si stocurile initiale...";
inline const char* SummingIssues = " Insumez iesirile...";
inline const char* Computing = " Calculez stocurile...";
}  // namespace StockAtDateMsg

class TStockAtDate {
public:
    static constexpr const char* AnswerTable = "ANSW_ST";

    TStockAtDate(TDatabase& db, const TSettings& settings);

    // Rebuilds ANSW_ST for the warehouses chosen (all when none). Refused with
    // "Nu exista documente pentru gestiunea si data specificate!" when no receipt line of
    // those warehouses is dated up to the date; ANSW_ST is then not left behind.
    TOutcome Build(const QDate& date, const TCodeSelection& warehouses);
    // The same with the lot in the key whatever the lots setting says (the lot reports).
    TOutcome BuildWithLots(const QDate& date, const TCodeSelection& warehouses);
    // Keyed also by the agent recorded on each line, first: Agent (text 3), then the key
    // above (with the lot when `lots`). Only the lines of the agents chosen (all when none);
    // lines without an agent form the agent with empty initials.
    TOutcome BuildByAgent(const QDate& date, const TCodeSelection& warehouses, const TCodeSelection& agents, bool lots);

    // Status texts of the phases (the processing form posts them).
    std::function<void(const QString&)> OnStatus;

    // The SQL spelling of ANSW_ST on the main connection (to join it with main tables).
    QString TableRef() const;

    // The total stock of every warehouse at the date: ANSW_ST with Cod_gestiune, Cod_grupa,
    // Cod_articol, Q (the stock) and V (its purchase value in lei), keyed without the price
    // and lot, stocks within the stock epsilon of zero left out. Refused with "Nu exista
    // documente pentru data specificata!" when no receipt is dated up to the date.
    TOutcome BuildTotal(const QDate& date);

private:
    TOutcome build(const QDate& date, const TCodeSelection& warehouses, const TCodeSelection* agents, bool lots, bool total);
    void status(const char* text);
    TDatabase& m_db;
    const TSettings& m_settings;
};
