#include "volume/volume_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/control_ids.h"
#include "app/fat_estimate.h"
#include "app/job_frame.h"
#include "fat/fat_fixture.h"
#include "support/flaky_source.h"
#include "support/patched_source.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using test::FatImage;
using test::FatVolume;

// The parameters of each fixture, as mkfs.fat laid it out: a FAT16 root directory starts with the
// volume label; a FAT32 root cluster does too; FAT copy 2 starts with the media mark.
class FatParamsImages : public ::testing::TestWithParam<FatImage> {};

void ExpectLayoutFound(FatVolume& v)
{
    const VolumeParams& p = v.session.Volume;
    const uint32_t rootSector =
        p.FsType == kFsFat16 ? p.RootDirStart : p.ClusterBase + p.RootDirStart * p.SectorsPerCluster;
    const auto root = v.source->Sector(rootSector);
    EXPECT_EQ(root[11], 0x08) << "volume label entry expected at the root's first slot";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(root.data()), 6), "VESKER");
    EXPECT_EQ(v.source->Sector(p.SecondFatStart)[0], 0xF8);
    EXPECT_EQ(v.source->Sector(p.FirstFatStart)[0], 0xF8);
    EXPECT_EQ(p.SectorsPerCluster * 512, v.image.clusterBytes);
    EXPECT_EQ(p.FirstFatStart, v.session.RangeStart + p.ReservedSectors);
    EXPECT_EQ(p.SecondFatStart, p.FirstFatStart + p.SectorsPerFat);
}

TEST_P(FatParamsImages, ComputedFromTheBootSector)
{
    FatVolume v(GetParam());
    ASSERT_EQ(ComputeVolumeParams(v.session), 1);
    const VolumeParams& p = v.session.Volume;
    EXPECT_EQ(p.FsType, GetParam().fs);
    if (p.FsType == kFsFat16) {
        EXPECT_EQ(p.RootDirSectors, 32u);
        EXPECT_EQ(p.ClusterBase, p.RootDirStart + 32 - 2 * p.SectorsPerCluster);
    } else {
        EXPECT_EQ(p.RootDirSectors, 0u);
        EXPECT_EQ(p.RootDirStart, 2u);
    }
    ExpectLayoutFound(v);
}

// Without its boot sector a FAT volume's parameters are estimated from two of its folders; the
// result is the layout the boot sector gives.
TEST_P(FatParamsImages, EstimatedWithoutBootSector)
{
    FatVolume intact(GetParam());
    ASSERT_EQ(ComputeVolumeParams(intact.session), 1);
    FatVolume v(GetParam());
    v.source->ZeroSector(v.image.start);
    v.source->ZeroSector(v.image.start + 6);
    ASSERT_EQ(ComputeVolumeParams(v.session), 0);
    ASSERT_EQ(EstimateFatParams(v.session, v.surface), 1);
    const VolumeParams& a = intact.session.Volume;
    const VolumeParams& b = v.session.Volume;
    EXPECT_EQ(b.SectorsPerCluster, a.SectorsPerCluster);
    EXPECT_EQ(b.ClusterBase, a.ClusterBase);
    EXPECT_EQ(b.ReservedSectors, a.ReservedSectors);
    EXPECT_EQ(b.SectorsPerFat, a.SectorsPerFat);
    EXPECT_EQ(b.FirstFatStart, a.FirstFatStart);
    EXPECT_EQ(b.SecondFatStart, a.SecondFatStart);
    EXPECT_EQ(b.RootDirStart, a.RootDirStart);
    EXPECT_EQ(b.RootDirSectors, a.RootDirSectors);
    // The bar is hidden again; Stop stays shown for the mount that follows.
    EXPECT_FALSE(v.surface.Control(kIdProgress).visible);
    EXPECT_TRUE(v.surface.Control(kIdStop).visible);
}

INSTANTIATE_TEST_SUITE_P(Images, FatParamsImages, ::testing::ValuesIn(test::kAllFatImages),
                         [](const auto& info) { return test::ImageName(info.param); });

