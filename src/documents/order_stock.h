#pragma once
// The quantities still on order (`Stoc_Com`): one row per order, group, article and agent
// holding the quantity still asked for (`Cant_solicitata`, what was ordered less what was
// received), the part of it cancelled (`Cant_anulata`) and the order's supplier. This is the
// one writer of the table: the order editor changes what is ordered, the receipts take what
// arrives off it, the open-lines window sets the cancelled part. Every change is a delta on
// one key, decided and written under a lock of the order moves inside the caller's
// transaction (or its own), refused before anything is written.
//
// The rules, for a delta d on the key's row (what is still asked for becomes `new`):
// - no row: a negative delta is refused, a positive one makes the row with the supplier;
// - the open part (`new` less the cancelled part) may not fall below zero (within the stock
//   epsilon): lowering an order below what was received or cancelled, or receiving more
//   than is open, is refused;
// - an order change that leaves nothing asked for deletes the row (its cancelled part goes
//   with it); a receipt that leaves nothing open deletes it (the order line is filled).
#include "frame/doc_outcome.h"

#include <QString>

class TDatabase;

namespace OrderStockMsg {
// The order editor's refusal (an error box after the title line).
inline const char* const Negative = "Atentie!\nPrin aceasta operatiune stocul de comenzi devine negativ!\n";
inline const char* const CancelledOutOfRange =
    "Cantitatea anulata trebuie sa fie un numar intre 0 si cantitatea solicitata!";
}  // namespace OrderStockMsg

struct TOrderKey {
    double Order = 0;
    QString Group, Article, Agent;
    bool operator==(const TOrderKey&) const = default;
};

class TOrderStock {
public:
    TOrderStock(TDatabase& db, double epsilon);

    // The order editor: `delta` more (or, negative, less) ordered on the key; a new row takes
    // `supplier`. Refusal: OrderStockMsg::Negative.
    TOutcome Order(const TOrderKey& key, const QString& supplier, double delta);
    // A receipt: `received` taken off the key (negative gives it back; a row made again takes
    // the order's supplier). Refusals: `notOrdered` (no row), `moreThanOrdered` (more than
    // is open).
    TOutcome Receive(const TOrderKey& key, double received, const QString& notOrdered, const QString& moreThanOrdered);
    // The open-lines window: the cancelled part of the key, between 0 and what is still
    // asked for. Refusal: OrderStockMsg::CancelledOutOfRange (also for a row that is gone).
    TOutcome SetCancelled(const TOrderKey& key, double cancelled);
    // The order's rows follow a change of its supplier.
    void SetSupplier(double order, const QString& supplier);

private:
    enum class TKind { Order, Receive };
    TOutcome move(const TOrderKey& key, double delta, TKind kind, const QString& supplier, const QString& missing,
                  const QString& negative);

    TDatabase& m_db;
    double m_epsilon;
};
