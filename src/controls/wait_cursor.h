#pragma once
// The hourglass while a long step runs; the normal cursor comes back whatever happens.
// Does nothing without a widget application (services run in tests without one).
#include <QApplication>
#include <QCursor>

class TWaitCursor {
public:
    TWaitCursor() : m_on(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_on) QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~TWaitCursor()
    {
        if (m_on) QApplication::restoreOverrideCursor();
    }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool m_on;
};
