// The pure rules of the document core: taxes, prices, totals, the payment rule, header
// and line checks and what a change of document kind does.
#include "documents/doc_checks.h"
#include "documents/doc_taxes.h"
#include "frame/defaults.h"

#include <gtest/gtest.h>

TEST(LineTaxesRule, Table)
{
    const DocPolicy issue = DocPolicy::Issue();
    const DocPolicy ret = DocPolicy::Return();
    const DocPolicy prof = DocPolicy::Proforma();
    const struct {
        const DocPolicy* policy;
        bool roundUnits, onlyInvoices;
        const char* tip;
        double price, qty, coefVat, coefExcise;
        double vat, excise;
    } cases[] = {
        // 3 x 1.15 x 19% = 0.6555 -> hundredths 0.66 (not units)
        {&issue, false, false, "CHI", 1.15, 3, 19, 0, 0.66, 0},
        // halves go to the even neighbour at hundredths: 0.125 -> 0.12, 0.135 -> 0.14
        {&issue, false, false, "CHI", 1.25, 1, 10, 0, 0.12, 0},
        {&issue, false, false, "CHI", 1.35, 1, 10, 0, 0.14, 0},
        // then to units: 2.5 -> 2, 3.5 -> 4
        {&issue, true, false, "CHI", 25, 1, 10, 0, 2, 0},
        {&issue, true, false, "CHI", 35, 1, 10, 10, 4, 4},
        // excise rounded the same way
        {&issue, false, false, "FCT", 10, 2, 19, 5, 3.8, 1},
        // VAT only on invoices: other kinds none, "FCT" and "CF" computed
        {&issue, false, true, "CHI", 10, 2, 19, 5, 0, 0},
        {&issue, false, true, "EXT", 10, 2, 19, 5, 0, 0},
        {&issue, false, true, "FCT", 10, 2, 19, 5, 3.8, 1},
        {&issue, false, true, "CF", 10, 2, 19, 5, 3.8, 1},
        // empty price or quantity: none
        {&issue, false, false, "FCT", 0, 2, 19, 5, 0, 0},
        {&issue, false, false, "FCT", 10, 0, 19, 5, 0, 0},
        // returns: negative quantities give negative taxes, rounded like issues
        {&ret, false, false, "FCT", 1.15, -3, 19, 0, -0.66, 0},
        {&ret, true, false, "FCT", 35, -1, 10, 0, -4, 0},
        // proformas: no excise and no dependence on the kind
        {&prof, false, true, "", 10, 2, 19, 5, 3.8, 0},
    };
    for (const auto& c : cases) {
        TSettings s;
        s.RoundToUnits = c.roundUnits;
        s.VatOnlyOnInvoices = c.onlyInvoices;
        const LineTaxes t = ComputeLineTaxes(*c.policy, s, c.tip, c.price, c.qty, c.coefVat, c.coefExcise);
        EXPECT_DOUBLE_EQ(t.Vat, c.vat) << c.tip << " " << c.price << " x " << c.qty;
        EXPECT_DOUBLE_EQ(t.Excise, c.excise) << c.tip << " " << c.price << " x " << c.qty;
    }
}

TEST(Prices, PercentMarkupAndGrid)
{
    EXPECT_DOUBLE_EQ(PriceWithPercent(100, -10, false), 90);
    EXPECT_DOUBLE_EQ(PriceWithPercent(10.5, 10, false), 11.55);
    EXPECT_DOUBLE_EQ(PriceWithPercent(10.5, 10, true), 12);   // 11.55 -> whole lei
    EXPECT_DOUBLE_EQ(PriceWithPercent(25, 0, true), 25);
    EXPECT_DOUBLE_EQ(PriceFromMarkup(10, 25, false), 12.5);
    EXPECT_DOUBLE_EQ(PriceFromMarkup(10, 25, true), 12);      // 12.5 -> even neighbour
    EXPECT_DOUBLE_EQ(PriceWithGridDiscount(200, -5), 190);
    EXPECT_DOUBLE_EQ(CurrencyEquivalent(45, 4.5), 10);
    EXPECT_DOUBLE_EQ(CurrencyEquivalent(45, 0), 0);
}

