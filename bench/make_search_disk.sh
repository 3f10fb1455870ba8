#!/usr/bin/env bash
# Builds the disk of the lost-partition search benchmark and caches it:
#   CACHE/search-disk.img  64 GiB, sparse, partitioned by sfdisk's defaults (1 MiB boundaries):
#     1 FAT32 of 1 GiB at 2048, 2 FAT32 of 1 GiB at 16 GiB, 3 FAT32 of 1 GiB at 48 GiB; the MBR
#     is zeroed afterwards, so the tables list nothing and the search has the whole disk to do.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-$here/cache}
mkdir -p "$cache"
disk="$cache/search-disk.img"
stamp="$cache/search-disk.stamp"
want=$(sha256sum "$here/make_search_disk.sh" | cut -c1-16)
if [ -f "$disk" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
  echo "search disk cached: $disk" >&2
  exit 0
fi
rm -f "$disk"
truncate -s 64G "$disk"
printf 'start=2048, size=2097152, type=c\nstart=33554432, size=2097152, type=c\nstart=100663296, size=2097152, type=c\n' |
  sfdisk -q --no-reread --no-tell-kernel "$disk"
for start in 2048 33554432 100663296; do
  mkfs.fat -F 32 --offset "$start" "$disk" 1048576 >/dev/null 2>&1
done
dd if=/dev/zero of="$disk" bs=512 count=1 conv=notrunc status=none
echo "$want" > "$stamp"
