/* A FUSE file system serving one disk image read-only as /image.img, whose reads stop at a
 * gate: the first read that reaches the gate offset creates CONTROL/reached and waits until
 * CONTROL/release exists. A test can so hold a real process in the middle of a copy, signal it
 * there and let it go on, without any timing.
 * Only reads that touch [GATE_OFFSET, GATE_OFFSET + GATE_LENGTH) wait, so reads elsewhere (a
 * partition table, the end of the disk) go on.
 * Usage: gated_fs IMAGE MOUNTPOINT GATE_OFFSET GATE_LENGTH CONTROL_DIR (runs in the foreground). */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* g_image;
static long long g_gate;
static long long g_gateEnd;
static char g_reached[4096];
static char g_release[4096];
static int g_fd = -1;

static int Getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, "/image.img") != 0)
        return -ENOENT;
    struct stat real;
    if (fstat(g_fd, &real) != 0)
        return -errno;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = real.st_size;
    return 0;
}

static int Readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags)
{
    (void)off;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, "image.img", NULL, 0, 0);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* fi)
{
    if (strcmp(path, "/image.img") != 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->direct_io = 1; /* no cache and no read-ahead: the reads are the reader's own */
    return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t off, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    if (off + (long long)size > g_gate && off < g_gateEnd) {
        struct stat st;
        if (stat(g_release, &st) != 0) {
            FILE* f = fopen(g_reached, "w");
            if (f)
                fclose(f);
            const struct timespec pause = {0, 5 * 1000 * 1000};
            while (stat(g_release, &st) != 0)
                nanosleep(&pause, NULL);
        }
    }
    ssize_t n = pread(g_fd, buf, size, off);
    return n < 0 ? -errno : (int)n;
}

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: gated_fs IMAGE MOUNTPOINT GATE_OFFSET GATE_LENGTH CONTROL_DIR\n");
        return 2;
    }
    g_image = argv[1];
    g_gate = atoll(argv[3]);
    g_gateEnd = g_gate + atoll(argv[4]);
    snprintf(g_reached, sizeof g_reached, "%s/reached", argv[5]);
    snprintf(g_release, sizeof g_release, "%s/release", argv[5]);
    g_fd = open(g_image, O_RDONLY | O_CLOEXEC);
    if (g_fd < 0) {
        perror(g_image);
        return 1;
    }
    static const struct fuse_operations ops = {
        .getattr = Getattr,
        .open = Open,
        .read = Read,
        .readdir = Readdir,
    };
    /* Several threads: a read held at the gate does not hold the reader's other requests. */
    char* args[] = {argv[0], "-f", "-o", "ro", argv[2], NULL};
    return fuse_main(5, args, &ops, NULL);
}
