/*
 * Turns an exception that reached an event handler into one message box, or into silence for
 * EAbort. GuardedHandler wraps the work, and ShowHandlerError picks the message by type, passing
 * database errors on to ShowDatabaseError.
 */
#include "controls/handler_guard.h"

#include "platform/core/messages.h"
#include "platform/db/db_errors.h"

const char* const kDuplicateRecordWarning =
    "Atentie! Inregistrare duplicata! Stergeti înregistrarea curenta sau modificati cîmpurile care îi confera unicitate!";

void ShowHandlerError(std::exception_ptr error)
{
    // Rethrowing lets the catch clauses sort the error by type; the first match wins, so
    // std::exception stands after the special types. The pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // the silent abort: the operation stopped on purpose, nothing to say
    } catch (const EDatabaseError& e) {
        ShowDatabaseError(e);
    } catch (const std::exception& e) {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    } catch (...) {
        MessageDlg(QString::fromUtf8("Eroare necunoscuta."), mtError, mbOK);
    }
}

void ShowDatabaseError(const EDatabaseError& e)
{
    // Tested first, so an engine error that is a key violation gets the warning and not the
    // engine's text.
    if (IsKeyViolation(e))
        MessageDlg(QString::fromUtf8(kDuplicateRecordWarning), mtWarning, mbOK);
    else if (auto* engine = dynamic_cast<const EDBEngineError*>(&e))
        MessageDlg(engine->FullText(), mtError, mbOK);
    else
        MessageDlg(e.Message(), mtWarning, mbOK);
}

std::function<void()> GuardedHandler(std::function<void()> handler)
{
    // The lambda keeps its own handler; an empty one does nothing.
    return [handler = std::move(handler)] {
        if (handler)
            Guarded(handler);
    };
}
