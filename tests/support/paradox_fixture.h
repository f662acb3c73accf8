#pragma once
// Paradox tables for tests, written with pxlib's writer (level 7, or patched to an older
// level afterwards), and a memo file built byte by byte to the format.
//
//   WriteParadoxTable(dir + "Gest.DB", {{"Cod", 'A', 4}, {"Denumire", 'A', 30}},
//                     {{"G1", "Depozit"}, {"G2", QVariant()}});
#include <QString>
#include <QVariant>
#include <vector>

struct TPxColumn {
    QString Name;
    char Type;  // 'A' text (Size chars), 'N' number, 'D' date, 'L' logical, 'I' long,
                // 'S' short, '+' auto-number, 'M' memo (Size bytes kept in the record),
                // '#' BCD number (Size decimals)
    int Size = 0;
};

struct TPxOptions {
    int CodePage = 1250;  // 0: the header names none
    int Level = 7;        // 7 as written, or 3, 4, 5 patched into the header
};

// Writes a table; blank values (null QVariant) stay blank. Memo texts go into the ".MB"
// file beside it through pxlib's writer.
void WriteParadoxTable(const QString& path, const std::vector<TPxColumn>& columns, const std::vector<QVariantList>& rows,
                       const TPxOptions& options = {});
// The columns of a table of the stored schema, as the Paradox table of the current version
// holds them; `only` keeps those fields (in that order), `drop` leaves some out.
std::vector<TPxColumn> SchemaColumns(const QString& table, const QStringList& only = {}, const QStringList& drop = {});

// A folder of the older product: every table its import reads, with an article "A1" in
// warehouse "G1" (received at 7.50, issued at 9.00), two rows of supplier "F1", and
// receipt 1 of "F1" (1.2.2002) paid twice 10 lei on 2.2.2002.
void WriteOlderProductFolder(const QString& dir);

// Builds a memo table byte by byte: field "Nr" (long) and field "Text" (memo with `lead`
// bytes in the record); texts longer than the record part go into the ".MB" file, those up
// to 100 bytes into one suballocated block, longer ones into blocks of their own.
// With a password, the table and its memo file are encrypted as Paradox encrypts them.
void WriteMemoTableByHand(const QString& dbPath, const QString& mbPath, const std::vector<QByteArray>& texts, int lead = 10,
                          const QByteArray& password = QByteArray());
