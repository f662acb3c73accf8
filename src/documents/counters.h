#pragma once
// Document ids from the one-row table `Counter`.
//
// A draw adds 1 to the counter of a document kind in one statement and reads the new value
// back, inside the caller's transaction (or its own); concurrent programs wait for each
// other and never get the same id. A give-back takes 1 off only when the counter still
// equals the document's id and nothing refers to that id any more: an issue id keeps its
// series rows (`Fctser`, `Cfser`, `Aeser`), cash receipts (`Chser`) and payments (`Clnpay`)
// until the document service removes them and the receipt of its transfer (`Doc_in`
// .`Contor_out`) while that exists, and a receipt id its supplier payments (`Splpay`,
// `Splvpay`); both keep the archived notes their invoice replaced (`Av_out`.`Contor_factura`,
// `Av_in`.`Contor_fact`), so a later document never inherits them.
#include "frame/doc_outcome.h"

#include <QString>

class TDatabase;

enum class TCounterKind {
    In,    // NewCounterIn: receipts
    Out,   // NewCounterOut: issues and returns
    Off,   // NewCounterOff: offers
    Com,   // NewCounterCom: purchase orders
    OffC,  // NewCounterOffC: offers with quantities
    Prof,  // NewCounterProf: proforma invoices
};

// The field of `Counter` for a kind ("NewCounterOut").
QString CounterField(TCounterKind kind);

struct TCounterDraw {
    double Contor = 0;
    std::optional<TRefusal> Refusal;  // the counter could not be drawn (busy or failing)
    bool Ok() const { return !Refusal.has_value(); }
};

// Shown when the counter cannot be drawn (another program holds it too long, or the
// engine failed); the raw engine text is not shown.
inline const char* CounterBusyMessage =
    "Nu pot obtine un numar nou de document: tabela de contoare este ocupata de alt post de lucru. "
    "Incercati din nou.";

class TDocCounters {
public:
    explicit TDocCounters(TDatabase& db);

    // The next id of the kind, stored at once. Joins the caller's transaction.
    TCounterDraw Draw(TCounterKind kind);
    // Gives the id back when it is still the newest of its kind and nothing refers to it.
    // True when the counter went down.
    bool GiveBack(TCounterKind kind, double contor);
    // True when a series, cash-receipt or payment row, a transfer receipt or an archived note
    // refers to an issue document id.
    bool IsReferenced(double contor);
    // True when a supplier payment (in lei or in a currency) refers to a receipt id.
    bool IsReceiptReferenced(double contor);
    // The value the counter holds now (0 when the table is empty).
    double Current(TCounterKind kind);

private:
    TDatabase& m_db;
};

// Serialises the drawing of numbers of one kind across programs, until the current
// transaction ends: SQLite write transactions hold the database already; on PostgreSQL a
// transaction-level advisory lock on `key` is taken. Call inside a transaction.
void LockForDrawing(TDatabase& db, int key);

// Locks one document's header row (`Contor` = `contor` of `headerTable`) until the current
// transaction ends: on PostgreSQL a locking read of the row; SQLite's write transaction
// holds the whole database already. Programs changing the same document at once then wait
// for each other, so that what one reads of the document's lines before changing them is
// what it changes. Call inside a transaction, before the first read.
void LockDocument(TDatabase& db, const QString& headerTable, double contor);
