#pragma once
// Windows that exist once (a catalog editor, the stock browser, a document editor): shown
// inside the main window when the program runs, on their own when there is none (tests).
#include <QPointer>
#include <QWidget>

#include <functional>

// Brings the window in `holder` to the front, or makes it with `create` (null: nothing
// could be opened, nothing is shown). The window clears `holder` when it closes.
void ShowSingleWindow(QPointer<QWidget>& holder, const std::function<QWidget*()>& create);

// A maker for ShowSingleWindow from a form's constructor call: a form whose data could not
// be opened (`Opened()` false) is deleted and nothing is shown.
template <typename Make>
std::function<QWidget*()> OpenedForm(Make make)
{
    return [make]() -> QWidget* {
        auto* f = make();
        if (!f->Opened()) {
            delete f;
            return nullptr;
        }
        f->setWindowFlags(Qt::Widget);
        return f;
    };
}
