#!/usr/bin/env bash
# Rebuilds the committed seed corpora of the fuzz targets from the fixture images (built by
# tests/fixtures/build_all.sh). Usage: fuzz/make_corpus.sh [FIXTURE_DIR]
# The seeds are kept small (tens of KB per target) by cutting out only the structures parsed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fx=${1:-$here/../build/fixtures}
seeds="python3 $here/make_seeds.py"
c=$here/corpus
for t in partition_table gpt volume_params fat_directory fat_mount ntfs_record run_lists ntfs_mount sweep \
         index_block recovery; do
  rm -rf "${c:?}/$t"
  mkdir -p "$c/$t"
done
for img in pt_basic pt_strings pt_types pt_many sf_fat16 gpt_basic; do
  $seeds disk "$fx/$img.img" "$c/partition_table/$img.bin"
done
$seeds gpt "$fx/gpt_basic.img" "$c/gpt/gpt_basic.bin"
$seeds disk "$fx/fat16_s4.img" "$c/volume_params/fat16_s4.bin" --all
$seeds disk "$fx/fat32_s1.img" "$c/volume_params/fat32_s1.bin" --all
$seeds disk "$fx/sf_ntfs.img" "$c/volume_params/sf_ntfs.bin" --max-sectors 8
$seeds disk "$fx/sweep_fat16_noboot.img" "$c/volume_params/fat16_noboot.bin" --all
$seeds fatdirs "$fx/fat16_s4.img" "$c/fat_directory/fat16_s4_" --max 6
$seeds fatdirs "$fx/rec_fat16.img" "$c/fat_directory/rec_fat16_" --max 4
$seeds disk "$fx/fat16_s4.img" "$c/fat_mount/fat16_s4.bin" --all
$seeds disk "$fx/fat32_s1.img" "$c/fat_mount/fat32_s1.bin" --all
$seeds disk "$fx/rec_fat16.img" "$c/fat_mount/rec_fat16.bin"
$seeds ntfs "$fx/ntfs_spc1.img" "$c/ntfs_record/spc1_" --max 12
rm -f "$c"/ntfs_record/*indx*  # a record is 1,024 bytes; index blocks go to index_block
$seeds runs "$fx/ntfs_std.img" "$c/run_lists/std_" --max 8
$seeds disk "$fx/ntfs_spc1.img" "$c/ntfs_mount/ntfs_spc1.bin"
$seeds disk "$fx/sweep_fat16_noboot.img" "$c/sweep/fat16_noboot.bin" --all
$seeds disk "$fx/sweep_fat32_noboot.img" "$c/sweep/fat32_noboot.bin" --all
$seeds disk "$fx/sweep_fat_reformat.img" "$c/sweep/fat_reformat.bin" --max-sectors 40
$seeds disk "$fx/ntfs_spc1.img" "$c/sweep/ntfs_spc1.bin"
$seeds ntfs "$fx/ntfs_spc1.img" "$c/index_block/spc1_" --max 8
$seeds disk "$fx/fat16_s4.img" "$c/recovery/fat16_s4.bin" --all
$seeds disk "$fx/ntfs_spc1.img" "$c/recovery/ntfs_spc1.bin"
for d in "$c"/*; do echo "$(basename "$d"): $(cat "$d"/* | wc -c) bytes"; done
