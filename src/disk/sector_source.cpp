#include "disk/sector_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesker {
namespace {

class FileSectorSource : public SectorSource {
public:
    FileSectorSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSectorSource() override { ::close(fd_); }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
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
    uint64_t SizeBytes() const override { return size_; }

private:
    int fd_;
    uint64_t size_;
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
    if (::fstat(fd, &st) == 0) {
        if (S_ISBLK(st.st_mode)) {
            uint64_t bytes = 0;
            if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0)
                size = bytes;
        } else {
            size = static_cast<uint64_t>(st.st_size);
        }
    }
    if (errorOut)
        *errorOut = 0;
    return std::make_unique<FileSectorSource>(fd, size);
}

bool MemorySectorSource::ReadAt(uint64_t offset, void* buffer, size_t len)
{
    if (offset > bytes_.size() || len > bytes_.size() - offset)
        return false;
    std::memcpy(buffer, bytes_.data() + offset, len);
    return true;
}

} // namespace vesker
