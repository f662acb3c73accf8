#pragma once
// Placing dialogs on the screen.

class QWidget;

// Centres a top-level window on the screen it is on (the primary screen when none).
void CentreOnScreen(QWidget* window);
// Centres a dialog on its owner's window when the owner is shown, else on the screen.
void CentreOnOwner(QWidget* window);
