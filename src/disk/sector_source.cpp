#include "disk/sector_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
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
    FileSectorSource(int fd, uint64_t size, uint32_t sectorBytes) : fd_(fd), size_(size), sectorBytes_(sectorBytes) {}
    ~FileSectorSource() override { ::close(fd_); }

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
    uint32_t DeviceSectorBytes() const override { return sectorBytes_; }

private:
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
    uint32_t sectorBytes_;
    std::mutex mutex_;
    std::array<Window, 4> windows_;
    uint64_t clock_ = 0;
};

} // namespace

std::unique_ptr<SectorSource> OpenFileSource(const std::string& path, int* errorOut)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errorOut)
            *errorOut = errno;
        return nullptr;
    }
    struct stat st {};
    uint64_t size = 0;
    uint32_t sectorBytes = 0;
    if (::fstat(fd, &st) == 0) {
        if (S_ISBLK(st.st_mode)) {
            uint64_t bytes = 0;
            if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0)
                size = bytes;
            int logical = 0;
            if (::ioctl(fd, BLKSSZGET, &logical) == 0 && logical > 0)
                sectorBytes = static_cast<uint32_t>(logical);
        } else {
            size = static_cast<uint64_t>(st.st_size);
        }
    }
    if (errorOut)
        *errorOut = 0;
    return std::make_unique<FileSectorSource>(fd, size, sectorBytes);
}

bool MemorySectorSource::ReadAt(uint64_t offset, void* buffer, size_t len)
{
    if (offset > bytes_.size() || len > bytes_.size() - offset)
        return false;
    std::memcpy(buffer, bytes_.data() + offset, len);
    return true;
}

} // namespace vesker
