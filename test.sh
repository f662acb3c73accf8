#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL and runs every test.
# The tests where focus matters run on a private X display with a window manager, which
# ctest starts and stops around them (the x_session fixture, scripts/x_session.sh).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
scripts/build.sh
# shellcheck source=scripts/pg_throwaway.sh
source scripts/pg_throwaway.sh
# An interrupted run leaves no X display behind either.
root=$(pwd)
trap 'pg_throwaway_stop; "$root/scripts/x_session.sh" stop "$root/build/x-session"' EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/gp-xdg.XXXXXX)}
cd build
ctest --output-on-failure --timeout 600 -j "${TEST_JOBS:-$(nproc)}" "$@"
