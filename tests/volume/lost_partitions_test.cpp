#include "volume/lost_partitions.h"

#include <algorithm>
#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/partition_list.h"
#include "app/quick_help.h"
#include "scan/scan_support.h"
#include "support/partition_rows.h"
#include "volume/le_bytes.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

using test::DiskSession;

using Found = test::PartitionRow;

std::vector<Found> Rows(DiskSession& d)
{
    return test::PartitionRows(d.session, d.ui);
}

// The partition step as the wizard leaves it before the search: the tree with its root.
TreeItem PartitionStep(DiskSession& d, int16_t scanType, uint32_t cylinders, uint32_t heads, uint32_t spt)
{
    d.session.ScanType = scanType;
    d.session.WizardStep = 1;
    DriveInfo& drive = d.session.Drives[0];
    drive.cylinders = cylinders;
    drive.heads = heads;
    drive.sectorsPerTrack = spt;
    drive.totalSectors = cylinders * heads * spt;
    d.ui.ShowControl(kIdNext, false);
    return test::MakeTree(d.session, d.ui, TreeRole::Partition, 0, scanType);
}

// The disk's MBR is zeroed; the partitions lie on the 255 x 63 grid (cylinders of 16,065).
struct GridCase {
    const char* name;
    uint32_t cylinders, heads, spt;
    std::vector<Found> rows;
};

class ZeroedMbr : public ::testing::TestWithParam<GridCase> {};

TEST_P(ZeroedMbr, FindsThePartitionsOnTheCylinderGrid)
{
    const GridCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    const TreeItem root = PartitionStep(d, 1, c.cylinders, c.heads, c.spt);

    SearchLostPartitions(d.session, d.ui);

    test::ExpectPartitionRows(Rows(d), c.rows);
    for (int i = 0; i < d.session.PartitionCount; ++i)
        EXPECT_EQ(d.ui.TreeItemParent(TreeRole::Partition, d.session.Partitions[static_cast<size_t>(i)].treeItem),
                  root);
    EXPECT_TRUE(d.ui.Messages().empty());
    EXPECT_EQ(d.session.WizardStep, 1);
}

