// A drive that fails reads: every sector of one kind of structure unreadable, or any read
// failing at random with a seeded probability. Every road still ends in bounded time, FAT files
// keep their sizes (unreadable sectors are written as zeros) and nothing is written outside
// the chosen folder.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "torture/torture.h"

namespace vesker::test::torture {
namespace {

enum class Failing { Tables, Boots, Fats, Dirs, Mft, Index, AllMetadata, Random };

struct FailureCase {
    const char* name;
    const char* fixture;
    Failing failing;
    double probability = 0; // Random only
    uint32_t seed = 0;
};

class FailingReads : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailingReads, EveryRoadEndsAndRecoveryStaysInside)
{
    const FailureCase& c = GetParam();
    DiskPlan disk;
    disk.image = FixturePath(c.fixture);
    const MetadataSectors& m = MetadataOf(disk.image);
    const std::vector<uint32_t>* chosen = nullptr;
    switch (c.failing) {
    case Failing::Tables: chosen = &m.tables; break;
    case Failing::Boots: chosen = &m.boots; break;
    case Failing::Fats: chosen = &m.fats; break;
    case Failing::Dirs: chosen = &m.dirs; break;
    case Failing::Mft: chosen = &m.mft; break;
    case Failing::Index: chosen = &m.index; break;
    case Failing::AllMetadata:
    case Failing::Random: break;
    }
    if (c.failing == Failing::AllMetadata)
        for (uint32_t lba : m.All())
            disk.failing.insert(lba);
    if (chosen) {
        ASSERT_FALSE(chosen->empty()) << c.fixture << " has no such structure";
        disk.failing.insert(chosen->begin(), chosen->end());
    }
    disk.failProbability = c.probability;
    disk.failSeed = c.seed;
    RunEverything(disk);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailingReads,
                         ::testing::Values(FailureCase {"DemoTables", "demo-disk.img", Failing::Tables},
                                           FailureCase {"DemoBoots", "demo-disk.img", Failing::Boots},
                                           FailureCase {"DemoFats", "demo-disk.img", Failing::Fats},
                                           FailureCase {"DemoDirectories", "demo-disk.img", Failing::Dirs},
                                           FailureCase {"DemoMftRecords", "demo-disk.img", Failing::Mft},
                                           FailureCase {"DemoEverything", "demo-disk.img", Failing::AllMetadata},
                                           FailureCase {"ExtendedChain", "pt_many.img", Failing::Tables},
                                           FailureCase {"GptHeaders", "gpt_basic.img", Failing::Tables},
                                           FailureCase {"RecoveryFatDirectories", "rec_fat16.img", Failing::Dirs},
                                           FailureCase {"NtfsIndexBlocks", "sweep_ntfs_noboot.img", Failing::Index},
                                           FailureCase {"NtfsRecords", "ntfs_std.img", Failing::Mft},
                                           FailureCase {"LostPartitionBoots", "sweep_lost_mbr.img", Failing::Boots},
                                           FailureCase {"DemoRandomFew", "demo-disk.img", Failing::Random, 0.02, 1},
                                           FailureCase {"DemoRandomMany", "demo-disk.img", Failing::Random, 0.3, 2},
                                           FailureCase {"DemoRandomMost", "demo-disk.img", Failing::Random, 0.9, 3},
                                           FailureCase {"Fat32Random", "fat32_s1.img", Failing::Random, 0.2, 4},
                                           FailureCase {"NtfsRandom", "ntfs_std.img", Failing::Random, 0.2, 5},
                                           FailureCase {"LostRandom", "sweep_lost_mbr.img", Failing::Random, 0.2, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads that fail only in file data (every structure the engines parse stays readable): every
// road lists and writes exactly what it does on the healthy drive, and the files keep their
// sizes (checked inside), their unreadable sectors written as zeros.
TEST(FailingReads, DataSectorsOnlyCostTheirOwnBytes)
{
    DiskPlan disk;
    disk.image = FixturePath("demo-disk.img");
    const Outcome clean = RunEverything(disk);
    disk.failProbability = 0.5;
    disk.failSeed = 7;
    const MetadataSectors& m = MetadataOf(disk.image);
    for (uint32_t lba : m.All())
        disk.spared.insert(lba);
    for (uint32_t lba : m.mft)
        disk.spared.insert(lba + 1);
    for (uint32_t lba : m.index)
        for (uint32_t k = 1; k < 8; ++k)
            disk.spared.insert(lba + k);
    const Outcome flaky = RunEverything(disk);
    EXPECT_EQ(flaky.partitions, clean.partitions);
    EXPECT_EQ(flaky.scanned, clean.scanned);
    EXPECT_EQ(flaky.found, clean.found);
    EXPECT_EQ(flaky.entries, clean.entries);
    EXPECT_EQ(flaky.written, clean.written);
    EXPECT_EQ(clean.unreadable, 0u);
    EXPECT_GT(flaky.unreadable, 0u);
}

} // namespace
} // namespace vesker::test::torture
