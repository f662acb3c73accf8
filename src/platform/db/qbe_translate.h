#pragma once
// Query-by-example text translated into one SQL statement.
//
// Our engines speak only SQL, so the QBE statements the program runs are translated here.
// Understood forms (one example row per table grid):
//   - tables joined by example elements ("_join1" in two or more cells);
//   - constants ("AE", "Transfer", 12, "quoted text");
//   - an example element together with a constant ("_join2, AE");
//   - "blank" (the value is blank);
//   - "changeto" value: changes the rows of one table that satisfy the conditions
//     (the value a constant or an example element of that same table);
//   - check marks ("Check", "CheckPlus") choosing the fields of the answer.
// Everything else (operators, wildcards, calculations, insert/delete rows, several rows
// per table, set queries) is refused with a clear error, as is a text without "EndQuery".
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

#include "platform/db/fields.h"

struct TQbeColumnInfo {
    QString Name;  // as stored
    TFieldType Type = ftString;
    int Size = 0;
};

// Describes a table for the translator: its SQL reference and its columns.
// Returns false when the table does not exist.
using TQbeTableLookup = std::function<bool(const QString& tableSpelling, QString& sqlRef, std::vector<TQbeColumnInfo>& columns)>;

struct TQbeStatement {
    bool IsSelect = false;       // an answer (check marks) rather than a change
    QString Sql;                 // values as '?' placeholders, bound in order
    QVariantList Params;
    std::vector<TQbeColumnInfo> AnswerColumns;  // for a select: the answer's columns
};

// Translates the lines of a QBE statement. Throws EDatabaseError with a clear message for
// text it cannot translate.
TQbeStatement TranslateQBE(const QStringList& lines, const TQbeTableLookup& lookup);
