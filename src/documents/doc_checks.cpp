/*
 * Builds the message texts and applies the entry rules for a document's header, lines, rights and
 * change of type. The checks stop at the first broken rule and return its message, in some cases
 * with the field to correct, so the order of the tests decides what the user sees. CheckLine
 * passes the quantity and the accounts on to the smaller checks. DecideTypeChange changes nothing
 * itself: it returns flags that the caller has to carry out.
 */
#include "documents/doc_checks.h"

#include "controls/program_utils.h"
#include "platform/core/formats.h"
#include "platform/db/fields.h"
#include "platform/db/value_text.h"

QString DocMsg::ClientNotInCatalog(const QString& code)
{
    return "Clientul <" + code + "> nu figureaza în catalog. Apasati Ctrl-Enter pentru a selecta din catalog !";
}

QString DocMsg::NoStockAtPrice(const QString& group, const QString& article, double price, const QString& warehouse)
{
    return "Articolul <" + group + "." + article + "> nu are stoc la pret de achizitie de " +
           FormatFloat("#,##0.00", price) + " în gestiunea <" + warehouse +
           "> Apasati CTRL-ENTER pentru a selecta articolul din stocul existent!!";
}

QString DocMsg::ArticleNotInCatalog(const QString& group, const QString& article)
{
    return "Articolul <" + group + "." + article + "> nu exista în catalog! " +
           "Apasati CTRL-ENTER pentru a introduce articolul în catalog!";
}

QString DocMsg::StockShortage(double available, const QString& unit)
{
    return "La pretul ales nu puteti lua din stoc o cantitate mai mare de " + FormatFloat("0.00", available) + " " +
           unit + " !";
}

QString DocMsg::PaidAboveTotal(double paid, double total)
{
    return "Valoarea achitata (" + FormatFloat("#,##0.00 lei", paid) + ") este mai mare decît valoarea facturii (" +
           FormatFloat("#,##0.00 lei", total) + ")!\r,Continuati astfel ?";
}

QString DocMsg::NoRateForCurrency(const QString& currency)
{
    return "Nu exista curs valutar pentru moneda " + currency + "! Introduceti pretul de vinzare.";
}

TOutcome CheckHeader(const HeaderValues& h)
{
    // When several values are missing, the field named is the first in the order registration
    // date, number, document date.
    if (!h.RegDate.isValid() || !h.Number.has_value() || !h.Date.isValid())
        return TOutcome::Refused(DocMsg::HeaderIncomplete, !h.RegDate.isValid() ? DocField::RegDate
                                                           : !h.Number        ? DocField::Number
                                                                              : DocField::Date);
    // Compared with the registration date, not with today: a document registered on 5 March may be
    // dated 5 March but not 6 March.
    if (h.Date > h.RegDate) return TOutcome::Refused(DocMsg::DatedInFuture, DocField::Date);
    if (h.LineCount <= 0) return TOutcome::Refused(DocMsg::NoLines);
    // The due date is optional and may equal the document date.
    if (h.DueDate.isValid() && h.DueDate < h.Date) return TOutcome::Refused(DocMsg::DueBeforeDate, DocField::DueDate);
    return TOutcome::Success();
}

TOutcome CheckQuantitySign(const DocPolicy& policy, std::optional<double> qty)
{
    switch (policy.QuantitySign) {
    case TQuantitySign::Any:
        return TOutcome::Success();
    case TQuantitySign::NotNegative:
        // A missing quantity passes here, because CheckLine has already refused it; other callers
        // must test for it themselves.
        if (qty && *qty < 0) return TOutcome::Refused(DocMsg::NegativeToReturns, DocField::Qty);
        return TOutcome::Success();
    case TQuantitySign::Negative:
        // Here a missing quantity and 0 are refused too, as neither is below zero.
        if (!qty || *qty >= 0) return TOutcome::Refused(DocMsg::OnlyNegative, DocField::Qty);
        return TOutcome::Success();
    }
    return TOutcome::Success();
}

TOutcome CheckAccount(const QString& account)
{
    // An account is optional; only one that is filled in must be a valid dotted code.
    if (account.trimmed().isEmpty() || IsValidDottedCode(account)) return TOutcome::Success();
    return TOutcome::Refused(DocMsg::BadAccount);
}

