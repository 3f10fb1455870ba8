#!/usr/bin/env python3
"""Lays out the benchmark file tree: folders, files and the lists of what to delete.

  gen_tree.py plan FOLDERS FILES SEED [--max-size B]
                                                  prints the plan (one line per folder or file)
  gen_tree.py write ROOT FOLDERS FILES SEED [--dos-names] [--fragment N] [--max-size B]
                                                  creates it under ROOT, prints the deletions

The tree is three levels deep: 10 top folders, 10 below each, and the rest of the folders spread
over those 100. Every folder holds FILES/FOLDERS files. Sizes are log-uniform between 100 bytes
and 32 KiB (or --max-size, which the million-file disk uses to stay a few GiB), so most files are small and a few fill several clusters; contents come from a seeded
generator, so the same arguments give the same bytes. A tenth of the files are deleted: the
files of every 100th leaf folder with the folder itself, then single files at random until the
tenth is reached.
"""
import math
import os
import random
import sys


def plan(folders, files, seed, max_size=32768):
    rng = random.Random(seed)
    dirs = []  # (path, short name, parent index or -1)
    for t in range(10):
        dirs.append((f"Project {t:02d} archive", f"PRJ{t:02d}", -1))
    for t in range(10):
        for s in range(10):
            dirs.append((f"{dirs[t][0]}/Section {s:02d} notes", f"SEC{s:02d}", t))
    mids = list(range(10, 110))
    leaf = 0
    while len(dirs) < folders:
        p = mids[leaf % 100]
        n = leaf // 100
        dirs.append((f"{dirs[p][0]}/Folder {leaf:05d} data", f"FLD{leaf:05d}", p))
        leaf += 1
    per = files // len(dirs)
    out_files = []  # (path, short, size, folder index)
    ext = ["txt", "doc", "bin", "jpg", "dat"]
    k = 0
    for i, (dpath, _, _) in enumerate(dirs):
        for j in range(per):
            e = ext[k % len(ext)]
            size = int(math.exp(rng.uniform(math.log(100), math.log(max_size))))
            out_files.append((f"{dpath}/Document {k:06d} copy.{e}", f"D{k:06d}.{e.upper()}", size, i))
            k += 1
    # Deletions: whole leaf folders first (every 100th leaf), then single files.
    del_dirs = [i for i in range(110, len(dirs)) if (i - 110) % 100 == 50]
    gone = set(del_dirs)
    del_files = []
    target = len(out_files) // 10
    count = sum(1 for f in out_files if f[3] in gone)
    candidates = [n for n, f in enumerate(out_files) if f[3] not in gone]
    rng.shuffle(candidates)
    for n in candidates:
        if count >= target:
            break
        del_files.append(n)
        count += 1
    del_files.sort()
    return dirs, out_files, del_dirs, del_files


def content(seed, k, size):
    return random.Random(seed * 1000003 + k).randbytes(size)


def main():
    cmd = sys.argv[1]
    if cmd == "write":
        root, folders, files, seed = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
        rest = sys.argv[6:]
        max_size = int(rest[rest.index("--max-size") + 1]) if "--max-size" in rest else 32768
        dos = "--dos-names" in rest
        fragment = int(rest[rest.index("--fragment") + 1]) if "--fragment" in rest else 0
        dirs, out_files, del_dirs, del_files = plan(folders, files, seed, max_size)
        for dpath, short, _ in dirs:
            full = os.path.join(root, dpath)
            os.mkdir(full)
            if dos:
                os.setxattr(full, "system.ntfs_dos_name", short.encode())
        # The first FRAGMENT pairs of files are written in alternating 4 KiB pieces, each piece
        # flushed, so the allocator interleaves their clusters.
        frag = set()
        pairs = []
        for n in range(0, len(out_files) - 1, 2):
            if len(pairs) >= fragment:
                break
            a, b = out_files[n], out_files[n + 1]
            if a[2] > 12288 and b[2] > 12288:
                pairs.append((n, n + 1))
                frag.update((n, n + 1))
        for na, nb in pairs:
            fa = open(os.path.join(root, out_files[na][0]), "wb")
            fb = open(os.path.join(root, out_files[nb][0]), "wb")
            da, db = content(seed, na, out_files[na][2]), content(seed, nb, out_files[nb][2])
            pos = 0
            while pos < max(len(da), len(db)):
                for f, d in ((fa, da), (fb, db)):
                    if pos < len(d):
                        f.write(d[pos:pos + 4096])
                        f.flush()
                        os.fsync(f.fileno())
                pos += 4096
            fa.close()
            fb.close()
        # The DOS name goes in before the data, as a system that makes both names at once would
        # have it: added afterwards to a full record, it pushes the names into a second record.
        for n, (path, short, size, _) in enumerate(out_files):
            full = os.path.join(root, path)
            if n in frag:
                if dos:
                    os.setxattr(full, "system.ntfs_dos_name", short.encode())
                continue
            with open(full, "wb") as f:
                if dos:
                    os.setxattr(full, "system.ntfs_dos_name", short.encode())
                f.write(content(seed, n, size))
        print(f"# fragmented {len(frag)}")
        for i in del_dirs:
            print(f"deldir\t{dirs[i][0]}")
        for n in del_files:
            print(f"delfile\t{out_files[n][0]}")
    elif cmd == "plan":
        folders, files, seed = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
        rest = sys.argv[5:]
        max_size = int(rest[rest.index("--max-size") + 1]) if "--max-size" in rest else 32768
        dirs, out_files, del_dirs, del_files = plan(folders, files, seed, max_size)
        for d in dirs:
            print(f"folder\t{d[0]}")
        for f in out_files:
            print(f"file\t{f[0]}\t{f[2]}")
        print(f"# deleted folders {len(del_dirs)} files {len(del_files)}")


if __name__ == "__main__":
    main()