TEST(Totals, SumsAndText)
{
    const DocumentTotals t = ComputeTotals({{2, 10, 15, 5.7, 3}, {1, 4, 6, 1.14, 1.2}});
    EXPECT_DOUBLE_EQ(t.Purchase, 24);
    EXPECT_DOUBLE_EQ(t.Sale, 36);
    EXPECT_DOUBLE_EQ(t.Vat, 6.84);
    EXPECT_DOUBLE_EQ(t.Currency, 7.2);
    EXPECT_DOUBLE_EQ(t.Document, 42.84);
    EXPECT_EQ(TotalsText(t, false),
              QString::fromUtf8("Total:\r Achizitie = 24.00;\rVînzare = 36.00;\rTVA = 6.84\rVînzare in valuta = 7.20;"
                                "\rDocument = 42.84"));
    EXPECT_TRUE(TotalsText(t, true).endsWith("\rDocument = 42.84\rDoriti sa marcati documentul ca achitat integral?"));
    const DocPolicy issue = DocPolicy::Issue();
    EXPECT_TRUE(TotalsAskPaid(issue, "FCT"));
    EXPECT_TRUE(TotalsAskPaid(issue, "CF"));
    EXPECT_FALSE(TotalsAskPaid(issue, "CHI"));
    EXPECT_FALSE(TotalsAskPaid(DocPolicy::Proforma(), "FCT"));
}

TEST(PaymentRule, ByKind)
{
    const DocPolicy issue = DocPolicy::Issue();
    const struct {
        const char* tip;
        bool typed;
        double amount;
        bool marked;
        PaymentDecision expected;
    } cases[] = {
        {"FCT", true, 40, false, {true, 40}},    // the typed amount, not the value
        {"CF", true, 0, false, {true, 0}},
        {"FCT", false, 0, false, {false, 0}},    // nothing typed: no row (open invoice)
        {"FCT", false, 0, true, {true, 100}},    // "achitat integral": the value
        {"CHI", false, 0, false, {true, 100}},
        {"CHI", true, 5, false, {true, 100}},
        {"EXT", false, 0, false, {true, 100}},
        {"AE", true, 5, false, {false, 0}},
        {"BMC", false, 0, true, {false, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecidePayment(issue, c.tip, c.typed, c.amount, c.marked, 100), c.expected) << c.tip;
    EXPECT_EQ(DecidePayment(DocPolicy::Return(), "CHI", true, 7, false, 100), (PaymentDecision{true, 7}));
    EXPECT_EQ(DecidePayment(DocPolicy::Proforma(), "FCT", true, 7, false, 100), PaymentDecision{});
}

TEST(HeaderChecks, InOrder)
{
    const QDate d(2026, 3, 10);
    HeaderValues ok{d, 5.0, d, "FCT", "C1", d.addDays(30), 2};
    EXPECT_TRUE(CheckHeader(ok).Ok());

    auto with = [&](auto change) {
        HeaderValues h = ok;
        change(h);
        return CheckHeader(h);
    };
    EXPECT_EQ(with([](HeaderValues& h) { h.RegDate = {}; }).Refusal,
              (TRefusal{DocMsg::HeaderIncomplete, DocField::RegDate}));
    EXPECT_EQ(with([](HeaderValues& h) { h.Number.reset(); }).Message(), DocMsg::HeaderIncomplete);
    EXPECT_EQ(with([](HeaderValues& h) { h.Date = {}; }).Message(), DocMsg::HeaderIncomplete);
    EXPECT_EQ(with([&](HeaderValues& h) { h.Date = d.addDays(1); }).Refusal,
              (TRefusal{QString::fromUtf8(DocMsg::DatedInFuture), DocField::Date}));
    EXPECT_EQ(with([](HeaderValues& h) { h.LineCount = 0; }).Message(), DocMsg::NoLines);
    EXPECT_EQ(with([&](HeaderValues& h) { h.DueDate = d.addDays(-1); }).Refusal,
              (TRefusal{DocMsg::DueBeforeDate, DocField::DueDate}));
    EXPECT_TRUE(with([](HeaderValues& h) { h.DueDate = {}; }).Ok());
    EXPECT_TRUE(with([](HeaderValues& h) { h.Number = 0.0; }).Ok());  // "EXT" keeps number 0
    // Several faults: the first check in order speaks.
    EXPECT_EQ(with([&](HeaderValues& h) {
                  h.Date = d.addDays(1);
                  h.LineCount = 0;
                  h.DueDate = d.addDays(-5);
              }).Message(),
              QString::fromUtf8(DocMsg::DatedInFuture));
    EXPECT_EQ(with([&](HeaderValues& h) {
                  h.LineCount = 0;
                  h.DueDate = d.addDays(-5);
              }).Message(),
              DocMsg::NoLines);
}

TEST(LineChecks, RequiredSignAndAccounts)
{
    const DocPolicy issue = DocPolicy::Issue();
    LineValues ok;
    ok.Warehouse = "G1";
    ok.Group = "GR";
    ok.Article = "A1";
    ok.PurchasePrice = 10;
    ok.Qty = 2;
    ok.Accounts[0] = "371";
    ok.Accounts[2] = "4427.01";
    EXPECT_TRUE(CheckLine(issue, ok).Ok());

    auto with = [&](const DocPolicy& p, auto change) {
        LineValues l = ok;
        change(l);
        return CheckLine(p, l).Message();
    };
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Warehouse.clear(); }), DocMsg::LineIncomplete);
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Article = "  "; }), DocMsg::LineIncomplete);
    EXPECT_EQ(with(issue, [](LineValues& l) { l.PurchasePrice.reset(); }), DocMsg::LineIncomplete);
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Qty.reset(); }), DocMsg::LineIncomplete);
    // A negative quantity is refused in the issue editor, with the pointer to the returns.
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Qty = -1; }), DocMsg::NegativeToReturns);
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Accounts[4] = "4426.01.02.03"; }), QString::fromUtf8(DocMsg::BadAccount));
    EXPECT_EQ(with(issue, [](LineValues& l) { l.Accounts[1] = "60712345678.1"; }), QString::fromUtf8(DocMsg::BadAccount));
    // Returns: only negative quantities.
    EXPECT_EQ(with(DocPolicy::Return(), [](LineValues& l) {}), DocMsg::OnlyNegative);
    EXPECT_EQ(with(DocPolicy::Return(), [](LineValues& l) { l.Qty = -2; }), "");
    // Proformas need the sale price, not the purchase price, and have no accounts.
    EXPECT_EQ(with(DocPolicy::Proforma(), [](LineValues& l) { l.Accounts[4] = "37X"; }), DocMsg::LineIncomplete);
    EXPECT_EQ(with(DocPolicy::Proforma(), [](LineValues& l) {
                  l.PurchasePrice.reset();
                  l.SalePrice = 3;
                  l.Accounts[4] = "37X";
              }),
              "");
}

