#include "fat/fat_chain.h"

#include <gtest/gtest.h>

#include "fat/fat_fixture.h"

namespace vesker {
namespace {

using test::FatVolume;

// The FAT entry of cluster c as bytes at its place in FAT copy `copy` (1 or 2).
void SetFatEntry(FatVolume& v, int copy, uint32_t c, uint32_t value)
{
    const VolumeParams& p = v.session.Volume;
    const uint32_t start = copy == 2 ? p.SecondFatStart : p.FirstFatStart;
    if (p.FsType == kFsFat32) {
        v.source->Patch(uint64_t(start) * 512 + uint64_t(c) * 4, &value, 4);
    } else {
        const uint16_t v16 = static_cast<uint16_t>(value);
        v.source->Patch(uint64_t(start) * 512 + uint64_t(c) * 2, &v16, 2);
    }
}

// The recovery's stop and skip requests, as the extraction hands them to the walk.
StopToken RecoveryStop(FatVolume& v)
{
    return StopToken(&v.session.Recovery.stopRequested);
}
StopToken RecoverySkip(FatVolume& v)
{
    return StopToken(&v.session.Recovery.skipRequested);
}

class FollowChainImages : public ::testing::TestWithParam<test::FatImage> {};

// THREE.BIN is exactly three clusters long: its chain has 3 clusters on an intact FAT, and 4 on
// a FAT whose chain runs on past the end of the file.
TEST_P(FollowChainImages, ThreeClusterFile)
{
    FatVolume v(GetParam());
    ASSERT_TRUE(v.Mount());
    const uint32_t first = test::Listing(v.session).at("THREE.BIN").firstCluster;
    FollowChain(v.session, first, 3, 1, RecoveryStop(v), RecoverySkip(v));
    ASSERT_EQ(v.session.Fat.ClusterChain.size(), 3u);
    EXPECT_EQ(v.session.Fat.ClusterChain.front(), first);
    const uint32_t last = v.session.Fat.ClusterChain.back();
    FollowChain(v.session, first, 3, 2, RecoveryStop(v), RecoverySkip(v));
    EXPECT_EQ(v.session.Fat.ClusterChain.size(), 3u);

    SetFatEntry(v, 1, last, first); // the chain loops back to its start
    FollowChain(v.session, first, 3, 1, RecoveryStop(v), RecoverySkip(v));
    EXPECT_EQ(v.session.Fat.ClusterChain.size(), 4u);
    FollowChain(v.session, first, 3, 2, RecoveryStop(v), RecoverySkip(v)); // copy 2 is intact
    EXPECT_EQ(v.session.Fat.ClusterChain.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Images, FollowChainImages, ::testing::ValuesIn(test::kAllFatImages),
                         [](const auto& info) { return test::ImageName(info.param); });

TEST(FollowChain, StopOrSkipEndsTheWalk)
{
    FatVolume v(test::kFat16S4);
    ASSERT_TRUE(v.Mount());
    const uint32_t first = test::Listing(v.session).at("THREE.BIN").firstCluster;
    v.session.Recovery.skipRequested = 1;
    FollowChain(v.session, first, 3, 1, RecoveryStop(v), RecoverySkip(v));
    EXPECT_EQ(v.session.Fat.ClusterChain.size(), 1u);
    v.session.Recovery.skipRequested = 0;
    v.session.Recovery.stopRequested = 1;
    FollowChain(v.session, first, 3, 1, RecoveryStop(v), RecoverySkip(v));
    EXPECT_EQ(v.session.Fat.ClusterChain.size(), 1u);
}

// End values: FAT32 ends at 0x0FFFFFFF and above but follows 0x0FFFFFF8..0x0FFFFFFE; FAT16 ends
// only at 0xFFFF. A FAT start of 0 or a failed FAT read leaves the first cluster alone.
TEST(FollowChain, EndValuesFailedReadsAndFatStartZero)
{
    {
        FatVolume v(test::kFat32S1);
        ASSERT_EQ(ComputeVolumeParams(v.session), 1);
        SetFatEntry(v, 1, 100, 0x0FFFFFF8);
        FollowChain(v.session, 100, 5, 1, RecoveryStop(v), RecoverySkip(v));
        ASSERT_GE(v.session.Fat.ClusterChain.size(), 2u);
        EXPECT_EQ(v.session.Fat.ClusterChain[1], 0x0FFFFFF8u);
        SetFatEntry(v, 1, 101, 0x10000000);
        FollowDirectoryChain(v.session, 101);
        EXPECT_EQ(v.session.Fat.ClusterChain.size(), 1u);
    }
    {
        FatVolume v(test::kFat16S4);
        ASSERT_EQ(ComputeVolumeParams(v.session), 1);
        // 0xFFF8 is followed as a cluster number, but this volume has no such cluster.
        SetFatEntry(v, 1, 100, 0xFFF8);
        SetFatEntry(v, 1, 0xFFF8, 0xFFFF);
        FollowDirectoryChain(v.session, 100);
        EXPECT_EQ(v.session.Fat.ClusterChain, (std::vector<uint32_t> {100}));
        SetFatEntry(v, 1, 100, 101);
        SetFatEntry(v, 1, 101, 0xFFFF);
        FollowDirectoryChain(v.session, 100);
        EXPECT_EQ(v.session.Fat.ClusterChain, (std::vector<uint32_t> {100, 101}));
        v.source->FailSector(v.session.Volume.FirstFatStart);
        FollowDirectoryChain(v.session, 100);
        EXPECT_EQ(v.session.Fat.ClusterChain, std::vector<uint32_t> {100});
        v.session.Volume.FirstFatStart = 0;
        FollowChain(v.session, 100, 3, 1, RecoveryStop(v), RecoverySkip(v));
        EXPECT_EQ(v.session.Fat.ClusterChain, std::vector<uint32_t> {100});
    }
    {
        ScanSession s; // not a FAT volume: the chain stays empty
        s.Volume.FsType = kFsNtfs;
        s.Fat.ClusterChain = {1, 2};
        FollowDirectoryChain(s, 5);
        EXPECT_TRUE(s.Fat.ClusterChain.empty());
    }
}

// A FAT that loops ends a directory's walk at the first cluster met again, so that no
// directory cluster is read twice; a long chain without a loop is followed to its end, and a
// link past the volume's last cluster ends it.
TEST(FollowDirectoryChain, LoopEndsAtTheFirstClusterMetAgain)
{
    FatVolume v(test::kFat16S4);
    ASSERT_EQ(ComputeVolumeParams(v.session), 1);
    SetFatEntry(v, 1, 200, 201);
    SetFatEntry(v, 1, 201, 202);
    SetFatEntry(v, 1, 202, 201);
    FollowDirectoryChain(v.session, 200);
    EXPECT_EQ(v.session.Fat.ClusterChain, (std::vector<uint32_t> {200, 201, 202}));
    SetFatEntry(v, 1, 300, 300);
    FollowDirectoryChain(v.session, 300);
    EXPECT_EQ(v.session.Fat.ClusterChain, (std::vector<uint32_t> {300}));
    for (uint32_t c = 400; c < 600; ++c)
        SetFatEntry(v, 1, c, c + 1);
    SetFatEntry(v, 1, 600, 0xFFFF);
    FollowDirectoryChain(v.session, 400);
    ASSERT_EQ(v.session.Fat.ClusterChain.size(), 201u);
    EXPECT_EQ(v.session.Fat.ClusterChain.back(), 600u);
    const uint32_t limit = VolumeClusterLimit(v.session);
    ASSERT_GT(limit, 701u);
    SetFatEntry(v, 1, 700, static_cast<uint16_t>(limit));
    FollowDirectoryChain(v.session, 700);
    EXPECT_EQ(v.session.Fat.ClusterChain, (std::vector<uint32_t> {700}));
}

} // namespace
} // namespace vesker
