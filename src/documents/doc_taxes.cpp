/*
 * Does the arithmetic of lines and documents on plain doubles and keeps no state. Taxes are
 * rounded line by line in LineTax, ComputeTotals adds up the VAT it is given without computing it
 * again, and DecidePayment turns a document value or a typed amount into the payment row.
 */
#include "documents/doc_taxes.h"

#include "frame/defaults.h"
#include "platform/core/formats.h"

#include <cmath>

LineTaxes ComputeLineTaxes(const DocPolicy& policy, const TSettings& settings, const QString& tip,
                           double salePrice, double qty, double coefVat, double coefExcise)
{
    if (salePrice == 0 || qty == 0) return {};
    if (policy.VatDependsOnType && settings.VatOnlyOnInvoices && !DocType::HasDueAndPaid(tip)) return {};
    auto tax = [&](double coef) { return LineTax(salePrice, qty, coef, settings.RoundToUnits); };
    LineTaxes t;
    t.Vat = tax(coefVat);
    t.Excise = policy.HasExcise ? tax(coefExcise) : 0;
    return t;
}

double LineTax(double price, double qty, double coef, bool roundToUnits)
{
    if (price == 0 || qty == 0) return 0;
    // The two roundings run one after the other, so the first can tip the second: price 34.98,
    // quantity 1 and coefficient 10 give 3.498, then 3.5, then 4 with roundToUnits, where a single
    // rounding to units would give 3.
    double v = RoundDecimals(price * qty * coef / 100.0, 2);
    if (roundToUnits) v = RoundDecimals(v, 0);
    // Price 0.01, quantity -1 and coefficient 19 give -0.0019, which can round to -0.0; adding 0.0
    // turns that into plain 0.
    return v + 0.0;  // no negative zero
}

double PriceWithPercent(double price, double percent, bool roundToUnits)
{
    double v = price * (1 + percent / 100.0);
    return roundToUnits ? RoundDecimals(v, 0) : v;
}

double PriceFromMarkup(double purchasePrice, double markupPercent, bool roundToUnits)
{
    return PriceWithPercent(purchasePrice, markupPercent, roundToUnits);
}

double PriceWithGridDiscount(double price, double gridPercent)
{
    // The result is not rounded, whatever RoundToUnits says: 99 with -5 percent gives 94.05.
    return price * (gridPercent / 100.0 + 1);
}

DocumentTotals ComputeTotals(const std::vector<TotalsLine>& lines)
{
    DocumentTotals t;
    for (const auto& l : lines) {
        t.Purchase += l.Qty * l.PurchasePrice;
        t.Sale += l.Qty * l.SalePrice;
        t.Vat += l.Vat;
        t.Currency += l.Qty * l.CurrencyPrice;
    }
    // Excise and the currency sum stay out of the document value.
    t.Document = t.Sale + t.Vat;
    return t;
}

QString TotalsText(const DocumentTotals& t, bool askPaid)
{
    auto n = [](double v) { return FormatFloat("#,##0.00", v); };
    QString s = "Total:\r Achizitie = " + n(t.Purchase) + ";\rVînzare = " + n(t.Sale) + ";\rTVA = " + n(t.Vat) +
                "\rVînzare in valuta = " + n(t.Currency) + ";\rDocument = " + n(t.Document);
    if (askPaid) s += "\rDoriti sa marcati documentul ca achitat integral?";
    return s;
}

bool TotalsAskPaid(const DocPolicy& policy, const QString& tip)
{
    return policy.PaymentRule == TPaymentRule::ByType && DocType::HasDueAndPaid(tip);
}

PaymentDecision DecidePayment(const DocPolicy& policy, const QString& tip, bool amountTyped,
                              double typedAmount, bool markedPaid, double documentValue)
{
    switch (policy.PaymentRule) {
    case TPaymentRule::None:
        return {};
    case TPaymentRule::AsEntered:
        // A document marked as paid records its full value even when another amount was typed; the
        // same order holds for "FCT" and "CF" below.
        if (markedPaid) return {true, documentValue};
        if (!amountTyped) return {};
        return {true, typedAmount};
    case TPaymentRule::ByType:
        if (DocType::HasDueAndPaid(tip)) {
            if (markedPaid) return {true, documentValue};
            if (!amountTyped) return {};
            return {true, typedAmount};
        }
        if (tip == DocType::Receipt || tip == DocType::BankStatement) return {true, documentValue};
        return {};
    }
    return {};
}

double CurrencyEquivalent(double salePrice, double rate)
{
    if (rate == 0 || !std::isfinite(rate)) return 0;
    double v = salePrice / rate;
    // A very small rate can overflow the quotient to infinity, which also counts as no equivalent.
    return std::isfinite(v) ? v : 0;
}
