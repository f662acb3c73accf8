#!/usr/bin/env bash
# Configures (once) and builds incrementally into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Source files are found by globbing; when the set of files changes, make Qt's moc
# look at every header again (its scan cache does not notice new files by itself).
sums=$(find src tests bench app -name '*.h' -o -name '*.cpp' | LC_ALL=C sort | md5sum | cut -d' ' -f1)
if [ "$(cat "$BUILD_DIR/.source-list" 2>/dev/null)" != "$sums" ]; then
  find "$BUILD_DIR" -path '*_autogen*' \( -name timestamp -o -name ParseCache.txt \) -delete 2>/dev/null || true
  cmake "$BUILD_DIR" >/dev/null
  echo "$sums" > "$BUILD_DIR/.source-list"
fi
cmake --build "$BUILD_DIR" --parallel "${BUILD_JOBS:-$(nproc)}" "$@"
