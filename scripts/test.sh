#!/usr/bin/env bash
# Installs what is missing, builds, makes the fixture images and runs every test: the suite,
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, then a short
# run of every fuzz target over its seed corpus (the fault inputs kept as regression cases).
# VESKER_JOBS caps the parallel jobs (default: all cores); VESKER_FUZZ_SECONDS is the time per
# fuzz target (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
asan=${VESKER_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${VESKER_JOBS:-$(nproc)}
export VESKER_JOBS=$jobs
started=$SECONDS
bash "$root/scripts/install-deps.sh"
VESKER_BUILD_DIR=$build bash "$root/scripts/build.sh"
bash "$root/tests/fixtures/build_all.sh" "$build/fixtures"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600)
echo "test: suite passed after $((SECONDS - started)) s"

# The sanitizer build reads the fixtures made above. Any report ends the test that made it; leak
# checking covers the window's tests too (no suppressions are needed).
cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKER_SANITIZE=ON \
  -DVESKER_FIXTURE_DIR="$build/fixtures" >/dev/null
cmake --build "$asan" -j"$jobs"
(cd "$asan" &&
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900)
echo "test: sanitizer suite passed after $((SECONDS - started)) s"

bash "$root/scripts/fuzz.sh" "${VESKER_FUZZ_SECONDS:-20}"
echo "test: every fuzz target passed after $((SECONDS - started)) s"
