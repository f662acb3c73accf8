/*
 * Builds the three policies as plain values, reading no settings and no database. Issue and
 * Proforma start from the defaults of DocPolicy and set what differs, while Return starts from
 * Issue, so a value changed there reaches returns too unless Return sets it again.
 */
#include "documents/doc_policy.h"

DocPolicy DocPolicy::Issue()
{
    DocPolicy p;
    p.HeaderTable = "Doc_out";
    p.LineTable = "Item_out";
    p.Counter = TCounterKind::Out;
    p.MovesStock = true;
    p.StockVariant = TStockVariant::Issue;
    p.QuantitySign = TQuantitySign::NotNegative;
    p.PaymentRule = TPaymentRule::ByType;
    p.SalePriceSource = TSalePriceSource::PurchasePrice;
    p.FiscalReceiptSeries = true;
    p.ClientLocks = true;
    p.DiscountGridPrice = true;
    return p;
}

DocPolicy DocPolicy::Return()
{
    // The tables, the counter and MovesStock stay as Issue sets them, so returns are kept in
    // Doc_out beside the issues and use the same counter.
    DocPolicy p = Issue();
    p.StockVariant = TStockVariant::Return;
    p.QuantitySign = TQuantitySign::Negative;
    p.PaymentRule = TPaymentRule::AsEntered;
    p.SalePriceSource = TSalePriceSource::Catalog;
    p.FiscalReceiptSeries = false;
    p.ClientLocks = false;
    p.DiscountGridPrice = false;
    return p;
}

DocPolicy DocPolicy::Proforma()
{
    DocPolicy p;
    p.HeaderTable = "Doc_prof";
    p.LineTable = "Item_prof";
    p.Counter = TCounterKind::Prof;
    p.MovesStock = false;
    p.QuantitySign = TQuantitySign::Any;
    p.PaymentRule = TPaymentRule::None;
    p.SalePriceSource = TSalePriceSource::Catalog;
    p.HasDocumentType = false;
    p.HasExcise = false;
    p.VatDependsOnType = false;
    p.HasAccounts = false;
    p.PurchasePriceRequired = false;
    p.RightsApply = false;  // a proforma has no agent
    return p;
}
