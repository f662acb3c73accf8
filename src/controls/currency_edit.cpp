/*
 * Keeps a number beside the text of a line edit, showing it formatted when idle and plain while
 * the user types. Text the control writes itself goes through Show, whose flag makes TextChanged
 * ignore it, so only outside edits are parsed. Typing, leaving the field and SetValue all meet in
 * Store, which drops equal values and emits the signals; SetValue redraws only after that.
 */
#include "controls/currency_edit.h"

#include "platform/core/formats.h"
#include "platform/core/messages.h"

#include <QFocusEvent>
#include <QStringList>

bool CurrencyFromText(const QString& text, double& value)
{
    const QString t = text.trimmed();
    // "-0,5" passes through "-" and "-,": neither may lose the sign being typed.
    static const QStringList started{"", "-", ",", ".", "-,", "-."};
    // Replacing 12 by -5 passes through "-", so 0 is stored for a moment before -5 arrives.
    if (started.contains(t)) {
        value = 0;
        return true;
    }
    return TryStrToFraction(t, value);
}

QString CurrencyDisplayText(double value, const QString& displayFormat)
{
    return FormatFloat(displayFormat, value);
}

QString CurrencyEditText(double value)
{
    return FloatToStr(value);
}

TCurrencyEdit::TCurrencyEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resize(121, 25);
    connect(this, &QLineEdit::textChanged, this, &TCurrencyEdit::TextChanged);
    Show(CurrencyDisplayText(m_value, m_displayFormat));
}

void TCurrencyEdit::Show(const QString& text)
{
    m_rewriting = true;
    setText(text);
    m_rewriting = false;
}

void TCurrencyEdit::Store(double value, bool byUser)
{
    // Going from "1" to "1,0" changes the text but not the number, so no signal is emitted.
    if (value == m_value)
        return;
    m_value = value;
    emit ValueChanged(m_value);
    if (byUser)
        emit ValueEdited(m_value);
}

void TCurrencyEdit::SetValue(double value)
{
    if (value == m_value)
        return;
    Store(value, false);
    // Draws m_value, not the argument, because a ValueChanged handler may have set another number
    // meanwhile.
    Show(hasFocus() ? CurrencyEditText(m_value) : CurrencyDisplayText(m_value, m_displayFormat));
}

void TCurrencyEdit::SetDisplayFormat(const QString& format)
{
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    if (!hasFocus())
        Show(CurrencyDisplayText(m_value, m_displayFormat));
}

void TCurrencyEdit::TextChanged(const QString& text)
{
    if (m_rewriting || !hasFocus())
        return;
    double value = 0;
    if (CurrencyFromText(text, value)) {
        Store(value, true);
        return;
    }
    // Not a number: back to the last good one, all selected, with a beep.
    Show(CurrencyEditText(m_value));
    selectAll();
    Beep();
}

void TCurrencyEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // Back from another window or a menu: keep what is being typed, unless the
        // window is being shown with this control focused (the formatted text).
        double typed = 0;
        // With 12 stored, an unfinished "12," still reads as 12 and is left alone.
        if (CurrencyFromText(text(), typed) && typed == m_value)
            return;
    }
    Show(CurrencyEditText(m_value));
    selectAll();
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // The plain text stays in place here, so focusInEvent can find it on return.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // Unreadable text is not stored; the last good value is shown again.
    double value = m_value;
    if (CurrencyFromText(text(), value))
        Store(value, true);
    Show(CurrencyDisplayText(m_value, m_displayFormat));
}
