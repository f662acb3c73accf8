#pragma once
// The handler boundary. Every place where an event enters our code (a menu item, a button,
// a timer, a dialog's handler) runs its work through `Guarded` or `GuardedHandler`, so an
// error is shown where the user acted and never travels through Qt's own frames. The
// application's `notify` stays only as the last net.
#include <exception>
#include <functional>

class EDatabaseError;

// The one duplicate-record warning, shown for a key violation wherever it happens.
extern const char* const kDuplicateRecordWarning;

// Shows an error that reached a handler boundary: the silent abort nothing, a key violation
// the duplicate-record warning, an engine error its message and the engine's text, another
// database refusal its message (a warning), anything else its text (an error).
void ShowHandlerError(std::exception_ptr error);
// The same for a database error caught by type.
void ShowDatabaseError(const EDatabaseError& e);

// Runs `f` (its result, if any, is dropped); an error is shown and answers false.
template <typename F>
bool Guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (...) {
        ShowHandlerError(std::current_exception());
        return false;
    }
}

// The handler wrapped in `Guarded`.
std::function<void()> GuardedHandler(std::function<void()> handler);
