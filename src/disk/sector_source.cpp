#include "disk/sector_source.h"

#include "disk/image_format.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <mutex>
#include <vector>

namespace vesker {
namespace {

// Small reads (a sector, a record, an index block) go through a few windows of the source. A
// read that continues where one window ends reloads that window from there with twice its size
// (up to 128 KiB), so a walk over consecutive records or sectors costs one transfer per window
// instead of one per sector, while scattered reads cost one transfer each as before. A request a
// window cannot give, or whose window transfer fails, is read on its own exactly as before, so a
// bad sector fails the same requests with or without the windows. Large reads go straight to the
// source.
class FileSectorSource : public SectorSource {
public:
    FileSectorSource(int fd, uint64_t size, uint32_t directBlock = 0) : fd_(fd), size_(size), directBlock_(directBlock)
    {}
    ~FileSectorSource() override
    {
        if (directFd_ >= 0)
            ::close(directFd_);
        ::close(fd_);
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        if (len == 0 || len > kSmallRead || size_ == 0 || offset >= size_ || len > size_ - offset)
            return ReadDirect(offset, buffer, len);
        std::lock_guard<std::mutex> lock(mutex_);
        ++clock_;
        Window* hit = nullptr;
        Window* next = nullptr;
        for (Window& w : windows_) {
            if (w.Holds(offset, len))
                hit = &w;
            else if (w.len != 0 && w.start + w.len == offset)
                next = &w;
        }
        if (!hit) {
            // A continued stream grows its window; anything else takes the oldest one.
            Window* w = next;
            size_t want = next ? std::min(kMaxWindow, std::max(kFirstWindow, next->len * 2)) : len;
            if (!w) {
                w = &windows_[0];
                for (Window& c : windows_)
                    if (c.used < w->used)
                        w = &c;
            }
            want = static_cast<size_t>(std::min<uint64_t>(std::max(want, len), size_ - offset));
            w->len = 0;
            if (ReadDirect(offset, w->Data(), want)) {
                w->start = offset;
                w->len = want;
                hit = w;
            } else if (want == len) {
                return false; // the request itself failed
            }
        }
        if (!hit)
            return ReadDirect(offset, buffer, len);
        hit->used = clock_;
        std::memcpy(buffer, hit->Data() + (offset - hit->start), len);
        return true;
    }
    uint64_t SizeBytes() const override { return size_; }
    uint32_t DeviceSectorBytes() const override { return directBlock_; }
    // Large reads are plain preads; the windows and the direct descriptor have their locks.
    bool ReadsInParallel() const override { return true; }

    // Block devices only: a second descriptor of the same device opened O_DIRECT, read in whole
    // logical blocks into an aligned buffer. Where the device refuses O_DIRECT the read goes
    // through the page cache as before.
    bool ReadAtUncached(uint64_t offset, void* buffer, size_t len) override
    {
        if (directBlock_ == 0 || len == 0)
            return ReadAt(offset, buffer, len);
        std::lock_guard<std::mutex> lock(directMutex_);
        if (directFd_ == kDirectNotOpened) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            directFd_ = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
            if (directFd_ < 0)
                directFd_ = kDirectUnavailable;
        }
        if (directFd_ < 0)
            return ReadDirect(offset, buffer, len);
        const uint64_t block = directBlock_;
        const uint64_t first = offset / block * block;
        const uint64_t end = (offset + len + block - 1) / block * block;
        const size_t span = static_cast<size_t>(end - first);
        char* aligned = AlignedBuffer(span);
        if (!aligned)
            return ReadDirect(offset, buffer, len);
        size_t done = 0;
        while (done < span) {
            ssize_t n = ::pread(directFd_, aligned + done, span - done, static_cast<off_t>(first + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EINVAL && done == 0)
                return ReadDirect(offset, buffer, len); // alignment the device will not take
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        std::memcpy(buffer, aligned + (offset - first), len);
        return true;
    }

private:
    static constexpr int kDirectNotOpened = -2;
    static constexpr int kDirectUnavailable = -1;
    static constexpr size_t kDirectAlignment = 4096;

    char* AlignedBuffer(size_t span)
    {
        if (span > directCapacity_) {
            void* p = nullptr;
            if (::posix_memalign(&p, kDirectAlignment, span) != 0)
                return nullptr;
            direct_.reset(static_cast<char*>(p));
            directCapacity_ = span;
        }
        return direct_.get();
    }
    struct FreeDeleter {
        void operator()(char* p) const { std::free(p); }
    };

    static constexpr size_t kSmallRead = 8 * 1024;
    static constexpr size_t kFirstWindow = 8 * 1024;
    static constexpr size_t kMaxWindow = 128 * 1024;

    struct Window {
        uint64_t start = 0;
        size_t len = 0;
        uint64_t used = 0;
        std::vector<char> bytes;
        // 64-byte aligned: the kernel copies into a misaligned buffer several times slower.
        char* Data()
        {
            if (bytes.empty())
                bytes.resize(kMaxWindow + 64);
            const auto at = reinterpret_cast<uintptr_t>(bytes.data());
            return bytes.data() + ((64 - at % 64) % 64);
        }
        bool Holds(uint64_t offset, size_t n) const
        {
            return len != 0 && offset >= start && offset - start <= len && n <= len - (offset - start);
        }
    };

    bool ReadDirect(uint64_t offset, void* buffer, size_t len)
    {
        auto* out = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < len) {
            ssize_t n = ::pread(fd_, out + done, len - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            if (n == 0)
                return false; // end of device or file: short read
            done += static_cast<size_t>(n);
        }
        return true;
    }

    int fd_;
    uint64_t size_;
    uint32_t directBlock_; // the device's logical block size; 0 for files
    std::mutex directMutex_;
    int directFd_ = kDirectNotOpened;
    std::unique_ptr<char, FreeDeleter> direct_;
    size_t directCapacity_ = 0;
    std::mutex mutex_;
    std::array<Window, 4> windows_;
    uint64_t clock_ = 0;
};

} // namespace

namespace {

constexpr uint64_t kSectorBytes = 512;

// Why a path of this type cannot be read as a drive; empty when it can (character devices are
// decided once open).
std::string RefusalOf(const struct stat& st)
{
    if (S_ISFIFO(st.st_mode))
        return "it is a FIFO (named pipe), not a disk or a disk image";
    if (S_ISSOCK(st.st_mode))
        return "it is a socket, not a disk or a disk image";
    if (S_ISDIR(st.st_mode))
        return "it is a folder, not a disk or a disk image";
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode) && !S_ISCHR(st.st_mode))
        return "it is not a disk or a disk image";
    return {};
}

struct OpenedPath {
    int fd = -1;
    uint64_t size = 0;
    uint32_t blockSize = 0; // logical block size of a block device, 0 otherwise
};

// Opens path read-only without ever waiting: the type is checked before the open and again on
// the descriptor, and the open itself does not block should a FIFO have taken the path's place.
bool OpenChecked(const std::string& path, OpenedPath* out, int* err, std::string* reason)
{
    auto fail = [&](int e, std::string why) {
        *err = e;
        *reason = std::move(why);
        return false;
    };
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return fail(errno, std::strerror(errno));
    if (std::string why = RefusalOf(st); !why.empty())
        return fail(EINVAL, why);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno, std::strerror(errno));
    auto refuse = [&](int e, std::string why) {
        ::close(fd);
        return fail(e, std::move(why));
    };
    if (::fstat(fd, &st) != 0)
        return refuse(errno, std::strerror(errno));
    if (std::string why = RefusalOf(st); !why.empty())
        return refuse(EINVAL, why);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    out->size = static_cast<uint64_t>(st.st_size);
    out->blockSize = 0;
    if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) {
        uint64_t bytes = 0;
        if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            if (S_ISCHR(st.st_mode))
                return refuse(EINVAL, "it is a character device that is not a disk");
            bytes = 0;
        }
        out->size = bytes;
        int logical = 0;
        if (S_ISBLK(st.st_mode))
            out->blockSize = ::ioctl(fd, BLKSSZGET, &logical) == 0 && logical >= 512 && logical <= 65536
                ? static_cast<uint32_t>(logical)
                : 512;
    }
    out->fd = fd;
    *err = 0;
    return true;
}

} // namespace

