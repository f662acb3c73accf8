#pragma once
// The transfer of an issue document to another warehouse: the document becomes a dispatch
// note without value (no client, kind "AE", sale prices equal to the purchase prices, VAT
// and currency equivalent 0, no due date) and a receipt in the target warehouse takes the
// same goods at the same purchase prices and lots, with the chosen agent or none.
//
// `Transfer` is one transaction: the issue header and lines, the receipt header and lines
// and the receipt's stock commit together or not at all. The issue lines keep their stock
// effect in their own warehouses (their key and quantity do not change); the receipt is
// written through the receipt service, so the target warehouse gains each quantity on its
// six-field row (the receipt variant of the stock rule). Receipt lines are numbered from 1,
// as every receipt's are: the receipt editor takes line number 0 for a line not yet stored.
//
// The receipt records the document it came from (`Doc_in`.`Contor_out` = the issue id), and a
// document with such a receipt is not transferred again: its goods would arrive twice. Other
// documents of the same day, number and goods are told apart by their id. While the receipt
// exists its document's id is not given back (TDocCounters), so no later document inherits
// the record; deleting the receipt frees the document for another transfer.
#include "frame/doc_outcome.h"
#include "stock/stock_service.h"
#include "frame/defaults.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TDatabase;

// What the transfer will change in the issue document (shown by the dialog).
struct TTransferFlags {
    bool ClearsClient = false;   // the document has a client
    bool ChangesType = false;    // its kind is not "AE"
    bool ChangesPrices = false;  // some line's sale price differs from its purchase price
    bool operator==(const TTransferFlags&) const = default;
};

// Where the goods go.
struct TTransferTarget {
    QString Warehouse;
    bool AgentChosen = false;
    QString Agent;  // the receipt lines' agent when chosen, else empty
};

struct TTransferResult {
    TOutcome Outcome;
    bool IsError = false;      // a database failure (an error box), not a refusal (a warning)
    double ReceiptContor = 0;  // the receipt written
};

namespace TransferMsg {
inline const char* const AccessError = "Eroare de acces la documentele de intrare!";
inline const char* const NoTarget = "Selectati gestiunea catre care se efectueaza transferul!";
inline const char* const Working = "Operez transferul; generez un document de intrare...";
inline const char* const Done = "OK. Transfer incheiat.";
inline const char* const ReceiptExplanation = "Transfer";
// A document whose transfer receipt exists is not transferred again.
QString AlreadyTransferred(double receiptContor);
}  // namespace TransferMsg

class TTransferService {
public:
    TTransferService(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today);

    // What the transfer will change in the document.
    TTransferFlags Flags(double contor) const;
    // The warehouses the document's lines take their goods from, by code.
    QStringList SourceWarehouses(double contor) const;
    // Whether the document may be transferred: the rights check, a stored document with
    // lines, no receipt of an earlier transfer of it.
    TOutcome Check(double contor) const;
    // The receipt an earlier transfer of the document wrote, while it exists.
    std::optional<double> TransferReceipt(double contor) const;
    // The whole transfer, in one transaction. A refusal or a failure changes nothing.
    TTransferResult Transfer(double contor, const TTransferTarget& target);

private:
    TDatabase& m_db;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
};
