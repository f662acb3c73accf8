#pragma once
// What happens to an error that reaches the message loop: a duplicate key gets the
// one duplicate-record warning, a silent abort nothing, every other error its text.
#include <QApplication>
#include <exception>

extern const char* const kDuplicateRecordWarning;

void AppException(std::exception_ptr error);

// The application object: routes errors thrown from event handlers to AppException.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