TEST(FatParams, Fat32UsesTheCopyAtSixWhenTheBootSectorIsDamaged)
{
    FatVolume v(test::kFat32S1);
    v.source->ZeroSector(v.image.start);
    ASSERT_EQ(ComputeVolumeParams(v.session), 1);
    ExpectLayoutFound(v);
}

// A primary with its signature but wrong numbers: FAT copy 2 is not where it points, so the
// copy at +6 is taken unchecked.
TEST(FatParams, Fat32WithWrongFatSizeTakesTheCopy)
{
    FatVolume v(test::kFat32S1);
    const uint32_t wrong = 5;
    v.source->Patch(v.Offset(0) + 36, &wrong, 4);
    ASSERT_EQ(ComputeVolumeParams(v.session), 1);
    ExpectLayoutFound(v);
}

TEST(FatParams, Fat16WithoutBootSectorFails)
{
    FatVolume v(test::kFat16S4);
    v.source->ZeroSector(v.image.start);
    EXPECT_EQ(ComputeVolumeParams(v.session), 0);
    EXPECT_EQ(v.session.Volume.FsType, kFsFat16);
}

// A second FAT copy that does not start with 0xF8 (media byte 0xF0) fails.
TEST(FatParams, SecondFatWithOtherMediaByteFails)
{
    for (const FatImage& img : {test::kFat16S4, test::kFat32S1}) {
        FatVolume v(img);
        ASSERT_EQ(ComputeVolumeParams(v.session), 1);
        const uint32_t fat2 = v.session.Volume.SecondFatStart;
        v.source->PatchByte(uint64_t(fat2) * 512, 0xF0);
        EXPECT_EQ(ComputeVolumeParams(v.session), 0) << img.file;
    }
}

TEST(FatParams, OtherFileSystemCodeSetsOnlyTheType)
{
    ScanSession s;
    s.Volume.ClusterBase = 77;
    s.SelectedFsType = 400;
    EXPECT_EQ(ComputeVolumeParams(s), 1);
    EXPECT_EQ(s.Volume.FsType, 400);
    EXPECT_EQ(s.Volume.ClusterBase, 77u);
}

// Synthetic disks: a few sectors of a volume over zeros.
struct Synthetic {
    explicit Synthetic(uint32_t sectors)
    {
        auto src = std::make_unique<test::PatchedSource>(nullptr, uint64_t(sectors) * 512);
        source = src.get();
        session.DriveHandle = std::move(src);
    }
    void Put16(uint32_t lba, size_t off, uint16_t v) { source->Patch(uint64_t(lba) * 512 + off, &v, 2); }
    void Put32(uint32_t lba, size_t off, uint32_t v) { source->Patch(uint64_t(lba) * 512 + off, &v, 4); }
    void Put(uint32_t lba, size_t off, const char* text)
    {
        source->Patch(uint64_t(lba) * 512 + off, text, std::strlen(text));
    }
    void Byte(uint32_t lba, size_t off, uint8_t v) { source->PatchByte(uint64_t(lba) * 512 + off, v); }
    void Signature(uint32_t lba)
    {
        Byte(lba, 510, 0x55);
        Byte(lba, 511, 0xAA);
    }
    // The first sector of a directory whose "." entry names cluster.
    void DirectoryStart(uint32_t lba, uint32_t cluster, bool fat32)
    {
        Put(lba, 0, ".          ");
        Put(lba, 32, "..         ");
        Byte(lba, 11, 0x10);
        Byte(lba, 43, 0x10);
        Put16(lba, 26, static_cast<uint16_t>(cluster));
        if (fat32)
            Put16(lba, 20, static_cast<uint16_t>(cluster >> 16));
    }
    ScanSession session;
    test::RecordingSurface surface;
    test::PatchedSource* source = nullptr;
};

