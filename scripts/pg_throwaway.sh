#!/usr/bin/env bash
# Starts a throwaway PostgreSQL server on loopback for the tests.
#   source scripts/pg_throwaway.sh   -> exports GP_TEST_PG and defines pg_throwaway_stop
# The server runs as the postgres user (it refuses root) from a temporary directory.
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
PG_PORT=${PG_PORT:-55439}
PG_TMP=$(mktemp -d /tmp/gp-pg.XXXXXX)
chmod 755 "$PG_TMP"
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    su postgres -s /bin/sh -c "$*"
  else
    sh -c "$*"
  fi
}
pg_throwaway_stop() {
  if [ -n "${PG_TMP:-}" ] && [ -d "$PG_TMP/data" ]; then
    as_pg "'$PG_BIN/pg_ctl' -D '$PG_TMP/data' -m immediate stop" >/dev/null 2>&1 || true
  fi
  rm -rf "$PG_TMP"
}
if [ -z "$PG_BIN" ]; then
  echo "PostgreSQL server binaries not found" >&2
  return 1 2>/dev/null || exit 1
fi
if [ "$(id -u)" -eq 0 ]; then chown postgres "$PG_TMP"; fi
# Pick a free port near the preferred one.
for p in $(seq "$PG_PORT" $((PG_PORT + 20))); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then PG_PORT=$p; break; fi
done
as_pg "'$PG_BIN/initdb' -D '$PG_TMP/data' -U postgres -A trust -E UTF8 --locale=C.UTF-8" >"$PG_TMP/initdb.log" 2>&1 || {
  cat "$PG_TMP/initdb.log" >&2; return 1 2>/dev/null || exit 1; }
as_pg "'$PG_BIN/pg_ctl' -D '$PG_TMP/data' -w -l '$PG_TMP/server.log' -o \"-p $PG_PORT -k '$PG_TMP' -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200\" start" >/dev/null || {
  cat "$PG_TMP/server.log" >&2; return 1 2>/dev/null || exit 1; }
export GP_TEST_PG="host=127.0.0.1 port=$PG_PORT user=postgres"
echo "Throwaway PostgreSQL on 127.0.0.1:$PG_PORT"
