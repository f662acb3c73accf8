/*
 * Shows a window that may exist only once, through the main form when there is one, else by
 * reusing the held window or creating it.
 */
#include "catalogs/single_window.h"

#include "frame/main_form.h"

void ShowSingleWindow(QPointer<QWidget>& holder, const std::function<QWidget*()>& create)
{
    if (TMainForm* main = TMainForm::Instance()) {
        main->ShowChild(holder, create);
        return;
    }
    if (holder) {
        holder->showNormal();
        holder->raise();
        return;
    }
    if (QWidget* w = create()) {
        holder = w;
        // Closing must delete the window, not just hide it, for the QPointer to become null.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}
