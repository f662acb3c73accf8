#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the embedded database.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
scripts/build.sh --target gestiune
exec ./build/app/gestiune "$@"
