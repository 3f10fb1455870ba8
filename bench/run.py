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

def volumes(sectors):
    """The bench disks' layout (make_images.sh): FAT32 at 2048, NTFS right after it, same size."""
    fat_start = 2048
    return [  # (label, partition row, fs, start, sectors)
        ("FAT32", 1, "FAT32", fat_start, sectors),
        ("NTFS", 2, "NTFS", fat_start + sectors, sectors),
    ]


DISKS = {"base": 4194304, "scale": 12582912}  # sectors per volume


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


def mem_available():
    """MemAvailable of /proc/meminfo in bytes (tmpfs pages are memory); large when unknown."""
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    except (OSError, ValueError):
        pass
    return 1 << 62


def fmt_s(x):
    return "-" if x is None else f"{x:8.3f}"


def bench_disk(cli, disk, vols, a, only, scratch, rows, tag=""):
    """Runs the workloads on one disk; returns {(workload, label): (median s, entries, peak RSS)}."""
    per_entry = {}

    def row(workload, c, ref=None, goal=None, extra=""):
        m = c.median()
        ratio = None
        if ref is not None and ref.median() and m is not None:
            ratio = m / ref.median()
        rows.append({"workload": workload + tag, "contender": c.name, "median_s": m, "runs": len(c.times),
                     "ratio": ratio, "vs": ref.name if ref else "", "goal": goal or "", "rc": c.rc,
                     "peak_rss": max(c.rss) if c.rss else None, "extra": extra})
        return ratio

    for label, part, fs, start, sectors in vols:
        if label not in a.volumes.split(","):
            continue
        nbytes = sectors * 512
        entries = 0
        if "scan" in only or "sweep" in only:
            ours = Contender("vesker-cli scan --json", [cli, "scan", disk, "--partition", str(part), "--json"])
            # Entry counts, outside the timed runs.
            listing = os.path.join(scratch, "scan.json")
            run_once(ours.argv, listing)
            try:
                doc = json.load(open(listing))
                entries = int(doc.get("folders", 0)) + int(doc.get("files", 0))
                listed = len(doc.get("entries", []))
            except (ValueError, OSError):
                entries = listed = 0
            os.remove(listing)
        if "scan" in only:
            fls = Contender("fls -r -p", ["fls", "-r", "-p", "-o", str(start), disk])
            measure([ours, fls], a.runs)
            fls_out = os.path.join(scratch, "fls.txt")
            run_once(fls.argv, fls_out)
            fls_lines = sum(1 for _ in open(fls_out, "rb"))
            per = f"{max(ours.rss) / entries:.0f} B/entry" if entries and ours.rss else "-"
            fper = f"{max(fls.rss) / fls_lines:.0f} B/entry" if fls_lines and fls.rss else "-"
            row(f"scan {label}", ours, fls, "<= 0.50", f"{entries} entries ({listed} listed), {per} (goal <= 200)")
            row(f"scan {label}", fls, extra=f"{fls_lines} lines, {fper}")
            per_entry[("scan", label)] = (ours.median(), entries, max(ours.rss) if ours.rss else 0)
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
            row(f"sweep {label}", ours, dd, "<= 1.11 (>= 0.9x speed)",
                f"{mib / ours.median():.0f} MiB/s" if ours.median() else "")
            row(f"sweep {label}", dd, extra=f"{mib / dd.median():.0f} MiB/s" if dd.median() else "")
            per_entry[("sweep", label)] = (ours.median(), entries, max(ours.rss) if ours.rss else 0)
        if "recover" in only:
            out_ours = os.path.join(scratch, "ours")
            out_tsk = os.path.join(scratch, "tsk")
            out_cat = os.path.join(scratch, "cat")
            out_cp = os.path.join(scratch, "cp")
            tree = os.path.join(scratch, "tree")
            ours = Contender("vesker-cli recover --all", [cli, "recover", disk, "--partition", str(part),
                                                         "--to", out_ours, "--all", "--deleted", "exclude"],
                            fresh_dir(out_ours))
            tsk = Contender("tsk_recover -a", ["tsk_recover", "-a", "-o", str(start), disk, out_tsk],
                            fresh_dir(out_tsk))
            # The bytes and files our run writes, to size the copy that bounds it and to lay out the
            # tree that cp -a copies: creating the same files is what the destination needs at least.
            run_once(ours.argv, before=ours.before)
            got, files = dir_bytes(out_ours)
            shutil.rmtree(tree, ignore_errors=True)
            shutil.copytree(out_ours, tree, symlinks=True)
            cat = Contender(f"dd copy of the {got / 2**20:.0f} MiB recovered",
                            ["dd", f"if={disk}", f"of={os.path.join(out_cat, 'blob')}", "bs=128K",
                             "iflag=skip_bytes,count_bytes", f"skip={start * 512}", f"count={max(got, 1)}",
                             "status=none"], fresh_dir(out_cat))
            cp = Contender("cp -a of the same tree (tmpfs)", ["cp", "-a", tree, os.path.join(out_cp, "t")],
                           fresh_dir(out_cp))
            measure([ours, tsk, cp, cat], a.runs)
            tgot, tfiles = dir_bytes(out_tsk)
            row(f"recover {label}", ours, tsk, "<= 0.50", f"{files} files, {got / 2**20:.0f} MiB")
            rows[-1]["ratio2"] = ours.median() / cp.median() if ours.median() and cp.median() else None
            rows[-1]["ratio3"] = ours.median() / cat.median() if ours.median() and cat.median() else None
            row(f"recover {label}", tsk, extra=f"{tfiles} files, {tgot / 2**20:.0f} MiB")
            row(f"recover {label}", cp, extra="")
            row(f"recover {label}", cat, extra="")
            per_entry[("recover", label)] = (ours.median(), files, max(ours.rss) if ours.rss else 0)
            for d in (out_ours, out_tsk, out_cat, out_cp, tree):
                shutil.rmtree(d, ignore_errors=True)
    return per_entry
