#!/usr/bin/env bash
# Installs what is missing, builds, and runs the product on the bundled demo disk.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESKER_BUILD_DIR:-$root/build}
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
img="$build/demo-disk.img"
if [ ! -f "$img" ] || [ "$root/demo/demo-disk.img.xz" -nt "$img" ]; then
  xz -dc "$root/demo/demo-disk.img.xz" > "$img.tmp" && mv "$img.tmp" "$img"
  chmod a-w "$img"
fi
"$build/vesker-cli" drives "$img"
"$build/vesker-cli" partitions "$img"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/vesker" "$img"
fi
