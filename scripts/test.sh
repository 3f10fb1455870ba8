#!/usr/bin/env bash
# Installs what is missing, builds, makes the fixture images and runs every test: the suite,
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer and in that
# build the mutation campaign at full length, then the tests that run work on threads built
# with ThreadSanitizer, then a short run of every fuzz target over its seed corpus (the fault
# inputs kept as regression cases). The three test builds treat warnings as errors. VESKER_JOBS caps the parallel jobs (default: all cores); VESKER_FUZZ_SECONDS is the
# time per fuzz target (default 20).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
asan=${VESKER_ASAN_BUILD_DIR:-$root/build-asan}
tsan=${VESKER_TSAN_BUILD_DIR:-$root/build-tsan}
jobs=${VESKER_JOBS:-$(nproc)}
export VESKER_JOBS=$jobs
started=$SECONDS
bash "$root/scripts/install-deps.sh"
VESKER_BUILD_DIR=$build VESKER_WERROR=ON bash "$root/scripts/build.sh"
bash "$root/tests/fixtures/build_all.sh" "$build/fixtures"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 600)
echo "test: suite passed after $((SECONDS - started)) s"

# The instrumented builds compile at -O1 with line tables only: half the compile time of -O2 -g
# under the sanitizers (what keeps the whole run short on a two-core machine), and still full
# stack traces.
san_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# The sanitizer build reads the fixtures made above. Any report ends the test that made it; leak
# checking covers the window's tests too (no suppressions are needed).
cmake -S "$root" -B "$asan" -G Ninja "${san_flags[@]}" -DVESKER_SANITIZE=ON -DVESKER_WERROR=ON \
  -DVESKER_FIXTURE_DIR="$build/fixtures" >/dev/null
cmake --build "$asan" -j"$jobs"
(cd "$asan" &&
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900)
echo "test: sanitizer suite passed after $((SECONDS - started)) s"

# The mutation campaign of the torture suite at full length, under the sanitizers: ten thousand
# seeded runs over damaged images, damaged snapshots and odd command lines, each recovered into
# memory (the suites above ran a few hundred). About a minute on two cores; it prints its count
# line.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  VESKER_CAMPAIGN_RUNS=${VESKER_CAMPAIGN_RUNS:-10000} "$asan/tests/vesker_tests" \
  --gtest_filter='MutationCampaign.*' --gtest_brief=1
echo "test: mutation campaign passed after $((SECONDS - started)) s"

# ThreadSanitizer, without the window: the tests whose work runs on a thread of its own (the
# wizard's jobs, the scans, the sweeps with their reading threads, the recovery runs with their
# Saving dialog on a worker, the Find File(s) search with its pause, and the scans run side by
# side). Kept to a few minutes:
# the whole suite already ran twice above, and the window's tests are not in this build. A
# pattern that matches nothing fails the stage.
tsan_tests='^([A-Za-z]+/)?((StandardScan|OnStop|JobStop|AdvancedSweepJob|LostPartitionJob|NtfsScanJob|AdvancedRoad|'\
'AdvancedExplorerRoad|FatSweep|NtfsSweep|FatSweepWindows|SweepWindows|SweepWindowStop|RecoveryRun[A-Za-z]*|'\
'FindFiles|Concurrent[A-Za-z]*)\.|'\
'ExplorerCommands\.RenameThenOpenAndRecover)'
cmake -S "$root" -B "$tsan" -G Ninja "${san_flags[@]}" -DVESKER_TSAN=ON -DVESKER_BUILD_GUI=OFF \
  -DVESKER_WERROR=ON -DVESKER_FIXTURE_DIR="$build/fixtures" >/dev/null
cmake --build "$tsan" -j"$jobs" --target vesker_tests
(cd "$tsan" &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest --output-on-failure -j"$jobs" --timeout 900 --no-tests=error -R "$tsan_tests")
echo "test: thread sanitizer tests passed after $((SECONDS - started)) s"

bash "$root/scripts/fuzz.sh" "${VESKER_FUZZ_SECONDS:-20}"
echo "test: every fuzz target passed after $((SECONDS - started)) s"