TOutcome CheckLine(const DocPolicy& policy, const LineValues& l)
{
    // The policy picks the one price that is required; the other may be missing without a refusal.
    const bool priceMissing = policy.PurchasePriceRequired ? !l.PurchasePrice.has_value() : !l.SalePrice.has_value();
    if (l.Warehouse.trimmed().isEmpty() || l.Group.trimmed().isEmpty() || l.Article.trimmed().isEmpty() ||
        priceMissing || !l.Qty.has_value())
        return TOutcome::Refused(DocMsg::LineIncomplete);
    // Runs after the test for missing values and before the one for 0. Under a Negative policy a
    // quantity of 0 therefore gets the OnlyNegative message, and under the others LineIncomplete.
    if (auto o = CheckQuantitySign(policy, l.Qty); !o) return o;
    if (*l.Qty == 0) return TOutcome::Refused(DocMsg::LineIncomplete);  // a quantity of 0 is none
    if (policy.HasAccounts)
        for (const auto& a : l.Accounts)
            if (auto o = CheckAccount(a); !o) return o;
    return TOutcome::Success();
}

TOutcome CheckRights(const DocPolicy& policy, const TLoggedUser& user, const QString& documentAgent)
{
    // Users below level 1 may work on any agent's document; from level 1 up the agent must match.
    if (!policy.RightsApply || user.Level < 1) return TOutcome::Success();
    // Blanks around the codes and letter case do not matter: "ab " matches "AB".
    if (documentAgent.trimmed().compare(user.Init.trimmed(), Qt::CaseInsensitive) == 0) return TOutcome::Success();
    return TOutcome::Refused(DocMsg::NoRights);
}

bool IsSaleBelowCost(bool settingOn, double purchasePrice, double salePrice)
{
    // Equal prices are not below cost: bought at 10, a sale at 10 answers false and one at 9.99
    // true.
    return settingOn && purchasePrice > salePrice;
}

TypeChangeActions DecideTypeChange(const DocPolicy& policy, const QString& oldTip, const QString& newTip,
                                   bool dueDateSet)
{
    TypeChangeActions a;
    if (!policy.HasDocumentType) return a;
    if (DocType::HasDueAndPaid(newTip)) {
        // A due date already set is kept; only an empty one is to be filled from the registration
        // date.
        a.DueDateFromRegDate = !dueDateSet;
        // The amount a receipt or bank statement shows is its value, not what was typed:
        // the new kind is paid only by what the user types.
        a.ClearPaidAmount = policy.PaymentRule == TPaymentRule::ByType && !DocType::HasDueAndPaid(oldTip);
    } else {
        // The new kind has neither due date nor paid amount, so what the old kind left is to be
        // removed, the payment only where the policy has a payment rule.
        a.ClearDueDate = dueDateSet;
        a.DeletePayment = policy.PaymentRule != TPaymentRule::None;
    }
    if (policy.FiscalReceiptSeries) {
        // Changing a receipt to an invoice sets DeleteSeriesRow and DrawInvoiceNumber. Changing it
        // to a kind that is neither sets DeleteSeriesRow and NumberToZero, as no number is drawn
        // then.
        a.DeleteSeriesRow = oldTip == DocType::Receipt && newTip != DocType::Receipt;
        a.DrawFiscalReceiptNumber = newTip == DocType::Receipt;
        a.DrawInvoiceNumber = newTip == DocType::Invoice;
        a.NumberToZero = !a.DrawFiscalReceiptNumber && !a.DrawInvoiceNumber;
    }
    return a;
}

TOutcome CheckTextFits(const QString& text, int width, const QString& caption, const QString& field)
{
    // Counts UTF-16 units, as QString does; a text of exactly the full width fits.
    if (text.size() <= width) return TOutcome::Success();
    return TOutcome::Refused(QString(DbRefusal::TextTooLongFor).arg(caption).arg(width), field);
}

TOutcome CheckDateStorable(const QDate& date, const QString& field)
{
    // A null date passes as an empty field; where a date is required, as in CheckHeader, that has
    // to be tested separately.
    if (date.isNull() || StorableDate(date)) return TOutcome::Success();
    return TOutcome::Refused(QString(DbRefusal::DateOutOfRange).arg(DateValueText(date)), field);
}
