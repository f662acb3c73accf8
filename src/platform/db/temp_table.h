#pragma once
// A table that lives only while it is open: opening creates it, empty, in the private place
// of the program from FieldDefs and IndexDefs (or, when those are empty, from the fields
// added with AddField); closing drops it. TableName is only a name: each opening gets an
// engine table of its own, named after no table already there, so two temporary tables of
// one name never meet and closing drops only the table the opening made.
#include "platform/db/dataset.h"

class TTempTable : public TTable {
public:
    TTempTable();
    ~TTempTable() override;
    // Creates the table (called by Open); engine failures are raised as database errors.
    void CreateTempTable();

protected:
    void prepareTable() override;
    void closeSource() override;
    QString engineTableName() const override { return m_createdName.isEmpty() ? TableName : m_createdName; }

private:
    TDatabase* m_created = nullptr;
    QString m_createdName;
};

// An empty table of this shape, for answer tables of a fixed name filled afresh at every
// opening: one that exists with the same fields and indexes is emptied, with no schema
// change, so the catalog and the statements kept on the connection stay; any other is
// dropped and created.
void CreateOrEmptyTable(TDatabase& db, const QString& table, const TFieldDefs& fields, const TIndexDefs& indexes);
