#!/usr/bin/env python3
"""Builds the demo disk image and its manifest (run through make_demo_disk.sh).

The partition table is written by sfdisk, the FAT volumes by mkfs.fat --offset and filled
with mtools addressing the partition by byte offset (IMAGE@@OFFSET), the NTFS volume by
mkntfs on a file of its own, filled through an ntfs-3g FUSE mount and copied in with dd.
Every file's bytes are generated here from fixed seeds; only the standard library is used.
"""

import glob
import hashlib
import io
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

SECTOR = 512
DISK_SECTORS = 409600  # 200 MiB
DISK_ID = 0x5645534B
EXTENDED = {"type": 0x0F, "start": 240975, "sectors": 160650}

# The four volumes in the order the tables list them (row numbers count from 1). They sit on
# the 255 x 63 cylinder grid the old partitioning tools used (the first primary and each
# logical one track into its cylinder, the second primary and the extended partition on a
# cylinder start), so a lost-partition search finds them once the MBR is gone.
VOLUMES = [
    {"row": 1, "fs": "FAT16", "type": 0x06, "table": "MBR", "start": 63, "sectors": 112392,
     "label": "DEMOFAT16", "serial": "16A0C0DE", "spc": 4, "epoch": "2021-03-01 09:00:00"},
    {"row": 2, "fs": "FAT32", "type": 0x0C, "table": "MBR", "start": 112455, "sectors": 128520,
     "label": "DEMOFAT32", "serial": "32B0C0DE", "spc": 1, "epoch": "2022-06-10 14:30:00"},
    {"row": 3, "fs": "NTFS", "type": 0x07, "table": "EBR", "start": 241038, "sectors": 112392,
     "label": "DEMO NTFS", "serial": "5E41A1C0DE0F1E00", "spc": 8, "epoch": "2023-01-15 08:45:00"},
    {"row": 4, "fs": "FAT16", "type": 0x06, "table": "EBR", "start": 353493, "sectors": 48132,
     "label": "LOGICAL16", "serial": "16D0C0DE", "spc": 2, "epoch": "2020-11-20 18:05:00"},
]

# --- content -----------------------------------------------------------------------------

WORDS = (
    "the of and to in is that for it as with was on be by at this from or have an are not "
    "but had his they which one you were all we her she there been their has would more will "
    "when who if no out so what up said about into than them can only other new some could "
    "time these two may then do first any like now my such our over even most after also made "
    "many before must through back years where much your way well down should because each just "
    "report budget meeting project river garden window coffee station letter market winter "
    "summer disk folder backup invoice sensor recipe butter flour sugar apple travel photo"
).split()


def text(seed, paragraphs, title=None):
    """Plain text with DOS line ends, wrapped at 72 columns."""
    rnd = random.Random(seed)
    out = []
    if title:
        out += [title, "=" * len(title), ""]
    for _ in range(paragraphs):
        words = []
        for _ in range(rnd.randint(3, 6)):
            sentence = [rnd.choice(WORDS) for _ in range(rnd.randint(6, 14))]
            sentence[0] = sentence[0].capitalize()
            words += sentence[:-1] + [sentence[-1] + "."]
        line = ""
        for w in words:
            if len(line) + len(w) + 1 > 72:
                out.append(line)
                line = w
            else:
                line = (line + " " + w).strip()
        out += [line, ""]
    return ("\r\n".join(out) + "\r\n").encode("ascii")


def rtf(seed, title, paragraphs):
    body = text(seed, paragraphs).decode("ascii").split("\r\n\r\n")
    parts = [r"{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\froman Times New Roman;}"
             r"{\f1\fswiss Arial;}}",
             r"{\info{\title " + title + r"}{\author Demo}}",
             r"\f1\fs32\b " + title + r"\b0\par\f0\fs24"]
    for p in body:
        if p.strip():
            parts.append(p.replace("\r\n", " ") + r"\par")
    parts.append("}")
    return ("\r\n".join(parts) + "\r\n").encode("ascii")


