#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests: scripts/test.sh does those)
# and runs them on the bundled demo disk: its drives and partitions, a scan, one folder listed,
# that folder recovered; with a display it then opens the wizard on the disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
# A build folder made before keeps its configuration; a new one is an optimised build.
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" >/dev/null
else
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
echo "Building vesker and vesker-cli into $build (log: $build/demo-build.log)..."
if ! cmake --build "$build" -j"${VESKER_JOBS:-$(nproc)}" --target vesker vesker-cli >"$build/demo-build.log" 2>&1; then
  tail -n 40 "$build/demo-build.log"
  exit 1
fi
img="$build/demo-disk.img"
if [ ! -f "$img" ] || [ "$root/demo/demo-disk.img.xz" -nt "$img" ]; then
  xz -dc "$root/demo/demo-disk.img.xz" > "$img.tmp" && mv "$img.tmp" "$img"
  chmod a-w "$img"
fi
cli="$build/vesker-cli"
show() {
  echo
  echo "\$ vesker-cli $*"
  "$cli" "$@"
}
show drives "$img"
show partitions "$img"
show scan "$img" --partition 1
show ls "$img" --partition 2 Work/Invoices
out="$build/demo-recovered"
rm -rf "$out"
show recover "$img" --partition 2 --to "$out" Work/Invoices --hash sha256
echo "(the files, recovery-report.json and recovery-report.csv are in $out)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/vesker" "$img"
fi
