#include "volume/partition_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/partition_list.h"
#include "app/scan_session.h"
#include "support/fault_source.h"
#include "support/fixtures.h"
#include "support/partition_rows.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

using Row = test::PartitionRow;

// A session over an in-memory copy of a fixture at the partition step, with the tree's root.
struct TableFixture {
    ScanSession session;
    test::RecordingSurface surface;
    test::FaultSource* source = nullptr;
    TreeItem root = 0;

    explicit TableFixture(std::string bytes)
    {
        auto src = std::make_unique<test::FaultSource>(std::move(bytes));
        source = src.get();
        session.DriveHandle = std::move(src);
        session.WizardStep = 1;
        surface.CreateTree(TreeRole::Partition);
        root = surface.InsertTreeItem(TreeRole::Partition, 0, "Storage Device 0", 0, 0);
    }

    std::vector<Row> Rows() { return test::PartitionRows(session, surface); }
};

struct ImageCase {
    const char* image;
    std::vector<Row> rows;
};

class PartitionImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PartitionImages, ListsTheRowsOfTheTables)
{
    const ImageCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    TableFixture f(test::ReadWholeFile(guard.path()));
    EXPECT_EQ(ReadPartitionTables(f.session, f.surface, f.root), static_cast<int>(c.rows.size()));
    test::ExpectPartitionRows(f.Rows(), c.rows);
    // Every row's item hangs below the root, which is expanded.
    auto tree = f.surface.Tree(TreeRole::Partition);
    for (const auto& item : tree.items)
        if (item.handle != f.root) {
            EXPECT_EQ(item.parent, f.root);
            EXPECT_EQ(item.image, 3);
        }
    EXPECT_TRUE(tree.items.front().expanded);
}

std::vector<Row> ManyRows()
{
    std::vector<Row> rows {{"Partition 1 - FAT16", 2048, 2048, kFsFat16}};
    for (uint32_t i = 0; i < 24; ++i)
        rows.push_back({"Partition " + std::to_string(i + 2) + " - FAT16", 6144 + i * 4096, 2048, kFsFat16});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PartitionImages,
                         ::testing::Values(
                             // Primaries first, then logicals in chain order.
                             ImageCase {"pt_basic.img",
                                        {{"Partition 1 - FAT16", 2048, 8192, kFsFat16},
                                         {"Partition 2 - FAT32", 10240, 69632, kFsFat32},
                                         {"Partition 3 - NTFS", 81920, 8192, kFsNtfs},
                                         {"Partition 4 - FAT16", 92160, 8192, kFsFat16}}},
                             // Numbering counts listed rows only; type 0x82 is skipped.
                             ImageCase {"pt_types.img",
                                        {{"Partition 1 - NTFS", 2048, 2048, kFsNtfs},
                                         {"Partition 2 - FAT32", 6144, 2048, kFsFat32}}},
                             // Boot-sector strings win over the type byte; type 1 only counts in the extended walk,
                             // and names the FAT12 family it stands for.
                             ImageCase {"pt_strings.img",
                                        {{"Partition 1 - FAT32", 2048, 69632, kFsFat32},
                                         {"Partition 2 - NTFS", 71680, 8192, kFsNtfs},
                                         {"Partition 3 - FAT12", 83968, 4096, kFsFat12}}},
                             // A floppy image: sector 0 is a FAT12 boot sector; a type-1 primary holding FAT12.
                             ImageCase {"fat12_floppy.img", {{"Partition 1 - FAT12", 0, 2880, kFsFat12}}},
                             ImageCase {"fat12_disk.img", {{"Partition 1 - FAT12", 63, 16002, kFsFat12}}},
                             // 1 primary and 30 logicals: the table holds 25 rows.
                             ImageCase {"pt_many.img", ManyRows()},
                             // A single volume without a table is its only row, sized by its own boot sector.
                             ImageCase {"sf_fat16.img", {{"Partition 1 - FAT16", 0, 16384, kFsFat16}}},
                             ImageCase {"sf_fat32.img", {{"Partition 1 - FAT32", 0, 81920, kFsFat32}}},
                             ImageCase {"sf_ntfs.img", {{"Partition 1 - NTFS", 0, 16383, kFsNtfs}}}),
                         [](const auto& info) {
                             std::string n = info.param.image;
                             return n.substr(0, n.find('.'));
                         });

