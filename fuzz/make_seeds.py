#!/usr/bin/env python3
"""Cuts fuzz seeds out of fixture images (fuzz/make_corpus.sh runs it for every target).

  make_seeds.py disk IMAGE OUT [--all] [--max-sectors N]
      A whole-disk seed (the sparse sector map of fuzz/fuzz_disk.h). By default only what the
      engines parse is kept: the first 64 sectors (MBR, GPT), sectors with the boot signature
      (boot sectors, EBRs), FAT sectors, FAT directory sectors, MFT records in use and index
      blocks; --all keeps every non-zero sector.
  make_seeds.py fatdirs IMAGE PREFIX [--max N]     FAT directory sectors, one file each
  make_seeds.py ntfs IMAGE PREFIX [--max N]        MFT records in use (1,024 bytes) and index
                                                   blocks, one file each
  make_seeds.py runs IMAGE PREFIX [--max N]        records with a non-resident $DATA, prefixed
                                                   for fuzz_run_lists (base, cluster size, offset)
  make_seeds.py gpt IMAGE OUT                      header sector and entry array for fuzz_gpt
"""
import struct
import sys

SECTOR = 512
MAX_DISK = 0xFFFF  # fuzz_disk.h holds fewer than 2^16 sectors


def sectors_of(data):
    return len(data) // SECTOR


def sector(data, lba):
    return data[lba * SECTOR:(lba + 1) * SECTOR]


def is_boot_signed(s):
    return s[510:512] == b"\x55\xaa"


def is_fat_directory(s):
    if s[0:2] == b". " and s[32:34] == b"..":
        return True
    used = [s[i:i + 32] for i in range(0, SECTOR, 32) if s[i] != 0]
    if not used:
        return False
    for e in used:
        if e[11] == 0x0F:
            continue
        if e[11] & 0xC0 or not all(32 <= c < 127 or c == 0xE5 for c in e[:11]):
            return False
    return True


def is_fat_table(s):
    return s[0] in (0xF0, 0xF8) and s[1] == 0xFF and s[2] == 0xFF


def metadata_sectors(data):
    """Sector numbers worth keeping, in disk order."""
    keep = []
    total = sectors_of(data)
    lba = 0
    in_fat = False
    while lba < total:
        s = sector(data, lba)
        if not any(s):
            in_fat = False
            lba += 1
            continue
        if s[0:4] == b"FILE":
            in_fat = False
            if s[0x16] & 1:
                keep += [lba, lba + 1]
            lba += 2
            continue
        if s[0:4] == b"INDX":
            in_fat = False
            count = struct.unpack_from("<H", s, 6)[0]
            blocks = max(1, count - 1)
            keep += range(lba, min(total, lba + blocks))
            lba += blocks
            continue
        if is_fat_table(s):
            in_fat = True
        if lba < 64 or is_boot_signed(s) or in_fat or is_fat_directory(s):
            keep.append(lba)
        lba += 1
    return keep


def write_disk(data, keep, out):
    keep = [k for k in keep if k < MAX_DISK]
    with open(out, "wb") as f:
        # A larger image is cut: reads past the cut fail, as at the end of a real disk.
        f.write(struct.pack("<I", min(sectors_of(data), MAX_DISK)))
        for k in keep:
            f.write(struct.pack("<I", k))
            f.write(sector(data, k))
    print(f"{out}: {len(keep)} sectors")


def records_in_use(data):
    for lba in range(sectors_of(data) - 1):
        s = sector(data, lba)
        if s[0:4] == b"FILE" and s[0x16] & 1:
            yield lba, data[lba * SECTOR:lba * SECTOR + 1024]


def index_blocks(data):
    for lba in range(sectors_of(data)):
        s = sector(data, lba)
        if s[0:4] == b"INDX":
            size = struct.unpack_from("<I", s, 0x1C)[0] + 24
            yield lba, data[lba * SECTOR:lba * SECTOR + size]


def nonresident_data_runs(record):
    """Offset of the run list of the record's unnamed non-resident $DATA, or None."""
    off = struct.unpack_from("<H", record, 0x14)[0]
    while off + 16 <= len(record):
        atype, length = struct.unpack_from("<II", record, off)
        if atype in (0, 0xFFFFFFFF) or length == 0:
            return None
        if atype == 0x80 and record[off + 9] == 0 and record[off + 8] == 1:
            return off
        off += length
    return None


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    opts = {a: args[i + 1] for i, a in enumerate(args) if a in ("--max", "--max-sectors")}
    paths = [a for i, a in enumerate(args) if not a.startswith("--") and (i == 0 or args[i - 1] not in opts)]
    data = open(paths[0], "rb").read()
    limit = int(opts.get("--max", opts.get("--max-sectors", 1 << 30)))
    if cmd == "disk":
        if "--all" in args:
            keep = [k for k in range(sectors_of(data)) if any(sector(data, k))]
        else:
            keep = metadata_sectors(data)
        write_disk(data, keep[:limit], paths[1])
    elif cmd == "fatdirs":
        n = 0
        for lba in range(sectors_of(data)):
            s = sector(data, lba)
            if n < limit and any(s) and not is_boot_signed(s) and is_fat_directory(s):
                open(f"{paths[1]}{n}.bin", "wb").write(s)
                n += 1
        print(f"{paths[1]}*: {n} directory sectors")
    elif cmd == "ntfs":
        n = 0
        for _, rec in records_in_use(data):
            if n < limit:
                open(f"{paths[1]}rec{n}.bin", "wb").write(rec)
                n += 1
        m = 0
        for _, block in index_blocks(data):
            if m < max(1, limit // 4):
                open(f"{paths[1]}indx{m}.bin", "wb").write(block)
                m += 1
        print(f"{paths[1]}*: {n} records, {m} index blocks")
    elif cmd == "runs":
        n = 0
        for _, rec in records_in_use(data):
            attr = nonresident_data_runs(rec)
            if attr is None or n >= limit:
                continue
            # fuzz_run_lists: cluster base 63, 8 sectors per cluster (code 3), the attribute's
            # offset (the file writer's view; the MFT decoder starts at the same place).
            prefix = struct.pack("<I", 63)[:3] + bytes([3]) + struct.pack("<H", attr)
            open(f"{paths[1]}{n}.bin", "wb").write(prefix + rec)
            n += 1
        print(f"{paths[1]}*: {n} records with runs")
    elif cmd == "gpt":
        header = sector(data, 1)
        count, size = struct.unpack_from("<II", header, 80)
        entries_lba = struct.unpack_from("<Q", header, 72)[0]
        entries = data[entries_lba * SECTOR:entries_lba * SECTOR + count * size]
        open(paths[1], "wb").write(b"\x00" + header + entries)
        print(f"{paths[1]}: {count} entries of {size} bytes")
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
