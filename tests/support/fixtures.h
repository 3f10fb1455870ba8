// Fixture images are built by tests/fixtures/make_*.sh into VESKER_FIXTURE_DIR before the
// tests run. A missing fixture is a failure, never a skip.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace vesker::test {

inline std::string FixtureDir()
{
    const char* env = std::getenv("VESKER_FIXTURE_DIR");
    return env && *env ? env : VESKER_FIXTURE_DIR;
}

inline std::string FixturePath(const std::string& name)
{
    return FixtureDir() + "/" + name;
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// 64-bit FNV-1a of a file's bytes, to show an image was not changed by a test.
inline uint64_t FileDigest(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    uint64_t h = 1469598103934665603ull;
    char buf[1 << 16];
    while (in) {
        in.read(buf, sizeof buf);
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            h ^= static_cast<unsigned char>(buf[i]);
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Records an image's digest and checks on destruction that its bytes are unchanged.
class ImageGuard {
public:
    explicit ImageGuard(std::string path) : path_(std::move(path))
    {
        std::ifstream probe(path_, std::ios::binary);
        EXPECT_TRUE(probe.good()) << "missing fixture " << path_ << " (run tests/fixtures/build_all.sh)";
        digest_ = FileDigest(path_);
    }
    ~ImageGuard() { EXPECT_EQ(FileDigest(path_), digest_) << path_ << " was changed"; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    uint64_t digest_ = 0;
};

} // namespace vesker::test
