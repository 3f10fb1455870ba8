// FAT12: 12-bit FAT entries in the chain walks, the volume parameters of a floppy image and of
// a type-1 partition, and the standard mount of both against the files as written
// (tests/fixtures/make_fat12.sh).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "fat/fat_chain.h"
#include "fat/fat_fixture.h"
#include "fat/fat_mount.h"
#include "recovery/rec_fat_fixture.h"
#include "volume/boot_sector.h"

namespace vesker {
namespace {

constexpr uint32_t kFat1 = 1;  // first sector of FAT copy 1 in the hand-made volumes
constexpr uint32_t kFat2 = 20; // and of copy 2

// A zero-filled drive whose volume is FAT12 with both copies at kFat1 and kFat2.
struct Fat12Table {
    MountSession session;
    test::PatchedSource* source = nullptr;

    Fat12Table()
    {
        auto src = std::make_unique<test::PatchedSource>(nullptr, 64 * 512);
        source = src.get();
        session.DriveHandle = std::move(src);
        session.DriveCount = 1;
        session.Volume.FsType = kFsFat12;
        session.Volume.FirstFatStart = kFat1;
        session.Volume.SecondFatStart = kFat2;
    }

    // Packs the 12-bit value of cluster c at byte c * 3 / 2 of a copy, keeping its neighbour's nibble.
    void Set(uint32_t c, uint32_t value, uint32_t fatStart = kFat1)
    {
        const uint64_t at = uint64_t {fatStart} * 512 + uint64_t {c} * 3 / 2;
        std::array<uint8_t, 2> b {};
        session.DriveHandle->ReadAt(at, reinterpret_cast<char*>(b.data()), 2);
        uint16_t pair = static_cast<uint16_t>(b[0] | (b[1] << 8));
        if (c & 1)
            pair = static_cast<uint16_t>((pair & 0x000F) | ((value & 0xFFF) << 4));
        else
            pair = static_cast<uint16_t>((pair & 0xF000) | (value & 0xFFF));
        b = {static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8)};
        source->Patch(at, b.data(), 2);
    }

