#pragma once
// What happens to an error that reaches the message loop: a duplicate key gets the
// one duplicate-record warning, a silent abort nothing, every other error its text.
// Handlers catch their own errors at the handler boundary (controls/handler_guard.h);
// the application's `notify` is only the last net for what escapes them.
#include "controls/handler_guard.h"

#include <QApplication>
#include <exception>

// The error display of the handler boundary (`ShowHandlerError`).
void AppException(std::exception_ptr error);

// The application object: routes errors that escaped a handler to AppException.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
