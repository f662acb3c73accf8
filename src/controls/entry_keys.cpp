/*
 * Turns key presses in data-entry controls into focus moves and record commands. The filter passes
 * each key press or shortcut override through one stateless mapping from key, modifiers and
 * control kind to an action. Focus actions walk the window's focus chain; record actions go to the
 * handler, if one is set.
 */
#include "controls/entry_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

constexpr Qt::KeyboardModifiers kModifiers = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

TEntryKeyAction EntryKeyAction(const QKeyEvent& event, TEntryKeyMode mode)
{
    const int key = event.key();
    // The keypad flag is not a modifier: keypad Enter is Enter.
    const Qt::KeyboardModifiers mods = event.modifiers() & kModifiers;
    const bool plain = mods == Qt::NoModifier;
    // Ctrl+Alt does not count as Ctrl, but an extra Shift does no harm: Ctrl+Shift+Delete still
    // gives DeleteRecord.
    const bool ctrl = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);

    // Keys with the same meaning in edits and combos.
    if (key == Qt::Key_Insert)
        // Shift+Insert and Ctrl+Insert are paste and copy, not a new record.
        return plain ? TEntryKeyAction::InsertRecord : TEntryKeyAction::None;
    if (key == Qt::Key_Delete && ctrl)
        return TEntryKeyAction::DeleteRecord;
    if (key == Qt::Key_R && ctrl)
        return TEntryKeyAction::Refresh;
    if (key == Qt::Key_U && ctrl)
        return TEntryKeyAction::CancelEdit;

    // Must stay below the shared keys, which combos obey too, and above the arrow and page keys,
    // which a combo keeps for its list.
    if (mode == TEntryKeyMode::Combo)
        return isEnter(key) ? TEntryKeyAction::NextControl : TEntryKeyAction::None;

    if (isEnter(key) || key == Qt::Key_Down)
        return plain ? TEntryKeyAction::NextControl : TEntryKeyAction::None;
    // Up with a modifier is eaten, whereas a modified Down above is left to the control.
    if (key == Qt::Key_Up)
        return plain ? TEntryKeyAction::PrevControl : TEntryKeyAction::Swallow;
    if (key == Qt::Key_PageUp)
        return TEntryKeyAction::PriorRecord;
    if (key == Qt::Key_PageDown)
        return TEntryKeyAction::NextRecord;
    return TEntryKeyAction::None;
}

bool IsRecordAction(TEntryKeyAction action)
{
    switch (action) {
    case TEntryKeyAction::PriorRecord:
    case TEntryKeyAction::NextRecord:
    case TEntryKeyAction::InsertRecord:
    case TEntryKeyAction::DeleteRecord:
    case TEntryKeyAction::Refresh:
    case TEntryKeyAction::CancelEdit:
        return true;
    // An action added to the enum counts as no record action until it is listed above.
    default:
        return false;
    }
}

bool FocusFirstControl(QWidget* root)
{
    // The focus chain is a ring, so coming back to `root` means every widget was tried. `root`
    // must not be null.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

bool FocusNextControl(QWidget* from, bool forward)
{
    if (!from)
        return false;
    // Asked before the search, so a refusal leaves the focus where it is.
    if (auto* check = dynamic_cast<TLeaveCheck*>(from); check && !check->CanLeave())
        return false;
    QWidget* window = from->window();
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start after a full round: no other control qualifies.
        if (!w || w == from)
            return false;
        // Inner widgets of `from` are passed over, or the focus would stay within the same
        // control.
        if (w->window() != window || from->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy())
            continue;
        if (!w->isEnabled() || !w->isVisibleTo(window))
            continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
}

TEntryKeyFilter::TEntryKeyFilter(TEntryKeyMode mode, QObject* parent)
    : QObject(parent), m_mode(mode)
{
}

bool TEntryKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const TEntryKeyAction action = EntryKeyAction(*key, m_mode);
    if (action == TEntryKeyAction::None)
        return false;
    // Without a handler a record key is not claimed, so a window shortcut on it still works.
    const bool ours = !IsRecordAction(action) || m_recordHandler;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep the key for the control rather than a window shortcut.
        if (ours)
            event->accept();
        return false;
    }
    switch (action) {
    case TEntryKeyAction::NextControl:
    case TEntryKeyAction::PrevControl:
        // The result is ignored: the key is consumed even when the focus could not move.
        FocusNextControl(widget, action == TEntryKeyAction::NextControl);
        return true;
    case TEntryKeyAction::Swallow:
        return true;
    default:
        // A handler answering false lets the key go on to the control.
        return m_recordHandler && m_recordHandler(action);
    }
}

TEntryKeyFilter* InstallEntryKeys(QWidget* control, TEntryKeyMode mode)
{
    // The control owns the filter, so the returned pointer is valid only while the control lives.
    auto* filter = new TEntryKeyFilter(mode, control);
    control->installEventFilter(filter);
    return filter;
}