// The sector counts are those of the boot sectors: the FAT16 volume is small enough that
// mkfs.fat keeps its count (16,000) in the 16-bit field at 19, its 32-bit field being 0.
INSTANTIATE_TEST_SUITE_P(
    Geometries, ZeroedMbr,
    ::testing::Values(GridCase {"h255_s63",
                                7,
                                255,
                                63,
                                {{"Partition 1 - FAT16", 63, 16000, kFsFat16},
                                 {"Partition 2 - NTFS", 16128, 16001, kFsNtfs},
                                 {"Partition 3 - FAT32", 32130, 80320, kFsFat32}}},
                      // 16 heads keep their own 1,008-sector cylinders: the NTFS volume then starts a cylinder
                      // (16 x 1,008) and the FAT32 volume lies off the grid.
                      GridCase {"h16_s63",
                                111,
                                16,
                                63,
                                {{"Partition 1 - FAT16", 63, 16000, kFsFat16},
                                 {"Partition 2 - NTFS", 16128, 16001, kFsNtfs}}},
                      // 32 sectors per track: searched on the 255 x 63 grid, 64 x 32 x 54 / 16,065 = 6 cylinders.
                      GridCase {"h64_s32",
                                54,
                                64,
                                32,
                                {{"Partition 1 - FAT16", 63, 16000, kFsFat16},
                                 {"Partition 2 - NTFS", 16128, 16001, kFsNtfs},
                                 {"Partition 3 - FAT32", 32130, 80320, kFsFat32}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LostPartitions, ReplacesTheRowsOfTheTablesAndRestoresTheControls)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    const TreeItem root = PartitionStep(d, 1, 7, 255, 63);
    // Two rows from an earlier read of the tables.
    for (int i = 0; i < 2; ++i) {
        PartitionEntry& p = d.session.Partitions[static_cast<size_t>(i)];
        p = {1000u + static_cast<uint32_t>(i), 5, kFsFat16, 0};
        p.treeItem = d.ui.InsertTreeItem(TreeRole::Partition, root, "old row", 3, 3);
    }
    d.session.PartitionCount = 2;
    d.session.StopRequested = 1; // left over; the search clears it at its start

    SearchLostPartitions(d.session, d.ui);

    EXPECT_EQ(d.session.PartitionCount, 3);
    const auto texts = d.ui.TreeTexts(TreeRole::Partition);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "old row"), 0);
    EXPECT_EQ(texts.front(), "Storage Device 1");
    for (int id : {kIdBack, kIdSearchPartitions}) {
        EXPECT_TRUE(d.ui.Control(id).visible) << id;
        EXPECT_TRUE(d.ui.Control(id).enabled) << id;
    }
    EXPECT_FALSE(d.ui.Control(kIdNext).visible); // Standard: until a partition is clicked
    EXPECT_FALSE(d.ui.Control(kIdStop).visible);
    EXPECT_FALSE(d.ui.Control(kIdStop).enabled);
    EXPECT_FALSE(d.ui.Control(kIdProgress).visible);
    EXPECT_EQ(d.ui.ProgressHistory().back(), 0);
    for (int p : d.ui.ProgressHistory())
        EXPECT_LE(p, 99);
    EXPECT_FALSE(d.ui.Control(kIdStatusLine).visible);
    EXPECT_EQ(d.ui.Control(kIdStatusLine).text, "");
    EXPECT_TRUE(d.ui.Tree(TreeRole::Partition).enabled);
    EXPECT_EQ(d.ui.Control(kIdQuickHelp).text, QuickHelpText(QuickHelp::PartitionStep));
    EXPECT_EQ(d.session.MenuState, 1);
    EXPECT_EQ(d.session.StopRequested.load(), 0);
}

// While it runs: Stop shown, Back/Next/Search hidden, the status line, the tree disabled.
class WatchingSurface : public test::RecordingSurface {
public:
    std::function<void()> onInsert;
    TreeItem InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image, int sel) override
    {
        if (onInsert)
            onInsert();
        return MemorySurface::InsertTreeItem(role, parent, text, image, sel);
    }
};

TEST(LostPartitions, StopKeepsTheRowsFoundSoFar)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    ScanSession session;
    WatchingSurface ui;
    session.Drives[0].path = guard.path();
    ASSERT_EQ(OpenCurrentDrive(session), 0);
    session.Drives[0].cylinders = 7;
    session.Drives[0].heads = 255;
    session.Drives[0].sectorsPerTrack = 63;
    session.ScanType = 1;
    session.WizardStep = 1;
    test::MakeTree(session, ui, TreeRole::Partition, 0, 1);
    bool checked = false;
    ui.onInsert = [&]() {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(ui.Control(kIdStop).visible);
        EXPECT_TRUE(ui.Control(kIdStop).enabled);
        for (int id : {kIdBack, kIdNext, kIdSearchPartitions})
            EXPECT_FALSE(ui.Control(id).visible) << id;
        EXPECT_EQ(ui.Control(kIdStatusLine).text, "Searching For Partitions");
        EXPECT_TRUE(ui.Control(kIdStatusLine).visible);
        EXPECT_FALSE(ui.Tree(TreeRole::Partition).enabled);
        EXPECT_EQ(ui.Control(kIdQuickHelp).text, QuickHelpText(QuickHelp::PartitionSearchStarts));
        EXPECT_EQ(session.MenuState, 0);
        session.StopRequested = 1; // the user pressed Stop and answered Yes
    };

    SearchLostPartitions(session, ui);

    ASSERT_EQ(session.PartitionCount, 1);
    EXPECT_EQ(session.Partitions[0].start, 63u);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(session.StopRequested.load(), 0);
}

