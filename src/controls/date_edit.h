#pragma once
// The date edit: a masked edit of day, month and four-digit year with a calendar
// button. The conversions between its text and a date are plain functions below so
// that dataset-bound variants and tests use the same rules.

#include "controls/entry_keys.h"

#include <QDate>
#include <QLineEdit>
#include <QToolButton>

// Sets the program-wide short date format to day, month and four-digit year; the date
// separator stays the program's.
void SetDateEditShortFormat();
// The input mask of a date edit: two, two and four digits with the date separator
// between them, '_' for a blank position.
QString DateEditMask();
// The text a date edit shows for a date ("05.03.2026" with '.' as date separator);
// empty for no date.
QString DateEditText(const QDate& date);
// Reads a date edit's text: the mask blanks ('_') are dropped and what is left is read
// in day, month, year order. False for a text that is not an existing date (a blank
// date included).
bool DateFromEditText(const QString& text, QDate& date);
// The message refusing a text that is not a date.
QString InvalidDateMessage(const QString& text);

class TDateEdit;

// The calendar button inside a date edit.
class TDateEditBtn : public QToolButton {
    Q_OBJECT
public:
    explicit TDateEditBtn(TDateEdit* edit);
};

class TDateEdit : public QLineEdit, public TLeaveCheck {
    Q_OBJECT
public:
    // Starts on today's date; sets the program-wide short date format (see
    // SetDateEditShortFormat).
    explicit TDateEdit(QWidget* parent = nullptr);

    // The date the text shows, what is being typed included; while the text is not a
    // date, the last accepted one (typed and left, chosen in the calendar, or set).
    // ValueChanged and ValueEdited follow the accepted date, which a typed text becomes
    // through Commit (leaving the control does that); an OK handler that may run while
    // the user is still in the control calls Commit first to have a wrong text refused.
    QDate Value() const;
    // Stores the date and shows it (ValueChanged, not ValueEdited).
    void SetValue(const QDate& date);

    // Reads the text into Value. A text that is not a date is refused: the message is
    // shown, Value keeps the previous date, the focus stays here with the text selected
    // for correction, and the answer is False.
    bool Commit();
    bool CanLeave() override { return Commit(); }

    // Cut and paste work only while this is on (and the edit is not read-only).
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool on) { m_editorEnabled = on; }
    // Entering by keyboard selects the whole text.
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool on) { m_autoSelect = on; }

    TDateEditBtn* Button() const { return m_button; }

    // Ctrl+Enter and the button: reads the text, opens the calendar on that date and
    // shows the date chosen with OK. Nothing happens on a read-only edit.
    void OpenCalendar();

signals:
    // Value changed, by the user or by SetValue.
    void ValueChanged(const QDate& date);
    // Value changed by the user (typed text read by Commit, or the calendar).
    void ValueEdited(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Store(const QDate& date, bool byUser);
    void Refuse();
    void UpdateMinimumHeight();

    QDate m_value;
    bool m_editorEnabled = true;
    bool m_autoSelect = true;
    int m_refusals = 0;
    TDateEditBtn* m_button = nullptr;
};
