// Image files read through their windows give exactly the bytes and the failures of one read per
// request: consecutive, scattered and interleaved small reads, reads across window ends, at the
// end of the image, and after the image has shrunk under an open source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "disk/sector_source.h"

namespace vesker {
namespace {

constexpr uint64_t kImageBytes = 3 * 1024 * 1024 + 512; // not a multiple of any window

std::string Pattern()
{
    std::string bytes(kImageBytes, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return bytes;
}

class TempImage {
public:
    explicit TempImage(const std::string& bytes)
    {
        path_ = ::testing::TempDir() + "vesker-source-" + std::to_string(::getpid()) + ".img";
        FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~TempImage() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

using Reads = std::vector<std::pair<uint64_t, size_t>>;

struct Case {
    const char* label;
    Reads (*make)();
};

Reads Sequential512()
{
    Reads r;
    for (uint64_t o = 0; o < 1024 * 1024; o += 512)
        r.push_back({o, 512});
    return r;
}
Reads Records1024()
{
    Reads r;
    for (uint64_t o = 4096; o < kImageBytes - 1024; o += 1024)
        r.push_back({o, 1024});
    return r;
}
Reads Backwards()
{
    Reads r;
    for (uint64_t o = 2 * 1024 * 1024; o > 7 * 512; o -= 7 * 512)
        r.push_back({o, 512});
    return r;
}
// A directory walk between table reads: two streams in turn, and the same table sector again.
Reads Interleaved()
{
    Reads r;
    for (uint64_t k = 0; k < 600; ++k) {
        r.push_back({2 * 1024 * 1024 + k * 512, 512});
        r.push_back({512 + (k / 4) * 512, 512});
    }
    return r;
}
Reads AcrossWindowEnds()
{
    Reads r;
    for (uint64_t o = 0; o < kImageBytes - 8192; o += 8192 - 256)
        r.push_back({o, 8192});
    r.push_back({128 * 1024 - 256, 1024});
    return r;
}
Reads AtTheEnd()
{
    return {{kImageBytes - 1024, 512}, {kImageBytes - 512, 512}, {kImageBytes - 512, 512}, {kImageBytes - 4096, 4096},
            {kImageBytes - 256, 512},  {kImageBytes, 512},       {kImageBytes + 512, 512}};
}
Reads LargeAndSmall()
{
    return {{0, 512}, {512, 64 * 1024}, {512 + 64 * 1024, 512}, {1000, 3000}, {0, 1024 * 1024}, {1024 * 1024, 512}};
}

const Case kCases[] = {
    {"Sequential512", Sequential512}, {"Records1024", Records1024},           {"Backwards", Backwards},
    {"Interleaved", Interleaved},     {"AcrossWindowEnds", AcrossWindowEnds}, {"AtTheEnd", AtTheEnd},
    {"LargeAndSmall", LargeAndSmall},
};

class FileSourceReads : public ::testing::TestWithParam<Case> {};

TEST_P(FileSourceReads, GiveTheBytesAndFailuresOfSingleReads)
{
    const std::string bytes = Pattern();
    TempImage image(bytes);
    auto src = OpenFileSource(image.path());
    ASSERT_TRUE(src);
    ASSERT_EQ(src->SizeBytes(), kImageBytes);
    size_t failures = 0;
    for (const auto& [offset, len] : GetParam().make()) {
        std::string got(len, '\x5a');
        const bool inside = offset <= kImageBytes && len <= kImageBytes - offset;
        ASSERT_EQ(src->ReadAt(offset, got.data(), len), inside) << offset << "+" << len;
        if (inside) {
            ASSERT_EQ(got, bytes.substr(offset, len)) << offset << "+" << len;
        } else {
            ++failures;
        }
    }
    if (std::string(GetParam().label) == "AtTheEnd") {
        EXPECT_EQ(failures, 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FileSourceReads, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The image loses its last 100 KiB while open: a window that would reach past the new end fails,
// and the request inside the remaining bytes is still read on its own; one past the end fails.
TEST(FileSource, WindowPastAShrunkImageFallsBackToTheRequest)
{
    const std::string bytes = Pattern();
    TempImage image(bytes);
    auto src = OpenFileSource(image.path());
    ASSERT_TRUE(src);
    const uint64_t newEnd = kImageBytes - 100 * 1024;
    ASSERT_EQ(::truncate(image.path().c_str(), static_cast<off_t>(newEnd)), 0);
    std::string got(512, '\0');
    // A stream of consecutive sectors up to the new end, whose windows grow past it.
    for (uint64_t o = newEnd - 64 * 512; o < newEnd; o += 512) {
        ASSERT_TRUE(src->ReadAt(o, got.data(), 512)) << o;
        ASSERT_EQ(got, bytes.substr(o, 512)) << o;
    }
    EXPECT_FALSE(src->ReadAt(newEnd, got.data(), 512));
    EXPECT_FALSE(src->ReadAt(newEnd - 256, got.data(), 512));
}

} // namespace
} // namespace vesker
