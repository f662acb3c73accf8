#pragma once
// Purchase orders: headers in `Doc_Com` (id from `NewCounterCom`), lines in `Item_Com`, and
// what every line keeps on order in `Stoc_Com` (through `TOrderStock`, order_stock.h). Every
// public call is one transaction, joining the caller's when there is one: a line with its
// order-stock change, a supplier change with the order's rows, a whole order's deletion
// with all its lines' changes, commits together or not at all, and a refusal leaves
// everything as it was.
//
// The order-stock change of a line is computed from the line as stored against the line as
// posted, inside the transaction, never from what a window remembers: the same order,
// group, article and agent move the difference; otherwise the stored quantity comes off the
// stored key and the new quantity goes onto the new one. Every change of an order first
// locks its header (LockDocument): programs changing the same order at once wait for each
// other before reading what they change.
#include "frame/defaults.h"
#include "frame/doc_outcome.h"
#include "frame/users.h"
#include "documents/line_numbers.h"
#include "documents/order_stock.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

class TDatabase;

namespace OrderMsg {
inline const char* const DateMissing = "Completati data emiterii comenzii!";
inline const char* const NoLines = "Documentul trebuie sa contina inregistrari !";
// (an order line has no warehouse: the list names only what the line holds)
inline const char* const LineIncomplete = "Completati toate datele :  grupa, cod, articol, cantitate,  ";
// The supplier comes first: lines are kept on order under it.
inline const char* const SupplierFirst = "Selectati furnizorul din lista !";
}  // namespace OrderMsg

struct OrderHeader {
    double Contor = 0;
    QDate Date;                    // Data
    std::optional<double> Number;  // Numar
    QString Supplier;              // Cod_Furnizor
    QString Explicatie;
    bool operator==(const OrderHeader&) const = default;
};

// One order line. `ContorSec` 0 is a line not yet stored.
struct OrderLine {
    double Contor = 0;
    double ContorSec = 0;
    QString Group, Article;
    std::optional<double> Qty;  // Cantitate_solicitata
    QString Agent;              // Cod_Agent
    TOrderKey Key() const { return {Contor, Group, Article, Agent}; }
    bool operator==(const OrderLine&) const = default;
};

struct OrderNewResult {
    TOutcome Outcome;
    OrderHeader Header;
};

struct OrderLinePostResult {
    TOutcome Outcome;
    OrderLine Line;  // as stored: its number
};

class TOrderService {
public:
    TOrderService(TDatabase& db, const TSettings& settings);

    // ---- reading
    std::optional<OrderHeader> ReadHeader(double contor) const;
    std::vector<OrderLine> ReadLines(double contor) const;
    std::optional<OrderLine> ReadLine(double contor, double contorSec) const;
    int LineCount(double contor) const;
    bool SupplierExists(const QString& code) const;

    // ---- header
    // Draws the id (`NewCounterCom`) and stores the new header dated `date`.
    OrderNewResult NewDocument(const QDate& date);
    // The date (of the years 1..9999) and at least one line are required, and a known
    // supplier (the lines are on order under it); a changed supplier is carried to the
    // order's rows of `Stoc_Com`.
    TOutcome PostHeader(const OrderHeader& header);
    // Every line's order-stock change is made first: when one is refused nothing is deleted.
    // Then the lines, the header, and the id given back when it is still the newest.
    TOutcome DeleteDocument(double contor);
    // A known supplier stored on the header at once, with the order's rows; none only while
    // the order has no lines.
    TOutcome SetSupplier(double contor, const QString& supplier);

    // ---- lines
    // Group, article (in the catalog) and a quantity not below 0 are required, and the
    // order's supplier. A new line gets the next number.
    OrderLinePostResult PostLine(const OrderLine& line);
    // The stored quantity comes off `Stoc_Com`; refused when it would go negative.
    TOutcome DeleteLine(double contor, double contorSec);

private:
    TDatabase& m_db;
    const TSettings& m_settings;
    TLineNumbers m_lines;
};