# The window workload's volumes: (workload label, disk option, partition row, the partition
# tree's label for it). The bench disk's NTFS volume, and the disk of one folder of 100,000 files.
WINDOW_VOLUMES = [("NTFS", "disk", 2, "Partition 2 - NTFS"), ("wide folder", "wide_disk", 1, "Partition 1 - NTFS")]


def bench_window(cli, a, rows):
    """The window (vesker_window_bench) against vesker-cli scan --json on the same volume: the
    standard scan from Next to the explorer with the root listed, then the largest folder opened."""
    for label, disk_opt, part, tree_label in WINDOW_VOLUMES:
        disk = os.path.abspath(getattr(a, disk_opt))
        if not os.path.exists(disk):
            continue
        ours = Contender("vesker-cli scan --json", [cli, "scan", disk, "--partition", str(part), "--json"])
        measure([ours], a.runs)
        p = subprocess.run([a.window_bench, disk, tree_label, "--runs", str(a.runs)], stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            doc = json.loads(p.stdout.decode().strip().splitlines()[-1])
        except (ValueError, IndexError):
            doc = {}
        scan, folder = doc.get("scan_s"), doc.get("folder_s")
        ratio = scan / ours.median() if scan is not None and ours.median() else None
        rows.append({"workload": f"window {label}", "contender": "window: Next to the explorer", "median_s": scan,
                     "runs": len(doc.get("runs", [])), "ratio": ratio, "vs": ours.name, "goal": "<= 1.50",
                     "rc": p.returncode, "peak_rss": None,
                     "extra": f"{doc.get('entries', 0)} entries, root {doc.get('root_rows', 0)} rows"})
        rows.append({"workload": f"window {label}", "contender": ours.name, "median_s": ours.median(),
                     "runs": len(ours.times), "ratio": None, "vs": "", "goal": "", "rc": ours.rc,
                     "peak_rss": max(ours.rss) if ours.rss else None, "extra": ""})
        met = "met" if folder is not None and folder < 0.5 else "not met"
        rows.append({"workload": f"window {label}", "contender": "window: open the largest folder", "median_s": folder,
                     "runs": len(doc.get("runs", [])), "ratio": None, "vs": "", "goal": "< 0.50 s",
                     "rc": p.returncode, "peak_rss": None,
                     "extra": f"'{doc.get('folder', '')}', {doc.get('folder_rows', 0)} rows ({met})"})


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
    ap.add_argument("--scale-disk", default=None,
                    help="the million-file disk (make_images.sh --scale): also run there and compare per entry")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--only", default="scan,sweep,recover,search,window",
                    help="comma-separated: scan, sweep, recover, search, window")
    ap.add_argument("--window-bench", default=None, help="vesker_window_bench, for the window workload")
    ap.add_argument("--wide-disk", default=os.path.join(here, "cache", "wide-folder.img"))
    ap.add_argument("--search-disk", default=os.path.join(here, "cache", "search-disk.img"))
    ap.add_argument("--volumes", default="FAT32,NTFS")
    ap.add_argument("--out", default=None, help="scratch folder for recovered files (default: under /dev/shm)")
    ap.add_argument("--json", default=os.path.join(here, "cache", "results.json"))
    a = ap.parse_args()
    cli, disk = os.path.abspath(a.cli), os.path.abspath(a.disk)
    only = set(a.only.split(","))
    scratch_parent = a.out or ("/dev/shm" if os.path.isdir("/dev/shm") else tempfile.gettempdir())
    if a.scale_disk and not a.out and scratch_parent == "/dev/shm" and "recover" in only:
        # The million-file recoveries keep four copies of about 4 GiB each at once (ours, the
        # peer's, cp -a's and its source tree): where memory cannot take them, every workload
        # writes to disk, so that both disks' figures still share a destination.
        if min(shutil.disk_usage("/dev/shm").free, mem_available()) < 20 * 2**30:
            scratch_parent = tempfile.gettempdir()
            print(f"note: /dev/shm has less than 20 GiB free; recoveries go to {scratch_parent}", file=sys.stderr)
    scratch = tempfile.mkdtemp(prefix="vesker-bench-", dir=scratch_parent)
    rows = []  # dicts for the table
    scale_rows = []
    try:
        base = bench_disk(cli, disk, volumes(DISKS["base"]), a, only, scratch, rows)
        if a.scale_disk:
            scale = bench_disk(cli, os.path.abspath(a.scale_disk), volumes(DISKS["scale"]), a, only, scratch,
                               rows, " (1M)")
            # The resident memory of a run that reads no disk (the program and its libraries):
            # what a scan costs beyond it is what its entries cost.
            _, idle_rss, _ = run_once([cli, "--version"])
            for key, (t, n, rss) in scale.items():
                bt, bn, brss = base.get(key, (None, 0, 0))
                if not (t and n and bt and bn):
                    continue
                scale_rows.append({"workload": f"{key[0]} {key[1]}", "base_us": bt / bn * 1e6, "base_n": bn,
                                   "scale_us": t / n * 1e6, "scale_n": n, "growth": (t / n) / (bt / bn),
                                   "base_bytes_per_entry": brss / bn, "bytes_per_entry": rss / n,
                                   "net_bytes_per_entry": max(rss - idle_rss, 0) / n, "idle_rss": idle_rss})
        if "search" in only and os.path.exists(a.search_disk):
            search_disk = os.path.abspath(a.search_disk)
            ours = Contender("vesker-cli partitions --search", [cli, "partitions", "--search", search_disk])
            reader = Contender("raw read of the same sectors",
                               [sys.executable, os.path.abspath(__file__), "--read-search-sectors", search_disk])
            measure([ours, reader], a.runs)
            windows, nbytes = search_windows(os.path.getsize(search_disk) // 512)
            for c, ref in ((ours, reader), (reader, None)):
                m = c.median()
                rows.append({"workload": "search 64 GiB", "contender": c.name, "median_s": m, "runs": len(c.times),
                             "ratio": m / ref.median() if ref and ref.median() and m is not None else None,
                             "vs": ref.name if ref else "", "goal": "<= 1.50" if ref else "", "rc": c.rc,
                             "peak_rss": max(c.rss) if c.rss else None,
                             "extra": f"{len(windows)} windows, {nbytes / 2**20:.0f} MiB looked at" if ref else ""})
        if "window" in only and a.window_bench:
            bench_window(cli, a, rows)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
        if os.path.exists(RSS_FILE):
            os.remove(RSS_FILE)

    print()
    print(f"Bench disk: {disk}  runs: {a.runs} (+1 warm-up each), medians of wall time")
    head = f"{'workload':<21} {'contender':<34} {'median s':>9} {'peak RSS':>10} {'ratio':>7}  {'goal':<24} notes"
    print(head)
    print("-" * len(head))
    for r in rows:
        rss = f"{r['peak_rss'] / 2**20:7.1f} MiB" if r["peak_rss"] else "-"
        ratio = f"{r['ratio']:7.2f}" if r["ratio"] is not None else ""
        note = r["extra"]
        if r.get("ratio2") is not None:
            note += f"; {r['ratio2']:.2f} x cp -a (goal <= 1.50)"
        if r.get("ratio3") is not None:
            note += f"; {r['ratio3']:.2f} x the dd copy"
        if r["rc"] not in (0, None):
            note += f" [exit {r['rc']}]"
        print(f"{r['workload']:<21} {r['contender']:<34} {fmt_s(r['median_s']):>9} {rss:>10} {ratio:>7}  "
              f"{r['goal']:<24} {note}")
    print("ratio = median of vesker-cli / median of the contender below it in the same workload")
    if scale_rows:
        print()
        head = (f"{'per entry':<16} {'base us':>9} {'entries':>9} {'1M us':>9} {'entries':>9} {'growth':>7}  "
                f"{'goal':<8} {'base B':>7} {'1M B':>7} {'1M net B':>9}  goal")
        print(head)
        print("-" * len(head))
        for r in scale_rows:
            # Peak memory per entry is the scan's goal; for the others it is shown for scale.
            goal = "<= 200" if r["workload"].startswith("scan") else ""
            print(f"{r['workload']:<16} {r['base_us']:9.2f} {r['base_n']:9d} {r['scale_us']:9.2f} {r['scale_n']:9d} "
                  f"{r['growth']:7.2f}  {'<= 1.20':<8} {r['base_bytes_per_entry']:7.0f} {r['bytes_per_entry']:7.0f} "
                  f"{r['net_bytes_per_entry']:9.0f}  {goal}")
        print(f"us = median wall time per entry (scan and sweep: the volume's folders and files; recover: files "
              f"written); B = peak RSS per entry; net = less the {scale_rows[0]['idle_rss'] / 2**20:.1f} MiB of "
              f"'vesker-cli --version'")
    if a.json:
        os.makedirs(os.path.dirname(a.json), exist_ok=True)
        with open(a.json, "w") as f:
            json.dump({"rows": rows, "scale": scale_rows}, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
