/*
 * Checks how sector requests become reads of the underlying source, using an in-memory source that
 * records each read and can fail chosen sectors. A range is first tried as one transfer; if that
 * fails, its sectors are read one by one, each bad one as often as the retry setting allows. The
 * result is 1 or 0 according to the last read made, so a bad sector in the middle does not show in
 * it. The last test covers which drive indices have a path at all.
 */
#include "disk/sector_reader.h"

#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "support/fault_source.h"

namespace vesker {
namespace {

// Byte i of sector s is (s * 7 + i) & 0xFF, so sector 3 begins with 21 and sector 4 with 28. Data
// from a wrong sector is therefore noticed.
std::string NumberedSectors(uint32_t count)
{
    std::string bytes(static_cast<size_t>(count) * 512, '\0');
    for (uint32_t s = 0; s < count; ++s)
        for (int i = 0; i < 512; ++i)
            bytes[s * 512 + i] = static_cast<char>((s * 7 + i) & 0xFF);
    return bytes;
}

struct Fixture {
    ScanSession session;
    // Does not own the source: the session does, so this is valid only while DriveHandle keeps it.
    test::FaultSource* source = nullptr;
    explicit Fixture(uint32_t sectors)
    {
        auto src = std::make_unique<test::FaultSource>(NumberedSectors(sectors));
        // Taken before the move, which leaves src null.
        source = src.get();
        session.DriveHandle = std::move(src);
    }
};

TEST(SectorReader, ReadableRangeIsOneTransfer)
{
    Fixture f(16);
    std::vector<char> buf(4 * 512);
    EXPECT_EQ(ReadSectors(f.session, 3, 4, buf.data()), 1);
    ASSERT_EQ(f.source->Reads().size(), 1u);
    EXPECT_EQ(f.source->Reads()[0].offset, 3u * 512);
    EXPECT_EQ(f.source->Reads()[0].len, 4u * 512);
    EXPECT_EQ(0, std::memcmp(buf.data(), f.source->Bytes().data() + 3 * 512, buf.size()));
}

TEST(SectorReader, CountZeroSucceeds)
{
    Fixture f(4);
    EXPECT_EQ(ReadSectors(f.session, 0, 0, nullptr), 1);
}

TEST(SectorReader, ClosedDriveFailsWithoutTouchingBuffer)
{
    Fixture f(4);
    CloseCurrentDrive(f.session);
    std::vector<char> buf(512, 'x');
    EXPECT_EQ(ReadSectors(f.session, 0, 1, buf.data()), 0);
    EXPECT_EQ(buf[0], 'x');
}

// One request for four sectors starting at sector 2. perSectorReads counts the reads made after
// the failed transfer of the whole range.
struct BadCase {
    const char* name;
    std::vector<uint32_t> bad; // relative to the request
    uint16_t retries;
    int result;
    size_t perSectorReads;
};

class SectorReaderBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SectorReaderBad, ResultIsThatOfTheLastRead)
{
    const BadCase& c = GetParam();
    Fixture f(16);
    f.session.Settings.BadSectorRetries = c.retries;
    for (uint32_t b : c.bad)
        f.source->FailSector(2 + b);
    std::vector<char> buf(4 * 512, '\x5A');
    // With only the last sector bad and 3 retries, three good reads and three failed ones follow
    // the first transfer: 7 in all, result 0. With only the first bad the count is the same, but
    // the last read succeeds and the result is 1.
    EXPECT_EQ(ReadSectors(f.session, 2, 4, buf.data()), c.result);
    EXPECT_EQ(f.source->Reads().size(), 1 + c.perSectorReads);
    for (uint32_t i = 0; i < 4; ++i) {
        bool isBad = std::find(c.bad.begin(), c.bad.end(), i) != c.bad.end();
        // With 0 retries no sector is read singly, so the good ones stay unfilled too.
        if (isBad || c.retries == 0)
            EXPECT_EQ(buf[i * 512], '\x5A') << "sector " << i << " must be left as it was";
        else
            EXPECT_EQ(0, std::memcmp(buf.data() + i * 512, f.source->Bytes().data() + (2 + i) * 512, 512));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SectorReaderBad,
                         ::testing::Values(BadCase {"OnlyLastBad", {3}, 3, 0, 3 + 3},
                                           BadCase {"OnlyFirstBad", {0}, 3, 1, 3 + 3},
                                           BadCase {"MiddleBadOneRetry", {1}, 1, 1, 4},
                                           BadCase {"NoRetries", {1}, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SectorReader, PastTheEndFailsButReadsWhatExists)
{
    Fixture f(4);
    std::vector<char> buf(3 * 512, '\0');
    // Sectors 2 and 3 exist and 4 does not: the last read fails, but the first two sectors are
    // delivered.
    EXPECT_EQ(ReadSectors(f.session, 2, 3, buf.data()), 0);
    EXPECT_EQ(0, std::memcmp(buf.data(), f.source->Bytes().data() + 2 * 512, 2 * 512));
}

TEST(SectorReader, LbaAboveFourGigabytesUsesSixtyFourBitOffset)
{
    ScanSession session;
    auto src = std::make_unique<test::FaultSource>(std::string(512, 'a'));
    auto* raw = src.get();
    session.DriveHandle = std::move(src);
    std::vector<char> buf(512);
    // 8388608 * 512 is 4294967296, which would wrap to 0 in 32 bits. The source holds one sector,
    // so only the recorded offset is checked, not the result.
    ReadSectors(session, 8388608u, 1, buf.data());
    ASSERT_FALSE(raw->Reads().empty());
    EXPECT_EQ(raw->Reads()[0].offset, 4294967296ull);
}

TEST(SectorReader, DevicePathsOnlyForIndicesZeroToNine)
{
    ScanSession session;
    session.Drives[9].path = "/tmp/nine.img";
    session.Drives[10].path = "/tmp/ten.img";
    EXPECT_EQ(DrivePath(session, 9), "/tmp/nine.img");
    // Slot 10 has a path set, yet the lookup gives an empty one, and opening that index leaves no
    // handle.
    EXPECT_EQ(DrivePath(session, 10), "");
    session.DriveIndex = 10;
    EXPECT_NE(OpenCurrentDrive(session), 0);
    EXPECT_EQ(session.DriveHandle, nullptr);
}

} // namespace
} // namespace vesker
