#pragma once
// Printed document numbers from the configured series, remembered per document in
// `Fctser` (invoices), `Cfser` (fiscal receipts), `Aeser` (dispatch notes) and `Chser`
// (cash receipts, one per payment date), so that a reprint shows the same number.
//
// A document's first request draws the number and stores it in one serialised write
// transaction (other programs drawing from the same table wait), so two workstations never
// get the same number; later requests return the stored number unchanged, also after the
// series settings changed. The routines show nothing: the caller shows `Warning` (a
// warning box) and, when the draw failed, `Message` (a warning box for an exhausted series,
// an error box for a database failure) and prints nothing for that document.
#include <QDate>
#include <QString>

class TDatabase;
struct TSettings;

struct TSeriesNumber {
    bool Ok = false;
    QString Serie;
    double Number = 0;
    QString Warning;       // "Mai puteti emite ..." (the number is still given)
    QString Message;       // why there is no number
    bool IsError = false;  // Message is a database failure (error box), else a warning
    bool NotSetUp = false;  // the settings give the series no range yet
};

// The invoice, fiscal-receipt and dispatch-note routines: the document's stored number,
// or the next one of the series, stored for it.
TSeriesNumber NextInvoiceNumber(TDatabase& db, const TSettings& settings, double contor);
TSeriesNumber NextFiscalReceiptNumber(TDatabase& db, const TSettings& settings, double contor);
// What the invoice and fiscal-receipt routines would give the document now, without storing
// anything (a window shows it until the document is saved, when the number is drawn).
TSeriesNumber PeekInvoiceNumber(TDatabase& db, const TSettings& settings, double contor);
TSeriesNumber PeekFiscalReceiptNumber(TDatabase& db, const TSettings& settings, double contor);
TSeriesNumber NextDispatchNoteNumber(TDatabase& db, const TSettings& settings, double contor);
// Cash receipts: one number per document and payment date, counted over all receipts,
// no upper limit.
TSeriesNumber NextReceiptNumber(TDatabase& db, const TSettings& settings, double contor, const QDate& paymentDate);
