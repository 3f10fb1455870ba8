#!/usr/bin/env bash
# Builds the bundled demo disk: a 200 MiB MBR disk image made with the real tools
# (sfdisk, mkfs.fat, mtools, mkntfs, ntfs-3g through FUSE), and a manifest of what was
# written beside it (OUT_IMAGE without ".img" + ".manifest.json").
#
#   row  table  type  fs     start    sectors  cluster
#   1    MBR    0x06  FAT16      63    112392  2 KiB
#   2    MBR    0x0C  FAT32  112455    128520  512 B
#   -    MBR    0x0F  extended 240975  160650
#   3    EBR    0x07  NTFS   241038    112392  4 KiB
#   4    EBR    0x06  FAT16  353493     48132  1 KiB
#
# The volumes lie on the 255 x 63 cylinder grid (16065 sectors a cylinder), as disks
# partitioned by the older tools do.
#
# Every volume holds nested folders, files with long and short names (text, pictures, a
# document, a file of a few megabytes), deleted files and a deleted folder with files in it.
# Deletions come last on each volume so that the deleted clusters and MFT records stay as
# they were. Content, volume serials, times and the disk id are fixed, so two runs give the
# same bytes (the clock is frozen with libfaketime for mkntfs and ntfs-3g, and with
# SOURCE_DATE_EPOCH for mtools).
#
# Needs root (FUSE mount) and: fdisk dosfstools mtools ntfs-3g faketime python3 xz-utils.
#
# Refresh the committed copy:
#   bash demo/make_demo_disk.sh --xz demo/demo-disk.img
# writes demo/demo-disk.img, demo/demo-disk.img.xz and demo/demo-disk.manifest.json.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

compress=0
if [ "${1:-}" = "--xz" ]; then compress=1; shift; fi
if [ $# -ne 1 ]; then
  echo "usage: $0 [--xz] OUT_IMAGE" >&2
  exit 2
fi
out=$1
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: must run as root (the NTFS volume is filled through a FUSE mount)" >&2
  exit 1
fi

bash "$here/../scripts/apt-install.sh" fdisk dosfstools mtools ntfs-3g faketime python3 xz-utils

python3 "$here/demo_disk.py" "$out"

if [ "$compress" -eq 1 ]; then
  xz -9 -T1 -k -f "$out"
  du -h "$out.xz"
fi
