/*
 * Runs two modal date dialogs through plain functions that fill the edits, wait for the answer and
 * copy the dates back only after OK. The OK button and a plain Enter in a date edit both lead to
 * the overridden accept(), which closes the dialog only once the typed text has been committed
 * and, for a period, its order checked. The dialog filters its edits' events, so it sees Enter
 * before they do. Values are read after a successful commit, because an edit whose text is not a
 * date still answers its last accepted one.
 */
#include "controls/date_dialogs.h"

#include "controls/date_edit.h"
#include "controls/window_placement.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Equal dates pass. With 05.03.2026 as first and 01.03.2026 as last, the message ends in
// "01.03.2026 < 05.03.2026", the later date on the right.
bool CheckInterval(const QDate& firstDate, const QDate& lastDate, QString* message)
{
    if (!(firstDate > lastDate))
        return true;
    if (message)
        *message = "Intervalul de timp nu este corect! " + FormatDateTime("dd.mm.yyyy", lastDate) + " < "
                   + FormatDateTime("dd.mm.yyyy", firstDate);
    return false;
}

void DefaultReportPeriod(const QDate& today, QDate& firstDate, QDate& lastDate)
{
    // Today is included on top of the 30 days: 31.03.2026 gives 01.03.2026 to 31.03.2026, which is
    // 31 dates.
    firstDate = today.addDays(-30);
    lastDate = today;
}

namespace {

// Enter as a date dialog reads it: without Ctrl or Alt (Ctrl+Enter opens the calendar).
bool isPlainEnter(QEvent* event)
{
    // The type is tested first because the cast below is valid only for key events.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not looked at, so Shift+Enter counts as plain too.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

void makeButtons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton("&Deschide", dialog);
    ok->setObjectName("OKBtn");
    ok->setToolTip("Sunt de acord");
    ok->setDefault(true);
    cancel = new QPushButton("&Inchide", dialog);
    cancel->setObjectName("CancelBtn");
    cancel->setToolTip("Renunt");
    // accept is virtual, so the click reaches the dialog's own override and its date checks.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

TDateEdit* makeDateEdit(QDialog* dialog, const char* name)
{
    auto* edit = new TDateEdit(dialog);
    edit->setObjectName(name);
    edit->setMaxLength(10);
    // The dialog's eventFilter depends on this; without it Enter would go straight to the edit.
    edit->installEventFilter(dialog);
    return edit;
}

QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel)
{
    // The row has no parent yet; the layout it is added to takes it over.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

TSelDateDlg::TSelDateDlg(QWidget* owner)
    : QDialog(owner)
{
    setObjectName("SelDateDlg");
    setWindowTitle("Selectie");
    DateEdit = makeDateEdit(this, "DateEdit");
    Label1 = new QLabel("&Specificati data:", this);
    // Alt+S on the label moves the focus to its buddy, so the edit has to exist by now.
    Label1->setBuddy(DateEdit);
    makeButtons(this, OKBtn, CancelBtn);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(DateEdit);
    layout->addLayout(row);
    layout->addLayout(buttonRow(OKBtn, CancelBtn));
    DateEdit->setFocus();
}

void TSelDateDlg::accept()
{
    // Commit has already shown the message and selected the wrong text, so returning is enough to
    // keep the dialog open.
    if (!DateEdit->Commit())
        return;
    QDialog::accept();
}

bool TSelDateDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DateEdit && isPlainEnter(event)) {
        accept();
        // Swallowed, otherwise the dialog would also see Enter and click its default button,
        // accepting a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSelDateDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

bool SelectDate(QWidget* owner, QDate& date)
{
    // exec() runs a nested event loop in which the owner, and the dialog with it, may be
    // destroyed; the guarded pointer then turns null and the call answers False.
    QPointer<TSelDateDlg> dialog = new TSelDateDlg(owner);
    dialog->DateEdit->SetValue(date);
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    if (ok)
        date = dialog->DateEdit->Value();
    // Done after the date has been read from the edit. If the dialog is already gone, the pointer
    // is null and delete does nothing.
    if (!owner)
        delete dialog;
    return ok;
}

TIntervalDlg::TIntervalDlg(QWidget* owner)
    : QDialog(owner)
{
    setObjectName("IntervalDlg");
    setWindowTitle("Setati intervalul dorit:");
    FirstDateEdit = makeDateEdit(this, "FirstDateEdit");
    LastDateEdit = makeDateEdit(this, "LastDateEdit");
    Label1 = new QLabel("&De la data de :", this);
    Label1->setBuddy(FirstDateEdit);
    Label2 = new QLabel(QString::fromUtf8("&pana în data:"), this);
    Label2->setBuddy(LastDateEdit);
    makeButtons(this, OKBtn, CancelBtn);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(FirstDateEdit, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(LastDateEdit, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttonRow(OKBtn, CancelBtn));
    FirstDateEdit->setFocus();
}

bool TIntervalDlg::CheckInterval()
{
    QString message;
    // The :: is required: inside the class the plain name finds this method, not the free
    // function.
    if (::CheckInterval(FirstDateEdit->Value(), LastDateEdit->Value(), &message))
        return true;
    MessageDlg(message, mtWarning, mbOK);
    return false;
}

void TIntervalDlg::CorrectEnter(TDateEdit* edit)
{
    if (edit == FirstDateEdit) {
        // A refused text keeps the focus here. The Tab reason makes the second edit select its
        // whole text, as it does for an entry by keyboard.
        if (FirstDateEdit->Commit())
            LastDateEdit->setFocus(Qt::TabFocusReason);
    } else if (edit == LastDateEdit) {
        accept();
    }
}

void TIntervalDlg::accept()
{
    // The first refusal ends the test, so a single message appears even if both texts are wrong.
    // Both commits come before the period check, which would otherwise compare an older accepted
    // date in place of a wrong text.
    if (!FirstDateEdit->Commit() || !LastDateEdit->Commit())
        return;
    if (!CheckInterval())
        return;
    QDialog::accept();
}

bool TIntervalDlg::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == FirstDateEdit || watched == LastDateEdit) && isPlainEnter(event)) {
        CorrectEnter(static_cast<TDateEdit*>(watched));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TIntervalDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(this);
}

bool AskInterval(QWidget* owner, QDate& firstDate, QDate& lastDate)
{
    QPointer<TIntervalDlg> dialog = new TIntervalDlg(owner);
    dialog->FirstDateEdit->SetValue(firstDate);
    dialog->LastDateEdit->SetValue(lastDate);
    // The dates are copied only when the dialog was accepted and still exists, so the caller gets
    // both new dates or keeps both old ones.
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    if (ok) {
        firstDate = dialog->FirstDateEdit->Value();
        lastDate = dialog->LastDateEdit->Value();
    }
    if (!owner)
        delete dialog;
    return ok;
}