TEST(Rights, OwnDocumentsFromLevelOne)
{
    const DocPolicy issue = DocPolicy::Issue();
    EXPECT_TRUE(CheckRights(issue, {"AB", "Ana", 0}, "XY").Ok());
    EXPECT_TRUE(CheckRights(issue, {"AB", "Ana", 1}, "AB").Ok());
    EXPECT_EQ(CheckRights(issue, {"AB", "Ana", 1}, "XY").Message(), DocMsg::NoRights);
    EXPECT_EQ(CheckRights(issue, {"AB", "Ana", 2}, "").Message(), DocMsg::NoRights);
}

TEST(TypeChange, Actions)
{
    const DocPolicy issue = DocPolicy::Issue();
    auto a = [&](const char* tip, bool due) { return DecideTypeChange(issue, "CHI", tip, due); };
    TypeChangeActions chi;
    chi.ClearDueDate = true;
    chi.DeletePayment = true;
    chi.DrawFiscalReceiptNumber = true;
    EXPECT_EQ(a("CHI", true), chi);
    TypeChangeActions fct;
    fct.DueDateFromRegDate = true;
    fct.ClearPaidAmount = true;  // a receipt's amount is its value, never typed
    fct.DeleteSeriesRow = true;
    fct.DrawInvoiceNumber = true;
    EXPECT_EQ(a("FCT", false), fct);
    fct.DueDateFromRegDate = false;
    EXPECT_EQ(a("FCT", true), fct);
    TypeChangeActions ext;
    ext.DeletePayment = true;
    ext.DeleteSeriesRow = true;
    ext.NumberToZero = true;
    EXPECT_EQ(a("EXT", false), ext);
    TypeChangeActions cf;
    cf.DueDateFromRegDate = true;
    cf.ClearPaidAmount = true;
    cf.DeleteSeriesRow = true;
    cf.NumberToZero = true;
    EXPECT_EQ(a("CF", false), cf);
    // Only a change away from "CHI" drops the row: one drawn for an invoice with receipt stays.
    // Between the kinds paid by what is typed the amount stays.
    cf.DeleteSeriesRow = false;
    cf.ClearPaidAmount = false;
    EXPECT_EQ(DecideTypeChange(issue, "FCT", "CF", false), cf);
    ext.DeleteSeriesRow = false;
    EXPECT_EQ(DecideTypeChange(issue, "FCT", "EXT", false), ext);
    // Returns keep no fiscal-receipt row and draw no number.
    TypeChangeActions ret;
    ret.DeletePayment = true;
    ret.ClearDueDate = true;
    EXPECT_EQ(DecideTypeChange(DocPolicy::Return(), "", "AE", true), ret);
}
