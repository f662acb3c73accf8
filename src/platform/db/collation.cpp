#include "platform/db/collation.h"
#include "platform/db/collation_core.h"
#include "platform/db/database.h"
#include "platform/core/formats.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

#include "platform/db/sqlite_functions.h"

namespace {
// GP_ROUND_EVEN(x, n): x rounded to n decimals, halves to the even neighbour, as the
// program rounds (RoundDecimals); NULL stays NULL.
void roundEven(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, RoundDecimals(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}
}  // namespace

void RegisterSQLiteCollation(QSqlDatabase& db)
{
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle) return;
    RegisterRomanianSql(handle);
    sqlite3_create_function_v2(handle, "GP_ROUND_EVEN", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &roundEven,
                               nullptr, nullptr, nullptr);
    // A double-quoted name is always a name: a misspelt field is an error, not a string.
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
}

void EnsurePostgresObjects(TDatabase& db)
{
    auto tryExec = [&](const QString& sql) {
        try {
            db.ExecRaw(sql);
        } catch (const EDatabaseError&) {
            // another program created it at the same moment
        }
    };
    if (!db.ExecRaw("SELECT 1 FROM pg_collation WHERE collname = 'ro_ci'").next())
        tryExec("CREATE COLLATION IF NOT EXISTS ro_ci (provider = icu, locale = 'ro-u-ks-level2', deterministic = false)");
    if (!db.ExecRaw("SELECT 1 FROM pg_proc WHERE proname = 'gp_autoinc'").next())
        tryExec(R"(CREATE OR REPLACE FUNCTION gp_autoinc() RETURNS trigger LANGUAGE plpgsql AS $f$
DECLARE v integer;
BEGIN
  IF (to_jsonb(NEW) -> TG_ARGV[0]) IS NULL OR (to_jsonb(NEW) -> TG_ARGV[0]) = 'null'::jsonb THEN
    EXECUTE format('SELECT COALESCE(MAX(%I), 0) + 1 FROM %I.%I', TG_ARGV[0], TG_TABLE_SCHEMA, TG_TABLE_NAME) INTO v;
    NEW := jsonb_populate_record(NEW, jsonb_build_object(TG_ARGV[0], v));
  END IF;
  RETURN NEW;
END $f$)");
    // The program's rounding (RoundDecimals): the value's 15-digit decimal form (what the
    // cast to numeric gives) rounded to d decimals, an exact half going to the even neighbour.
    if (!db.ExecRaw("SELECT 1 FROM pg_proc WHERE proname = 'gp_round_even'").next())
        tryExec(R"(CREATE OR REPLACE FUNCTION gp_round_even(v double precision, d integer) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $f$
SELECT ((CASE WHEN abs(s - trunc(s)) = 0.5 AND mod(trunc(s), 2) = 0 THEN trunc(s) ELSE round(s) END)
        / power(10::numeric, d))::double precision
  FROM (SELECT v::numeric * power(10::numeric, d) AS s) AS x
$f$)");
}
