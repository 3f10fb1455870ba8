#!/usr/bin/env python3
"""Runs the benchmark workloads on the cached bench disk and prints medians and ratios.

Every workload has a few contenders that run in one process tree, alternating: one warm-up run
each (so that the image sits in the page cache for all of them), then RUNS rounds in which each
contender runs once, the order turning by one every round. Wall time is measured around the
child; peak resident memory comes from the child's own rusage (wait4).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

FAT_START, FAT_SECTORS = 2048, 4194304
NTFS_START, NTFS_SECTORS = FAT_START + FAT_SECTORS, 4194304
VOLUMES = [  # (label, partition row, fs, start, sectors)
    ("FAT32", 1, "FAT32", FAT_START, FAT_SECTORS),
    ("NTFS", 2, "NTFS", NTFS_START, NTFS_SECTORS),
]


RSS_FILE = os.path.join(tempfile.gettempdir(), f"vesker-bench-rss.{os.getpid()}")


def run_once(argv, stdout_path=None, before=None):
    """Runs argv once; returns (seconds, peak RSS bytes, exit code).

    The peak comes from GNU time around the program: a child forked straight from this process
    would inherit this process's own high-water mark in its rusage."""
    if before:
        before()
    out = open(stdout_path or os.devnull, "wb")
    t0 = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", RSS_FILE] + argv, stdout=out,
                       stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    t1 = time.perf_counter()
    out.close()
    try:
        rss = int(open(RSS_FILE).read().split()[-1]) * 1024
    except (OSError, ValueError, IndexError):
        rss = 0
    return t1 - t0, rss, p.returncode


class Contender:
    def __init__(self, name, argv, before=None, note=""):
        self.name, self.argv, self.before, self.note = name, argv, before, note
        self.times, self.rss, self.rc = [], [], None

    def median(self):
        return statistics.median(self.times) if self.times else None


def measure(contenders, runs):
    for c in contenders:  # warm-up
        _, _, c.rc = run_once(c.argv, before=c.before)
    order = list(contenders)
    for r in range(runs):
        for c in order:
            t, rss, rc = run_once(c.argv, before=c.before)
            c.times.append(t)
            c.rss.append(rss)
            c.rc = rc if c.rc in (None, 0) else c.rc
        order = order[1:] + order[:1]


def fresh_dir(path):
    def f():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return f


def dir_bytes(path):
    total = files = 0
    for root, _, names in os.walk(path):
        for n in names:
            try:
                total += os.lstat(os.path.join(root, n)).st_size
                files += 1
            except OSError:
                pass
    return total, files


def fmt_s(x):
    return "-" if x is None else f"{x:8.3f}"


