#pragma once
// Receipts of goods ("PRE"): headers in `Doc_in`, lines in `Item_in`. Posting a line puts
// its quantity on the stock (`Stoc`, receipt variant of the stock rule), receives it
// against an open purchase-order line (`Stoc_Com`) and keeps one serial row per unit in
// `Serie` when the line asks for serials. Every public call is one transaction, joining
// the caller's when there is one: a line with its stock, order and serial effects, or a
// whole document with all of them, commits together or not at all. A refusal (an order
// that would be over-received, an article never ordered) leaves everything as it was.
// Inside a caller's transaction a line post joins it without a savepoint (no refusal comes
// after its first write): a failed statement goes back with the caller's rollback.
//
// The effects of a post are computed from the line as stored against the line as posted,
// inside the transaction, never from what a window remembers; a change of order is a key
// change like a change of warehouse or price (the old order gets its quantity back). Every
// change of a receipt first locks its header (LockDocument): programs changing the same
// receipt at once wait for each other before reading what they change.
#include "documents/doc_checks.h"
#include "frame/doc_outcome.h"
#include "documents/line_numbers.h"
#include "stock/stock_service.h"
#include "frame/defaults.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TDatabase;

namespace ReceiptMsg {
inline const char* const LineIncomplete =
    "Completati toate datele articolului: cod, cantitate, pret achizitie în lei si în valuta, moneda!";
inline const char* const NotOrdered = "Nu puteti introduce produse care nu au fost comandate";
inline const char* const MoreThanOrdered = "Nu puteti introduce in stoc o cantitate mai mare de cea comandata";
inline const char* const BarcodeMissing =
    "Completati in catalogul de articole Codul de bare corespunzator articolului selectat!";
QString ArticleNotInCatalog(const QString& group, const QString& article);
// A line of more units than one line may number.
QString SerialsCapped(double quantity);
}  // namespace ReceiptMsg

namespace ReceiptType {
inline const QString Receipt = QStringLiteral("PRE");
}

struct ReceiptHeader {
    double Contor = 0;
    QDate RegDate;                 // Data_inregistrarii
    std::optional<double> Number;  // Numar
    QString Tip;
    QDate Date;                    // Data
    QString Supplier;              // Furnizor
    QString Explicatie;
    bool operator==(const ReceiptHeader&) const = default;
};

// One receipt line. `ContorSec` 0 is a line not yet stored.
struct ReceiptLine {
    double Contor = 0;
    double ContorSec = 0;
    QString Warehouse, Group, Article, Lot;
    std::optional<double> Qty;
    std::optional<double> CurrencyPrice;  // Pret_achizitie_valuta
    QString Currency;                     // Valuta
    std::optional<double> LeiPrice;       // Pret_achizitie_lei
    std::optional<double> RefPrice;       // Pret_echiv_USD (empty without a positive rate)
    double Vat = 0;
    QString GoodsAccount;                 // Cont_marfa
    QString VatAccount;                   // Cont_TVA_Intrari
    QString Agent;
    std::optional<double> OrderContor;    // Contor_Com
    bool Serials = false;                 // Serii
    QString Barcode;                      // Cod_bare

    StockKey Key() const { return {Warehouse, Group, Article, LeiPrice.value_or(0), Lot, Agent}; }
    TStockLine StockLine() const { return {Key(), Qty.value_or(0), Barcode}; }
    bool operator==(const ReceiptLine&) const = default;
};

// One move against an open order line (`Stoc_Com` key: order, group, article, agent).
struct TOrderCall {
    double Order = 0;
    QString Group, Article, Agent;
    double Delta = 0;  // positive receives against the order, negative gives back
    bool operator==(const TOrderCall&) const = default;
};

// The order moves of a posted line: `saved` as stored (empty for a new line), `current` as
// posted. Same order, group, article and agent: the difference on it; otherwise the saved
// quantity back to the saved order, then the new quantity off the new one. Lines without
// an order (empty or 0) and moves of 0 give no call.
std::vector<TOrderCall> PlanOrderPost(const ReceiptLine& saved, const ReceiptLine& current);

// Units numbered for a quantity: rounded half to even, none for 0 or less.
int SerialUnits(double quantity);
inline constexpr int kMaxSerialsPerLine = 65535;

// The checks before a line is written, in order: required fields, account symbols.
TOutcome CheckReceiptLine(const ReceiptLine& line);

struct ReceiptNewResult {
    TOutcome Outcome;
    ReceiptHeader Header;
};

struct ReceiptLinePostResult {
    TOutcome Outcome;
    ReceiptLine Line;   // as stored: its number
    QStringList Notes;  // warnings that stopped nothing (the serial cap)
};

class TReceiptService {
public:
    TReceiptService(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today);

    TDatabase& Database() const { return m_db; }
    const TSettings& Settings() const { return m_settings; }

    // ---- reading
    std::optional<ReceiptHeader> ReadHeader(double contor) const;
    std::vector<ReceiptLine> ReadLines(double contor) const;
    std::optional<ReceiptLine> ReadLine(double contor, double contorSec) const;
    int LineCount(double contor) const;
    // Largest line number of the document plus one (1 for an empty document).
    double NextLineCounter(double contor) const;

    // ---- header
    // Draws the id (`NewCounterIn`) and stores the new header: number = id, kind "PRE",
    // registration date and document date `regDate`.
    ReceiptNewResult NewDocument(const QDate& regDate);
    // The header checks in order, then the header.
    TOutcome PostHeader(const ReceiptHeader& header);
    // Every line with its stock, order and serial effects, the header, and the id given
    // back when it is still the newest and no payment refers to it. A receipt that has
    // supplier payments (`Splpay`, `Splvpay`) is refused, as an issue document with
    // payments is (DocMsg::HasForeignPayments).
    TOutcome DeleteDocument(double contor);
    TOutcome CancelNewDocument(double contor) { return DeleteDocument(contor); }

    // ---- lines
    // Checks and stores a line (a new one gets the next number, or `line.ContorSec` when it
    // is set and free) with its order moves, serial rows and stock.
    ReceiptLinePostResult PostLine(const ReceiptLine& line);
    // Deletes a stored line and reverses its stock, order and serial effects.
    TOutcome DeleteLine(double contor, double contorSec);

    // ---- orders
    // One move against an open order line (see TOrderCall); a refusal writes nothing.
    TOutcome UpdateOrderQty(const QString& group, const QString& article, const QString& agent, double order,
                            double delta);
    bool OrderExists(double order) const;
    // Whether a supplier payment in lei or in a currency refers to the receipt.
    bool HasPayments(double contor) const;

    // ---- serials
    // The serial rows of a line, in number order.
    int SerialCount(double contor, double contorSec) const;
    void DeleteLineSerials(double contor, double contorSec);

private:
    void insertLine(ReceiptLine& line);
    TOutcome applyOrders(const std::vector<TOrderCall>& calls, bool onlyExistingOrders);
    QStringList syncSerials(const std::optional<ReceiptLine>& stored, const ReceiptLine& line);
    void insertSerials(const ReceiptLine& line, int count);
    void reverseLine(const ReceiptLine& stored);

    TDatabase& m_db;
    const TSettings& m_settings;
    TLoggedUser m_user;
    QDate m_today;
    TLineNumbers m_lines;
};
