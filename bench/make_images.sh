#!/usr/bin/env bash
# Builds the benchmark disk with the real tools and caches it:
#   CACHE/bench-disk.img   MBR disk, about 4 GiB (sparse)
#     partition 1  FAT32, sector 2048, 2 GiB, 4 KiB clusters: 100,000 files in 10,000 folders
#     partition 2  NTFS, sector 4196352, 2 GiB, 4 KiB clusters: 200,000 files in 20,000 folders,
#                  some written in interleaved pieces so that their runs are fragmented
#   A tenth of the files of each volume is deleted (whole folders and single files).
#   CACHE/bench-disk.stamp  the hash of the scripts that made it; a changed script rebuilds.
# The FAT volume is filled with mtools from a prepared tree (mcopy -s, then mdel and mdeltree);
# the NTFS volume is made with mkntfs and filled through an ntfs-3g mount, with DOS names set so
# that every name has its Win32 form.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-$here/cache}
mkdir -p "$cache"
disk="$cache/bench-disk.img"
stamp="$cache/bench-disk.stamp"
want=$(cat "$here/make_images.sh" "$here/gen_tree.py" | sha256sum | cut -c1-16)
if [ -f "$disk" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
  echo "bench disk cached: $disk" >&2
  exit 0
fi

FAT_START=2048
FAT_SECTORS=4194304
NTFS_START=$((FAT_START + FAT_SECTORS))
NTFS_SECTORS=4194304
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
python3 "$here/gen_tree.py" write "$tree" 10000 100000 "$SEED" > "$work/fat.del"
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
python3 "$here/gen_tree.py" write "$mnt" 20000 200000 "$SEED" --dos-names --fragment 500 > "$work/ntfs.del"
echo "NTFS: deleting a tenth" >&2
grep -P '^deldir\t' "$work/ntfs.del" | cut -f2 | sed "s|^|$mnt/|" | tr '\n' '\0' | xargs -0 -r rm -rf
grep -P '^delfile\t' "$work/ntfs.del" | cut -f2 | sed "s|^|$mnt/|" | tr '\n' '\0' | xargs -0 -r rm -f
umount "$mnt"
dd if="$vol" of="$disk.part" bs=4M seek=$((NTFS_START * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
rm -f "$vol"

mv "$disk.part" "$disk"
echo "$want" > "$stamp"
echo "bench disk built: $disk" >&2
