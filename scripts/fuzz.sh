#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s),
# starting from its seed corpus in fuzz/corpus/<target>/, whose fault inputs are kept there as
# regression cases (every corpus input is run before the fuzzing starts).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (VESKER_JOBS caps the build's parallel jobs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
# -O1 with line tables: the usual level for fuzzing with the sanitizers, and a quick build.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVESKER_FUZZ=ON -DVESKER_BUILD_GUI=OFF -DVESKER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${VESKER_JOBS:-$(nproc)}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  [ -d "$root/fuzz/corpus/$name" ] && cp -n "$root/fuzz/corpus/$name"/* "$corpus"/ 2>/dev/null || true
  rm -f "$build"/crash-"$name"-*
  echo "fuzz: $t for ${seconds}s"
  # A failing input (crash, sanitizer report, leak, timeout, slow unit, memory limit) is saved
  # beside the build as crash-<target>-<kind>-<hash>.
  "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/crash-$name-" "$corpus" 2>&1 |
    grep -E '^(stat::number_of_executed_units|==|SUMMARY|#[0-9]+ *DONE)' || true
  if ls "$build"/crash-"$name"-* >/dev/null 2>&1; then
    echo "fuzz: $t found a failing input: $(ls "$build"/crash-"$name"-* | head -1)"
    exit 1
  fi
done
