/*
 * Prints one stored document as the set of forms named by a bit mask. PrintDocument reads the
 * document, derives a preset mask and lets the options hook change it; RunPrintPlan then takes the
 * steps in a fixed order through a short-lived TPlanRun. A numbered step on plain paper checks
 * that its form hook is set, draws the number, and only then calls the form. Dialogs, messages and
 * forms are reached only through the hooks, so an unset hook has to be handled here.
 */
#include "printing/print_plan.h"

#include "documents/document_service.h"
#include "documents/number_series.h"
#include "frame/defaults.h"
#include "platform/core/formats.h"
#include "platform/db/database.h"

QString SeriesNumberText(const QString& serie, double number)
{
    // The number is left-aligned in 12 places without decimals: series A and 125 give "A 125"
    // followed by nine spaces. The conversion is to UTF-8 because QString::asprintf reads %s that
    // way.
    return QString::asprintf("%s %-12.0f", serie.toUtf8().constData(), number);
}

QString FiscalReceiptNumberText(const QString& serie, double number)
{
    return QString::asprintf("%s    Nr.    %-12.0f", serie.toUtf8().constData(), number);
}

int PresetReturnPrintMask(const QString& tip, std::optional<double> paid)
{
    if (tip == DocType::FiscalReceipt) return PrintMask::Receipt;
    // Needed before the fall-through, since PresetPrintMask would answer 4 for this kind.
    if (tip == DocType::Receipt) return 0;
    return PresetPrintMask(tip, paid);
}

namespace {

// One run over one document. It holds references only, so everything passed in must outlive it.
// The int steps answer nonzero when their form ran, and 0 when it was skipped or failed.
class TPlanRun {
public:
    TPlanRun(TDatabase& db, const TSettings& settings, const TPrintDocument& doc, const TPrintSwitches& switches,
             const TDocumentPrintHooks& hooks)
        : m_db(db), m_settings(settings), m_doc(doc), m_switches(switches), m_hooks(hooks)
    {
    }

    // A drawn number, its warning shown; a failure shows its message and answers false.
    bool number(const TSeriesNumber& n)
    {
        // A usable number may still carry a warning, so both texts are looked at; only Ok decides
        // whether the step goes on.
        if (!n.Warning.isEmpty()) notify(n.Warning, mtWarning);
        if (!n.Ok) notify(n.Message, n.IsError ? mtError : mtWarning);
        return n.Ok;
    }
    // Without a hook the settings count as confirmed.
    bool printDialog() { return !m_hooks.PrintDialog || m_hooks.PrintDialog(); }

    int invoice()
    {
        const double contor = m_doc.Contor;
        // The pre-printed form takes no number text, so this branch neither draws a number nor
        // asks for print settings.
        if (m_settings.PrePrintedForms && m_hooks.PrePrintedInvoice)
            return m_hooks.PrePrintedInvoice(contor, m_switches.Comment, false);
        // Tested before the draw, so that no number is taken for a form that cannot be printed.
        if (!m_hooks.Invoice) return 0;
        const TSeriesNumber n = NextInvoiceNumber(m_db, m_settings, contor);
        if (!number(n) || !printDialog()) return 0;
        return m_hooks.Invoice(SeriesNumberText(n.Serie, n.Number), m_switches.Comment, false, contor);
    }

    int receipt()
    {
        if (!m_hooks.FiscalReceipt) return 0;
        const TSeriesNumber n = NextFiscalReceiptNumber(m_db, m_settings, m_doc.Contor);
        if (!number(n) || !printDialog()) return 0;
        return m_hooks.FiscalReceipt(m_doc.Return ? SeriesNumberText(n.Serie, n.Number)
                                                  : FiscalReceiptNumberText(n.Serie, n.Number),
                                     m_doc.Contor);
    }

    int invoiceWithReceipt()
    {
        if (!m_hooks.InvoiceWithReceipt) return 0;
        // The three numbers are drawn together or not at all: a refused one leaves no
        // cash-receipt or invoice number spent on a document that was not printed.
        TSeriesNumber cash, inv, fiscal;
        {
            // The inner block closes the transaction before any message or dialog appears, so it
            // is not held open while the user decides.
            TTransaction tr(m_db);
            cash = NextReceiptNumber(m_db, m_settings, m_doc.Contor, m_doc.RegDate);
            if (cash.Ok) inv = NextInvoiceNumber(m_db, m_settings, m_doc.Contor);
            // A return draws no fiscal-receipt number.
            if (inv.Ok && !m_doc.Return) fiscal = NextFiscalReceiptNumber(m_db, m_settings, m_doc.Contor);
            if (inv.Ok && (m_doc.Return || fiscal.Ok)) tr.Commit();
        }
        // Stops at the first refusal, so only that message is shown. For a return the fiscal
        // number was not drawn and must not be checked.
        if (!number(cash) || !number(inv) || (!m_doc.Return && !number(fiscal)) || !printDialog()) return 0;
        // The cash receipt passes its bare number, without the series; a return passes an empty
        // fiscal text.
        return m_hooks.InvoiceWithReceipt(SeriesNumberText(inv.Serie, inv.Number),
                                          m_doc.Return ? QString() : SeriesNumberText(fiscal.Serie, fiscal.Number),
                                          m_switches.Comment, cash.Number, m_doc.Contor);
    }

