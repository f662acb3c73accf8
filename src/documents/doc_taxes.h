#pragma once
// Taxes, prices and totals of document lines: pure functions, no database.
#include "documents/doc_policy.h"

#include <QString>
#include <vector>

struct TSettings;

struct LineTaxes {
    double Vat = 0;
    double Excise = 0;
    bool operator==(const LineTaxes&) const = default;
};

// VAT and excise of a line: sale price x quantity x coefficient / 100, rounded half to
// even to hundredths, then to whole units when `RoundToUnits` is on. Zero when the
// price or the quantity is empty, and, where the policy says so, when `VatOnlyOnInvoices`
// is on and the kind is neither "FCT" nor "CF". The same rounding for every kind.
LineTaxes ComputeLineTaxes(const DocPolicy& policy, const TSettings& settings, const QString& tip,
                           double salePrice, double qty, double coefVat, double coefExcise);
// One tax of a line without the kind rules: price x quantity x coefficient / 100, rounded
// half to even to hundredths, then to whole units when `roundToUnits` is on; 0 when the
// price or the quantity is 0.
double LineTax(double price, double qty, double coef, bool roundToUnits);

// Sale price with a percent applied: price x (1 + p / 100), rounded to whole units when
// `roundToUnits` is on. A reduction is a negative percent.
double PriceWithPercent(double price, double percent, bool roundToUnits);
// Sale price from a mark-up kept in the catalog: purchase x (1 + markup / 100), rounded
// to whole units when `roundToUnits` is on.
double PriceFromMarkup(double purchasePrice, double markupPercent, bool roundToUnits);
// Sale price with the client's discount-grid percent for the group: price x (1 + d / 100).
double PriceWithGridDiscount(double price, double gridPercent);

// One line as the totals see it.
struct TotalsLine {
    double Qty = 0;
    double PurchasePrice = 0;
    double SalePrice = 0;
    double Vat = 0;
    double CurrencyPrice = 0;  // Pret_vz_echiv_USD
};

struct DocumentTotals {
    double Purchase = 0;  // sum of qty x purchase price
    double Sale = 0;      // sum of qty x sale price
    double Vat = 0;
    double Currency = 0;  // sum of qty x currency price
    double Document = 0;  // sale + VAT
};

DocumentTotals ComputeTotals(const std::vector<TotalsLine>& lines);
// The totals message ("Total:\r Achizitie = ..."); `askPaid` appends the question
// "Doriti sa marcati documentul ca achitat integral?".
QString TotalsText(const DocumentTotals& totals, bool askPaid);
// True when the totals of a document of this kind ask whether it was paid in full.
bool TotalsAskPaid(const DocPolicy& policy, const QString& tip);

// The amount the payment row of a document records, or nothing when it has no row.
// Issues: "FCT" and "CF" the typed amount (none when empty, unless `markedPaid` by the
// totals question, which records the document value); "CHI" and "EXT" the document
// value; other kinds no row. Returns: the typed amount (none when empty).
struct PaymentDecision {
    bool HasRow = false;
    double Amount = 0;
    bool operator==(const PaymentDecision&) const = default;
};
PaymentDecision DecidePayment(const DocPolicy& policy, const QString& tip, bool amountTyped,
                              double typedAmount, bool markedPaid, double documentValue);

// Equivalent in the reference currency: price / rate, 0 when no rate.
double CurrencyEquivalent(double salePrice, double rate);
