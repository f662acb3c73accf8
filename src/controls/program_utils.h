#pragma once
// Program-wide utilities: the fixed Romanian locale, the program directory and the
// program INI file, the status text of the main window, dotted account codes, SQL
// table-name rewriting, directory creation, and small string routines.

#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class TIniFile;
class TDataSet;

// Sets the program-wide formats (separators, date formats, month and day names).
void SetupLocale();

// The folder of the program file, with a trailing '/'.
QString ProgramDir();
// Tests and embedders may point the program at another folder.
void SetProgramDir(const QString& dir);
// Where the program may write its own files: ProgramDir() when it is writable,
// otherwise the user's data folder for this program (created when needed).
QString ProgramDataDir();
// The program INI file name: the program file's name with ".INI", in ProgramDataDir().
QString ExeIniFileName();

// The program INI object, alive from the main window's creation to its destruction;
// nullptr outside that time.
TIniFile* ExeIni();
void CreateExeIni();
void FreeExeIni();

// Re-reads an open dataset that is browsing (not while it edits, inserts or sets a key).
void RefreshDataSet(TDataSet& dataSet);
// Makes a table see what other workstations saved before it is refreshed; answers the
// engine's result code (0).
int PrepareTableRefresh(TDataSet& table);

// The status panel of the main window.
void SetStatusLabel(QLabel* label);
void PostStatusText(const QString& text);

// Account codes such as 4426.01: at most two points, a first part of at most 10
// characters, second and third parts of at most 20.
bool IsValidDottedCode(const QString& text);
// Splits a dotted code; answers the separator count, or 4 when a part is too long.
// `parts` (when given) receives the first, second and third parts.
int SplitDottedCode(const QString& text, QChar sep, QStringList* parts = nullptr);

QString RemoveChars(const QString& text, const QString& chars);
// Position (from 1) of the last occurrence of `sub` in `text`; 0 when absent.
int LastPos(const QString& sub, const QString& text);

// Rewrites the first occurrence of an answer table's name in the first SQL line that
// names it into that table's place in the private database. False when no line names
// it or the name is already qualified.
bool QualifyTableInSQL(QStringList& sql, const QString& tableName, const QString& dir);
// How an answer table is spelled in SQL: the engine layer's private place by default;
// tests may put another spelling (nullptr restores the default).
using PrivateTableResolver = std::function<QString(const QString& tableName)>;
void SetPrivateTableResolver(PrivateTableResolver resolver);

// Creates the directory and every missing parent; false when it could not be made.
bool ForceDirectories(const QString& dir);

// Tokenizer over a zero-terminated buffer, modified in place: pass the buffer to start,
// nullptr to continue. After the last token it answers empty tokens.
char* StrTok(char* buffer, const char* delims);

// Pixels for a number of horizontal dialog units.
int DialogUnitsToPixels(int units);
