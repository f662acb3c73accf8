#include "controls/date_edit.h"

#include "controls/date_calendar.h"
#include "platform/core/formats.h"
#include "platform/core/messages.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

void SetDateEditShortFormat()
{
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
}

QString DateEditMask()
{
    const QString sep = QString('\\') + FormatSettings().DateSeparator;
    return "00" + sep + "00" + sep + "0000;_";
}

QString DateEditText(const QDate& date)
{
    if (!date.isValid())
        return QString();
    return FormatDateTime("dd/mm/yyyy", date);
}

bool DateFromEditText(const QString& text, QDate& date)
{
    QString t = text;
    t.remove('_');
    t.remove(' ');
    // A date needs its whole year: "05.03.202_" is no year 202, "05.03.20__" no 2020.
    int yearStart = t.size();
    while (yearStart > 0 && t[yearStart - 1].isDigit())
        --yearStart;
    if (t.size() - yearStart != 4)
        return false;
    return TryStrToDate(t, date);
}

QString InvalidDateMessage(const QString& text)
{
    return "'" + text + "' nu este o data valida!";
}

namespace {

// A small calendar page: a red top strip and a grid of days.
QIcon calendarGlyph()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(192, 0, 0));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            p.drawPoint(x, y);
    return QIcon(pm);
}

// Set while a date edit takes the focus back to refuse its text, so that the edit
// losing the focus to it does not start a refusal of its own.
bool g_refusing = false;

bool isCtrlEnter(const QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::ControlModifier;
}

}  // namespace

TDateEditBtn::TDateEditBtn(TDateEdit* edit)
    : QToolButton(edit)
{
    setObjectName("Button");
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setAutoRaise(true);
    setIcon(calendarGlyph());
    setToolTip("Calendar");
}

TDateEdit::TDateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // The program-wide date format stays as it is: the edit shows and reads its own form.
    setInputMask(DateEditMask());
    m_button = new TDateEditBtn(this);
    // The press gives the edit the focus first, so leaving another control happens
    // before the calendar opens.
    connect(m_button, &QToolButton::pressed, this, [this] {
        if (isEnabled() && focusPolicy() != Qt::NoFocus && !hasFocus())
            setFocus(Qt::MouseFocusReason);
    });
    connect(m_button, &QToolButton::clicked, this, &TDateEdit::OpenCalendar);
    UpdateMinimumHeight();
    SetValue(QDate::currentDate());
}

QDate TDateEdit::Value() const
{
    QDate date;
    return DateFromEditText(displayText(), date) ? date : m_value;
}

void TDateEdit::SetValue(const QDate& date)
{
    setText(DateEditText(date));
    Store(date, false);
}

void TDateEdit::Store(const QDate& date, bool byUser)
{
    if (date == m_value)
        return;
    m_value = date;
    emit ValueChanged(m_value);
    if (byUser)
        emit ValueEdited(m_value);
}

bool TDateEdit::Commit()
{
    QDate date;
    if (!DateFromEditText(displayText(), date)) {
        Refuse();
        return false;
    }
    // Shown in full form: "5_.3_.2026" becomes "05.03.2026".
    const QString full = DateEditText(date);
    if (displayText() != full)
        setText(full);
    Store(date, true);
    return true;
}

void TDateEdit::Refuse()
{
    ++m_refusals;
    const QString text = displayText();
    const bool wasRefusing = g_refusing;
    g_refusing = true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    MessageDlg(InvalidDateMessage(text), mtError, mbOK);
    g_refusing = wasRefusing;
}

void TDateEdit::OpenCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!Commit())
        return;
    QDate date = m_value;
    if (PickDateFromCalendar(this, date)) {
        setText(DateEditText(date));
        Store(date, true);
    }
}

void TDateEdit::keyPressEvent(QKeyEvent* event)
{
    if (isCtrlEnter(event)) {
        OpenCalendar();
        event->accept();
        return;
    }
    if (!m_editorEnabled && (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste))) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // With a mask the line edit would put the caret on the first blank instead.
    if (m_autoSelect && event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TDateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Another window or a popup taking the focus is not leaving the control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || g_refusing)
        return;
    QDate date;
    if (DateFromEditText(displayText(), date)) {
        Commit();
        return;
    }
    // Left by the mouse with a text that is not a date (the keys check before moving):
    // come back and say why, once the focus change is over. Skipped when the text was
    // refused or corrected meanwhile.
    const int refusals = m_refusals;
    QTimer::singleShot(0, this, [this, refusals] {
        QDate d;
        if (m_refusals != refusals || !isVisible() || DateFromEditText(displayText(), d))
            return;
        // Not over a modal window opened meanwhile (another edit's calendar).
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != window())
            return;
        Refuse();
    });
}

bool TDateEdit::focusNextPrevChild(bool next)
{
    if (!Commit())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

void TDateEdit::UpdateMinimumHeight()
{
    // Room for the text and the frame: four frame lines, the font height, a quarter of
    // the smaller of the program's and the control's font heights, and two pixels.
    const int font = fontMetrics().height();
    const int system = QFontMetrics(QApplication::font()).height();
    setMinimumHeight(4 + std::min(system, font) / 4 + font + 2);
}

void TDateEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMinimumHeight();
}

void TDateEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    // The button sits at the right inside the frame.
    const int h = qMax(8, height() - 5);
    const int w = qMin(24, h);
    m_button->setGeometry(width() - w - 3, (height() - h) / 2, w, h);
    setTextMargins(0, 0, w, 0);
}

void TDateEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    if (!m_editorEnabled) {
        for (QAction* a : menu->actions())
            if (a->objectName() == "edit-cut" || a->objectName() == "edit-paste")
                a->setEnabled(false);
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
