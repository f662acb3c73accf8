#pragma once
// The numbers of new document lines (`Contor_secundar`, or the line table's own number field,
// within a document's `Contor`), for one editor's service. Lines typed one after another take the number after the one given last,
// without a read; a number another program took meanwhile inserts nothing (PostgreSQL waits
// for that program's transaction to end first), and the largest of the document plus one is
// read and tried. No lock is taken and nothing fails, so a caller's transaction stays sound.
#include "platform/db/database.h"

#include <QString>
#include <QVariant>

class TLineNumbers {
public:
    TLineNumbers(TDatabase& db, QString lineTable, const QString& numberField = QStringLiteral("Contor_secundar"));

    // The largest number of the document's lines plus one.
    double Next(double contor) const;
    // Runs `insert` (ending in ON CONFLICT ("Contor", <number field>) DO NOTHING) with
    // `values`, whose item `numberAt` is the line's number, and returns the number it took:
    // `asked` when that is free, else the next one.
    double Insert(const QString& insert, QVariantList values, int numberAt, double contor, double asked = 0);
    // A line or the whole document went: its numbers may be given again.
    void Forget(double contor);

private:
    TDatabase& m_db;
    QString m_nextSql;
    double m_lastContor = 0;
    double m_lastNumber = 0;
};
