#include "frame/app_exception.h"
#include "platform/core/messages.h"

const char* const kDuplicateRecordWarning =
    "Atentie! Inregistrare duplicata! Stergeti înregistrarea curenta sau modificati cîmpurile care îi confera unicitate!";

namespace {
std::function<bool(const std::exception&)> g_isKeyViolation;
std::function<bool(const std::exception&)> g_isSilentAbort;
}  // namespace

void SetErrorClassifiers(std::function<bool(const std::exception&)> isKeyViolation,
                         std::function<bool(const std::exception&)> isSilentAbort)
{
    g_isKeyViolation = std::move(isKeyViolation);
    g_isSilentAbort = std::move(isSilentAbort);
}

void AppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (g_isSilentAbort && g_isSilentAbort(e))
            return;
        if (g_isKeyViolation && g_isKeyViolation(e)) {
            MessageDlg(QString::fromUtf8(kDuplicateRecordWarning), mtWarning, mbOK);
            return;
        }
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    } catch (...) {
        MessageDlg(QString::fromUtf8("Eroare necunoscuta."), mtError, mbOK);
    }
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        AppException(std::current_exception());
        return false;
    }
}
