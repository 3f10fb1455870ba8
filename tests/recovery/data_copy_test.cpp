/*
 * Copies cluster runs from an in-memory image into real files and compares the result byte for
 * byte. A fixture puts the image behind a source that can fail chosen sectors and logs each read,
 * so the tests check the requests as well as the output. The copier gets the file size up front
 * and then one run per call, and the output is closed before it is read back. The last test covers
 * how a suffix is fitted to a long file name.
 */
#include "recovery/data_copy.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "model/name_text.h"
#include "recovery/safe_paths.h"
#include "support/fault_source.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "temp_folder.h"

namespace vesker {
namespace {

// An image whose every sector holds its own number, so any misplaced sector shows.
std::string NumberedImage(uint32_t sectors)
{
    std::string bytes(static_cast<size_t>(sectors) * 512, '\0');
    // The number is repeated in each four-byte word, so a shift inside a sector shows as well.
    for (uint32_t s = 0; s < sectors; ++s)
        for (uint32_t k = 0; k < 512; k += 4)
            std::memcpy(&bytes[static_cast<size_t>(s) * 512 + k], &s, 4);
    return bytes;
}

// The session owns the source; the raw pointer is kept to inject faults and read the log, and is
// valid only while DriveHandle holds that source.
struct CopyFixture {
    ScanSession session;
    test::FaultSource* source = nullptr;
    std::string image;
    explicit CopyFixture(uint32_t spc, uint32_t sectors = 4096, uint32_t base = 100)
    {
        image = NumberedImage(sectors);
        auto src = std::make_unique<test::FaultSource>(image);
        source = src.get();
        session.DriveHandle = std::move(src);
        session.Volume.SectorsPerCluster = spc;
        session.Volume.ClusterBase = base;
    }
    std::string Expected(uint32_t cluster, uint64_t bytes) const
    {
        // Clusters count from ClusterBase, which is in sectors. Cluster 5 with 8 sectors each and
        // base 100 starts at sector 140, byte 71680.
        const uint64_t at =
            (uint64_t {session.Volume.ClusterBase} + uint64_t {cluster} * session.Volume.SectorsPerCluster) * 512;
        return image.substr(at, bytes);
    }
};

struct CopyResult {
    std::string bytes;
    uint32_t unreadable = 0;
};

CopyResult CopyOut(CopyFixture& f, const std::string& path, uint64_t size, uint32_t cluster, uint32_t count)
{
    OutputFile out;
    out.Attach(CreateOutputFile(-1, path, false));
    DataCopier copier(f.session, nullptr, size, out);
    copier.CopyClusters(cluster, count);
    out.Close();
    return {test::ReadWholeFile(path), copier.Unreadable()};
}

// In these cases clusters below 8 sectors are read one sector at a time, and larger ones by whole
// clusters up to 16 sectors.
TEST(ChunkSectors, FollowsTheClusterSize)
{
    EXPECT_EQ(ChunkSectors(1), 1u);
    EXPECT_EQ(ChunkSectors(4), 1u);
    EXPECT_EQ(ChunkSectors(8), 8u);
    EXPECT_EQ(ChunkSectors(16), 16u);
    EXPECT_EQ(ChunkSectors(64), 16u);
}

TEST(DataCopier, ReadsAContiguousSpanInOneRequest)
{
    CopyFixture f(8);
    test::TempFolder dir;
    // The size is 41083 bytes, which needs 81 sectors, while the 11 clusters passed in hold 88.
    const uint64_t size = 10 * 4096 + 123;
    CopyResult got = CopyOut(f, dir / "out", size, 5, 11);
    EXPECT_EQ(got.bytes, f.Expected(5, size));
    ASSERT_EQ(f.source->Reads().size(), 1u);
    EXPECT_EQ(f.source->Reads()[0].len, 81u * 512) << "only the sectors the file needs";
    EXPECT_EQ(got.unreadable, 0u);
}

TEST(DataCopier, FallsBackToTheChunkRuleAndWritesUnreadableSectorsAsZeros)
{
    struct Case {
        uint32_t spc;
        uint32_t chunkBytes;
    } cases[] = {{4, 512}, {8, 4096}, {64, 8192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spc);
        CopyFixture f(c.spc);
        f.session.Settings.BadSectorRetries = 3;
        // With 4 sectors per cluster this is sector 109. The copy starts at cluster 2, so the bad
        // sector is the second of the output and bytes 512 to 1023 must be zero.
        const uint32_t bad = 100 + 2 * c.spc + 1; // second sector of cluster 2
        f.source->FailSector(bad);
        test::TempFolder dir;
        const uint64_t size = 3ull * c.spc * 512;
        CopyResult got = CopyOut(f, dir / "out", size, 2, 3);
        std::string want = f.Expected(2, size);
        std::memset(&want[512], 0, 512);
        EXPECT_EQ(got.bytes, want);
        EXPECT_EQ(got.unreadable, 1u);
        // One span read, then chunk reads; the failing chunk tried once whole and the bad
        // sector three times.
        const auto& reads = f.source->Reads();
        ASSERT_GE(reads.size(), 2u);
        EXPECT_EQ(reads[0].len, size);
        EXPECT_EQ(reads[1].len, c.chunkBytes);
        size_t badTries = 0;
        for (const auto& r : reads)
            if (r.offset == uint64_t {bad} * 512 && r.len == 512)
                ++badTries;
        // With one-sector chunks the failing chunk read has the same offset and length as a retry,
        // so it is counted too: 1 + 3 = 4. Larger chunks differ in length and leave the three
        // retries.
        EXPECT_EQ(badTries, c.chunkBytes == 512 ? 4u : 3u);
    }
}

TEST(DataCopier, SkipEndsTheCopyAtTheNextCheckAndKeepsWhatWasWritten)
{
    CopyFixture f(1, 8192);
    test::TempFolder dir;
    OutputFile out;
    out.Attach(CreateOutputFile(-1, dir / "out", false));
    DataCopier copier(f.session, nullptr, 4096 * 512, out);
    EXPECT_TRUE(copier.CopyClusters(0, 2048)) << "the first span";
    // Set between two runs, so the second run adds nothing and the file keeps exactly the first
    // 2048 sectors.
    f.session.Recovery.skipRequested = 1;
    EXPECT_FALSE(copier.CopyClusters(2048, 2048));
    out.Close();
    EXPECT_TRUE(copier.CutShort());
    EXPECT_EQ(test::ReadWholeFile(dir / "out"), f.Expected(0, 2048 * 512));
}

TEST(DataCopier, ZerosForSparseRuns)
{
    CopyFixture f(2);
    test::TempFolder dir;
    OutputFile out;
    out.Attach(CreateOutputFile(-1, dir / "out", false));
    // A cluster is 1024 bytes here. Two runs fill 2048 of the 3000 bytes, so the third writes only
    // 952 and returns false because the size is reached.
    DataCopier copier(f.session, nullptr, 3000, out);
    EXPECT_TRUE(copier.CopyClusters(1, 1));
    EXPECT_TRUE(copier.CopyZeros(1));
    EXPECT_FALSE(copier.CopyClusters(9, 1));
    out.Close();
    EXPECT_EQ(test::ReadWholeFile(dir / "out"), f.Expected(1, 1024) + std::string(1024, '\0') + f.Expected(9, 952));
}

// With n at 0 the name gets the suffix alone; another n is put before it, as in ".2.part".
struct SuffixCase {
    std::string name;
    const char* suffix;
    int n;
    std::string expected;
};

TEST(SuffixedHostName, FitsOneHostNameAndNeverSplitsACharacter)
{
    const std::string e = "\xC3\xA9"; // é
    std::string manyE;
    for (int i = 0; i < 127; ++i)
        manyE += e; // 254 bytes
    // The limit is 255 bytes, so ".part" leaves 250 for the name, ".12.part" 247 and ".incomplete"
    // 244. Cuts at an even length fall between the two-byte characters of manyE; the leading "x"
    // moves those boundaries to odd lengths, hence 249.
    const SuffixCase cases[] = {
        {"a.txt", kPartSuffix, 0, "a.txt.part"},
        {"a.txt", kPartSuffix, 2, "a.txt.2.part"},
        {"a.txt", kIncompleteSuffix, 0, "a.txt.incomplete"},
        {std::string(255, 'L'), kPartSuffix, 0, std::string(250, 'L') + ".part"},
        {std::string(255, 'L'), kPartSuffix, 12, std::string(247, 'L') + ".12.part"},
        {manyE, kIncompleteSuffix, 0, manyE.substr(0, 244) + ".incomplete"},
        {manyE, kPartSuffix, 0, manyE.substr(0, 250) + ".part"},
        {"x" + manyE, kPartSuffix, 0, ("x" + manyE).substr(0, 249) + ".part"}, // 250 would split é
    };
    for (const SuffixCase& c : cases) {
        const std::string got = SuffixedHostName(c.name, c.suffix, c.n);
        EXPECT_EQ(got, c.expected) << c.name.size();
        EXPECT_LE(got.size(), 255u);
        EXPECT_TRUE(IsValidUtf8(got));
    }
}

} // namespace
} // namespace vesker
