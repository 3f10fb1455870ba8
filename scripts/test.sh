#!/usr/bin/env bash
# Installs what is missing, builds, makes the fixture images and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
bash "$root/tests/fixtures/build_all.sh" "$build/fixtures"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600