    std::vector<uint32_t> Chain(uint32_t first, uint32_t n, int copy = 1)
    {
        FollowChain(session, first, n, copy, StopToken(), StopToken());
        return session.Fat.ClusterChain;
    }
};

struct Fat12ChainCase {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> entries; // cluster -> 12-bit value
    uint32_t first;
    uint32_t n;
    std::vector<uint32_t> chain;
};

class Fat12Chains : public ::testing::TestWithParam<Fat12ChainCase> {};

TEST_P(Fat12Chains, DecodesPackedEntries)
{
    const Fat12ChainCase& c = GetParam();
    Fat12Table t;
    for (const auto& [cluster, value] : c.entries)
        t.Set(cluster, value);
    EXPECT_EQ(t.Chain(c.first, c.n), c.chain);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, Fat12Chains,
    ::testing::Values(
        // Even entries take the low 12 bits of their pair, odd ones the high 12 bits.
        Fat12ChainCase {"even_to_odd", {{2, 3}, {3, 0xFFF}}, 2, 5, {2, 3}},
        Fat12ChainCase {"odd_to_even", {{3, 4}, {4, 5}, {5, 0xFF8}}, 3, 5, {3, 4, 5}},
        // Neighbours sharing a byte do not bleed into each other.
        Fat12ChainCase {"shared_byte", {{6, 0xABC}, {7, 9}, {9, 0xFFF}}, 7, 5, {7, 9}},
        Fat12ChainCase {"backwards_jump", {{10, 0x123}, {0x123, 8}, {8, 0xFFF}}, 10, 5, {10, 0x123, 8}},
        // Cluster 341 sits at bytes 511 and 512: its entry straddles two FAT sectors.
        Fat12ChainCase {"straddles_sectors", {{340, 341}, {341, 342}, {342, 0xFFF}}, 340, 5, {340, 341, 342}},
        // End of chain: 0xFF8 and up; 0xFF7 marks a bad cluster and also ends it; 0xFF6 is a cluster.
        Fat12ChainCase {"end_ff8", {{20, 0xFF8}}, 20, 5, {20}},
        Fat12ChainCase {"bad_ff7", {{20, 21}, {21, 0xFF7}}, 20, 5, {20, 21}},
        Fat12ChainCase {"ff6_is_a_cluster", {{20, 0xFF6}, {0xFF6, 0xFFF}}, 20, 5, {20, 0xFF6}},
        Fat12ChainCase {"free_ends", {{30, 31}}, 30, 5, {30, 31}},
        // The length limit cuts a chain that loops.
        Fat12ChainCase {"loop_cut", {{40, 41}, {41, 40}}, 40, 3, {40, 41, 40, 41}}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes as a FAT12 writes them, without the test's own packing: F0 FF FF, then 2 -> 3 -> 4 -> end.
TEST(Fat12Chain, RawBytesOfAFloppyFat)
{
    Fat12Table t;
    const uint8_t bytes[] = {0xF0, 0xFF, 0xFF, 0x03, 0x40, 0x00, 0xFF, 0x0F};
    t.source->Patch(uint64_t {kFat1} * 512, bytes, sizeof bytes);
    EXPECT_EQ(t.Chain(2, 9), (std::vector<uint32_t> {2, 3, 4}));
    FollowDirectoryChain(t.session, 2);
    EXPECT_EQ(t.session.Fat.ClusterChain, (std::vector<uint32_t> {2, 3, 4}));
}

TEST(Fat12Chain, SecondCopyAndFailedReads)
{
    Fat12Table t;
    t.Set(341, 500, kFat2);
    t.Set(500, 0xFFF, kFat2);
    EXPECT_EQ(t.Chain(341, 5, 1), std::vector<uint32_t> {341});
    EXPECT_EQ(t.Chain(341, 5, 2), (std::vector<uint32_t> {341, 500}));
    // Entry 341 needs the second FAT sector too: failing it ends the walk at the first cluster.
    t.source->FailSector(kFat2 + 1);
    EXPECT_EQ(t.Chain(341, 5, 2), std::vector<uint32_t> {341});
}

// Every file's chain on the fixtures, through FAT copy 1 and copy 2, is as long as its size needs.
class Fat12Fixture : public ::testing::TestWithParam<const char*> {};

// The sector count the volume's own boot sector gives.
uint32_t BootSectorSectorsOf(const char* image, uint32_t start)
{
    const std::string bytes = test::ReadWholeFile(test::FixturePath(image));
    EXPECT_GE(bytes.size(), (uint64_t {start} + 1) * 512);
    const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data()) + uint64_t {start} * 512;
    EXPECT_EQ(FsTypeFromBootStrings(boot), kFsFat12) << image;
    return BootSectorSectors(boot, kFsFat12);
}

std::unique_ptr<MountSession> OpenFat12(const char* image, const test::RecFatManifest& m)
{
    const uint32_t start = m.parts.at(0).start;
    const uint32_t sectors = BootSectorSectorsOf(image, start);
    return test::OpenForMount(test::FatImage {image, start, sectors, kFsFat12, m.parts.at(0).spc * 512});
}

TEST_P(Fat12Fixture, ParametersChainsAndTheMount)
{
    const char* image = GetParam();
    test::ImageGuard guard(test::FixturePath(image));
    const test::RecFatManifest m = test::ReadRecFatManifest(image);
    ASSERT_EQ(m.parts.size(), 1u);
    auto s = OpenFat12(image, m);
    const VolumeParams& v = s->Volume;
    EXPECT_EQ(v.FsType, kFsFat12);
    EXPECT_EQ(v.SectorsPerCluster, m.parts[0].spc);
    // mkfs.fat's layout, from its own fields: reserved sectors, two FATs, then the fixed root.
    const std::string bytes = test::ReadWholeFile(test::FixturePath(image));
    const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data()) + uint64_t {m.parts[0].start} * 512;
    EXPECT_EQ(v.ReservedSectors, uint32_t {boot[14]} | uint32_t {boot[15]} << 8);
    EXPECT_EQ(v.SectorsPerFat, uint32_t {boot[22]} | uint32_t {boot[23]} << 8);
    EXPECT_EQ(v.RootDirSectors, ((uint32_t {boot[17]} | uint32_t {boot[18]} << 8) * 32 + 511) / 512);
    EXPECT_EQ(v.RootDirStart, m.parts[0].start + v.ReservedSectors + 2 * v.SectorsPerFat);
    EXPECT_EQ(v.ClusterBase + 2 * v.SectorsPerCluster, v.RootDirStart + v.RootDirSectors);

    const uint32_t clusterBytes = v.SectorsPerCluster * 512;
    for (const test::RecFatFile& f : m.files) {
        if (f.deleted)
            continue;
        const uint32_t n = (f.size + clusterBytes - 1) / clusterBytes;
        for (int copy : {1, 2}) {
            FollowChain(*s, f.firstCluster, n, copy, StopToken(), StopToken());
            EXPECT_EQ(s->Fat.ClusterChain.size(), n) << f.path << " copy " << copy;
        }
    }

    ReadFatVolume(*s, NoProgress(), StopToken());
    const auto listed = test::Listing(*s);
    for (const test::RecFatFile& f : m.files) {
        std::string path = f.path;
        if (f.deleted) {
            // A deleted short name loses its first letter; the rest is as written.
            const size_t slash = path.rfind('/');
            const size_t at = slash == std::string::npos ? 0 : slash + 1;
            bool found = false;
            for (const auto& [p, e] : listed)
                if (e.deleted && p.size() == path.size() && p.compare(at + 1, std::string::npos, path, at + 1) == 0 &&
                    p.compare(0, at, path, 0, at) == 0) {
                    found = true;
                    EXPECT_EQ(e.size, f.size) << path;
                    EXPECT_EQ(e.firstCluster, f.firstCluster) << path;
                }
            EXPECT_TRUE(found) << "deleted " << path;
            continue;
        }
        const auto it = listed.find(path);
        ASSERT_NE(it, listed.end()) << path;
        EXPECT_EQ(it->second.kind, "file");
        EXPECT_EQ(it->second.size, f.size) << path;
        EXPECT_EQ(it->second.firstCluster, f.firstCluster) << path;
        EXPECT_EQ(it->second.deleted, 0u) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, Fat12Fixture, ::testing::Values("fat12_floppy.img", "fat12_disk.img"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
} // namespace vesker
