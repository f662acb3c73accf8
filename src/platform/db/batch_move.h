#pragma once
// Copies the records of a data set into a table, field by field of the same name (fields the
// destination lacks are dropped), in one transaction.
//   batAppend        appends every record (a duplicate key fails the whole move)
//   batUpdate        updates the destination records with the same primary key
//   batAppendUpdate  updates those, appends the others
//   batCopy          (re)creates the destination from the source's fields, then appends
//   batDelete        deletes the destination records with the same primary key
#include "platform/db/dataset.h"

enum TBatchMode { batAppend, batUpdate, batAppendUpdate, batDelete, batCopy };

class TBatchMove {
public:
    TDataSet* Source = nullptr;
    TTable* Destination = nullptr;
    TBatchMode Mode = batAppend;
    // Returns the number of records moved.
    int Execute();
    int MovedCount() const { return m_moved; }

private:
    int m_moved = 0;
};
