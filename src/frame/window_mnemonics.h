#pragma once
// Alt+<letter> in the main window, as on the desktop the program was made for: the
// window in front answers first. While the keyboard is inside a child window that owns the
// key (a button, a label's buddy, a group box, a tab, an item of its own menu), the main
// menu takes no part in it, so the child's control acts instead of a menu opening or the
// key turning into a mere focus move between two owners. A key that only hidden items of
// the main menu carry does nothing: a hidden menu claims no key.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QMdiArea;
class QMenuBar;
class QWidget;

// The shown, enabled widgets inside `root` that answer `key` (an Alt+letter) by their
// mnemonic, in focus-chain order.
QList<QWidget*> MnemonicOwners(QWidget* root, const QKeySequence& key);

// The mnemonic key of a text ("&Listeaza": Alt+L); empty when it has none.
QKeySequence MnemonicOf(const QString& text);

class TWindowMnemonics : public QObject {
public:
    // Watches the application's keys for the frame of `menu` and `area`.
    TWindowMnemonics(QMenuBar* menu, QMdiArea* area, QObject* parent);
    ~TWindowMnemonics() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The child window holding the keyboard, if any.
    QWidget* windowInFront() const;
    void releaseMenu();

    QPointer<QMenuBar> m_menu;
    QPointer<QMdiArea> m_area;
    bool m_menuHeld = false;     // the menu is kept out of the key being matched
    int m_swallowKey = 0;        // the key press that follows an overridden hidden-only key
};
