#!/usr/bin/env bash
# Builds the benchmark disk with the real tools and caches it:
#   CACHE/bench-disk.img   MBR disk, about 4 GiB (sparse)
#     partition 1  FAT32, sector 2048, 2 GiB, 4 KiB clusters: 100,000 files in 10,000 folders
#     partition 2  NTFS, sector 4196352, 2 GiB, 4 KiB clusters: 200,000 files in 20,000 folders,
#                  some written in interleaved pieces so that their runs are fragmented
#   A tenth of the files of each volume is deleted (whole folders and single files).
#   CACHE/bench-disk.stamp  the hash of the scripts that made it; a changed script rebuilds.
# With --scale it builds CACHE/bench-disk-scale.img instead, the million-file disk (about 12 GiB,
# sparse): a 6 GiB FAT32 and a 6 GiB NTFS volume, each with 1,000,000 files of up to 4 KiB in
# 100,000 folders (an hour or so to build the first time, most of it in the NTFS fill).
# The FAT volume is filled with mtools from a prepared tree (mcopy -s, then mdel and mdeltree);
# the NTFS volume is made with mkntfs and filled through an ntfs-3g mount, with DOS names set so
# that every name has its Win32 form.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-$here/cache}
mkdir -p "$cache"
FAT_START=2048
FAT_SECTORS=4194304
FAT_FOLDERS=10000 FAT_FILES=100000 NTFS_FOLDERS=20000 NTFS_FILES=200000 MAX_SIZE=32768 FRAGMENT=500
name=bench-disk
if [ "${2:-}" = "--scale" ]; then
  name=bench-disk-scale
  FAT_SECTORS=12582912
  FAT_FOLDERS=100000 FAT_FILES=1000000 NTFS_FOLDERS=100000 NTFS_FILES=1000000 MAX_SIZE=4096 FRAGMENT=0
fi
disk="$cache/$name.img"
stamp="$cache/$name.stamp"
want=$(cat "$here/make_images.sh" "$here/gen_tree.py" | sha256sum | cut -c1-16)
if [ -f "$disk" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
  echo "bench disk cached: $disk" >&2
  exit 0
fi

NTFS_START=$((FAT_START + FAT_SECTORS))
NTFS_SECTORS=$FAT_SECTORS
DISK_SECTORS=$((NTFS_START + NTFS_SECTORS + 2048))
SEED=20240917

work=$(mktemp -d "${TMPDIR:-/tmp}/vesker-bench.XXXXXX")
tree=$(mktemp -d /dev/shm/vesker-bench-tree.XXXXXX 2>/dev/null || mktemp -d "$work/tree.XXXXXX")
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  if mountpoint -q "$mnt" 2>/dev/null; then umount "$mnt" 2>/dev/null || fusermount -u "$mnt" || true; fi
  rm -rf "$work" "$tree"
}
trap cleanup EXIT

rm -f "$disk" "$stamp"
truncate -s $((DISK_SECTORS * 512)) "$disk.part"
printf 'label: dos\nlabel-id: 0x56534b42\nunit: sectors\n\nstart=%s, size=%s, type=c\nstart=%s, size=%s, type=7\n' \
  "$FAT_START" "$FAT_SECTORS" "$NTFS_START" "$NTFS_SECTORS" \
  | sfdisk -q --no-reread --no-tell-kernel "$disk.part" >/dev/null

echo "FAT32: writing the tree" >&2
mkfs.fat -F 32 -i 12345678 -s 8 -n BENCHFAT --offset "$FAT_START" "$disk.part" $((FAT_SECTORS / 2)) >/dev/null
python3 "$here/gen_tree.py" write "$tree" "$FAT_FOLDERS" "$FAT_FILES" "$SEED" --max-size "$MAX_SIZE" > "$work/fat.del"
echo "FAT32: mcopy" >&2
fatimg="$disk.part@@$((FAT_START * 512))"
(cd "$tree" && mcopy -s -Q -i "$fatimg" ./* ::/)
echo "FAT32: deleting a tenth" >&2
grep -P '^deldir\t' "$work/fat.del" | cut -f2 | sed 's|^|::/|' | tr '\n' '\0' | xargs -0 -r -n 200 mdeltree -i "$fatimg"
grep -P '^delfile\t' "$work/fat.del" | cut -f2 | sed 's|^|::/|' | tr '\n' '\0' | xargs -0 -r -n 500 mdel -i "$fatimg"
rm -rf "$tree"/*

echo "NTFS: writing the tree" >&2
vol="$work/ntfs.vol"
truncate -s $((NTFS_SECTORS * 512)) "$vol"
mkntfs -F -Q -q -T -s 512 -c 4096 -p "$NTFS_START" -H 255 -S 63 -L BENCHNTFS "$vol" "$NTFS_SECTORS" >/dev/null 2>&1
ntfs-3g -o big_writes "$vol" "$mnt"
python3 "$here/gen_tree.py" write "$mnt" "$NTFS_FOLDERS" "$NTFS_FILES" "$SEED" --dos-names --fragment "$FRAGMENT" \
  --max-size "$MAX_SIZE" > "$work/ntfs.del"
echo "NTFS: deleting a tenth" >&2
grep -P '^deldir\t' "$work/ntfs.del" | cut -f2 | sed "s|^|$mnt/|" | tr '\n' '\0' | xargs -0 -r rm -rf
grep -P '^delfile\t' "$work/ntfs.del" | cut -f2 | sed "s|^|$mnt/|" | tr '\n' '\0' | xargs -0 -r rm -f
umount "$mnt"
dd if="$vol" of="$disk.part" bs=4M seek=$((NTFS_START * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
rm -f "$vol"

mv "$disk.part" "$disk"
echo "$want" > "$stamp"
echo "bench disk built: $disk" >&2
