// Disk images in the formats of other tools, made from the demo disk by qemu-img and ewfacquire:
// each is recognised by its content, opened through its library and gives the raw original's
// bytes, size and partition rows; images that need another file, or name one badly, are refused
// by format and reason.
#include "disk/image_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/partition_list.h"
#include "app/scan_session.h"
#include "disk/drive_enum.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "support/fixtures.h"
#include "support/partition_rows.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

// One fixture per row. The label becomes part of the test's name, so it has to be unique and hold
// only letters, digits and underscores.
struct FormatCase {
    const char* label;
    const char* file;
    std::vector<const char*> others; // the files the image reads besides its first
    ImageFormat format;
};

const FormatCase kFormats[] = {
    {"qcow2", "fmt_demo.qcow2", {}, ImageFormat::Qcow2},
    {"vmdk_sparse", "fmt_demo.vmdk", {}, ImageFormat::Vmdk},
    {"vmdk_flat", "fmt_demo_flat.vmdk", {"fmt_demo_flat-flat.vmdk"}, ImageFormat::VmdkDescriptor},
    {"vhd_dynamic", "fmt_demo.vhd", {}, ImageFormat::Vhd},
    {"vhd_fixed", "fmt_demo_fixed.vhd", {}, ImageFormat::Vhd},
    {"vhdx", "fmt_demo.vhdx", {}, ImageFormat::Vhdx},
    {"e01_segments", "fmt_demo.E01", {"fmt_demo.E02", "fmt_demo.E03"}, ImageFormat::Ewf},
};

std::string Raw()
{
    return test::FixturePath("demo-disk.img");
}

// Gives the detector what it works from: up to kImageProbeBytes from the start of the file and as
// many from its end. Opening at the end makes tellg return the file size.
ImageFormat DetectFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<size_t>(in.tellg());
    const size_t n = std::min(size, kImageProbeBytes);
    std::string head(n, '\0'), tail(n, '\0');
    in.seekg(0);
    in.read(head.data(), static_cast<std::streamsize>(n));
    // For a file no longer than the probe, n equals size and this seeks to 0, so head and tail
    // both hold the whole file.
    in.seekg(static_cast<std::streamoff>(size - n));
    in.read(tail.data(), static_cast<std::streamsize>(n));
    return DetectImageFormat(reinterpret_cast<const uint8_t*>(head.data()), n,
                             reinterpret_cast<const uint8_t*>(tail.data()), n);
}

// Opens path as the only drive of a new session, reads its partition tables into a recorded tree
// and returns the rows. Raw and converted images both go through here, so their results can be
// compared directly.
std::vector<test::PartitionRow> RowsOf(const std::string& path)
{
    ScanSession session;
    session.Drives[0].path = path;
    session.DriveCount = 1;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(OpenCurrentDrive(session), 0) << path << ": " << session.OpenError;
    test::RecordingSurface surface;
    session.WizardStep = 1;
    // The tree has to exist before the root item is inserted, and the root before the tables are
    // read, since the rows are added under it.
    surface.CreateTree(TreeRole::Partition);
    const TreeItem root = surface.InsertTreeItem(TreeRole::Partition, 0, "Storage Device 0", 0, 0);
    ReadPartitionTables(session, surface, root);
    return test::PartitionRows(session, surface);
}

class ImageFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ImageFormats, DetectedByContent)
{
    EXPECT_EQ(DetectFile(test::FixturePath(GetParam().file)), GetParam().format);
    EXPECT_TRUE(ImageFormatAvailable(GetParam().format)) << "the test build has every library";
}

