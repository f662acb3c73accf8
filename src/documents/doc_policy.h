#pragma once
// What sets the document kinds apart, as data. The issue, return and proforma editors
// share one document service and one set of checks; each passes its policy.
#include "documents/counters.h"
#include "stock/stock_service.h"

#include <QString>

// A line as it was when an edit began (or as it is now).
struct LineSnapshot {
    StockKey Key;
    double Qty = 0;
    bool operator==(const LineSnapshot&) const = default;
};

// What a line's quantity may be.
enum class TQuantitySign {
    NotNegative,  // issues: a negative quantity belongs to the returns editor
    Negative,     // returns: only negative quantities
    Any,          // proformas
};

// How the paid amount of a document is recorded.
enum class TPaymentRule {
    None,       // no payment row (proformas)
    ByType,     // issues: "FCT"/"CF" typed amount, "CHI"/"EXT" the document value, others none
    AsEntered,  // returns: the typed amount, confirmed when above the document value
};

// Where a line's sale price comes from when its article is chosen.
enum class TSalePriceSource {
    PurchasePrice,  // issues: the purchase price of the stock row
    Catalog,        // returns and proformas: catalog price x rate, or the mark-up (setting)
};

struct DocPolicy {
    QString HeaderTable;   // "Doc_out", "Doc_prof"
    QString LineTable;     // "Item_out", "Item_prof"
    TCounterKind Counter = TCounterKind::Out;
    // Whether lines move stock, and by which variant of the stock rule (sign, six fields or
    // the issue fall-back to the first row of four, epsilon test, refusal of a missing row).
    bool MovesStock = false;
    TStockVariant StockVariant = TStockVariant::Issue;
    TQuantitySign QuantitySign = TQuantitySign::Any;
    TPaymentRule PaymentRule = TPaymentRule::None;
    TSalePriceSource SalePriceSource = TSalePriceSource::PurchasePrice;
    bool HasDocumentType = true;     // the `Tip` field and its rules
    bool HasExcise = true;           // `Acciza` is computed
    bool VatDependsOnType = true;    // `VatOnlyOnInvoices` applies
    bool HasAccounts = true;         // the six account fields of a line
    bool FiscalReceiptSeries = false;  // "CHI" documents keep a `Cfser` row
    bool ClientLocks = false;        // a blocked client asks for the unlock code
    bool DiscountGridPrice = false;  // `DiscountFromGrid` applies to the sale price
    bool RightsApply = true;         // level 1+ users change only their own documents
    bool PurchasePriceRequired = true;  // a line needs its purchase price (else its sale price)

    static DocPolicy Issue();
    static DocPolicy Return();
    static DocPolicy Proforma();
};

// The document kinds of `Tip`.
namespace DocType {
inline const QString Receipt = QStringLiteral("CHI");
inline const QString BankStatement = QStringLiteral("EXT");
inline const QString Invoice = QStringLiteral("FCT");
inline const QString FiscalReceipt = QStringLiteral("CF");
inline const QString DispatchNote = QStringLiteral("AE");
inline const QString Consumption = QStringLiteral("BMC");
// Kinds showing the due date and the paid amount.
inline bool HasDueAndPaid(const QString& tip) { return tip == Invoice || tip == FiscalReceipt; }
}  // namespace DocType
