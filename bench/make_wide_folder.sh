#!/usr/bin/env bash
# Builds the disk of the window benchmark's wide folder and caches it:
#   CACHE/wide-folder.img  MBR disk, 1 GiB (sparse), one NTFS partition at 2048 (4 KiB clusters)
#     holding the folder "Wide" with 100,000 files of 1 to 64 bytes, and a small folder beside it.
# The volume is made with mkntfs and filled through an ntfs-3g mount (a FAT folder cannot hold
# that many names). A changed script rebuilds it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=${1:-$here/cache}
mkdir -p "$cache"
disk="$cache/wide-folder.img"
stamp="$cache/wide-folder.stamp"
want=$(sha256sum "$here/make_wide_folder.sh" | cut -c1-16)
if [ -f "$disk" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
  echo "wide-folder disk cached: $disk" >&2
  exit 0
fi
START=2048
SECTORS=2093056
FILES=100000
work=$(mktemp -d "${TMPDIR:-/tmp}/vesker-wide.XXXXXX")
mnt="$work/mnt"
mkdir -p "$mnt"
cleanup() {
  if mountpoint -q "$mnt" 2>/dev/null; then umount "$mnt" 2>/dev/null || fusermount -u "$mnt" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

rm -f "$disk" "$stamp"
truncate -s $(((START + SECTORS) * 512)) "$disk.part"
printf 'label: dos\nlabel-id: 0x56534b57\nunit: sectors\n\nstart=%s, size=%s, type=7\n' "$START" "$SECTORS" |
  sfdisk -q --no-reread --no-tell-kernel "$disk.part" >/dev/null
vol="$work/ntfs.vol"
truncate -s $((SECTORS * 512)) "$vol"
mkntfs -F -Q -q -T -s 512 -c 4096 -p "$START" -H 255 -S 63 -L WIDE "$vol" "$SECTORS" >/dev/null 2>&1
ntfs-3g -o big_writes "$vol" "$mnt"
echo "wide folder: writing $FILES files" >&2
mkdir "$mnt/Wide" "$mnt/Small"
python3 - "$mnt" "$FILES" <<'EOF'
import os, sys
root, files = sys.argv[1], int(sys.argv[2])
ext = ["txt", "doc", "bin", "jpg", "dat"]
for k in range(files):
    with open(os.path.join(root, "Wide", f"Item {k:06d}.{ext[k % 5]}"), "wb") as f:
        f.write(b"x" * (1 + k % 64))
for k in range(10):
    with open(os.path.join(root, "Small", f"Note {k}.txt"), "wb") as f:
        f.write(b"note")
EOF
umount "$mnt"
dd if="$vol" of="$disk.part" bs=4M seek=$((START * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
mv "$disk.part" "$disk"
echo "$want" > "$stamp"
echo "wide-folder disk built: $disk" >&2