TEST_P(ImageFormats, GivesEveryByteOfTheRawOriginal)
{
    const FormatCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.file));
    // Held by pointer, so a growing vector moves the pointers and leaves the guards in place. They
    // live until the end of the test, past the last read.
    std::vector<std::unique_ptr<test::ImageGuard>> others;
    for (const char* o : c.others)
        others.push_back(std::make_unique<test::ImageGuard>(test::FixturePath(o)));
    // Starts at a value that is not success, so the check for 0 below shows that opening wrote it.
    int err = -1;
    std::string reason;
    auto image = OpenDriveSource(guard.path(), &err, &reason);
    ASSERT_NE(image, nullptr) << reason;
    EXPECT_EQ(err, 0);
    auto raw = OpenFileSource(Raw());
    ASSERT_NE(raw, nullptr);
    ASSERT_EQ(image->SizeBytes(), raw->SizeBytes());
    constexpr size_t kChunk = 1 << 20;
    std::vector<char> a(kChunk), b(kChunk);
    for (uint64_t at = 0; at < raw->SizeBytes(); at += kChunk) {
        // Shortens the last piece when the size is not a multiple of 1 MiB, so that the loop
        // itself never asks for bytes past the end.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk, raw->SizeBytes() - at));
        ASSERT_TRUE(image->ReadAt(at, a.data(), n)) << at;
        ASSERT_TRUE(raw->ReadAt(at, b.data(), n));
        ASSERT_EQ(0, std::memcmp(a.data(), b.data(), n)) << "bytes differ in the MiB at " << at;
    }
    // An odd sector, and nothing past the end.
    ASSERT_TRUE(image->ReadAt(241038ull * 512, a.data(), 512));
    // Byte 123411456, which is inside a MiB rather than at its start, and lies before the last
    // piece read above, so the image also has to go backwards.
    ASSERT_TRUE(raw->ReadAt(241038ull * 512, b.data(), 512));
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), 512));
    // The first 512 bytes of this request exist and the other 512 do not: the whole read must fail
    // instead of being cut short.
    EXPECT_FALSE(image->ReadAt(raw->SizeBytes() - 512, a.data(), 1024));
    EXPECT_FALSE(image->ReadAt(raw->SizeBytes(), a.data(), 1));
}

TEST_P(ImageFormats, ListsThePartitionsOfTheRawOriginal)
{
    test::ImageGuard guard(test::FixturePath(GetParam().file));
    const auto want = RowsOf(Raw());
    // Without this check two empty lists would compare as equal and the test would prove nothing.
    ASSERT_EQ(want.size(), 4u);
    test::ExpectPartitionRows(RowsOf(guard.path()), want);
}

TEST_P(ImageFormats, DriveListGivesTheDiskSizeNotTheFileSize)
{
    ScanSession session;
    // The system and device folders do not exist, so the machine's own drives stay out of the list
    // and exactly two entries remain: the raw original in slot 0 and the converted image in slot
    // 1.
    ListDrivesFrom(session, {Raw(), test::FixturePath(GetParam().file)}, "/nonexistent/sys", "/nonexistent/dev");
    ASSERT_EQ(session.DriveCount, 2);
    EXPECT_EQ(session.Drives[1].totalSectors, session.Drives[0].totalSectors);
    // Sector count and geometry both have to match the raw disk; values worked out from the size
    // of a compressed or sparse file would differ.
    EXPECT_EQ(session.Drives[1].heads, session.Drives[0].heads);
    EXPECT_EQ(session.Drives[1].sectorsPerTrack, session.Drives[0].sectorsPerTrack);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImageFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ImageFormatDetection, RawImagesStayRaw)
{
    for (const char* raw : {"demo-disk.img", "pt_basic.img", "sf_ntfs.img", "fat12_floppy.img"})
        EXPECT_EQ(DetectFile(test::FixturePath(raw)), ImageFormat::Raw) << raw;
}