// Hand-made sectors on a small grid (16 heads x 63 = 1,008 sectors a cylinder).
std::string BootSector(const char* kind)
{
    std::string s(512, '\0');
    s[510] = static_cast<char>(0x55);
    s[511] = static_cast<char>(0xAA);
    const std::string k = kind;
    if (k == "FAT32") {
        s[85] = '3';
        s[86] = '2';
    } else if (k == "FAT16") {
        s[57] = '1';
        s[58] = '6';
    } else if (k == "NTFS") {
        std::memcpy(&s[3], "NTFS", 4);
    } else if (k == "NTFS+32") {
        std::memcpy(&s[3], "NTFS", 4);
        s[85] = '3';
        s[86] = '2';
    }
    s[32] = 0x10; // 32-bit count at 32: 16
    s[40] = 0x20; // 32-bit count at 40: 32
    return s;
}

std::unique_ptr<DiskSession> SmallGrid(uint32_t cylinders)
{
    auto d = DiskSession::FromBytes(std::string(static_cast<size_t>(cylinders) * 1008 * 512, '\0'));
    PartitionStep(*d, 1, cylinders, 16, 63);
    return d;
}
void Put(DiskSession& d, uint32_t lba, const std::string& sector)
{
    std::memcpy(&d.source->Bytes()[static_cast<size_t>(lba) * 512], sector.data(), 512);
}

TEST(LostPartitions, ClassifiesInOrderFat32Fat16Ntfs)
{
    auto d = SmallGrid(4);
    Put(*d, 63, BootSector("NTFS+32"));
    Put(*d, 1008 + 63, BootSector("FAT16"));
    Put(*d, 2016 + 63, BootSector("NTFS"));
    Put(*d, 3024 + 63, BootSector("signature only"));
    SearchLostPartitions(d->session, d->ui);
    test::ExpectPartitionRows(Rows(*d),
                              {{"Partition 1 - FAT32", 63, 16, kFsFat32},
                               {"Partition 2 - FAT16", 1071, 16, kFsFat16},
                               {"Partition 3 - NTFS", 2079, 32, kFsNtfs}});
}

TEST(LostPartitions, CylinderStartIsReadOnlyWhenTheSecondTrackHasNoSignature)
{
    auto d = SmallGrid(3);
    Put(*d, 0, BootSector("FAT16"));           // cylinder 0 starts with a volume...
    Put(*d, 63, BootSector("signature only")); // ...but its second track has a signature
    Put(*d, 1008, BootSector("FAT32"));        // cylinder 1: no gap, nothing at +63
    // Cylinder 2: a volume at +63 that cannot be read is taken as one without the signature.
    Put(*d, 2016, BootSector("NTFS"));
    Put(*d, 2016 + 63, BootSector("FAT16"));
    d->source->FailSector(2016 + 63);
    d->session.Settings.BadSectorRetries = 1;
    SearchLostPartitions(d->session, d->ui);
    test::ExpectPartitionRows(Rows(*d),
                              {{"Partition 1 - FAT32", 1008, 16, kFsFat32}, {"Partition 2 - NTFS", 2016, 32, kFsNtfs}});
    // One transfer a cylinder (and one at the 1 MiB boundary); around the unreadable sector only
    // the sectors looked at are read again, one by one.
    EXPECT_LE(d->source->Reads().size(), 16u);
}

TEST(LostPartitions, StopsAtTwentyFiveRows)
{
    auto d = SmallGrid(30);
    for (uint32_t c = 0; c < 30; ++c)
        Put(*d, c * 1008 + 63, BootSector("FAT32"));
    SearchLostPartitions(d->session, d->ui);
    EXPECT_EQ(d->session.PartitionCount, 25);
    EXPECT_EQ(d->session.Partitions[24].start, 24u * 1008 + 63);
    EXPECT_EQ(d->ui.TreeTexts(TreeRole::Partition).back(), "Partition 25 - FAT32");
}

// The engine alone, without a window: a small FAT16 volume made by mkfs.fat (fat16_s1, 16,384
// sectors at 63) on a disk whose MBR is zeroed is listed with the count of its 16-bit field.
class RecordedPercents : public ProgressSink {
public:
    std::vector<int> percents;
    void Percent(int percent) override { percents.push_back(percent); }
};