def odt(seed, title, paragraphs):
    """A minimal OpenDocument text: a zip whose first member is the stored mimetype."""
    body = text(seed, paragraphs).decode("ascii").split("\r\n\r\n")
    xml_paras = "".join("<text:p>%s</text:p>" % p.replace("\r\n", " ") for p in body if p.strip())
    content = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
        'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
        '<office:body><office:text><text:h text:outline-level="1">%s</text:h>%s'
        '</office:text></office:body></office:document-content>\n' % (title, xml_paras))
    manifest = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" '
        'manifest:version="1.2">'
        '<manifest:file-entry manifest:full-path="/" '
        'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
        '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
        '</manifest:manifest>\n')
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data, method in (
                ("mimetype", "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED),
                ("META-INF/manifest.xml", manifest, zipfile.ZIP_DEFLATED),
                ("content.xml", content, zipfile.ZIP_DEFLATED)):
            info = zipfile.ZipInfo(name, date_time=(2021, 1, 1, 0, 0, 0))
            info.compress_type = method
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return buf.getvalue()


def pixels(seed, w, h):
    """Rows of RGB triples: a gradient sky with a few discs, different for every seed."""
    rnd = random.Random(seed)
    base = [rnd.randint(0, 255) for _ in range(3)]
    discs = [(rnd.randint(0, w), rnd.randint(0, h), rnd.randint(4, max(5, h // 3)),
              [rnd.randint(0, 255) for _ in range(3)]) for _ in range(rnd.randint(2, 5))]
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            c = [(base[0] + y * 2) & 255, (base[1] + x) & 255, (base[2] + (x + y) // 2) & 255]
            for cx, cy, r, col in discs:
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    c = col
            row.append(c)
        rows.append(row)
    return rows


def png(seed, w, h):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in pixels(seed, w, h))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp(seed, w, h):
    stride = (w * 3 + 3) & ~3
    rows = pixels(seed, w, h)
    data = b"".join(bytes(v for px in row for v in reversed(px)).ljust(stride, b"\x00")
                    for row in reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def csv_log(seed, size):
    """A sensor log of about `size` bytes: regular, so it compresses well, yet never blank."""
    rnd = random.Random(seed)
    lines = [b"timestamp,sensor,value,status\r\n"]
    total = len(lines[0])
    t = 1609459200
    n = 0
    while total < size:
        line = ("%d,sensor-%02d,%d.%d,%s\r\n" % (t, n % 8, 20 + rnd.randint(0, 3), rnd.randint(0, 9),
                                                 "ok" if rnd.random() < 0.97 else "warn")).encode()
        lines.append(line)
        total += len(line)
        t += 60
        n += 1
    return b"".join(lines)[:size]


def blob(seed, size, block=65536):
    """Binary data: one random block repeated, each copy stamped with its number."""
    rnd = random.Random(seed)
    pattern = bytes(rnd.getrandbits(8) for _ in range(block))
    out = bytearray()
    i = 0
    while len(out) < size:
        out += struct.pack("<4sI", b"BLK0", i) + pattern[8:]
        i += 1
    return bytes(out[:size])


def book(seed, size):
    """A long text made of a few chapters repeated under new headings."""
    chapters = [text(seed * 100 + k, 30, "Chapter") for k in range(4)]
    out = bytearray()
    i = 1
    while len(out) < size:
        out += b"Part %d\r\n" % i + chapters[i % 4]
        i += 1
    return bytes(out[:size])


def small_bin(seed, size):
    rnd = random.Random(seed)
    return bytes(rnd.getrandbits(8) for _ in range(size))


# --- what each volume holds ---------------------------------------------------------------
# ("dir", path) | ("file", path, bytes) | ("del", path) | ("deltree", path), run in order.

def plan_fat16():
    return [
        ("file", "README.TXT", text(101, 3, "Demo disk, first FAT16 volume")),
        ("dir", "Documents"),
        ("file", "Documents/Quarterly Report 2021.rtf", rtf(102, "Quarterly Report 2021", 12)),
        ("file", "Documents/Meeting Notes.txt", text(103, 6)),
        ("file", "Documents/Letter to the Bank.odt", odt(104, "Letter to the Bank", 5)),
        ("dir", "Documents/Archive"),
        ("dir", "Documents/Archive/Old Drafts"),
        ("file", "Documents/Archive/Old Drafts/draft-one.txt", text(105, 4)),
        ("file", "Documents/Archive/Old Drafts/DRAFT2.TXT", text(106, 5)),
        ("dir", "Pictures"),
        ("file", "Pictures/Sunset over the lake.png", png(107, 160, 120)),
        ("file", "Pictures/LOGO.BMP", bmp(108, 64, 48)),
        ("file", "Pictures/Holiday Photo 2020.png", png(109, 200, 150)),
        ("dir", "Projects"),
        ("file", "Projects/sensor-log-2021.csv", csv_log(110, 3 * 1024 * 1024 + 12345)),
        ("file", "Projects/Project Plan.rtf", rtf(111, "Project Plan", 8)),
        ("file", "OLDNOTES.TXT", text(112, 3)),
        ("dir", "Temp Files"),
        ("file", "Temp Files/scratch pad.txt", text(113, 2)),
        ("file", "Temp Files/CACHE.DAT", small_bin(114, 5000)),
        ("dir", "Temp Files/More Stuff"),
        ("file", "Temp Files/More Stuff/inner notes.txt", text(115, 3)),
        ("del", "Pictures/Holiday Photo 2020.png"),
        ("del", "OLDNOTES.TXT"),
        ("del", "Documents/Archive/Old Drafts/DRAFT2.TXT"),
        ("deltree", "Temp Files"),
    ]


def plan_fat32():
    ops = [
        ("dir", "Music"),
        ("file", "Music/Playlist - Summer Hits.txt", text(201, 2, "Summer Hits")),
        ("file", "Music/deleted-song-list.txt", text(202, 2)),
        ("dir", "Music/Band Photos"),
        ("file", "Music/Band Photos/stage-left.bmp", bmp(203, 80, 60)),
        ("file", "Music/Band Photos/Crowd at night.png", png(204, 180, 100)),
        ("dir", "Work"),
        ("file", "Work/Budget 2022.rtf", rtf(205, "Budget 2022", 10)),
        ("file", "Work/Budget 2021 (old).rtf", rtf(206, "Budget 2021", 9)),
        ("dir", "Work/Specs"),
        ("file", "Work/Specs/Design Specification.odt", odt(207, "Design Specification", 14)),
        ("file", "Work/Specs/NOTES.TXT", text(208, 3)),
        ("dir", "Work/Invoices"),
    ]
    # Enough long names that the folder spans several 512-byte clusters.
    for i in range(1, 41):
        ops.append(("file", "Work/Invoices/Invoice 2022-%03d.txt" % i,
                    text(2100 + i, 1, "Invoice 2022-%03d" % i)))
    ops += [
        ("dir", "Backup"),
        ("file", "Backup/system-backup.bin", blob(209, 4 * 1024 * 1024)),
        ("file", "Backup/old-backup.bin", blob(210, 2 * 1024 * 1024 + 777)),
        ("dir", "Old Projects"),
        ("file", "Old Projects/prototype.rtf", rtf(211, "Prototype", 6)),
        ("file", "Old Projects/README.TXT", text(212, 2)),
        ("dir", "Old Projects/Assets"),
        ("file", "Old Projects/Assets/App Icon.bmp", bmp(213, 32, 32)),
        ("file", "Old Projects/Assets/Splash Screen.png", png(214, 240, 135)),
        ("del", "Music/deleted-song-list.txt"),
        ("del", "Work/Budget 2021 (old).rtf"),
        ("del", "Work/Invoices/Invoice 2022-007.txt"),
        ("del", "Work/Invoices/Invoice 2022-031.txt"),
        ("del", "Backup/old-backup.bin"),
        ("deltree", "Old Projects"),
    ]
    return ops


def plan_ntfs():
    ops = [
        ("dir", "Users"),
        ("dir", "Users/Alice"),
        ("dir", "Users/Alice/Documents"),
        ("file", "Users/Alice/Documents/Thesis Draft.rtf", rtf(301, "Thesis Draft", 20)),
        ("file", "Users/Alice/Documents/Old Thesis.rtf", rtf(302, "Old Thesis", 16)),
        ("dir", "Users/Alice/Desktop"),
        ("file", "Users/Alice/Desktop/todo.txt", b"milk\r\nbread\r\ncall the bank\r\n"),
        ("file", "Users/Alice/Desktop/secret.txt", b"the door code is 4711\r\n"),
        ("dir", "Users/Alice/Pictures"),
        ("file", "Users/Alice/Pictures/Cat on the sofa.png", png(303, 220, 160)),
        ("file", "Users/Alice/Pictures/CAT2.BMP", bmp(304, 72, 54)),
        ("dir", "Users/Alice/Mail"),
    ]
    # Enough names that the folder's index moves out of its record into index blocks.
    for i in range(1, 41):
        ops.append(("file", "Users/Alice/Mail/Message %03d from the office.eml" % i,
                    text(3100 + i, 1, "Subject: message %d" % i)))
    ops += [
        ("dir", "Program Data"),
        ("file", "Program Data/config.ini", b"[main]\r\nlanguage=en\r\nlast_run=2023-01-15\r\n"),
        ("file", "Program Data/Application Log.txt", text(305, 8)),
        ("dir", "Media"),
        ("file", "Media/video-sample.bin", blob(306, 3 * 1024 * 1024 + 4321, 32768)),
        ("dir", "Users/Bob"),
        ("dir", "Users/Bob/Documents"),
        ("file", "Users/Bob/Documents/Letter to Alice.odt", odt(307, "Letter to Alice", 4)),
        ("file", "Users/Bob/notes.txt", text(308, 2)),
        ("file", "Users/Bob/photo.bmp", bmp(309, 60, 40)),
        ("del", "Users/Alice/Documents/Old Thesis.rtf"),
        ("del", "Users/Alice/Desktop/secret.txt"),
        ("del", "Users/Alice/Mail/Message 013 from the office.eml"),
        ("deltree", "Users/Bob"),
    ]
    return ops


def plan_logical():
    return [
        ("dir", "GAMES"),
        ("dir", "GAMES/SAVES"),
        ("file", "GAMES/SAVES/SLOT1.SAV", small_bin(401, 2048)),
        ("file", "GAMES/SAVES/SLOT2.SAV", small_bin(402, 3100)),
        ("file", "GAMES/README.TXT", text(403, 2)),
        ("dir", "Recipes"),
        ("file", "Recipes/Apple Pie.txt", text(404, 3, "Apple Pie")),
        ("file", "Recipes/Pancakes with syrup.rtf", rtf(405, "Pancakes", 4)),
        ("file", "Recipes/Photo of the cake.png", png(406, 150, 150)),
        ("file", "Recipes/Burnt Toast.txt", text(407, 2)),
        ("file", "Recipes/Cookbook (complete).txt", book(408, 2 * 1024 * 1024 + 999)),
        ("file", "TEMP.TMP", small_bin(409, 700)),
        ("dir", "Trash Bin"),
        ("file", "Trash Bin/old receipt.txt", text(410, 1)),
        ("file", "Trash Bin/JUNK.BIN", small_bin(411, 1500)),
        ("dir", "Trash Bin/Sub Folder"),
        ("file", "Trash Bin/Sub Folder/nested deleted.txt", text(412, 2)),
        ("del", "Recipes/Burnt Toast.txt"),
        ("del", "TEMP.TMP"),
        ("deltree", "Trash Bin"),
    ]


PLANS = {1: plan_fat16, 2: plan_fat32, 3: plan_ntfs, 4: plan_logical}

# --- helpers ---------------------------------------------------------------------------------


def run(args, env=None, stdin=None):
    res = subprocess.run(args, env=env, input=stdin, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if res.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(args), res.stdout.decode(errors="replace"),
                                       res.stderr.decode(errors="replace")))
    return res.stdout.decode(errors="replace")


def epoch_of(stamp):
    return int(time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S")))


def stamp_of(epoch):
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))


class Clock:
    """One fixed time per operation; FAT keeps two-second steps, so stay on even seconds."""

    def __init__(self, start):
        self.now = epoch_of(start)

    def tick(self):
        self.now += 3 * 3600 + 17 * 60 + 42
        return self.now


def fits_83(name):
    ok = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'()-@^_`{}~")
    if name.count(".") > 1:
        return False
    base, _, ext = name.partition(".")
    return (1 <= len(base) <= 8 and len(ext) <= 3
            and all(c in ok for c in (base + ext).upper()))


def check_fat_name(name):
    # A name that fits 8.3 in lower or mixed case would be stored as a bare short name with
    # case flags; the demo keeps every name either plain upper-case 8.3 or truly long.
    if fits_83(name) and name != name.upper():
        base, _, ext = name.partition(".")
        if base in (base.lower(), base.upper()) and ext in (ext.lower(), ext.upper()):
            sys.exit("demo name %r would get no long name on FAT" % name)


def dos_name(name, taken):
    """The 8.3 alias a Windows system would give: the name itself when it fits, else BASE~N."""
    if fits_83(name):
        return name.upper()
    keep = "".join(c for c in name.upper() if c.isalnum() or c in "!#$%&'()-@^_`{}~.")
    base, _, ext = keep.rpartition(".") if "." in keep else (keep, "", "")
    base = base.replace(".", "")
    suffix = "." + ext[:3] if ext else ""
    for n in range(1, 5):
        cand = "%s~%d%s" % (base[:6], n, suffix)
        if cand not in taken:
            return cand
    # Past the fourth alias Windows mixes a hash of the long name into the alias.
    h = zlib.crc32(name.encode()) & 0xFFFF
    for n in range(1, 10):
        cand = "%s%04X~%d%s" % (base[:2], (h + n - 1) & 0xFFFF, n, suffix)
        if cand not in taken:
            return cand
    sys.exit("no 8.3 alias left for %r" % name)


# --- building --------------------------------------------------------------------------------


class Volume:
    def __init__(self, spec):
        self.spec = spec
        self.entries = []      # manifest rows in creation order
        self.by_path = {}

    def add(self, path, kind, when, data=None, short=None):
        e = {"path": path, "kind": kind, "deleted": False, "time": stamp_of(when)}
        if kind == "file":
            e["size"] = len(data)
            e["sha256"] = hashlib.sha256(data).hexdigest()
        else:
            e["size"] = 0
        if short is not None:
            e["short_name"] = short
        self.entries.append(e)
        self.by_path[path] = e

    def mark_deleted(self, path, tree):
        self.by_path[path]["deleted"] = True
        if tree:
            for e in self.entries:
                if e["path"].startswith(path + "/"):
                    e["deleted"] = True


def build_fat(img, vol, work):
    s = vol.spec
    fat = "16" if s["fs"] == "FAT16" else "32"
    run(["mkfs.fat", "-F", fat, "-s", str(s["spc"]), "-n", s["label"], "--invariant",
         "-i", s["serial"], "-h", str(s["start"]), "-g", "255/63", "--offset", str(s["start"]),
         img, str(s["sectors"] // 2)])
    target = "%s@@%d" % (img, s["start"] * SECTOR)
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null", TZ="UTC")
    clock = Clock(s["epoch"])
    staged = os.path.join(work, "staged")
    for op in PLANS[s["row"]]():
        kind, path = op[0], op[1]
        env["SOURCE_DATE_EPOCH"] = str(clock.tick())
        if kind in ("dir", "file"):
            check_fat_name(path.rsplit("/", 1)[-1])
        if kind == "dir":
            run(["mmd", "-i", target, "::/" + path], env)
        elif kind == "file":
            with open(staged, "wb") as f:
                f.write(op[2])
            run(["mcopy", "-i", target, staged, "::/" + path], env)
        elif kind == "del":
            run(["mdel", "-i", target, "::/" + path], env)
        elif kind == "deltree":
            run(["mdeltree", "-i", target, "::/" + path], env)
        if kind in ("dir", "file"):
            short = run(["mshortname", "-i", target, "::/" + path], env).strip()
            short = short.rsplit("/", 1)[-1]
            vol.add(path, "folder" if kind == "dir" else "file", clock.now,
                    op[2] if kind == "file" else None, short)
        else:
            vol.mark_deleted(path, kind == "deltree")
    run(["mdir", "-i", target, "-/", "::/"], env)  # reads the whole tree back


def faketime_lib():
    hits = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1"))
    if not hits:
        sys.exit("libfaketime not found (apt-get install faketime)")
    return hits[0]


def build_ntfs(img, vol, work):
    s = vol.spec
    part = os.path.join(work, "ntfs.img")
    with open(part, "wb") as f:
        f.truncate(s["sectors"] * SECTOR)
    clockfile = os.path.join(work, "faketime.rc")
    clock = Clock(s["epoch"])

    def set_clock(epoch):
        with open(clockfile, "w") as f:
            f.write(stamp_of(epoch) + "\n")

    set_clock(clock.now)
    env = dict(os.environ, TZ="UTC", LD_PRELOAD=faketime_lib(), FAKETIME_TIMESTAMP_FILE=clockfile,
               FAKETIME_NO_CACHE="1")
    run(["mkntfs", "-F", "-Q", "-q", "-L", s["label"], "-s", "512", "-c", str(s["spc"] * SECTOR),
         "-p", str(s["start"]), "-H", "255", "-S", "63", part], env)
    run(["ntfslabel", "--new-serial=" + s["serial"], part], env)

    mnt = os.path.join(work, "mnt")
    os.mkdir(mnt)
    log = open(os.path.join(work, "ntfs-3g.log"), "wb")
    daemon = subprocess.Popen(["ntfs-3g", "-o", "no_detach", part, mnt], env=env,
                              stdout=log, stderr=subprocess.STDOUT)
    try:
        for _ in range(100):
            if os.path.ismount(mnt):
                break
            if daemon.poll() is not None:
                sys.exit("ntfs-3g exited: see %s" % log.name)
            time.sleep(0.1)
        else:
            sys.exit("ntfs-3g did not mount %s" % part)
        taken = {}
        for op in PLANS[s["row"]]():
            kind, path = op[0], op[1]
            set_clock(clock.tick())
            host = os.path.join(mnt, path)
            if kind in ("dir", "file"):
                if kind == "dir":
                    os.mkdir(host)
                else:
                    with open(host, "wb") as f:
                        f.write(op[2])
                parent, _, name = path.rpartition("/")
                names = taken.setdefault(parent, set())
                short = dos_name(name, names)
                names.add(short)
                # Without a DOS name ntfs-3g files the name in the POSIX namespace only.
                os.setxattr(host, "system.ntfs_dos_name", short.encode("ascii"))
                vol.add(path, "folder" if kind == "dir" else "file", clock.now,
                        op[2] if kind == "file" else None, short)
            elif kind == "del":
                os.remove(host)
                vol.mark_deleted(path, False)
            elif kind == "deltree":
                shutil.rmtree(host)
                vol.mark_deleted(path, True)
    finally:
        if os.path.ismount(mnt):
            subprocess.run(["umount", mnt])
        daemon.wait(timeout=120)  # the volume is only complete once the daemon has exited
        log.close()
    if daemon.returncode != 0:
        sys.exit("ntfs-3g failed: see %s" % log.name)
    run(["ntfsls", "-a", "-R", "-f", part])  # reads the tree back
    run(["dd", "if=" + part, "of=" + img, "bs=1M", "seek=%d" % (s["start"] * SECTOR),
         "oflag=seek_bytes", "conv=notrunc,sparse", "status=none"])


def table_lbas(img):
    """The EBR sectors of the chain, read back from what sfdisk wrote."""
    with open(img, "rb") as f:
        mbr = f.read(SECTOR)
        base = None
        for k in range(4):
            e = mbr[446 + 16 * k: 462 + 16 * k]
            if e[4] in (0x05, 0x0F):
                base = struct.unpack_from("<I", e, 8)[0]
        ebrs, offset = [], 0
        while base is not None and len(ebrs) < 8:
            lba = base + offset
            ebrs.append(lba)
            f.seek(lba * SECTOR)
            ebr = f.read(SECTOR)
            link = ebr[446 + 16: 462 + 16]
            if link[4] not in (0x05, 0x0F):
                break
            offset = struct.unpack_from("<I", link, 8)[0]
    return ebrs


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: demo_disk.py OUT_IMAGE")
    out = os.path.abspath(sys.argv[1])
    stem = out[:-4] if out.endswith(".img") else out
    manifest_path = stem + ".manifest.json"
    os.makedirs(os.path.dirname(out), exist_ok=True)
    os.environ["TZ"] = "UTC"
    time.tzset()

    work = tempfile.mkdtemp(prefix="demo-disk.")
    img = os.path.join(work, "disk.img")
    try:
        with open(img, "wb") as f:
            f.truncate(DISK_SECTORS * SECTOR)
        layout = ["label: dos", "label-id: 0x%08x" % DISK_ID, "unit: sectors", ""]
        rows = [v for v in VOLUMES if v["table"] == "MBR"]
        for v in rows:
            layout.append("start=%d, size=%d, type=%x" % (v["start"], v["sectors"], v["type"]))
        layout.append("start=%d, size=%d, type=%x" % (EXTENDED["start"], EXTENDED["sectors"],
                                                      EXTENDED["type"]))
        for v in VOLUMES:
            if v["table"] == "EBR":
                layout.append("start=%d, size=%d, type=%x" % (v["start"], v["sectors"], v["type"]))
        run(["sfdisk", "-q", "--no-reread", "--no-tell-kernel", img],
            stdin=("\n".join(layout) + "\n").encode())
        ebrs = table_lbas(img)

        volumes = []
        for spec in VOLUMES:
            vol = Volume(spec)
            if spec["fs"] == "NTFS":
                build_ntfs(img, vol, work)
            else:
                build_fat(img, vol, work)
            volumes.append(vol)

        digest = hashlib.sha256()
        with open(img, "rb") as f:
            for chunk in iter(lambda: f.read(1 << 20), b""):
                digest.update(chunk)

        logical = iter(ebrs)
        parts = []
        for vol in volumes:
            s = vol.spec
            p = {"row": s["row"], "fs": s["fs"], "type": s["type"], "table": s["table"],
                 "start": s["start"], "sectors": s["sectors"], "label": s["label"],
                 "serial": s["serial"], "sectors_per_cluster": s["spc"],
                 "cluster_bytes": s["spc"] * SECTOR}
            if s["table"] == "EBR":
                p["ebr"] = next(logical)
            p["entries"] = vol.entries
            parts.append(p)
        manifest = {
            "comment": "Written by demo/make_demo_disk.sh. Paths are inside each volume, "
                       "joined with '/', as written (long names); 'time' is the UTC time the "
                       "entry was created; entries inside a deleted folder are deleted too.",
            "image": os.path.basename(out),
            "sector_size": SECTOR,
            "sectors": DISK_SECTORS,
            "disk_id": "%08X" % DISK_ID,
            "sha256": digest.hexdigest(),
            "extended": {"type": EXTENDED["type"], "start": EXTENDED["start"],
                         "sectors": EXTENDED["sectors"]},
            "partitions": parts,
        }
        shutil.move(img, out)
        with open(manifest_path, "w") as f:
            json.dump(manifest, f, indent=1)
            f.write("\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("wrote %s and %s" % (out, manifest_path))


if __name__ == "__main__":
    main()