TEST(ImageFormatDetection, SignaturesOfEachFormat)
{
    struct Case {
        std::string head;
        ImageFormat format;
    };
    // Signatures with zero bytes are given an explicit length, since a plain literal would end at
    // the first zero. The two QFI rows differ only in the last byte, the version: 1 is Qcow and 3
    // is Qcow2.
    const Case cases[] = {
        {std::string("EVF\x09\x0D\x0A\xFF\x00", 8), ImageFormat::Ewf},
        {std::string("EVF2\x0D\x0A\x81\x00", 8), ImageFormat::Ewf2},
        {std::string("QFI\xFB\x00\x00\x00\x01", 8), ImageFormat::Qcow},
        {std::string("QFI\xFB\x00\x00\x00\x03", 8), ImageFormat::Qcow2},
        {"KDMV", ImageFormat::Vmdk},
        {"COWD", ImageFormat::Vmdk},
        {"# Disk DescriptorFile\nversion=1\n", ImageFormat::VmdkDescriptor},
        {"vhdxfile", ImageFormat::Vhdx},
        {"conectix", ImageFormat::Vhd},
        {"EVF", ImageFormat::Raw}, // too short to be a signature
        {"", ImageFormat::Raw},
    };
    for (const Case& c : cases) {
        const auto* head = reinterpret_cast<const uint8_t*>(c.head.data());
        // The same bytes serve as head and tail, so a signature is found whichever end the
        // detector looks at. A fixed VHD, for one, carries its "conectix" only in the footer.
        EXPECT_EQ(DetectImageFormat(head, c.head.size(), head, c.head.size()), c.format) << c.head;
    }
}

TEST(ImageFormatDetection, MissingLibraryNamesTheFormatAndTheLibrary)
{
    EXPECT_EQ(MissingLibraryReason(ImageFormat::Qcow2),
              "it is a qcow2 image, and this build cannot read qcow2 images (it was built without libqcow)");
    EXPECT_EQ(MissingLibraryReason(ImageFormat::Ewf),
              "it is an E01 image, and this build cannot read E01 images (it was built without libewf)");
    // For these formats only the presence of the format's name is checked, not the full sentence.
    for (ImageFormat f : {ImageFormat::Vmdk, ImageFormat::Vhd, ImageFormat::Vhdx})
        EXPECT_NE(MissingLibraryReason(f).find(ImageFormatName(f)), std::string::npos);
}

// Images whose data lies partly in another file, or that point at files they must not.
struct RefusedCase {
    const char* label;
    const char* file;
    const char* reason; // a part of the reason
};

const RefusedCase kRefused[] = {
    {"qcow2_backing_file", "fmt_child.qcow2", "the qcow2 image could not be opened: it holds only the changes"},
    {"vmdk_parent", "fmt_child.vmdk", "the VMDK image could not be opened: it holds only the changes"},
};

class RefusedImages : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImages, NamesTheFormatAndTheReason)
{
    test::ImageGuard guard(test::FixturePath(GetParam().file));
    // Starts at 0, so ENOTSUP below must have been written by the refusal.
    int err = 0;
    std::string reason;
    EXPECT_EQ(OpenDriveSource(guard.path(), &err, &reason), nullptr);
    EXPECT_EQ(err, ENOTSUP);
    // The expected text may stand anywhere in the reason; DamagedImages is stricter and wants it
    // at the start.
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RefusedImages, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.label); });

// A set of files missing a part, or an image cut short: refused, never read with holes.
struct DamagedCase {
    // Each row uses one of two ways to build the damaged image: a list of linked files with
    // truncated null, or an empty list with truncated and cut set.
    const char* label;
    std::vector<const char*> linked; // fixture files linked into the folder; the first is opened
    const char* truncated;           // or a fixture copied up to cut bytes
    size_t cut;
    const char* reason;
};

// The first row links two files but expects "1 file found": with E02 missing, E03 is not counted.
// The second row has no gap, only a missing end, and counts both of its files.
const DamagedCase kDamaged[] = {
    {"e01_second_missing",
     {"fmt_demo.E01", "fmt_demo.E03"},
     nullptr,
     0,
     "the E01 image could not be opened: its set of segment files is incomplete or damaged (1 file found)"},
    {"e01_last_missing",
     {"fmt_demo.E01", "fmt_demo.E02"},
     nullptr,
     0,
     "the E01 image could not be opened: its set of segment files is incomplete or damaged (2 files found)"},
    {"e01_cut", {}, "fmt_demo.E01", 2000, "the E01 image could not be opened: "},
    {"qcow2_cut", {}, "fmt_demo.qcow2", 100000, "the qcow2 image could not be opened: unable to read"},
    {"vhdx_cut", {}, "fmt_demo.vhdx", 300, "the VHDX image could not be opened: "},
};

