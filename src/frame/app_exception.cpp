#include "frame/app_exception.h"
#include "platform/core/qt_texts.h"
#include "controls/window_placement.h"

#include <QDialog>
#include <QVariant>

void AppException(std::exception_ptr error)
{
    ShowHandlerError(error);
}

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    InstallQtTexts();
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