std::string TypesImage()
{
    return test::ReadWholeFile(test::FixturePath("pt_types.img"));
}

struct SignatureCase {
    const char* name;
    uint8_t b510, b511;
    int rows;
};

class PartitionSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(PartitionSignature, EitherByteSuffices)
{
    const SignatureCase& c = GetParam();
    std::string bytes = TypesImage();
    bytes[510] = static_cast<char>(c.b510);
    bytes[511] = static_cast<char>(c.b511);
    TableFixture f(bytes);
    EXPECT_EQ(ReadPartitionTable(f.session, f.surface, f.root, 0), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, PartitionSignature,
                         ::testing::Values(SignatureCase {"Both", 0x55, 0xAA, 2},
                                           SignatureCase {"Only55", 0x55, 0x00, 2},
                                           SignatureCase {"OnlyAA", 0x00, 0xAA, 2},
                                           SignatureCase {"Neither", 0x00, 0x00, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PartitionTable, TableOnlyInSector61IsFoundOnTheThirdTryWithUnshiftedStarts)
{
    std::string bytes = TypesImage();
    std::copy(bytes.begin(), bytes.begin() + 512, bytes.begin() + 61 * 512);
    std::fill(bytes.begin(), bytes.begin() + 512, '\0');
    TableFixture f(bytes);
    EXPECT_EQ(ReadPartitionTables(f.session, f.surface, f.root), 2);
    test::ExpectPartitionRows(
        f.Rows(), {{"Partition 1 - NTFS", 2048, 2048, kFsNtfs}, {"Partition 2 - FAT32", 6144, 2048, kFsFat32}});
}

// EBR sectors of pt_basic: the first at the extended base, the second as its link names.
uint32_t Le32At(const std::string& b, size_t off)
{
    return static_cast<uint8_t>(b[off]) | static_cast<uint8_t>(b[off + 1]) << 8 |
        static_cast<uint8_t>(b[off + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[off + 3])) << 24;
}

TEST(PartitionTable, ChainThatLinksBackEnds)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath("pt_basic.img"));
    const uint32_t base = 79872;
    const uint32_t second = base + Le32At(bytes, base * 512 + 446 + 16 + 8);
    // The last EBR links back to the first.
    char* slot1 = bytes.data() + second * 512 + 446 + 16;
    std::fill(slot1, slot1 + 16, '\0');
    slot1[4] = 0x05;
    TableFixture f(bytes);
    EXPECT_EQ(ReadPartitionTables(f.session, f.surface, f.root), 4);
    EXPECT_LT(f.source->Reads().size(), 40u);
}

// A link that names the MBR's own sector (relative to the extended base, wrapping at 2^32)
// ends the chain: the primaries are not listed a second time as logical partitions.
TEST(PartitionTable, ChainThatLinksToTheMbrEnds)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath("pt_basic.img"));
    const uint32_t base = 79872;
    char* slot1 = bytes.data() + base * 512 + 446 + 16;
    std::fill(slot1, slot1 + 16, '\0');
    slot1[4] = 0x05;
    const uint32_t toMbr = 0u - base;
    std::memcpy(slot1 + 8, &toMbr, 4);
    TableFixture f(bytes);
    ReadPartitionTables(f.session, f.surface, f.root);
    test::ExpectPartitionRows(f.Rows(),
                              {{"Partition 1 - FAT16", 2048, 8192, kFsFat16},
                               {"Partition 2 - FAT32", 10240, 69632, kFsFat32},
                               {"Partition 3 - NTFS", 81920, 8192, kFsNtfs}});
}

TEST(PartitionTable, LinkInSlotZeroIsFollowedAndSlotsTwoAndThreeIgnored)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath("pt_basic.img"));
    const uint32_t base = 79872;
    char* ebr = bytes.data() + base * 512 + 446;
    std::swap_ranges(ebr, ebr + 16, ebr + 16); // link first, data second
    // A data entry in slot 2 of the same EBR is not looked at.
    std::copy(ebr + 16, ebr + 32, ebr + 32);
    TableFixture f(bytes);
    ReadPartitionTables(f.session, f.surface, f.root);
    test::ExpectPartitionRows(f.Rows(),
                              {{"Partition 1 - FAT16", 2048, 8192, kFsFat16},
                               {"Partition 2 - FAT32", 10240, 69632, kFsFat32},
                               {"Partition 3 - NTFS", 81920, 8192, kFsNtfs},
                               {"Partition 4 - FAT16", 92160, 8192, kFsFat16}});
}

