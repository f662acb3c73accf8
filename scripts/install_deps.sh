#!/usr/bin/env bash
# Installs the Debian packages the program, its tests and its benchmarks need.
# Quick when everything is already present.
set -euo pipefail
PKGS=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  libsqlite3-dev libpq-dev pxlib-dev libsodium-dev libarchive-dev libshp-dev
  fonts-liberation
  fonts-urw-base35
  libgtest-dev libgmock-dev
  postgresql
  xvfb openbox xdotool x11-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