def search_windows(sectors):
    """The sector windows the lost-partition search reads on a disk of that many sectors, as
    (first sector, count): every cylinder of 255 x 63 from the sector before its base to 12
    sectors past its second track, and every 1 MiB boundary from the sector before it to 12 past
    it (where no cylinder window holds it). Returns (windows, bytes)."""
    windows = []
    cyl = 255 * 63
    for i in range(sectors // cyl):
        base = i * cyl
        first = max(base - 1, 0)
        windows.append((first, base + 63 + 13 - first))
    covered = {w[0] // 2048 for w in windows}
    for p in range(2048, sectors, 2048):
        if (p - 1) // 2048 not in covered or (p - 1) % 2048 > 256:
            windows.append((p - 1, 14))
    windows.sort()
    return windows, sum(n for _, n in windows) * 512


def read_search_sectors(path):
    """Reads exactly the search's windows with pread, one transfer each: what the disk has to give."""
    fd = os.open(path, os.O_RDONLY)
    try:
        windows, _ = search_windows(os.fstat(fd).st_size // 512)
        for first, count in windows:
            os.pread(fd, count * 512, first * 512)
    finally:
        os.close(fd)
    return 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--read-search-sectors":
        return read_search_sectors(sys.argv[2])
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cli", default=os.path.join(here, "..", "build-bench", "vesker-cli"))
    ap.add_argument("--disk", default=os.path.join(here, "cache", "bench-disk.img"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="scan,sweep,recover,search",
                    help="comma-separated: scan, sweep, recover, search")
    ap.add_argument("--search-disk", default=os.path.join(here, "cache", "search-disk.img"))
    ap.add_argument("--volumes", default="FAT32,NTFS")
    ap.add_argument("--out", default=None, help="scratch folder for recovered files (default: under /dev/shm)")
    ap.add_argument("--json", default=os.path.join(here, "cache", "results.json"))
    a = ap.parse_args()
    cli, disk = os.path.abspath(a.cli), os.path.abspath(a.disk)
    only = set(a.only.split(","))
    scratch_parent = a.out or ("/dev/shm" if os.path.isdir("/dev/shm") else tempfile.gettempdir())
    scratch = tempfile.mkdtemp(prefix="vesker-bench-", dir=scratch_parent)
    rows = []  # dicts for the table

    def row(workload, c, ref=None, goal=None, extra=""):
        m = c.median()
        ratio = None
        if ref is not None and ref.median() and m is not None:
            ratio = m / ref.median()
        rows.append({"workload": workload, "contender": c.name, "median_s": m, "runs": len(c.times),
                     "ratio": ratio, "vs": ref.name if ref else "", "goal": goal or "", "rc": c.rc,
                     "peak_rss": max(c.rss) if c.rss else None, "extra": extra})
        return ratio

    try:
        for label, part, fs, start, sectors in VOLUMES:
            if label not in a.volumes.split(","):
                continue
            nbytes = sectors * 512
            if "scan" in only:
                ours = Contender("vesker-cli scan --json", [cli, "scan", disk, "--partition", str(part), "--json"])
                fls = Contender("fls -r -p", ["fls", "-r", "-p", "-o", str(start), disk])
                measure([ours, fls], a.runs)
                # Entry counts, outside the timed runs.
                listing = os.path.join(scratch, "scan.json")
                run_once(ours.argv, listing)
                try:
                    doc = json.load(open(listing))
                    entries = int(doc.get("folders", 0)) + int(doc.get("files", 0))
                    listed = len(doc.get("entries", []))
                except (ValueError, OSError):
                    entries = listed = 0
                fls_out = os.path.join(scratch, "fls.txt")
                run_once(fls.argv, fls_out)
                fls_lines = sum(1 for _ in open(fls_out, "rb"))
                per = f"{max(ours.rss) / entries:.0f} B/entry" if entries and ours.rss else "-"
                fper = f"{max(fls.rss) / fls_lines:.0f} B/entry" if fls_lines and fls.rss else "-"
                row(f"scan {label}", ours, fls, "<= 0.50", f"{entries} entries ({listed} listed), {per}")
                row(f"scan {label}", fls, extra=f"{fls_lines} lines, {fper}")
                os.remove(listing)
                os.remove(fls_out)
            if "sweep" in only:
                end = start + sectors  # the end is exclusive: the range is end - start sectors
                ours = Contender("vesker-cli sweep", [cli, "sweep", disk, "--fs", fs, "--start", str(start),
                                                      "--end", str(end), "--json"])
                dd = Contender("dd bs=128K (source speed)",
                               ["dd", f"if={disk}", "of=/dev/null", "bs=128K", "iflag=skip_bytes,count_bytes",
                                f"skip={start * 512}", f"count={nbytes}", "status=none"])
                measure([ours, dd], a.runs)
                mib = nbytes / 2**20
                r = row(f"sweep {label}", ours, dd, "<= 1.25 (>= 0.8x speed)",
                        f"{mib / ours.median():.0f} MiB/s" if ours.median() else "")
                row(f"sweep {label}", dd, extra=f"{mib / dd.median():.0f} MiB/s" if dd.median() else "")
            if "recover" in only:
                out_ours = os.path.join(scratch, "ours")
                out_tsk = os.path.join(scratch, "tsk")
                out_cat = os.path.join(scratch, "cat")
                ours = Contender("vesker-cli recover --all", [cli, "recover", disk, "--partition", str(part),
                                                             "--to", out_ours, "--all", "--deleted", "exclude"],
                                fresh_dir(out_ours))
                tsk = Contender("tsk_recover -a", ["tsk_recover", "-a", "-o", str(start), disk, out_tsk],
                                fresh_dir(out_tsk))
                # The bytes our run writes, to size the copy that bounds it.
                run_once(ours.argv, before=ours.before)
                got, files = dir_bytes(out_ours)
                cat = Contender(f"dd copy of the {got / 2**20:.0f} MiB recovered",
                                ["dd", f"if={disk}", f"of={os.path.join(out_cat, 'blob')}", "bs=128K",
                                 "iflag=skip_bytes,count_bytes", f"skip={start * 512}", f"count={max(got, 1)}",
                                 "status=none"], fresh_dir(out_cat))
                measure([ours, tsk, cat], a.runs)
                tgot, tfiles = dir_bytes(out_tsk)
                row(f"recover {label}", ours, tsk, "<= 0.50", f"{files} files, {got / 2**20:.0f} MiB")
                rows[-1]["ratio2"] = ours.median() / cat.median() if ours.median() and cat.median() else None
                row(f"recover {label}", tsk, extra=f"{tfiles} files, {tgot / 2**20:.0f} MiB")
                row(f"recover {label}", cat, extra="")
                for d in (out_ours, out_tsk, out_cat):
                    shutil.rmtree(d, ignore_errors=True)
        if "search" in only and os.path.exists(a.search_disk):
            search_disk = os.path.abspath(a.search_disk)
            ours = Contender("vesker-cli partitions --search", [cli, "partitions", "--search", search_disk])
            reader = Contender("raw read of the same sectors",
                               [sys.executable, os.path.abspath(__file__), "--read-search-sectors", search_disk])
            measure([ours, reader], a.runs)
            windows, nbytes = search_windows(os.path.getsize(search_disk) // 512)
            row("search 64 GiB", ours, reader, "<= 1.50",
                f"{len(windows)} windows, {nbytes / 2**20:.0f} MiB looked at")
            row("search 64 GiB", reader)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if os.path.exists(RSS_FILE):
            os.remove(RSS_FILE)

    print()
    print(f"Bench disk: {disk}  runs: {a.runs} (+1 warm-up each), medians of wall time")
    head = f"{'workload':<16} {'contender':<34} {'median s':>9} {'peak RSS':>10} {'ratio':>7}  {'goal':<24} notes"
    print(head)
    print("-" * len(head))
    for r in rows:
        rss = f"{r['peak_rss'] / 2**20:7.1f} MiB" if r["peak_rss"] else "-"
        ratio = f"{r['ratio']:7.2f}" if r["ratio"] is not None else ""
        note = r["extra"]
        if r.get("ratio2") is not None:
            note += f"; {r['ratio2']:.2f} x the copy (goal <= 2.00)"
        if r["rc"] not in (0, None):
            note += f" [exit {r['rc']}]"
        print(f"{r['workload']:<16} {r['contender']:<34} {fmt_s(r['median_s']):>9} {rss:>10} {ratio:>7}  "
              f"{r['goal']:<24} {note}")
    print("ratio = median of vesker-cli / median of the contender below it in the same workload")
    if a.json:
        os.makedirs(os.path.dirname(a.json), exist_ok=True)
        with open(a.json, "w") as f:
            json.dump(rows, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
