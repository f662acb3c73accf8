#include "frame/app_exception.h"
#include "controls/window_placement.h"
#include "platform/core/messages.h"
#include "platform/db/db_errors.h"

#include <QDialog>
#include <QVariant>

const char* const kDuplicateRecordWarning =
    "Atentie! Inregistrare duplicata! Stergeti înregistrarea curenta sau modificati cîmpurile care îi confera unicitate!";

void AppException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        // the silent abort: the operation stopped on purpose, nothing to say
    } catch (const EKeyViolation&) {
        MessageDlg(QString::fromUtf8(kDuplicateRecordWarning), mtWarning, mbOK);
    } catch (const EDBEngineError& e) {
        MessageDlg(e.FullText(), mtError, mbOK);
    } catch (const EDatabaseError& e) {
        MessageDlg(e.Message(), mtError, mbOK);
    } catch (const std::exception& e) {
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
    // Dialogs open centred on their owner (or the screen), once, before they first show;
    // without a window manager placing them they would open in the screen's corner.
    if (event->type() == QEvent::Show && receiver->isWidgetType()) {
        auto* w = static_cast<QWidget*>(receiver);
        if (w->isWindow() && qobject_cast<QDialog*>(w) && !w->property("gpPlaced").toBool() &&
            w->windowType() != Qt::SplashScreen) {
            w->setProperty("gpPlaced", true);
            CentreOnOwner(w);
        }
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        AppException(std::current_exception());
        return false;
    }
}
