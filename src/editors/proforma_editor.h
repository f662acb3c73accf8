#pragma once
// The proforma invoices window (`TProformaForm`, "Date pentru facturi proforma"): the issue
// documents window in its proforma configuration (TDocFormConfig::Proforma): `Doc_prof` /
// `Item_prof`, lines from the catalog that never touch stock, no kind, agent, payment or
// transfer; grid layout in "DocProf.cfg". "&Listeaza" prints the proforma form
// (proforma_form.h) after the print options and the print settings dialog.
#include "editors/issue_editor.h"
#include "printing/issue_forms.h"

#include <functional>

// The steps of printing one proforma, as hooks so tests record them.
struct TProformaPrintHooks {
    // The print options, preset to the invoice: false for "&Inchide"; `footer` in and out.
    std::function<bool(bool& footer)> Options;
    // The print settings dialog: true for "&Printeaza".
    std::function<bool()> PrintDialog;
    // Previews or prints the form with the print settings.
    std::function<bool(TDocReportForm& form)> Output;
};

// Print settings preset (Arial 8, A4, portrait), the options, the print settings dialog,
// then `PrintProforma` for the document; true when the form reached the preview or printer.
bool PrintProformaDocument(QWidget* owner, TDatabase& db, const TSettings& settings, double contor, bool& footer,
                           const TProformaPrintHooks& hooks);
TProformaPrintHooks DefaultProformaPrintHooks(QWidget* owner);

class TProformaForm : public TDocOutForm {
    Q_OBJECT
public:
    TProformaForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
    TProformaPrintHooks PrintHooks;

private:
    bool m_footer = false;
};

// The open window, if any.
extern QPointer<QWidget> ProformaForm;
// Opens it (or brings it forward) in the main window (menu handler "DateFactProformaClick").
void ShowProformaForm(TMainForm& form);
