#pragma once
// Checks of document headers and lines, in the order the user meets them, and what a
// change of document kind does. Pure functions: the refusals carry the exact text and
// the field to focus.
#include "frame/doc_outcome.h"
#include "documents/doc_policy.h"
#include "frame/users.h"

#include <QDate>
#include <QString>
#include <optional>

namespace DocMsg {
inline const char* const HeaderIncomplete = "Completati data inregistrarii, numarul si data documentului!";
inline const char* const DatedInFuture =
    "Data documentului nu poate fi mai mare decît data înregistrarii! (documentul nu poate fi datat în viitor)";
inline const char* const NoLines = "Documentul trebuie sa contina inregistrari !";
inline const char* const DueBeforeDate = "Data scadentei platii nu poate fi mai mica decit data documentului!";
inline const char* const LineIncomplete = "Completati toate datele articolului!";
inline const char* const NegativeToReturns = "Documentele retur se introduc la meniul Documente de retur / Retur";
inline const char* const OnlyNegative = "Se pot introduce doar cantitati negative !";
inline const char* const BadAccount = "Introduceti simbolul contului în format 999(9).99(9).99(9) !";
inline const char* const NoRights =
    "Nu aveti suficiente drepturi pentru a modifica documentele introduse de alti utilizatori!";
inline const char* const SaleBelowCost = "ATENTIE! Pret vanzare < Pret achizitie !";
inline const char* const ConfirmDelete = "Sterg documentul curent?";
inline const char* const ConfirmSaveCurrent = "Salvez documentul curent?";
// Asked before a stored line is deleted (the grid's own question before it deletes a record).
inline const char* const ConfirmDeleteLine = "Stergeti inregistrarea?";
inline const char* const HasForeignPayments = "Documentul are plati inregistrate; stergeti mai intii platile!";
inline const char* const DiscountNeedsLines = "Aplicati discount-ul numai dupa ce completati factura!";
QString ClientNotInCatalog(const QString& code);
QString NoStockAtPrice(const QString& group, const QString& article, double price, const QString& warehouse);
// Returns and proformas take their articles from the catalog.
QString ArticleNotInCatalog(const QString& group, const QString& article);
// A return line that would take more off a stock row than it holds.
QString StockShortage(double available, const QString& unit);
// A return whose paid amount is above its value.
QString PaidAboveTotal(double paid, double total);
// The sale price of an article in a currency without any rate.
QString NoRateForCurrency(const QString& currency);
}  // namespace DocMsg

// Field names the refusals point at.
namespace DocField {
inline const QString RegDate = QStringLiteral("Data_inregistrarii");
inline const QString Number = QStringLiteral("Numar");
inline const QString Date = QStringLiteral("Data");
inline const QString DueDate = QStringLiteral("Data_scadenta");
inline const QString Client = QStringLiteral("Client");
inline const QString Paid = QStringLiteral("Suma");
inline const QString Qty = QStringLiteral("Cantitate");
inline const QString Article = QStringLiteral("Cod_articol");
}  // namespace DocField

struct HeaderValues {
    QDate RegDate;                  // Data_inregistrarii
    std::optional<double> Number;   // Numar
    QDate Date;                     // Data
    QString Tip;
    QString Client;
    QDate DueDate;                  // Data_scadenta (invalid: not set)
    int LineCount = 0;
};

// The header checks, in order; the first that fails is returned.
TOutcome CheckHeader(const HeaderValues& h);

// A line as the checks see it.
struct LineValues {
    QString Warehouse, Group, Article, Lot, Agent;
    std::optional<double> PurchasePrice;
    std::optional<double> SalePrice;
    std::optional<double> Qty;
    QString Accounts[6];  // marfa, cheltuieli, TVA iesiri, accize, adaos, venituri
};

// The sign rule of the quantity (empty: no refusal).
TOutcome CheckQuantitySign(const DocPolicy& policy, std::optional<double> qty);
// One account symbol (an empty one passes).
TOutcome CheckAccount(const QString& account);
// The checks before a line is posted: required fields (a quantity of 0 counts as empty),
// quantity sign, account symbols.
TOutcome CheckLine(const DocPolicy& policy, const LineValues& line);

// Values the tables cannot hold, refused by the services before anything is written, with
// one text on both engines: a text longer than its field (`caption` names the field as the
// user knows it), a date outside the years 1..9999. Both pass an empty value.
TOutcome CheckTextFits(const QString& text, int width, const QString& caption, const QString& field = {});
TOutcome CheckDateStorable(const QDate& date, const QString& field = {});

// Level 1 and above may change only their own documents.
TOutcome CheckRights(const DocPolicy& policy, const TLoggedUser& user, const QString& documentAgent);

// True when the sale price is below the purchase price and the setting asks to warn.
bool IsSaleBelowCost(bool settingOn, double purchasePrice, double salePrice);

// What choosing a document kind does.
struct TypeChangeActions {
    bool ClearDueDate = false;        // to a kind without due date: a set due date is cleared
    bool DueDateFromRegDate = false;  // to "FCT"/"CF": an empty due date takes the registration date
    bool DeletePayment = false;       // to a kind without paid amount
    bool ClearPaidAmount = false;     // to "FCT"/"CF" from a kind paid by its value: nothing typed yet
    bool DeleteSeriesRow = false;     // from "CHI" to another kind: the fiscal-receipt row goes
    bool DrawFiscalReceiptNumber = false;  // "CHI"
    bool DrawInvoiceNumber = false;        // "FCT"
    bool NumberToZero = false;             // any other kind
    bool operator==(const TypeChangeActions&) const = default;
};
// A fiscal-receipt row drawn for another kind (the invoice with receipt prints one) stays
// with its document, so a reprint shows the same numbers.
TypeChangeActions DecideTypeChange(const DocPolicy& policy, const QString& oldTip, const QString& newTip,
                                   bool dueDateSet);