std::unique_ptr<SectorSource> OpenFileSource(const std::string& path, int* errorOut)
{
    OpenedPath opened;
    int err = 0;
    std::string reason;
    if (!OpenChecked(path, &opened, &err, &reason)) {
        if (errorOut)
            *errorOut = err;
        return nullptr;
    }
    if (errorOut)
        *errorOut = 0;
    return std::make_unique<FileSectorSource>(opened.fd, opened.size, opened.blockSize);
}

std::unique_ptr<SectorSource> OpenDriveSource(const std::string& path, int* errorOut, std::string* reasonOut)
{
    int err = 0;
    std::string reason;
    auto done = [&](std::unique_ptr<SectorSource> src) {
        if (errorOut)
            *errorOut = src ? 0 : err;
        if (reasonOut)
            *reasonOut = src ? std::string() : reason;
        return src;
    };
    OpenedPath opened;
    if (!OpenChecked(path, &opened, &err, &reason))
        return done(nullptr);
    std::unique_ptr<SectorSource> src;
    if (opened.blockSize == 0) {
        // Image files may be in a format of their own; the first and last sectors tell.
        uint8_t head[kImageProbeBytes] = {};
        uint8_t tail[kImageProbeBytes] = {};
        const size_t headLen = static_cast<size_t>(std::min<uint64_t>(opened.size, sizeof head));
        const size_t tailLen = headLen;
        bool probed = ::pread(opened.fd, head, headLen, 0) == static_cast<ssize_t>(headLen) &&
            ::pread(opened.fd, tail, tailLen, static_cast<off_t>(opened.size - tailLen)) ==
                static_cast<ssize_t>(tailLen);
        const ImageFormat format = probed ? DetectImageFormat(head, headLen, tail, tailLen) : ImageFormat::Raw;
        if (format != ImageFormat::Raw) {
            ::close(opened.fd);
            src = OpenImageFormat(format, path, &reason);
            if (!src) {
                err = ENOTSUP;
                return done(nullptr);
            }
        }
    }
    if (!src)
        src = std::make_unique<FileSectorSource>(opened.fd, opened.size, opened.blockSize);
    const uint64_t size = src->SizeBytes();
    if (size < kSectorBytes) {
        err = EINVAL;
        reason = opened.blockSize != 0 && size == 0
            ? "the device reports no data (is a medium inserted?)"
            : "it holds " + std::to_string(size) + (size == 1 ? " byte" : " bytes") + ", less than one 512-byte sector";
        return done(nullptr);
    }
    return done(std::move(src));
}

bool MemorySectorSource::ReadAt(uint64_t offset, void* buffer, size_t len)
{
    if (offset > bytes_.size() || len > bytes_.size() - offset)
        return false;
    std::memcpy(buffer, bytes_.data() + offset, len);
    return true;
}

} // namespace vesker
