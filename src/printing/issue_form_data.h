#pragma once
// What the printed forms of an issue document lay out, read as plain data: the header
// with the client, the own firm's block, the lines grouped as each form groups them with
// their printed names and values, the totals, the number texts, the masks, the delegate
// and transport data, the footer text and the receipt block with the amount in words.
// The forms (issue_forms.h) only place these values on the page.
//
// Every line of the document is kept: a line whose article, warehouse or group is gone
// from its catalog still prints (its code stands where the name is missing), so the
// printed totals always add up to what the document holds.
#include "printing/transport_data.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class EDatabaseError;
class TDatabase;
struct TSettings;

// Values read from the database as the forms print them: a null text is empty, a null
// number 0, a date from either engine's spelling.
namespace FormValues {
QString str(const QVariant& v);
double num(const QVariant& v);
QDate toDate(const QVariant& v);
}  // namespace FormValues

// A database error while a form reads its document: "Eroare de acces la baza de date!", a
// carriage return and the engine's text between "<" and ">".
QString FormReadErrorText(const EDatabaseError& e);

// The own firm's record in use (`Firmdata` whose `Cod` is the settings' `FirmNo`); empty
// texts when there is none.
struct TFirmBlock {
    QString Name, Address, County, FiscalCode, ORC, Bank, Account, CapitalText;
};
TFirmBlock ReadFirmBlock(TDatabase& db, int firmNo);

// The parts a printed line name may be built from.
struct TLineNameParts {
    QString WarehouseCode, WarehouseName, GroupCode, GroupName, ArticleCode, ArticleName, Description;
};
// The invoice and dispatch-note line name: the parts enabled in the settings (warehouse
// code and name, group code and name, article code, name and description, in this
// order) joined by "-"; empty parts add nothing but their dash, and one leading and one
// trailing dash are removed at the end.
QString ComposeLineName(const TSettings& settings, const TLineNameParts& parts);
// The fiscal-receipt and voucher line name: code + " - " + name when the article code is
// enabled for invoices, else the name.
QString ShortLineName(const TSettings& settings, const QString& code, const QString& name);

// The line name of the pre-printed forms: code + " - " + name with the article code enabled
// for invoices, else the name (the code when the article is gone from the catalog); with
// the description, the name, a blank and the description.
QString PrePrintedLineName(const TSettings& settings, const QString& code, const QString& name, bool inCatalog,
                           const QString& description, bool withDescription);

// A design mask followed by one "#" per decimal of lei prices ("#,##0." -> "#,##0.##").
QString LeiMask(const QString& designMask, int leiDecimals);

// The receipt number after "CHITANTA NR." (fixed, no decimals).
QString ReceiptNumberLabel(double number);

// The amount in words as the receipts print it: a negative amount is "minus" followed,
// without a blank, by the words of its absolute value.
QString SignedAmountInWords(double amount);

// The pre-printed invoice and dispatch note (preprinted_forms.h) read one line per article
// and sale price, named by `PrePrintedLineName`, with prices, values and totals under
// LeiMask("#,##0.", LeiDecimals) and the VAT under "#,##0.00".
enum class TIssueFormKind { Invoice, FiscalReceipt, DispatchNote, InvoiceWithReceipt, ConsumptionVoucher, PaymentReceipt,
                            PrePrintedInvoice, PrePrintedDispatchNote };

struct TIssueFormOptions {
    QString NumberText;         // after "Seria" (voucher: printed only with ShowNumber)
    QString ReceiptNumberText;  // invoice with receipt: after "Seria" of the receipt block
    double ReceiptNumber = 0;   // after "CHITANTA NR."
    bool IncludeFooter = false;
    bool InCurrency = false;    // invoice: prices from the purchase price x Rate
    double Rate = 1;
    bool ShowNumber = false;
    QDate PaymentDate;          // cash receipt: the payments of this date
    bool WithDescription = false;  // pre-printed forms: the description after the name
};

struct TIssueFormHeader {
    bool Found = false;
    double Contor = 0;
    double Number = 0;
    QDate Date, RegistrationDate;
    QString Type, Client, ClientName, Address, FiscalCode, ORC, BankAccount, Bank, County, Explanation;
};

struct TIssueFormLine {
    QString Warehouse, Group, Article;
    QString Name, UM;
    bool InCatalog = true;      // false: the article is gone from the catalog
    double Quantity = 0;
    double SalePrice = 0;
    double PurchasePrice = 0;   // in currency only (otherwise lines of any purchase price merge)
    double VAT = 0;             // as stored (summed)
    double Excise = 0;
    double VatRate = 0;         // the catalog's rate (`DummyTVA`)
    double Price = 0;           // unit price printed: sale price, in currency purchase price x rate
    double Value = 0;           // `Valoare`
    double LineVAT = 0;         // VAT printed: stored VAT, in currency `TVACurs`
    double Total = 0;           // `TVal`
};

struct TIssueFormData {
    TIssueFormKind Kind = TIssueFormKind::Invoice;
    TIssueFormOptions Options;
    TIssueFormHeader Header;
    TFirmBlock Firm;
    std::vector<TIssueFormLine> Lines;
    double TotalValue = 0;      // sum of `Valoare`
    double TotalVAT = 0;        // sum of the printed VAT
    double Total = 0;           // sum of `TVal`
    double DocumentValue = 0;   // what the document holds: quantity x sale price + VAT, every line
    QString NumberText;         // as printed in the number label (voucher without ShowNumber: empty)
    QString CountyInitials;
    QString VatRateText;        // the first line's rate, printed after "Cota TVA"
    QString PriceMask, ValueMask, TotalMask, VatMask;
    TTransportData Transport;   // texts empty unless included
    QStringList Footer;         // empty without IncludeFooter
    // Receipt block (invoice with receipt, cash receipt) and the fiscal receipt's sum.
    bool HasPayment = false;
    double PaidSum = 0;
    QDate PaymentDate;
    QString ReceiptNumberLabel;
    QString AmountWords;
};

// Reads what a form prints. Throws the engine's error when the database cannot be read.
TIssueFormData ReadIssueFormData(TDatabase& db, const TSettings& settings, TIssueFormKind kind,
                                 double contor, const TIssueFormOptions& options);