TEST(LostPartitionEngine, SmallFat16VolumeKeepsItsSixteenBitCount)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath("fat16_s1.img"));
    ASSERT_GT(bytes.size(), 64u * 512);
    const auto* boot = reinterpret_cast<const uint8_t*>(bytes.data()) + 63 * 512;
    ASSERT_EQ(Le32(boot, 32), 0u); // the case at hand: only the 16-bit field holds the count
    ASSERT_EQ(Le16(boot, 19), 16384u);
    std::fill(bytes.begin(), bytes.begin() + 512, '\0');

    VolumeSession session;
    session.DriveHandle = std::make_unique<MemorySectorSource>(std::move(bytes));
    session.Drives[0].cylinders = 1;
    session.Drives[0].heads = 255;
    session.Drives[0].sectorsPerTrack = 63;
    session.Partitions[0] = {5000, 7, kFsNtfs, 42}; // an earlier row is replaced
    session.PartitionCount = 1;
    RecordedPercents progress;
    std::vector<int> reported;
    const EngineError error =
        FindLostPartitions(session, false, progress, StopToken(), [&](int row) { reported.push_back(row); });

    EXPECT_FALSE(error);
    ASSERT_EQ(session.PartitionCount, 1);
    EXPECT_EQ(session.Partitions[0].start, 63u);
    EXPECT_EQ(session.Partitions[0].sectorCount, 16384u);
    EXPECT_EQ(session.Partitions[0].fsType, kFsFat16);
    EXPECT_EQ(session.Partitions[0].treeItem, 0u); // tree items are the caller's
    EXPECT_EQ(reported, std::vector<int> {0});
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.front(), 0);
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    EXPECT_LE(progress.percents.back(), 99);
}

// A stop requested before the first cylinder lists nothing and gives the text of the scan type.
TEST(LostPartitionEngine, StopBeforeTheFirstCylinderGivesTheNothingFoundError)
{
    auto d = SmallGrid(3);
    Put(*d, 63, BootSector("FAT32"));
    std::atomic<int> flag {1};
    for (const bool advance : {false, true}) {
        const EngineError error = FindLostPartitions(d->session, advance, NoProgress(), StopToken(&flag));
        EXPECT_EQ(d->session.PartitionCount, 0);
        EXPECT_EQ(error.Kind, ErrorKind::BadInput);
        EXPECT_EQ(error.Message, advance ? kNoPartitionAdvanceMessage : kNoPartitionStandardMessage);
    }
    EXPECT_TRUE(d->ui.Messages().empty()); // the engine shows nothing itself
}

struct NothingCase {
    const char* name;
    int16_t scanType;
    uint32_t cylinders;
    const char* message;
    bool nextShown;
};

class NothingFound : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NothingFound, TellsTheUserAndSetsNextByScanType)
{
    const NothingCase& c = GetParam();
    auto d = DiskSession::FromBytes(std::string(8 * 1008 * 512, '\0'));
    PartitionStep(*d, c.scanType, c.cylinders, 16, 63);
    SearchLostPartitions(d->session, d->ui);
    EXPECT_EQ(d->session.PartitionCount, 0);
    const auto messages = d->ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, c.message);
    EXPECT_EQ(messages[0].kind, 2);
    EXPECT_EQ(d->ui.Control(kIdNext).visible, c.nextShown);
    EXPECT_EQ(d->ui.Control(kIdNext).enabled, c.nextShown);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NothingFound,
    ::testing::Values(NothingCase {"standard", 1, 8, "No partition found, use advance mode to recover the data", false},
                      NothingCase {"advance", 2, 8,
                                   "No partition found, select file system type, and press next to search the full "
                                   "disk or you can define the searching range",
                                   true},
                      NothingCase {"no_geometry", 1, 0, "No partition found, use advance mode to recover the data",
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
