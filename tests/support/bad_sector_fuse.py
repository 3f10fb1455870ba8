#!/usr/bin/python3
# A read-only FUSE file system holding one file, disk.img, with the bytes of IMAGE except that
# reads touching any of the BAD 512-byte sectors fail with EIO, as a disk's bad sectors do. Reads
# reach it exactly as asked (direct_io: no page cache of its own), so a loop device over
# disk.img is a block device with bad sectors of one sector each.
# Usage: bad_sector_fuse.py IMAGE MOUNTPOINT BAD... (runs in the foreground until unmounted)
import errno
import os
import stat
import sys

from fusepy import FUSE, FuseOSError, Operations

SECTOR = 512


class BadSectors(Operations):
    def __init__(self, image, bad):
        self.fd = os.open(image, os.O_RDONLY)
        self.size = os.fstat(self.fd).st_size
        self.bad = set(bad)

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o555, "st_nlink": 2}
        if path == "/disk.img":
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": self.size}
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "disk.img"]

    def open(self, path, flags):
        if path != "/disk.img":
            raise FuseOSError(errno.ENOENT)
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        end = min(offset + size, self.size)
        for sector in range(offset // SECTOR, (end + SECTOR - 1) // SECTOR):
            if sector in self.bad:
                raise FuseOSError(errno.EIO)
        return os.pread(self.fd, end - offset, offset) if end > offset else b""


if __name__ == "__main__":
    image, mountpoint = sys.argv[1], sys.argv[2]
    FUSE(BadSectors(image, [int(s) for s in sys.argv[3:]]), mountpoint, foreground=True, ro=True, direct_io=True)
