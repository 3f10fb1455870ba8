/*
 * Checks how a single 512-byte sector is recognised as a boot sector: which field gives the sector
 * count, which marks name the file system, and how NTFS size codes become bytes. Most sectors
 * start as zeros and get just the fields a case needs through the little-endian writers; one comes
 * from a disk image. Tables of named cases feed the parameterised tests, where an expected type of
 * 0 means the sector is not recognised.
 */
#include "volume/boot_sector.h"

#include <array>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace vesker {
namespace {

using Sector = std::array<uint8_t, 512>;

// Writes the low byte first whatever the host's byte order: 2880 (0x0B40) becomes 0x40, 0x0B. The
// index is not checked, so at + 1 must stay below 512.
void Put16(Sector& s, size_t at, uint16_t v)
{
    s[at] = static_cast<uint8_t>(v);
    s[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Sector& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The numbers in the field names are byte offsets in the sector: a 16-bit count at 19, 32-bit
// counts at 32 and 40.
struct CountCase {
    const char* name;
    FsTypeCode fs;
    uint16_t at19;
    uint32_t at32;
    uint32_t at40;
    uint32_t expected;
};

class BootSectorCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(BootSectorCount, ReadsTheFieldOfTheFamily)
{
    const CountCase& c = GetParam();
    Sector s {};
    // All three fields are written for every family, so reading the wrong one shows up as a
    // different number, such as the 7 at offset 40 in the FAT rows.
    Put16(s, 19, c.at19);
    Put32(s, 32, c.at32);
    Put32(s, 40, c.at40);
    EXPECT_EQ(BootSectorSectors(s.data(), c.fs), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, BootSectorCount,
    ::testing::Values(CountCase {"fat16_small", kFsFat16, 16000, 0, 7, 16000},
                      CountCase {"fat16_large", kFsFat16, 0, 131072, 7, 131072},
                      CountCase {"fat32", kFsFat32, 0, 80320, 7, 80320},
                      CountCase {"fat12_floppy", kFsFat12, 2880, 0, 7, 2880},
                      // A nonzero 16-bit count is the volume's size whatever the 32-bit field says.
                      CountCase {"fat_both_set", kFsFat16, 2880, 99999, 7, 2880},
                      CountCase {"ntfs", kFsNtfs, 2880, 99999, 16001, 16001},
                      CountCase {"unknown", 400, 2880, 99999, 16001, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole volume's boot sector, from mkfs.fat, gives the same count through both rules.
TEST(BootSector, WholeVolumeCountIsTheBootSectorCount)
{
    const std::string bytes = test::ReadWholeFile(test::FixturePath("fat16_s1.img"));
    // The volume starts at sector 63, so its boot sector ends at byte 64 * 512 = 32,768; a shorter
    // image ends the test here, before the copy below reads past it.
    ASSERT_GE(bytes.size(), 64u * 512);
    Sector s {};
    std::memcpy(s.data(), bytes.data() + 63 * 512, s.size());
    FsTypeCode fs = 0;
    uint64_t sectors = 0;
    ASSERT_TRUE(IsWholeVolumeBootSector(s.data(), &fs, &sectors));
    EXPECT_EQ(fs, kFsFat16);
    EXPECT_EQ(sectors, 16384u);
    EXPECT_EQ(FsTypeFromShortMarks(s.data()), kFsFat16);
    // Losing one signature byte must be enough for a refusal, although the other fields still
    // describe a valid volume.
    s[511] = 0;
    EXPECT_FALSE(HasBootSignature(s.data()));
    EXPECT_FALSE(IsWholeVolumeBootSector(s.data(), &fs, &sectors));
}

struct MarkCase {
    const char* name;
    std::vector<std::pair<size_t, std::string>> bytes;
    FsTypeCode expected;
};

class ShortMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ShortMarks, ClassifyInTheOrderFat32Fat16Ntfs)
{
    // No 0x55 0xAA is written, so these marks are classified without the boot signature.
    Sector s {};
    for (const auto& [at, text] : GetParam().bytes)
        std::memcpy(s.data() + at, text.data(), text.size());
    EXPECT_EQ(FsTypeFromShortMarks(s.data()), GetParam().expected);
}

// "label_only" puts F, A, T, 1 at 54 to 57, so the '1' of a FAT mark is there but offset 58 stays
// 0 and nothing matches.
INSTANTIATE_TEST_SUITE_P(Marks, ShortMarks,
                         ::testing::Values(MarkCase {"fat32", {{85, "32"}}, kFsFat32},
                                           MarkCase {"fat16", {{57, "16"}}, kFsFat16},
                                           MarkCase {"fat12", {{57, "12"}}, kFsFat12},
                                           MarkCase {"ntfs", {{3, "NTFS"}}, kFsNtfs},
                                           MarkCase {"ntfs_and_32", {{3, "NTFS"}, {85, "32"}}, kFsFat32},
                                           MarkCase {"label_only", {{54, "FAT1"}}, 0}, MarkCase {"blank", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 1.44 MB floppy's BPB: 512-byte sectors, 1 per cluster, 1 reserved, 2 FATs of 9 sectors,
// 224 root entries, 2880 sectors (2847 clusters), media 0xF0.
Sector FloppyBpb(const char* label)
{
    Sector s {};
    s[0] = 0xEB;
    Put16(s, 11, 512);
    s[13] = 1;
    Put16(s, 14, 1);
    s[16] = 2;
    Put16(s, 17, 224);
    Put16(s, 19, 2880);
    s[21] = 0xF0;
    Put16(s, 22, 9);
    // Copies exactly 8 bytes, so labels are padded with spaces; "FAT12   " puts its "12" at
    // offsets 57 and 58.
    std::memcpy(s.data() + 54, label, 8);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

// edit changes the finished floppy sector before it is classified; null leaves it as built.
struct Fat12Case {
    const char* name;
    const char* label;
    void (*edit)(Sector&);
    FsTypeCode expected;
};

class Fat12Recognition : public ::testing::TestWithParam<Fat12Case> {};

TEST_P(Fat12Recognition, ByItsLabelOrItsClusterCount)
{
    const Fat12Case& c = GetParam();
    Sector s = FloppyBpb(c.label);
    if (c.edit)
        c.edit(s);
    EXPECT_EQ(FsTypeFromBootStrings(s.data()), c.expected);
    FsTypeCode fs = 0;
    uint64_t sectors = 0;
    EXPECT_EQ(IsWholeVolumeBootSector(s.data(), &fs, &sectors), c.expected != 0);
    if (c.expected != 0) {
        EXPECT_EQ(fs, c.expected);
        // Read back from the sector because edit may have changed the count: 4117 (0x1015) is
        // stored as 0x15, 0x10.
        EXPECT_EQ(sectors, uint32_t {s[19]} | uint32_t {s[20]} << 8);
    }
}

// Sectors before the data: 1 reserved + 2 * 9 for the FATs + 224 * 32 / 512 = 14 for the root, 33
// in all. At one sector per cluster, 4117 sectors leave 4084 clusters.
INSTANTIATE_TEST_SUITE_P(
    Sectors, Fat12Recognition,
    ::testing::Values(Fat12Case {"label", "FAT12   ", nullptr, kFsFat12},
                      Fat12Case {"generic_label_small_count", "FAT     ", nullptr, kFsFat12},
                      Fat12Case {"blank_label_small_count", "        ", nullptr, kFsFat12},
                      // The FAT16 string keeps winning, as before.
                      Fat12Case {"fat16_label", "FAT16   ", nullptr, kFsFat16},
                      // 4085 clusters and more is not FAT12 by its count.
                      Fat12Case {"count_4085", "        ", [](Sector& s) { Put16(s, 19, 1 + 18 + 14 + 4085); }, 0},
                      Fat12Case {"count_4084", "        ", [](Sector& s) { Put16(s, 19, 1 + 18 + 14 + 4084); },
                                 kFsFat12},
                      Fat12Case {"no_jump", "        ", [](Sector& s) { s[0] = 0; }, 0},
                      Fat12Case {"no_fixed_root", "        ", [](Sector& s) { Put16(s, 17, 0); }, 0},
                      Fat12Case {"odd_media", "        ", [](Sector& s) { s[21] = 0x12; }, 0},
                      Fat12Case {"cluster_size_zero", "        ", [](Sector& s) { s[13] = 0; }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Type 1 is the FAT12 type: named so where the type byte decides (the extended walk).
TEST(BootSector, TypeOneIsFat12)
{
    // With no marks in the sector, the type byte is all there is to go by, and it counts only when
    // the last argument is true.
    const Sector blank {};
    EXPECT_EQ(ClassifyPartition(0x01, blank.data(), true), kFsFat12);
    EXPECT_EQ(ClassifyPartition(0x01, blank.data(), false), 0);
    const Sector floppy = FloppyBpb("FAT12   ");
    EXPECT_EQ(ClassifyPartition(0x01, floppy.data(), false), kFsFat12);
    // The sector's own marks win over a type byte that differs from them.
    EXPECT_EQ(ClassifyPartition(0x06, floppy.data(), false), kFsFat12);
    EXPECT_STREQ(FsTypeName(kFsFat12), "FAT12");
}

// The NTFS boot sector's record and index-block sizes: clusters when positive, else 2^(-value)
// bytes.
TEST(BootSector, NtfsSizeCodes)
{
    // The code is a signed byte: 0xF6 is -10, giving 2^10 = 1024 whatever the cluster size, while
    // 0x02 gives 2 * 2048 = 4096. Zero and 0x80 (-128, a power beyond 64 bits) give 0.
    struct {
        uint8_t code;
        uint64_t clusterBytes;
        uint64_t bytes;
    } cases[] = {{0x01, 4096, 4096}, {0x02, 2048, 4096}, {0xF6, 4096, 1024}, {0xF4, 512, 4096},
                 {0xE1, 512, 1u << 31}, {0x00, 4096, 0},  {0x80, 4096, 0}};
    for (const auto& c : cases) {
        // The cast makes a failure print the code as a number, not as a character.
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(NtfsSizeFromCode(c.code, c.clusterBytes), c.bytes);
    }
}

} // namespace
} // namespace vesker
