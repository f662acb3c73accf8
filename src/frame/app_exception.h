#pragma once
// What happens to an error that reaches the message loop: a duplicate key gets the
// one duplicate-record warning, a silent abort nothing, every other error its text.
#include <QApplication>
#include <exception>
#include <functional>

extern const char* const kDuplicateRecordWarning;

void AppException(std::exception_ptr error);
// The database layer tells which errors are key violations and which are silent aborts.
void SetErrorClassifiers(std::function<bool(const std::exception&)> isKeyViolation,
                         std::function<bool(const std::exception&)> isSilentAbort);

// The application object: routes errors thrown from event handlers to AppException.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
