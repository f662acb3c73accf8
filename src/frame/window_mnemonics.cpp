/*
 * Lets the child window with the keyboard take an Alt+letter key before the main menu can. An
 * application-wide event filter watches ShortcutOverride, which Qt sends before it matches
 * shortcuts, and asks MnemonicOwners whether that window has a taker. If so, the menu is disabled
 * until the match is over; if only hidden menu items carry the key, the key and the press that
 * follows are dropped. `m_menuHeld` and `m_swallowKey` carry this state between events.
 */
#include "frame/window_mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

QKeySequence MnemonicOf(const QString& text)
{
    return QKeySequence::mnemonic(text);
}

namespace {
bool menuOwns(const QMenuBar* menu, const QKeySequence& key)
{
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->isEnabled() && MnemonicOf(a->text()) == key)
            return true;
    return false;
}

bool owns(QWidget* w, const QKeySequence& key)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->shortcut() == key;
    // Without a buddy a label's mnemonic has nowhere to send the focus, so such a label does not
    // count.
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->buddy() && MnemonicOf(l->text()) == key;
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return MnemonicOf(g->title()) == key;
    if (auto* t = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < t->count(); ++i)
            if (t->isTabEnabled(i) && t->isTabVisible(i) && MnemonicOf(t->tabText(i)) == key)
                return true;
        return false;
    }
    if (auto* m = qobject_cast<QMenuBar*>(w))
        return menuOwns(m, key);
    return false;
}
}  // namespace

QList<QWidget*> MnemonicOwners(QWidget* root, const QKeySequence& key)
{
    QList<QWidget*> out;
    // The root is null when no child window has the focus. An empty key would equal the mnemonic
    // of every text that has none.
    if (!root || key.isEmpty())
        return out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled() && owns(w, key))
            out << w;
    return out;
}

TWindowMnemonics::TWindowMnemonics(QMenuBar* menu, QMdiArea* area, QObject* parent)
    : QObject(parent), m_menu(menu), m_area(area)
{
    qApp->installEventFilter(this);
}

TWindowMnemonics::~TWindowMnemonics()
{
    // The release timer dies with this object, so a menu still held must be enabled here.
    releaseMenu();
}

QWidget* TWindowMnemonics::windowInFront() const
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub->mdiArea() == m_area ? sub : nullptr;
    return nullptr;
}

void TWindowMnemonics::releaseMenu()
{
    if (m_menuHeld && m_menu)
        m_menu->setEnabled(true);
    m_menuHeld = false;
}

bool TWindowMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        // The key found its owner; the menu answers the next keys again.
        releaseMenu();
        return false;
    case QEvent::KeyPress:
        if (m_swallowKey) {
            const bool same = static_cast<QKeyEvent*>(event)->key() == m_swallowKey;
            // Cleared by the next key press whether it matches or not, so an old value cannot
            // swallow a later key.
            m_swallowKey = 0;
            return same;
        }
        return false;
    case QEvent::ShortcutOverride:
        break;
    default:
        return false;
    }
    auto* ke = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods =
        ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = ke->key();
    // Alt must be the only modifier: Alt+Shift+L passes by. Key codes from Key_Escape up are
    // special keys, not characters.
    if (mods != Qt::AltModifier || key <= 0 || key >= Qt::Key_Escape || !m_menu || !m_area)
        return false;
    // Only keys typed in the main window itself, with no menu or dialog over it.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget() ||
        QApplication::activeWindow() != m_menu->window())
        return false;
    const QKeySequence seq(QKeyCombination(Qt::AltModifier, Qt::Key(key)));

    if (!MnemonicOwners(windowInFront(), seq).isEmpty()) {
        // The shortcuts are matched right after this event: with the menu disabled for
        // that moment, only the window's own owner of the key is found.
        if (!m_menuHeld) {
            m_menuHeld = true;
            m_menu->setEnabled(false);
            // Frees the menu on the next pass of the event loop even if no Shortcut event follows.
            QTimer::singleShot(0, this, [this] { releaseMenu(); });
        }
        return false;
    }

    bool shown = false, hidden = false;
    for (QAction* a : m_menu->actions())
        if (MnemonicOf(a->text()) == seq)
            (a->isVisible() ? shown : hidden) = true;
    // If a visible item carries the same key, even a disabled one, the key is left to the usual
    // matching.
    if (hidden && !shown) {
        // Only a hidden item carries the key: it goes nowhere.
        ke->accept();
        m_swallowKey = key;
        return true;
    }
    return false;
}
