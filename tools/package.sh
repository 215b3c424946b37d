#!/usr/bin/env bash
# Builds the Debian package of every program into build/package/ (cmake/Package.cmake
# says what goes in), from the build tree as it is: only what is out of date is built.
# BUILD names another build folder. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
bash tools/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${BUILD_JOBS:-2}"
rm -f "$build"/package/*.deb
cpack --config "$build/CPackConfig.cmake" >"$build/package.log" 2>&1 || { cat "$build/package.log"; exit 1; }
realpath "$build"/package/*.deb
