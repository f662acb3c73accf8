#pragma once
// Qt's own texts in the program's language: the child windows' system menu and title-bar
// tips, the file dialogs, the standard buttons, the edit and scroll-bar context menus.
// Installed once on the application (the program and the test programs alike).
#include <QString>

// Installs the translator on the running application; a second call does nothing.
void InstallQtTexts();
// The program's text for one of Qt's own texts, or the text itself when it has none.
QString QtText(const char* source);
