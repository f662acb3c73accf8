#pragma once
// Placing dialogs on the screen.

class QWidget;

// Centres a top-level window on the screen it is on (the primary screen when none).
void CentreOnScreen(QWidget* window);
