#pragma once
// Opening the database at start: choose the working folder, create or validate it,
// log the user in.
#include <QString>
class QWidget;

// True when a database was opened; `validatedDir` then holds its folder.
bool OpenDatabaseAtStart(QWidget* owner, QString& validatedDir);
