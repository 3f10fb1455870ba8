#!/usr/bin/env bash
# What the benchmarks need on Debian 12 beyond nothing: the build tools, the image makers and the
# contenders (The Sleuth Kit). Safe to run again.
set -euo pipefail
PKGS=(build-essential cmake g++ ninja-build libcli11-dev nlohmann-json3-dev libbenchmark-dev
      dosfstools mtools ntfs-3g fuse3 fdisk python3 coreutils time sleuthkit)
bash "$(dirname "$0")/../scripts/apt-install.sh" "${PKGS[@]}"
