#pragma once
// The return documents window (`TReturForm`, "Documente de retur"): the issue documents
// window in its return configuration (TDocFormConfig::Return): lines of `Item_out` with
// negative quantities that put goods back into stock, taken from the catalog (Ctrl+Enter:
// warehouse picker, article picker with several articles at once), the agent combo and
// the rate date of catalog prices; it opens on a new return. Printing runs the print
// sequence of issue documents through the model's Print hook.
#include "editors/issue_editor.h"

class TReturForm : public TDocOutForm {
    Q_OBJECT
public:
    TReturForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent = nullptr);
};

// The open window, if any.
extern QPointer<QWidget> ReturForm;
// Opens it (or brings it forward) in the main window (menu handler "SpeedReturClick").
void ShowReturForm(TMainForm& form);
