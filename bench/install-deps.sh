#!/usr/bin/env bash
# What the benchmarks need on Debian 12 beyond nothing: the build tools, the image makers and the
# contenders (The Sleuth Kit). Safe to run again.
set -euo pipefail
PKGS=(build-essential cmake g++ ninja-build libcli11-dev nlohmann-json3-dev libbenchmark-dev
      dosfstools mtools ntfs-3g fuse3 fdisk python3 coreutils time sleuthkit)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
