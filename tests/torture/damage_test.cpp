// Fixture disks with seeded damage to the structures the engines parse (boot sectors, tables,
// FATs, directories, MFT records, index blocks): every road ends in bounded time and memory,
// recovered files stay inside the chosen folder with their sizes, and the fixture is unchanged.
// A failing case is reproduced by its fixture and seed alone.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "torture/torture.h"

namespace vesker::test::torture {
namespace {

struct DamageCase {
    const char* fixture;
    uint32_t seed;
    size_t sectors; // how many metadata sectors are damaged
};

std::string CaseName(const ::testing::TestParamInfo<DamageCase>& info)
{
    std::string name = info.param.fixture;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_seed" + std::to_string(info.param.seed) + "_x" + std::to_string(info.param.sectors);
}

class SeededDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(SeededDamage, EveryRoadEndsAndRecoveryStaysInside)
{
    const DamageCase& c = GetParam();
    DiskPlan disk;
    disk.image = FixturePath(c.fixture);
    ASSERT_FALSE(MetadataOf(disk.image).All().empty()) << "no structures found in " << c.fixture;
    disk.damage = RandomDamage(disk.image, c.seed, c.sectors);
    ASSERT_EQ(disk.damage.size(), c.sectors);
    const Outcome out = RunEverything(disk);
    RecordProperty("outcome",
                   std::to_string(out.partitions) + " rows, " + std::to_string(out.scanned) + " scanned, " +
                       std::to_string(out.found) + " found, " + std::to_string(out.mounted) + " mounted, " +
                       std::to_string(out.entries) + " entries, " + std::to_string(out.written) + " written");
}

std::vector<DamageCase> Cases()
{
    std::vector<DamageCase> v;
    const char* fixtures[] = {"demo-disk.img", "rec_fat16.img",          "fat32_s1.img",          "ntfs_std.img",
                              "ntfs_spc1.img", "sweep_ntfs_noboot.img",  "sweep_lost_mbr.img",    "pt_many.img",
                              "gpt_basic.img", "sweep_fat_reformat.img", "sweep_fat32_noboot.img"};
    for (const char* f : fixtures)
        for (uint32_t seed = 1; seed <= 6; ++seed)
            v.push_back({f, seed, seed <= 3 ? size_t {8} : seed <= 5 ? size_t {24} : size_t {64}});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SeededDamage, ::testing::ValuesIn(Cases()), CaseName);

// The plain fixtures first: the same roads over undamaged disks find what they hold.
TEST(Undamaged, EveryRoadFindsAndRecoversTheDemoDisk)
{
    DiskPlan disk;
    disk.image = FixturePath("demo-disk.img");
    const Outcome out = RunEverything(disk);
    EXPECT_EQ(out.partitions, 4);
    EXPECT_EQ(out.scanned, 4);
    EXPECT_GE(out.found, 4);
    EXPECT_GT(out.written, 100u);
}

} // namespace
} // namespace vesker::test::torture
