// ImageGuard for images too large to read whole (sparse files of terabytes): hashes the file's
// size and every data extent with its offset, so a write anywhere, even of zeros into a hole,
// changes the digest.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace vesker::test {

// Walks a file from one data extent to the next, folding its size, each extent's start and the
// bytes read into one running hash, so the work follows the data stored and not the nominal size.
// SparseImageGuard takes this digest when built and again when destroyed, so it has to outlive
// whatever uses the image.
inline uint64_t SparseFileDigest(const std::string& path)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    ::fstat(fd, &st);
    const off_t size = st.st_size;
    mix(&size, sizeof size);
    std::vector<char> buf(1 << 16);
    off_t pos = 0;
    while (pos < size) {
        off_t data = ::lseek(fd, pos, SEEK_DATA);
        // SEEK_DATA fails when only a hole is left before the end, which ends the walk.
        if (data < 0)
            break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = size;
        // Without the offset, the same bytes moved to another place could hash alike.
        mix(&data, sizeof data);
        for (off_t at = data; at < hole;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - at, static_cast<off_t>(buf.size())));
            ssize_t n = ::pread(fd, buf.data(), want, at);
            if (n <= 0)
                break;
            mix(buf.data(), static_cast<size_t>(n));
            at += n;
        }
        pos = hole;
    }
    ::close(fd);
    return h;
}

class SparseImageGuard {
public:
    explicit SparseImageGuard(std::string path) : path_(std::move(path))
    {
        // Needed because a file that cannot be opened digests to 0 both times, which the
        // destructor would take as unchanged.
        EXPECT_EQ(::access(path_.c_str(), R_OK), 0)
            << "missing fixture " << path_ << " (run tests/fixtures/build_all.sh)";
        digest_ = SparseFileDigest(path_);
    }
    ~SparseImageGuard() { EXPECT_EQ(SparseFileDigest(path_), digest_) << path_ << " was changed"; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    uint64_t digest_ = 0;
};

} // namespace vesker::test
