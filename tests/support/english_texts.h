#pragma once
// Finds English words among what a window shows: titles, tips, button and label texts,
// tabs, combo items, menus (a child window's system menu too), grid headers, cells and pick
// lists. Every text the program shows is in Romanian, Qt's own ones included.
#include <QStringList>

class QWidget;

// "where: text" for every text of `root` and its children holding a known English word.
QStringList EnglishTexts(QWidget* root);
