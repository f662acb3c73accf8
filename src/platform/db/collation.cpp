#include "platform/db/collation.h"
#include "platform/db/collation_core.h"
#include "platform/db/database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

#include "platform/db/sqlite_functions.h"

void RegisterSQLiteCollation(QSqlDatabase& db)
{
    QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return;
    sqlite3* handle = *static_cast<sqlite3* const*>(h.data());
    if (!handle) return;
    RegisterRomanianSql(handle);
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
}
