#!/usr/bin/env bash
# Configures and builds into build/ (or $VESKER_BUILD_DIR). VESKER_WERROR=ON makes warnings
# errors (the test script sets it); extra arguments go to cmake's configure step.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKER_WERROR="${VESKER_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$build" -j"${VESKER_JOBS:-$(nproc)}"
