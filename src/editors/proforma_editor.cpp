/*
 * Prints a proforma invoice in three replaceable steps: options, print settings dialog and output.
 * PrintProformaDocument runs them in that order and returns false at the first one that is unset
 * or declines. The window is TDocOutForm in its proforma configuration, with its print hook
 * leading to that function.
 */
#include "editors/proforma_editor.h"

#include "controls/print_settings.h"
#include "printing/print_options_form.h"
#include "printing/proforma_form.h"
#include "frame/settings_state.h"
#include "platform/db/database.h"

QPointer<QWidget> ProformaForm;

bool PrintProformaDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool& footer,
                           const TProformaPrintHooks& hooks)
{
    // Must stand before the assignments below, so that they happen inside the scope on every way
    // out.
    const TPrintPresetScope presets;  // Arial 8 portrait for the proforma only
    PrintFontName = "Arial";
    PrintFontSize = 8;
    PrintFontPitch = 0;
    PrintPaperSize = 9;
    PrintOrientation = 0;
    bool include = footer;
    if (!hooks.Options || !hooks.Options(include)) return false;
    // Stored once the options are accepted, so the choice is kept in m_footer even if the next
    // dialog is cancelled.
    footer = include;
    if (!hooks.PrintDialog || !hooks.PrintDialog()) return false;
    TDocReportFormPtr form = PrintProforma(owner, db, settings, contor, include);
    return form && hooks.Output && hooks.Output(*form);
}

TProformaPrintHooks DefaultProformaPrintHooks(QWidget* owner)
{
    TProformaPrintHooks h;
    // The print options preset to the invoice; only the footer switch matters here.
    h.Options = [owner](bool& footer) {
        int mask = PrintMask::Invoice;
        bool explanation = false, noSalePrice = false;
        return ShowPrintOptions(owner, mask, footer, explanation, noSalePrice);
    };
    h.PrintDialog = [owner] { return ExecutePrintDialog(owner); };
    h.Output = [owner](TDocReportForm& form) { return ApplyPrintSettings(form.Rep, owner); };
    return h;
}

TProformaForm::TProformaForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today,
                             QWidget* parent)
    : TDocOutForm(db, settings, std::move(user), today, TDocFormConfig::Proforma(), parent),
      PrintHooks(DefaultProformaPrintHooks(this))
{
    setObjectName("ProformaForm");
    // PrintHooks is read at print time, so hooks replaced after construction take effect.
    Hooks().Print = [this, &db, &settings](double contor) {
        PrintProformaDocument(this, db, settings, contor, m_footer, PrintHooks);
    };
}

void ShowProformaForm(TMainForm& form)
{
    ShowDocumentWindowOf<TProformaForm>(form, ProformaForm);
}
