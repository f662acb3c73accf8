#pragma once
// Romanian case-insensitive ordering (see collation.h), without the database layer.
#include <QString>

int RomanianCompare(const QString& a, const QString& b);
// The sort key of a text under that ordering (compare keys with plain < ).
QString RomanianSortKey(const QString& s);
// The text in capitals, the cedilla letters ş ţ as their comma forms ș ț: what
// TDatabase::CaseFoldExpr gives in SQL, for matching without regard to case.
QString CaseFoldText(const QString& s);
// The same ordering as an SQLite collation callback over two UTF-8 texts.
int RomanianCollateUtf8(void*, int la, const void* a, int lb, const void* b);
