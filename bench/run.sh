#!/usr/bin/env bash
# The benchmark command: installs what it needs, builds vesker-cli optimised into build-bench/,
# builds (or reuses) the bench disk under bench/cache/, and runs every workload.
#   bash bench/run.sh [--scale] [--runs N] [--only scan,sweep,recover,search,window] [--volumes FAT32,NTFS]
# Building the disk the first time takes several minutes; it is kept until its scripts change.
# --scale also builds (once) and runs the million-file disk, and compares the cost per entry.
# Mounting the NTFS volume to fill it needs FUSE (root or a user allowed to mount).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bash "$here/install-deps.sh"
build=${VESKER_BENCH_BUILD_DIR:-$root/build-bench}
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESKER_BUILD_GUI=OFF \
  -DVESKER_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target vesker-cli >/dev/null
bash "$here/make_images.sh" "$here/cache"
bash "$here/make_search_disk.sh" "$here/cache"
# The window workload: the wizard and its offscreen benchmark, built optimised into
# build-bench-gui/, and the disk of one wide folder. Without Qt the workload is left out.
window_args=()
build_window_bench() {
  local gui=${VESKER_BENCH_GUI_BUILD_DIR:-$root/build-bench-gui}
  if cmake -S "$root" -B "$gui" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESKER_BUILD_TESTS=OFF -DVESKER_BENCH=ON \
       >/dev/null && cmake --build "$gui" -j"$jobs" --target vesker_window_bench >/dev/null; then
    bash "$here/make_wide_folder.sh" "$here/cache"
    window_args=(--window-bench "$gui/bench/vesker_window_bench")
  else
    echo "window workload left out: the window benchmark did not build" >&2
  fi
}
build_window_bench
args=()
for x in "$@"; do
  if [ "$x" = "--scale" ]; then
    bash "$here/make_images.sh" "$here/cache" --scale
    args+=(--scale-disk "$here/cache/bench-disk-scale.img")
  else
    args+=("$x")
  fi
done
exec python3 "$here/run.py" --cli "$build/vesker-cli" --disk "$here/cache/bench-disk.img" "${window_args[@]}" "${args[@]}"
