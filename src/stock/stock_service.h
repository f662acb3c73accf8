#pragma once
// The current stock (`Stoc`) and the one rule every document editor uses to change it.
//
// A call adds a signed quantity (the delta) to one stock position, in the sign the stock
// moves: a receipt line adds its quantity, an issue line takes it off. Each call is a few
// atomic statements that add the delta inside the statement itself (never a read and a
// write-back), run inside the caller's transaction when there is one, so that a document
// line and its stock effect commit together or not at all. Two programs inserting the
// same missing position end with one row holding both deltas.
//
// The editors differ in a few points, kept as data (TStockRule):
//   receipt        six key fields; deleted when |S| <  epsilon; missing row inserted with the barcode
//   issue          six key fields, else the first row of warehouse, group, article and price in
//                  key order (the line then takes that row's lot and agent), else inserted;
//                  deleted when |S| <= epsilon
//   return         six key fields; deleted when |S| <= epsilon; a negative delta on a missing row
//                  is refused; optionally a shortage on a positive row is reported, not written
//   initial stock  six key fields; deleted when |S| <  epsilon; missing row inserted
#include "frame/doc_outcome.h"

#include <QString>
#include <vector>

class TDatabase;
struct TSettings;

// One stock position: the primary key of `Stoc`. Blank lot and agent are empty texts.
struct StockKey {
    QString Warehouse;  // Cod_gestiune
    QString Group;      // Cod_grupa
    QString Article;    // Cod_articol
    double Price = 0;   // Pret_achizitie
    QString Lot;
    QString Agent;
    bool operator==(const StockKey&) const = default;
};

enum class TStockVariant { Receipt, Issue, Return, InitialStock };

struct TStockRule {
    TStockVariant Variant = TStockVariant::Receipt;
    double Sign = 1;                  // stock delta of a line = Sign x line quantity
    bool MatchFirstOfFour = false;    // issues: fall back to the first row of the four fields
    bool InclusiveEpsilon = false;    // |S| <= epsilon deletes (else |S| < epsilon)
    bool RefuseNegativeMissing = false;  // returns: a negative delta on a missing row is refused
    bool WritesBarcode = false;       // receipts: an inserted row takes the line's barcode
    bool ComparesBarcode = false;     // receipts: a barcode change moves the quantity off and on
    bool ComparesQuantity = false;    // initial stock: any change moves off and on; none, no call
};
const TStockRule& StockRule(TStockVariant variant);

// What a line holds for the stock: taken when an edit begins and again at the post.
struct TStockLine {
    StockKey Key;
    double Quantity = 0;
    QString Barcode;
};

// One call of the update rule.
struct TStockCall {
    StockKey Key;
    double Delta = 0;
    QString Barcode;
    bool operator==(const TStockCall&) const = default;
};

// The calls a posted line makes: `saved` is the line as the edit began (empty for a new
// line), `current` the line being posted. Same compared fields: one call on the saved key
// with the difference; any difference: the saved quantity off the saved key, then the new
// quantity on the new key. Calls that would do nothing (empty article, delta 0) are left out.
std::vector<TStockCall> PlanLinePost(const TStockRule& rule, const TStockLine& saved, const TStockLine& current);
// The call a deleted line makes (the saved values when it is deleted while being edited).
std::vector<TStockCall> PlanLineDelete(const TStockRule& rule, const TStockLine& line);

enum class TStockResult {
    Unchanged,  // empty article or delta 0: no statement ran
    Updated,    // an existing row took the delta
    Inserted,   // a new row holds the delta (a row found holding nothing reads so too: receipts,
                // initial stock and positive returns insert-or-add in one statement)
    Deleted,    // the row came within the epsilon of zero and was removed
    Refused,    // returns: nothing written; Refusal says why
    Shortage,   // returns with the shortage check: nothing written; Available holds the row's quantity
};

struct TStockOutcome {
    TStockResult Result = TStockResult::Unchanged;
    StockKey Key;           // the position changed (issues: may carry another lot and agent)
    double Quantity = 0;    // the quantity the position holds afterwards (0 when deleted)
    double Available = 0;   // Shortage: what the row holds
    std::optional<TRefusal> Refusal;
    bool Ok() const { return Result != TStockResult::Refused && Result != TStockResult::Shortage; }
};

class TStockService {
public:
    TStockService(TDatabase& db, const TSettings& settings);

    // One call of the update rule. Joins the caller's transaction (or runs in its own).
    // Database errors are thrown (EDatabaseError); the caller's transaction then rolls back.
    // checkShortage (returns only): a row holding a positive quantity that the delta would
    // take to -epsilon or below is left alone and reported as Shortage.
    TStockOutcome Apply(const TStockRule& rule, const StockKey& key, double delta, const QString& barcode = {},
                        bool checkShortage = false);
    TStockOutcome Apply(const TStockRule& rule, const TStockCall& call, bool checkShortage = false)
    {
        return Apply(rule, call.Key, call.Delta, call.Barcode, checkShortage);
    }

    // The message of a return that finds no stock for a negative delta.
    static QString NoStockMessage(const StockKey& key);

private:
    bool withinEpsilon(const TStockRule& rule, double q) const;
    TStockOutcome upsert(const TStockRule& rule, const StockKey& key, double delta, const QString& barcode);
    TStockOutcome finish(const TStockRule& rule, const StockKey& key, double q, TStockResult result);
    bool updateExisting(const StockKey& key, double delta, double& q);

    TDatabase& m_db;
    double m_epsilon;
};
