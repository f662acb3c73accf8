#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
scripts/build.sh
# shellcheck source=scripts/pg_throwaway.sh
source scripts/pg_throwaway.sh
trap pg_throwaway_stop EXIT
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/gp-xdg.XXXXXX)}
cd build
ctest --output-on-failure --timeout 600 -j "${TEST_JOBS:-$(nproc)}" "$@"
