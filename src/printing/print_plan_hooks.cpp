// The real dialogs and forms of the print sequence.
#include "printing/issue_forms.h"
#include "printing/print_options_form.h"
#include "printing/print_plan.h"
#include "printing/preprinted_forms.h"

#include "controls/print_settings.h"
#include "frame/defaults.h"
#include "frame/settings_state.h"

namespace {
// A form made, previewed or printed with the print settings, and freed here, its one owner.
bool shown(QWidget* owner, TDocReportFormPtr form)
{
    return form && ApplyPrintSettings(form->Rep, owner);
}
}  // namespace

TDocumentPrintHooks DefaultDocumentPrintHooks(QWidget* owner, TDatabase& db, const TSettings& settings)
{
    TDocumentPrintHooks h;
    const bool prePrinted = settings.PrePrintedForms;
    h.Options = [owner, prePrinted](int& mask, TPrintSwitches& switches) {
        return ExecutePrintOptions(owner, WorkingDir, prePrinted, mask, switches);
    };
    h.PrintDialog = [owner] { return ExecutePrintDialog(owner); };
    h.Notify = [](const QString& text, TMsgDlgType type) { MessageDlg(text, type, mbOK); };
    const TSettings* s = &settings;
    TDatabase* d = &db;
    h.Invoice = [owner, d, s](const QString& text, bool footer, bool inCurrency, double contor) {
        return shown(owner, PrintInvoice(owner, *d, *s, text, footer, inCurrency, contor));
    };
    h.FiscalReceipt = [owner, d, s](const QString& text, double contor) {
        return shown(owner, PrintFiscalReceipt(owner, *d, *s, text, contor));
    };
    h.InvoiceWithReceipt = [owner, d, s](const QString& invoiceText, const QString& receiptText, bool footer,
                                         double receiptNumber, double contor) {
        return shown(owner,
                     PrintInvoiceWithReceipt(owner, *d, *s, invoiceText, receiptText, footer, receiptNumber, contor));
    };
    h.DispatchNote = [owner, d, s](const QString& text, bool footer, double contor) {
        return shown(owner, PrintDispatchNote(owner, *d, *s, text, footer, contor));
    };
    // The voucher's number label carries the document's explanation, printed with the switch.
    h.Voucher = [owner, d, s](const QString& explanation, bool show, const QString&, double contor) {
        return shown(owner, PrintConsumptionVoucher(owner, *d, *s, explanation, show, contor));
    };
    // Pre-printed stationery: the comment switch prints the footer text; the second switch
    // is the line descriptions.
    h.PrePrintedInvoice = [owner, d, s](double contor, bool comment, bool second) {
        return PrintPreFactura(owner, *d, *s, contor, second, comment);
    };
    h.PrePrintedDispatchNote = [owner, d, s](double contor, bool comment, bool second) {
        return PrintPreAviz(owner, *d, *s, contor, second, comment);
    };
    return h;
}
