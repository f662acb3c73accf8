#pragma once
// Keys typed on the X display a *_wm_test runs on, through the X server and its window
// manager as a user types them (xdotool's key names: "alt+i", "Tab", "ctrl+F4", "Escape").
// Each call returns once the program has handled what was typed.
#include <QString>
#include <QStringList>

void XKeys(const QStringList& keys);
void XType(const QString& text);
