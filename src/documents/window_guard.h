#pragma once
// The handler boundary of the document windows: a database action whose failure is shown
// where the user acted, and a refusal turned into its warning and the silent abort.
#include "controls/db_grid.h"
#include "documents/doc_outcome.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"

// Runs a database action; an engine refusal is shown and answers false, the silent abort
// answers false without a word.
template <typename F>
bool Guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
        return false;
    }
}

// Shows a refusal as a warning and aborts silently, so a handler keeps the record in edit.
[[noreturn]] inline void RefuseWith(const TOutcome& outcome)
{
    MessageDlg(outcome.Message(), mtWarning, mbOK);
    Abort();
}
