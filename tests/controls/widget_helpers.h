#pragma once
// Helpers for driving the entry controls and dialogs offscreen.
#include "platform/core/formats.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The program's Romanian formats for the length of a test, restored afterwards.
class RomanianFormats {
public:
    RomanianFormats() : m_saved(FormatSettings())
    {
        TFormatSettings& f = FormatSettings();
        f.ThousandSeparator = '.';
        f.DecimalSeparator = ',';
        f.DateSeparator = '.';
        f.ShortDateFormat = "d.m.yyyy";
        f.LongDateFormat = "dd.mm.yyyy";
        const char* months[] = {"Ianuarie", "Februarie", "Martie", "Aprilie", "Mai", "Iunie", "Iulie",
                                "August", "Septembrie", "Octombrie", "Noiembrie", "Decembrie"};
        for (int i = 0; i < 12; ++i)
            f.LongMonthNames[i] = months[i];
    }
    ~RomanianFormats() { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};

// Shows a window and waits until it is the active one, so focus works.
inline bool ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Runs `body` on the next modal dialog once it is shown and active. Whatever `body`
// leaves open is rejected afterwards so a failing test cannot hang.
inline void WhenModal(std::function<void(QDialog*)> body)
{
    QTimer::singleShot(0, [body] {
        QDialog* dialog = nullptr;
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                QTest::qWait(10);
        }
        if (!dialog) {
            ADD_FAILURE() << "no modal dialog was shown";
            return;
        }
        dialog->activateWindow();
        // The offscreen platform activates the window but not always the widget.
        if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 2000))
            ADD_FAILURE() << "the modal dialog did not become active";
        body(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Sends keys to whatever has the focus in `window`.
inline void TypeInto(QWidget* window, const QString& text)
{
    QTest::keyClicks(window->focusWidget(), text);
}
inline void KeyInto(QWidget* window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(window->focusWidget(), key, mods);
}
