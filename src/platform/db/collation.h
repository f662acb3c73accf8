#pragma once
// Romanian case-insensitive ordering: letters compare without regard to case, and
// ă â î ș ț (also the cedilla forms ş ţ) sort right after their base letters.
// SQLite gets it as the collation RO_CI of each connection; PostgreSQL as the ICU
// collation "ro_ci" created in the database. Other SQLite tools get RO_CI from the
// loadable extension "ro_ci" built beside the program (app/ro_ci_extension.cpp).
#include <QSqlDatabase>
#include <QString>

class TDatabase;

#include "platform/db/collation_core.h"

// Also registers the SQL function GP_ROUND_EVEN(x, n) (x to n decimals, halves to even,
// as RoundDecimals), which PostgreSQL databases get as gp_round_even.
void RegisterSQLiteCollation(QSqlDatabase& db);
// Creates what the layer needs in a PostgreSQL database (collation, auto-number trigger
// function, the rounding function gp_round_even).
void EnsurePostgresObjects(TDatabase& db);
#include <QVariant>
inline int RomanianCompareVariant(const QVariant& a, const QVariant& b) { return RomanianCompare(a.toString(), b.toString()); }