// The link to the next EBR is taken from whichever slot holds the first extended-type entry
// (0x05, 0x0F or 0x85); an extended-type entry in a later slot is not followed.
TEST(PartitionTable, LinkInAnySlotOfAnyExtendedTypeIsFollowed)
{
    struct Case {
        int slot;
        uint8_t type;
    };
    for (const Case c : {Case {2, 0x05}, Case {3, 0x0F}, Case {2, 0x85}, Case {1, 0x85}}) {
        std::string bytes = test::ReadWholeFile(test::FixturePath("pt_basic.img"));
        const uint32_t base = 79872;
        char* ebr = bytes.data() + base * 512 + 446;
        char link[16];
        std::copy(ebr + 16, ebr + 32, link);
        std::fill(ebr + 16, ebr + 64, '\0');
        std::copy(link, link + 16, ebr + 16 * c.slot);
        ebr[16 * c.slot + 4] = static_cast<char>(c.type);
        if (c.slot == 2) {
            // A second link after the first names a sector holding no EBR: it is not taken.
            std::copy(link, link + 16, ebr + 48);
            const uint32_t nowhere = 1;
            std::memcpy(ebr + 48 + 8, &nowhere, 4);
        }
        TableFixture f(bytes);
        ReadPartitionTables(f.session, f.surface, f.root);
        test::ExpectPartitionRows(f.Rows(),
                                  {{"Partition 1 - FAT16", 2048, 8192, kFsFat16},
                                   {"Partition 2 - FAT32", 10240, 69632, kFsFat32},
                                   {"Partition 3 - NTFS", 81920, 8192, kFsNtfs},
                                   {"Partition 4 - FAT16", 92160, 8192, kFsFat16}});
    }
}

TEST(PartitionTable, FailedReadOfAFirstSectorLeavesTheTypeByte)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath("pt_strings.img"));
    TableFixture f(bytes);
    f.source->FailSector(2048); // type 7 holding FAT32: without its boot sector it is NTFS by type
    f.session.Settings.BadSectorRetries = 1;
    ReadPartitionTables(f.session, f.surface, f.root);
    ASSERT_GE(f.session.PartitionCount, 1);
    EXPECT_EQ(f.session.Partitions[0].fsType, kFsNtfs);
}

struct InfoCase {
    uint32_t length;
    const char* size;
};

class PartitionInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(PartitionInfo, ShowsTheSelectedRange)
{
    ScanSession s;
    test::RecordingSurface ui;
    s.WizardStep = 1;
    s.SelectedFsType = kFsNtfs;
    s.RangeStart = 63;
    s.RangeLength = GetParam().length;
    s.RangeEnd = 63 + GetParam().length - 1;
    ShowPartitionInfo(s, ui);
    EXPECT_EQ(ui.ControlText(1018), "Partition Type  ");
    EXPECT_EQ(ui.ControlText(1019), "NTFS");
    EXPECT_EQ(ui.ControlText(1058), "Partition Start    ");
    EXPECT_EQ(ui.ControlText(1059), "63");
    EXPECT_EQ(ui.ControlText(1060), "Partition End      ");
    EXPECT_EQ(ui.ControlText(1061), std::to_string(63 + GetParam().length - 1));
    EXPECT_EQ(ui.ControlText(1062), "Partition Size     ");
    EXPECT_EQ(ui.ControlText(1063), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PartitionInfo,
                         ::testing::Values(InfoCase {204800, "100 MB ( Approx )"}, InfoCase {2047, "0 MB ( Approx )"}));

TEST(PartitionTable, InfoIsShownOnlyAtThePartitionStepAndKeepsTypeForUnknownCodes)
{
    ScanSession s;
    test::RecordingSurface ui;
    s.WizardStep = 0;
    ShowPartitionInfo(s, ui);
    EXPECT_EQ(ui.ControlText(1018), "");
    s.WizardStep = 1;
    ui.SetControlText(1019, "before");
    s.SelectedFsType = 400;
    ShowPartitionInfo(s, ui);
    EXPECT_EQ(ui.ControlText(1019), "before");
}

} // namespace
} // namespace vesker