TEST(FatParams, Fat32TakesTheFullFatSizeFromItsWideField)
{
    Synthetic d(80000);
    d.session.SelectedFsType = kFsFat32;
    d.Signature(0);
    d.Byte(0, 13, 8);
    d.Put16(0, 14, 32);
    d.Put32(0, 36, 70000);
    d.Put32(0, 44, 2);
    d.Byte(32 + 70000, 0, 0xF8);
    ASSERT_EQ(ComputeVolumeParams(d.session), 1);
    EXPECT_EQ(d.session.Volume.SectorsPerFat, 70000u);
    EXPECT_EQ(d.session.Volume.ClusterBase, 32u + 140000 - 16);
}

// The estimate's example: directories whose "." clusters are 5 and 9, at sectors 10,000 and
// 10,032, give 8 sectors per cluster, cluster base 9,960 and a data area at 9,976.
TEST(FatEstimate, TwoDirectoriesGiveTheClusterGeometry)
{
    Synthetic d(10100);
    d.session.SelectedFsType = kFsFat32;
    d.session.RangeStart = 9900;
    d.session.RangeLength = 200;
    d.DirectoryStart(10000, 5, true);
    d.DirectoryStart(10032, 9, true);
    ASSERT_EQ(EstimateFatParams(d.session, d.surface), 1);
    const VolumeParams& p = d.session.Volume;
    EXPECT_EQ(p.SectorsPerCluster, 8u);
    EXPECT_EQ(p.ClusterBase, 9960u);
    EXPECT_EQ(p.ReservedSectors, 32u); // no FAT mark found near the start
    EXPECT_EQ(p.SectorsPerFat, (9976u - 9900 - 32) / 2);
    EXPECT_EQ(p.FirstFatStart, 9932u);
    EXPECT_EQ(p.SecondFatStart, 9932u + p.SectorsPerFat);
    EXPECT_EQ(p.RootDirStart, 2u);
}

// Directory sectors that do not fit the first one are passed over: the same cluster, a
// distance that is no power-of-two multiple.
TEST(FatEstimate, InconsistentDirectoriesArePassedOver)
{
    Synthetic d(10200);
    d.session.SelectedFsType = kFsFat32;
    d.session.RangeStart = 9900;
    d.session.RangeLength = 300;
    d.DirectoryStart(10000, 5, true);
    d.DirectoryStart(10010, 5, true); // same cluster
    d.DirectoryStart(10020, 8, true); // 20 / 3 is no whole number
    d.DirectoryStart(10060, 8, true); // 60 / 3 = 20: not a cluster size
    d.DirectoryStart(10064, 9, true); // 64 / 4 = 16, and 10000 - 80 = 10064 - 144
    ASSERT_EQ(EstimateFatParams(d.session, d.surface), 1);
    EXPECT_EQ(d.session.Volume.SectorsPerCluster, 16u);
    EXPECT_EQ(d.session.Volume.ClusterBase, 10000u - 80);
}

// A first directory whose cluster is below 2 is replaced by the next one found.
TEST(FatEstimate, FirstDirectoryNeedsAClusterOfTwoOrMore)
{
    Synthetic d(10100);
    d.session.SelectedFsType = kFsFat16;
    d.session.RangeStart = 9000;
    d.session.RangeLength = 1100;
    d.DirectoryStart(9990, 1, false);
    d.DirectoryStart(10000, 5, false);
    d.DirectoryStart(10032, 9, false);
    ASSERT_EQ(EstimateFatParams(d.session, d.surface), 1);
    EXPECT_EQ(d.session.Volume.ClusterBase, 9960u);
    EXPECT_EQ(d.session.Volume.RootDirSectors, 32u);
    EXPECT_EQ(d.session.Volume.RootDirStart, 9000u + 1 + 2 * d.session.Volume.SectorsPerFat);
}

