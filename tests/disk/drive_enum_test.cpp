/*
 * Checks how disks and image files become drive rows, and how geometry is worked out when no
 * device reports it. A temporary folder tree plays the kernel's disk listing and is passed to the
 * enumeration as paths, so the expected rows are the same on any machine. The tests then read back
 * the session's rows, and where a window is involved also the device tree and the info controls
 * kept by a recording surface. Geometry from a partition table is tested apart, on a boot sector
 * built in memory.
 */
#include "disk/drive_enum.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/drive_list.h"
#include "app/scan_session.h"
#include "disk/drive_session.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// A stand-in for /sys/block: whole disks as folders with size and device/model.
class FakeSys {
public:
    FakeSys()
    {
        // Process id and test name keep the folders of tests running at the same time apart.
        root_ = fs::temp_directory_path() /
            ("vesker-sys-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "block");
        // Stays empty, so the listed paths name no device node that could be asked for its
        // geometry.
        fs::create_directories(root_ / "dev");
    }
    ~FakeSys() { fs::remove_all(root_); }

    void AddDisk(const std::string& name, uint64_t sectors, const std::string& model, bool usb = false)
    {
        // As in sysfs, the block entry is a link to the real device folder. The usb flag changes
        // nothing but that folder's path, so only the link's target tells the bus.
        fs::path real = usb ? root_ / "devices/pci0000:00/usb1/1-1/block" / name : root_ / "devices/ata1/block" / name;
        fs::create_directories(real / "device");
        std::ofstream(real / "size") << sectors << "\n";
        std::ofstream(real / "device/model") << model << "\n";
        fs::create_directory_symlink(real, root_ / "block" / name);
    }
    std::string Block() const { return (root_ / "block").string(); }
    std::string Dev() const { return (root_ / "dev").string(); }

private:
    fs::path root_;
};

struct Enumerated {
    ScanSession session;
    test::RecordingSurface surface;
    TreeItem root = 0;
    void Run(const FakeSys& sys, const std::vector<std::string>& images)
    {
        session.WizardStep = -1;
        surface.CreateTree(TreeRole::Device);
        // The root item has to exist first, since the enumeration is given its handle.
        root = surface.InsertTreeItem(TreeRole::Device, 0, "My Computer", 4, 4);
        session.WizardStep = 0;
        EnumerateDrivesFrom(session, surface, root, images, sys.Block(), sys.Dev());
    }
};

TEST(DriveEnum, ListsWholeDisksInOrderWithModelsAndMissingMedia)
{
    FakeSys sys;
    sys.AddDisk("sda", 16514064, "WDC WD80EB  ");
    // A disk of size 0 keeps its row, so sdc is still at index 2.
    sys.AddDisk("sdb", 0, "Card Reader");
    sys.AddDisk("sdc", 2097152, "Flash Disk", true);
    // Both have a size, yet neither gets a row: five disks give a DriveCount of 3.
    sys.AddDisk("loop0", 2048, "");
    sys.AddDisk("zram0", 2048, "");
    Enumerated e;
    e.Run(sys, {});
    ASSERT_EQ(e.session.DriveCount, 3);
    EXPECT_EQ(e.session.Drives[0].model, "WDC WD80EB  "); // taken unchanged, trailing spaces included
    EXPECT_EQ(e.session.Drives[0].path, sys.Dev() + "/sda");
    EXPECT_EQ(e.session.Drives[1].model, "Media missing or not inserted");
    EXPECT_EQ(e.session.Drives[1].totalSectors, 0u);
    EXPECT_EQ(e.session.Drives[2].model, "USB Device");
    // No HDIO_GETGEO answer: 255 heads, 63 sectors per track, cylinders = size / 16065.
    EXPECT_EQ(e.session.Drives[0].heads, 255u);
    EXPECT_EQ(e.session.Drives[0].sectorsPerTrack, 63u);
    // 1027 cylinders; the partial one left over is dropped.
    EXPECT_EQ(e.session.Drives[0].cylinders, 16514064u / 16065);
    EXPECT_EQ(e.surface.TreeTexts(TreeRole::Device),
              (std::vector<std::string> {"My Computer", "Storage Device 1", "Storage Device 2", "Storage Device 3"}));
    auto tree = e.surface.Tree(TreeRole::Device);
    EXPECT_TRUE(tree.items[0].expanded);
    EXPECT_EQ(tree.items[1].image, 0);

    ShowDriveInfo(e.session, e.surface, 1);
    EXPECT_EQ(e.surface.ControlText(1019), "Media missing or not inserted");
    EXPECT_EQ(e.surface.ControlText(1059), "0 MB ( Approx )");
}

TEST(DriveEnum, ImagesFollowTheDisks)
{
    FakeSys sys;
    sys.AddDisk("sda", 1000000, "Disk");
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    // The list itself needs no window: the engine fills the rows only.
    DriveSession session;
    ListDrivesFrom(session, {guard.path(), "/nonexistent/empty.img"}, sys.Block(), sys.Dev());
    ASSERT_EQ(session.DriveCount, 3);
    EXPECT_EQ(session.Drives[1].path, guard.path());
    EXPECT_EQ(session.Drives[1].model, "Image pt_basic.img");
    // 122880 sectors / 16065 gives 7 whole cylinders.
    EXPECT_EQ(session.Drives[1].cylinders, (60u * 2048) / 16065);
    // An image path that does not exist keeps its row too, with the text of a disk without media.
    EXPECT_EQ(session.Drives[2].model, "Media missing or not inserted");
}

TEST(DriveEnum, DriveInfoShowsGeometryAndCapacity)
{
    ScanSession s;
    test::RecordingSurface ui;
    // 16383 * 16 * 63 is 16514064 sectors; at 2048 sectors per MB that is 8063.5, shown as 8063.
    s.Drives[0] = DriveInfo {16383, 16, 63, 16383u * 16 * 63, "Disk", 0, "/dev/x"};
    ShowDriveInfo(s, ui, 0);
    EXPECT_EQ(ui.ControlText(1019), "Disk");
    EXPECT_EQ(ui.ControlText(1059), "8063 MB ( Approx )");
    EXPECT_EQ(ui.ControlText(1061), "16383");
    EXPECT_EQ(ui.ControlText(1063), "16");
    EXPECT_EQ(ui.ControlText(1065), "63");
}

// Heads count from 0 and sectors from 1, so an end of (15, 63) means 16 heads and 63 sectors per
// track.
struct GeometryCase {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> ends; // (end head, end sector) of used entries
    uint32_t heads, spt;
};

class ImageGeometryCases : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ImageGeometryCases, FollowsTheChsEndsWhenTheyAgree)
{
    const GeometryCase& c = GetParam();
    uint8_t mbr[512] = {};
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    for (size_t k = 0; k < c.ends.size(); ++k) {
        // The table has room for four 16-byte entries; a fifth in a case would overwrite the
        // signature at 510. The top two bits of byte 6 belong to the cylinder, so end sectors here
        // stay below 64.
        uint8_t* e = mbr + 446 + 16 * k;
        e[4] = 0x06;
        e[5] = c.ends[k].first;
        e[6] = c.ends[k].second;
    }
    DriveInfo d;
    ImageGeometry(mbr, 16514064, &d);
    EXPECT_EQ(d.heads, c.heads);
    EXPECT_EQ(d.sectorsPerTrack, c.spt);
    EXPECT_EQ(d.cylinders, 16514064u / (c.heads * c.spt));
    // Only whole cylinders count: with 64 heads and 32 sectors, 8063 * 2048 = 16513024, which is
    // 1040 less than was passed in.
    EXPECT_EQ(d.totalSectors, d.cylinders * d.heads * d.sectorsPerTrack);
}

// Entries that disagree and a table without entries both give 255 heads and 63 sectors. The names
// become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ImageGeometryCases,
                         ::testing::Values(GeometryCase {"SixteenHeads", {{15, 63}, {15, 63}}, 16, 63},
                                           GeometryCase {"Disagree", {{15, 63}, {254, 63}}, 255, 63},
                                           GeometryCase {"NoEntries", {}, 255, 63},
                                           GeometryCase {"ThirtyTwoSectors", {{63, 32}}, 64, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
