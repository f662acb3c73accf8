#pragma once
// Romanian case-insensitive ordering: letters compare without regard to case, and
// ă â î ș ț (also the cedilla forms ş ţ) sort right after their base letters.
// SQLite gets it as the collation RO_CI of each connection; PostgreSQL as the ICU
// collation "ro_ci" created in the database.
#include <QSqlDatabase>
#include <QString>

class TDatabase;

int RomanianCompare(const QString& a, const QString& b);
// The sort key of a text under that ordering (compare keys with plain < ).
QString RomanianSortKey(const QString& s);
// The text in capitals, the cedilla letters ş ţ as their comma forms ș ț: what
// TDatabase::CaseFoldExpr gives in SQL, for matching without regard to case.
QString CaseFoldText(const QString& s);
void RegisterSQLiteCollation(QSqlDatabase& db);
// Creates what the layer needs in a PostgreSQL database (collation, auto-number trigger function).
void EnsurePostgresObjects(TDatabase& db);
#include <QVariant>
inline int RomanianCompareVariant(const QVariant& a, const QVariant& b) { return RomanianCompare(a.toString(), b.toString()); }
