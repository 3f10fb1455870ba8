#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Safe to run again.
set -euo pipefail
PKGS=(build-essential cmake g++ pkg-config ninja-build
      qt6-base-dev libgl-dev libcli11-dev nlohmann-json3-dev libssl-dev
      libgtest-dev libgmock-dev libbenchmark-dev libutf8proc-dev
      dosfstools e2fsprogs mtools ntfs-3g fdisk xz-utils xvfb xauth fuse3 libfuse3-dev faketime adwaita-icon-theme python3
      libewf-dev libvmdk-dev libvhdi-dev libqcow-dev qemu-utils ewf-tools python3-fusepy
      python3-jsonschema sleuthkit
      clang libclang-rt-14-dev llvm-14)
bash "$(dirname "$0")/apt-install.sh" "${PKGS[@]}"
