#pragma once
// The print sequence of one issue or return document ("&Listeaza" of both editors): the
// options dialog preset by the document's kind and paid amount, then, for the kind chosen,
// the printed number drawn from its series, the print settings dialog and the form.
//
// The steps run in a fixed order, each only when its bit of the mask is set: invoice (1),
// fiscal receipt (4), invoice with receipt (2), dispatch note (8), consumption voucher
// (16). A step whose number cannot be drawn (series exhausted, database failure: the
// message is shown) or whose print settings dialog is cancelled is skipped; the others
// still run. Numbers are stored per document (number_series.h), so a reprint shows the
// same numbers and adds no series rows.
//
// Dialogs and forms are reached through `TDocumentPrintHooks`, so tests record the calls;
// `DefaultDocumentPrintHooks` gives the real ones.
#include "printing/print_options.h"
#include "platform/core/messages.h"

#include <QDate>
#include <QString>
#include <functional>

class QWidget;
class TDatabase;
struct TSettings;

// The number texts the forms print: series and number ("%s %-12.0f"), and the fiscal
// receipt's "%s    Nr.    %-12.0f".
QString SeriesNumberText(const QString& serie, double number);
QString FiscalReceiptNumberText(const QString& serie, double number);

// The document a sequence prints.
struct TPrintDocument {
    double Contor = 0;
    QDate RegDate;        // the cash receipt's payment date
    QString Explanation;  // printed on the voucher with the explanation switch
    // A return (its lines negative): the fiscal receipt prints its number as "%s %-12.0f",
    // and the invoice with receipt draws no fiscal-receipt number.
    bool Return = false;
};

// The mask proposed for a return of kind `tip`: "FCT" an invoice, with its receipt when an
// amount is paid; "CF" a receipt; "AE" a dispatch note; "BMC" a voucher; others nothing.
int PresetReturnPrintMask(const QString& tip, std::optional<double> paid);

struct TDocumentPrintHooks {
    // "Listeaza...": the mask and switches in and out; false for "&Inchide".
    std::function<bool(int& mask, TPrintSwitches& switches)> Options;
    // The print settings dialog: true for "&Printeaza".
    std::function<bool()> PrintDialog;
    // The warnings and refusals of the number series.
    std::function<void(const QString& text, TMsgDlgType type)> Notify;

    // The forms. Each makes its report, previews or prints it with the print settings
    // and frees it; true when it reached the preview or the printer.
    std::function<bool(const QString& numberText, bool footer, bool inCurrency, double contor)> Invoice;
    std::function<bool(const QString& numberText, double contor)> FiscalReceipt;
    std::function<bool(const QString& invoiceText, const QString& receiptText, bool footer, double receiptNumber,
                       double contor)>
        InvoiceWithReceipt;
    std::function<bool(const QString& numberText, bool footer, double contor)> DispatchNote;
    std::function<bool(const QString& explanation, bool showExplanation, const QString& regDate, double contor)>
        Voucher;
    // Pre-printed stationery (the settings' PrePrintedForms): the comment switch and a
    // second switch that the issue documents always leave off. While one is not set, that
    // document prints on plain paper.
    std::function<bool(double contor, bool comment, bool second)> PrePrintedInvoice;
    std::function<bool(double contor, bool comment, bool second)> PrePrintedDispatchNote;
};

// Runs the steps of `mask` for the document; answers the mask of the steps whose form ran.
int RunPrintPlan(TDatabase& db, const TSettings& settings, const TPrintDocument& doc, int mask,
                 const TPrintSwitches& switches, const TDocumentPrintHooks& hooks);

// The whole command for a stored `Doc_out` document (an issue or a return): reads its kind, paid amount,
// registration date and explanation, asks the options with the preset mask and the
// editor's remembered switches (kept when confirmed), then runs the plan. Answers the
// mask of the steps printed (0 when the options were closed or nothing printed).
int PrintDocument(TDatabase& db, const TSettings& settings, double contor, TPrintSwitches& switches,
                  const TDocumentPrintHooks& hooks);

// The real dialogs and forms, owned by `owner`: the options dialog (ShowPrintOptions), the
// print settings dialog, message boxes and the report forms.
TDocumentPrintHooks DefaultDocumentPrintHooks(QWidget* owner, TDatabase& db, const TSettings& settings);
