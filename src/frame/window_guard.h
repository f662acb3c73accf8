#pragma once
// The handler boundary of the document windows: `Guarded` (controls/handler_guard.h) runs
// an action whose failure is shown where the user acted; `RefuseWith` turns a refusal into
// its warning and the silent abort.
#include "controls/handler_guard.h"
#include "frame/doc_outcome.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"

// Shows a refusal as a warning and aborts silently, so a handler keeps the record in edit.
[[noreturn]] inline void RefuseWith(const TOutcome& outcome)
{
    MessageDlg(outcome.Message(), mtWarning, mbOK);
    Abort();
}