// A partition entry may claim far more sectors than the drive has. Past the drive's end no
// sector can be read, so the estimate stops there with the result it would have had. Sector
// numbers are 64-bit: a range that runs past 2^32 does not wrap back to the directories at the
// drive's start.
struct EstimateRangeCase {
    const char* name;
    uint32_t start;
    uint32_t length;
    bool withDirectories;
    int expected;
};

class FatEstimateDriveEnd : public ::testing::TestWithParam<EstimateRangeCase> {};

TEST_P(FatEstimateDriveEnd, ReadsNothingPastTheDrive)
{
    const EstimateRangeCase& c = GetParam();
    auto patched = std::make_unique<test::PatchedSource>(nullptr, uint64_t(20000) * 512);
    test::PatchedSource* image = patched.get();
    auto flaky = std::make_unique<test::FlakySource>(std::move(patched));
    test::FlakySource* counted = flaky.get();
    Synthetic d(1);
    d.session.DriveHandle = std::move(flaky);
    d.source = image;
    if (c.withDirectories) {
        d.DirectoryStart(10000, 5, true);
        d.DirectoryStart(10032, 9, true);
    }
    d.session.SelectedFsType = kFsFat32;
    d.session.RangeStart = c.start;
    d.session.RangeLength = c.length;
    EXPECT_EQ(EstimateFatParams(d.session, d.surface), c.expected);
    if (c.expected == 1) {
        EXPECT_EQ(d.session.Volume.ClusterBase, 9960u);
    }
    // The drive's 20,000 sectors once in chunks, and at most once more sector by sector.
    EXPECT_LT(counted->SectorsAsked(), 2u * 20000 + 1000);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FatEstimateDriveEnd,
                         ::testing::Values(EstimateRangeCase {"HugeRangeFindsTheVolume", 9900, 0xFFFFF000u, true, 1},
                                           EstimateRangeCase {"HugeRangeWithoutDirectories", 0, 0xFFFFFFFFu, false, 0},
                                           EstimateRangeCase {"StartPastTheEnd", 0xF0000000u, 0x0FFFFFFFu, true, 0},
                                           EstimateRangeCase {"PastSector2To32DoesNotWrap", 0xFFFFF000u,
                                                              0x1000u + 10100, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReservedCase {
    const char* name;
    FsTypeCode fs;
    int markAt; // -1: none
    uint32_t expected;
};

class FatEstimateReserved : public ::testing::TestWithParam<ReservedCase> {};

TEST_P(FatEstimateReserved, FromTheFirstFatMark)
{
    const ReservedCase& c = GetParam();
    Synthetic d(2000);
    d.session.SelectedFsType = c.fs;
    d.session.RangeStart = 100;
    d.session.RangeLength = 1900;
    if (c.markAt >= 0) {
        d.Byte(100 + c.markAt, 0, 0xF8);
        d.Byte(100 + c.markAt, 1, 0xFF);
    }
    d.DirectoryStart(1000, 5, c.fs == kFsFat32);
    d.DirectoryStart(1032, 9, c.fs == kFsFat32);
    ASSERT_EQ(EstimateFatParams(d.session, d.surface), 1);
    EXPECT_EQ(d.session.Volume.ReservedSectors, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FatEstimateReserved,
                         ::testing::Values(ReservedCase {"Fat16AtFirstSector", kFsFat16, 0, 1},
                                           ReservedCase {"Fat16AtFour", kFsFat16, 4, 4},
                                           ReservedCase {"Fat16None", kFsFat16, -1, 1},
                                           ReservedCase {"Fat32AtThirtyTwo", kFsFat32, 32, 32},
                                           ReservedCase {"Fat32AtFiftyNine", kFsFat32, 59, 59},
                                           ReservedCase {"Fat32BeforeItsWindow", kFsFat32, 8, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

// Nothing found: the whole range is read, the bar shows at most 99 on its way, and the bar and
// Stop are hidden at the end.
TEST(FatEstimate, NothingFoundReadsTheWholeRange)
{
    Synthetic d(3000);
    d.session.SelectedFsType = kFsFat16;
    d.session.RangeLength = 3000;
    d.DirectoryStart(2999, 5, false);
    EXPECT_EQ(EstimateFatParams(d.session, d.surface), 0);
    const auto history = d.surface.ProgressHistory();
    ASSERT_EQ(history.size(), 6u); // once per 500 sectors counted
    EXPECT_EQ(history.front(), 499 * 100 / 3000);
    EXPECT_EQ(history.back(), 2999 * 100 / 3000);
    for (int p : history)
        EXPECT_LE(p, 99);
    EXPECT_FALSE(d.surface.Control(kIdProgress).visible);
    EXPECT_FALSE(d.surface.Control(kIdStop).visible);
    EXPECT_FALSE(d.surface.Control(kIdStop).enabled);
}

// Stop ends the read at once.
class StopAtProgress : public test::RecordingSurface {
public:
    explicit StopAtProgress(ScanSession& s) : session_(s) {}
    void SetProgress(int position) override
    {
        test::RecordingSurface::SetProgress(position);
        session_.StopRequested = 1;
    }

private:
    ScanSession& session_;
};

TEST(FatEstimate, StopEndsTheSearch)
{
    Synthetic d(20000);
    d.session.SelectedFsType = kFsFat32;
    d.session.RangeLength = 20000;
    d.DirectoryStart(10000, 5, true);
    d.DirectoryStart(10032, 9, true);
    StopAtProgress surface(d.session);
    EXPECT_EQ(EstimateFatParams(d.session, surface), 0);
    EXPECT_EQ(surface.ProgressHistory().size(), 1u);
    EXPECT_FALSE(surface.Control(kIdStop).visible);
}

// The engine alone: it reports through its sink and stops at its token.
class StopAtPercent : public ProgressSink {
public:
    explicit StopAtPercent(std::atomic<int>& flag) : flag_(flag) {}
    std::vector<int> percents;
    void Percent(int percent) override
    {
        percents.push_back(percent);
        flag_ = 1;
    }

private:
    std::atomic<int>& flag_;
};

TEST(FatEstimateEngine, ReportsThroughItsSinkAndStopsAtItsToken)
{
    Synthetic d(20000);
    d.session.SelectedFsType = kFsFat32;
    d.session.RangeLength = 20000;
    d.DirectoryStart(10000, 5, true);
    d.DirectoryStart(10032, 9, true);
    std::atomic<int> flag {0};
    StopAtPercent progress(flag);
    EXPECT_EQ(EstimateFatGeometry(d.session, progress, StopToken(&flag)), 0);
    EXPECT_EQ(progress.percents, std::vector<int> {499 * 100 / 20000});

    // Unstopped, the same range gives the geometry of the two directories.
    flag = 0;
    EXPECT_EQ(EstimateFatGeometry(d.session, NoProgress(), StopToken()), 1);
    EXPECT_EQ(d.session.Volume.SectorsPerCluster, 8u);
    EXPECT_EQ(d.session.Volume.ClusterBase, 9960u);
}

TEST(FatEstimate, NtfsHasNoEstimate)
{
    Synthetic d(100);
    d.session.SelectedFsType = kFsNtfs;
    d.session.RangeLength = 100;
    EXPECT_EQ(EstimateFatParams(d.session, d.surface), 0);
    EXPECT_TRUE(d.surface.ProgressHistory().empty());
}

// NTFS: boot sector at the start of the range and its copy in the last sector; MFT and mirror
// found by their "FILE" tags.
struct NtfsCase {
    const char* name;
    bool primary;     // the first sector carries a boot sector
    uint8_t spcFirst; // byte 13 of each copy
    uint8_t spcLast;
    bool mftReadable;
    bool mirrorReadable;
    uint32_t indexCode;
    int result;
    uint32_t spc;
    int32_t indexSectors;
};

class NtfsParams : public ::testing::TestWithParam<NtfsCase> {};

TEST_P(NtfsParams, FromEitherBootSector)
{
    const NtfsCase& c = GetParam();
    Synthetic d(4000);
    d.session.SelectedFsType = kFsNtfs;
    d.session.RangeStart = 100;
    d.session.RangeEnd = 3099;
    for (uint32_t lba : {100u, 3099u}) {
        if (lba == 100 && !c.primary)
            continue;
        d.Signature(lba);
        d.Put(lba, 3, "NTFS    ");
        d.Byte(lba, 13, lba == 100 ? c.spcFirst : c.spcLast);
        d.Put32(lba, 48, 100); // MFT cluster
        d.Put32(lba, 56, 200); // mirror cluster
        d.Put32(lba, 68, c.indexCode);
    }
    const uint32_t spc = c.spc ? c.spc : 1;
    if (c.mftReadable)
        d.Put(100 + 100 * spc, 0, "FILE0");
    if (c.mirrorReadable)
        d.Put(100 + 200 * spc, 0, "FILE0");
    ASSERT_EQ(ComputeVolumeParams(d.session), c.result);
    if (!c.result)
        return;
    const VolumeParams& p = d.session.Volume;
    EXPECT_EQ(p.SectorsPerCluster, c.spc);
    EXPECT_EQ(p.ClusterBase, 100u);
    EXPECT_EQ(p.MftStart, c.mftReadable ? int32_t(100 + 100 * spc) : 0);
    EXPECT_EQ(p.MftMirrorStart, c.mirrorReadable ? int32_t(100 + 200 * spc) : 0);
    EXPECT_EQ(p.IndexBufferSectors, c.indexSectors);
    EXPECT_EQ(p.NtfsFlag, 2);
}

// A volume of 4096-byte sectors counts its clusters in them: 1 of them is 8 of the 512-byte units
// here, and its index blocks of 1 cluster are 8 units long.
TEST(NtfsParams, SectorsOf4096Bytes)
{
    Synthetic d(4000);
    d.session.SelectedFsType = kFsNtfs;
    d.session.RangeStart = 100;
    d.session.RangeEnd = 3299;
    d.Signature(100);
    d.Put(100, 3, "NTFS    ");
    d.Put16(100, 11, 4096);
    d.Byte(100, 13, 1);
    d.Put32(100, 48, 4); // MFT cluster
    d.Put32(100, 56, 300); // mirror cluster
    d.Byte(100, 68, 1);
    d.Put(100 + 4 * 8, 0, "FILE0");
    d.Put(100 + 300 * 8, 0, "FILE0");
    ASSERT_EQ(ComputeVolumeParams(d.session), 1);
    const VolumeParams& p = d.session.Volume;
    EXPECT_EQ(p.SectorsPerCluster, 8u);
    EXPECT_EQ(p.MftStart, 100 + 4 * 8);
    EXPECT_EQ(p.MftMirrorStart, 100 + 300 * 8);
    EXPECT_EQ(p.IndexBufferSectors, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NtfsParams,
    ::testing::Values(NtfsCase {"Intact", true, 8, 8, true, true, 1, 1, 8, 8},
                      NtfsCase {"PrimaryZeroUsesLastSector", false, 0, 8, true, true, 1, 1, 8, 8},
                      NtfsCase {"BadClusterSizeInPrimaryTakesTheCopy", true, 3, 4, true, true, 2, 1, 4, 8},
                      NtfsCase {"BadClusterSizeInBoth", true, 3, 3, true, true, 1, 0, 0, 0},
                      NtfsCase {"MftUnreadableMirrorReadable", true, 8, 8, false, true, 1, 1, 8, 8},
                      NtfsCase {"NeitherMftNorMirror", true, 8, 8, false, false, 1, 0, 0, 0},
                      NtfsCase {"IndexCodeF4", true, 8, 8, true, true, 0xF4, 1, 8, 8},
                      NtfsCase {"IndexCodeTwoTimesFour", true, 4, 4, true, true, 2, 1, 4, 8}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