    // False when the print settings dialog was cancelled: the whole sequence ends.
    bool dispatchNote(int mask, int& printed)
    {
        const bool prePrinted = m_settings.PrePrintedForms && m_hooks.PrePrintedDispatchNote;
        if (!prePrinted && !m_hooks.DispatchNote) return true;
        const TSeriesNumber n = NextDispatchNoteNumber(m_db, m_settings, m_doc.Contor);
        // A refused number skips just this note; true lets the voucher step still run.
        if (!number(n)) return true;
        if (prePrinted) {
            if (m_hooks.PrePrintedDispatchNote(m_doc.Contor, m_switches.Comment, false))
                printed |= PrintMask::DispatchNote;
            return true;
        }
        // Printed with another document, the note takes that document's print settings.
        if (mask == PrintMask::DispatchNote && !printDialog()) return false;
        if (m_hooks.DispatchNote(SeriesNumberText(n.Serie, n.Number), m_switches.Comment, m_doc.Contor))
            printed |= PrintMask::DispatchNote;
        return true;
    }

    int voucher()
    {
        // The voucher draws no number. Its explanation is handed over even when the switch is off,
        // with the switch beside it.
        if (!m_hooks.Voucher || !printDialog()) return 0;
        return m_hooks.Voucher(m_doc.Explanation, m_switches.Explanation, DateToStr(m_doc.RegDate),
                               m_doc.Contor);
    }

private:
    void notify(const QString& text, TMsgDlgType type)
    {
        // Without this hook the text is dropped, while the step is still skipped.
        if (m_hooks.Notify) m_hooks.Notify(text, type);
    }

    TDatabase& m_db;
    const TSettings& m_settings;
    const TPrintDocument& m_doc;
    const TPrintSwitches& m_switches;
    const TDocumentPrintHooks& m_hooks;
};

}  // namespace

int RunPrintPlan(TDatabase& db, const TSettings& settings, const TPrintDocument& doc, int mask,
                 const TPrintSwitches& switches, const TDocumentPrintHooks& hooks)
{
    TPlanRun run(db, settings, doc, switches, hooks);
    int printed = 0;
    // Only steps whose form ran set their bit: with mask 9 and a refused invoice number, a printed
    // note gives 8.
    if (mask & PrintMask::Invoice && run.invoice()) printed |= PrintMask::Invoice;
    if (mask & PrintMask::Receipt && run.receipt()) printed |= PrintMask::Receipt;
    if (mask & PrintMask::InvoiceWithReceipt && run.invoiceWithReceipt()) printed |= PrintMask::InvoiceWithReceipt;
    // False comes only when mask is exactly 8, so nothing has been printed by then and the answer
    // is 0.
    if (mask & PrintMask::DispatchNote && !run.dispatchNote(mask, printed)) return printed;
    if (mask & PrintMask::Voucher && run.voucher()) printed |= PrintMask::Voucher;
    return printed;
}

int PrintDocument(TDatabase& db, const TSettings& settings, double contor, TPrintSwitches& switches,
                  const TDocumentPrintHooks& hooks)
{
    // Used only to read the header and the payment, so it gets an empty user and date.
    const TDocumentService docs(db, DocPolicy::Issue(), settings, TLoggedUser{}, QDate());
    const std::optional<DocHeader> h = docs.ReadHeader(contor);
    if (!h) return 0;
    // One line with a negative quantity is enough: quantities 5 and -2 make the document a return.
    // No such row leaves the value invalid.
    const bool isReturn =
        db.Scalar(R"(SELECT 1 FROM "Item_out" WHERE "Contor" = ? AND "Cantitate" < 0 LIMIT 1)", {contor}).isValid();
    int mask = isReturn ? PresetReturnPrintMask(h->Tip, docs.HeaderPayment(contor))
                        : PresetPrintMask(h->Tip, docs.HeaderPayment(contor));
    // The hook edits a copy, so closing the options leaves the caller's remembered switches as
    // they were. Without a hook the preset mask is printed directly.
    TPrintSwitches chosen = switches;
    if (hooks.Options && !hooks.Options(mask, chosen)) return 0;
    switches = chosen;
    return RunPrintPlan(db, settings, {contor, h->RegDate, h->Explicatie, isReturn}, mask, switches, hooks);
}
