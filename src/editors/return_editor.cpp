/*
 * Builds the return window purely by handing TDocOutForm the Return() configuration; ReturForm, a
 * QPointer, turns null by itself when the window is destroyed.
 */
#include "editors/return_editor.h"

#include "frame/settings_state.h"
#include "platform/db/database.h"

QPointer<QWidget> ReturForm;

TReturForm::TReturForm(TDatabase& db, const TSettings& settings, TLoggedUser user, QDate today, QWidget* parent)
    : TDocOutForm(db, settings, std::move(user), today, TDocFormConfig::Return(), parent)
{
    setObjectName("ReturForm");
}

void ShowReturForm(TMainForm& form)
{
    ShowDocumentWindowOf<TReturForm>(form, ReturForm);
}