class DamagedImages : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedImages, RefusedWithTheFormat)
{
    const DamagedCase& c = GetParam();
    const std::string dir = ::testing::TempDir() + "vesker-damaged-" + std::to_string(::getpid());
    // All rows run in one process share this folder name. Files left by a row that stopped early
    // could complete a later row's segment set, or make create_symlink throw because the link
    // exists.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string open;
    for (const char* f : c.linked) {
        const std::string at = dir + "/" + f;
        std::filesystem::create_symlink(test::FixturePath(f), at);
        // Only the first link is opened; the library has to find the other segments by itself.
        if (open.empty())
            open = at;
    }
    if (c.truncated) {
        open = dir + "/" + c.truncated;
        // Keeps the first cut bytes. The stream is a temporary, closed at the end of this
        // statement, so the file is fully written before it is opened below.
        std::ofstream(open, std::ios::binary) << test::ReadWholeFile(test::FixturePath(c.truncated)).substr(0, c.cut);
    }
    int err = 0;
    std::string reason;
    EXPECT_EQ(OpenDriveSource(open, &err, &reason), nullptr);
    EXPECT_EQ(err, ENOTSUP);
    // rfind with position 0 can match only at the very start, so this checks that the reason
    // begins with the expected text.
    EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DamagedImages, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return std::string(info.param.label); });

// A VMDK descriptor names its extents; the names are the image's, not the user's.
class DescriptorExtent : public ::testing::TestWithParam<std::string> {};

// Writes a descriptor whose extent name is the parameter, next to a link to the real extent data.
// "../sub/data.vmdk" leads to the same file as "data.vmdk" and is still refused, so the form of
// the name decides and not whether the file exists.
TEST_P(DescriptorExtent, OnlyPlainFilesBesideTheDescriptorAreRead)
{
    const std::string dir = ::testing::TempDir() + "vesker-vmdk-" + std::to_string(::getpid());
    ASSERT_EQ(std::system(("mkdir -p '" + dir + "/sub'").c_str()), 0);
    ASSERT_EQ(::symlink(test::FixturePath("fmt_demo_flat-flat.vmdk").c_str(), (dir + "/sub/data.vmdk").c_str()), 0);
    std::string descriptor = test::ReadWholeFile(test::FixturePath("fmt_demo_flat.vmdk"));
    // The quotes are part of the search, so the complete name is replaced and not a part of a
    // longer one.
    const std::string named = "\"fmt_demo_flat-flat.vmdk\"";
    const auto at = descriptor.find(named);
    // Stops here if the fixture names its extent differently, since the replacement needs a valid
    // position.
    ASSERT_NE(at, std::string::npos);
    descriptor.replace(at, named.size(), "\"" + GetParam() + "\"");
    const std::string path = dir + "/sub/disk.vmdk";
    std::ofstream(path, std::ios::binary) << descriptor;
    int err = 0;
    std::string reason;
    auto src = OpenDriveSource(path, &err, &reason);
    if (GetParam() == "data.vmdk") {
        EXPECT_NE(src, nullptr) << reason; // a symbolic link to a regular file beside it is fine
    } else {
        EXPECT_EQ(src, nullptr);
        // The reason must quote the name as the descriptor gives it, so the user can see which
        // entry was refused.
        EXPECT_NE(reason.find("extent file \"" + GetParam() + "\""), std::string::npos) << reason;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// Tests are named by index because these values hold slashes and dots, which test names may not
// contain. Only the first value is expected to open.
INSTANTIATE_TEST_SUITE_P(Names, DescriptorExtent,
                         ::testing::Values("data.vmdk", "../sub/data.vmdk", "/dev/zero", "missing.vmdk", ".."),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
} // namespace vesker
