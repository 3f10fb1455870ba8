#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Safe to run again.
set -euo pipefail
PKGS=(build-essential cmake g++ pkg-config ninja-build
      qt6-base-dev libgl-dev libcli11-dev nlohmann-json3-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      dosfstools mtools ntfs-3g sleuthkit fdisk xz-utils xvfb xauth fuse3 faketime adwaita-icon-theme python3
      clang libclang-rt-14-dev llvm-14)
bash "$(dirname "$0")/apt-install.sh" "${PKGS[@]}"
