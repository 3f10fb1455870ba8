#include "recovery/safe_paths.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/fixtures.h"
#include "temp_folder.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

TEST(SafeHostName, NoNameFromTheDiskAddressesAnotherFolder)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
        {"a/b", "a_b"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {std::string("a\0b", 3), "a_b"},
        {"...", "..."},
        {"caf\xe9.txt", "caf\xc3\xa9.txt"},                            // 8-bit bytes: Latin-1
        {"\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe/\xe6\x97\xa5.txt", "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe_\xe6\x97\xa5.txt"}, // UTF-8 kept
        {"caf\xc3\xa9\xe9", "caf\xc3\x83\xc2\xa9\xc3\xa9"}, // not valid UTF-8 as a whole: Latin-1
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"}, // UTF-8 as it is
        {"\xf0\x9f\x8e\x89 \xe6\x97\xa5", "\xf0\x9f\x8e\x89 \xe6\x97\xa5"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}, // an encoded surrogate is no UTF-8
        {"report.doc", "report.doc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeHostName(c.in), c.out) << c.in;
}

TEST(JoinHostPath, OneSeparatorWhetherOrNotTheFolderEndsWithOne)
{
    EXPECT_EQ(JoinHostPath("/out", "a.txt"), "/out/a.txt");
    EXPECT_EQ(JoinHostPath("/out/", "a.txt"), "/out/a.txt");
}

TEST(CreateOutputFile, NeverFollowsAPlantedLink)
{
    test::TempFolder dir;
    {
        std::ofstream(dir / "target") << "keep";
    }
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    EXPECT_LT(CreateOutputFile(-1, dir / "link", false), 0);
    EXPECT_EQ(test::ReadWholeFile(dir / "target"), "keep");

    int fd = CreateOutputFile(-1, dir / "new", false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_LT(CreateOutputFile(-1, dir / "new", true), 0) << "exclusive refuses an existing file";
}

TEST(OpenOrMakeSubfolder, MakesFoldersAndStepsAroundFilesAndLinks)
{
    test::TempFolder dir;
    test::TempFolder outside;
    int root = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(root, 0);
    std::string used;
    int a = OpenOrMakeSubfolder(root, "Docs", &used);
    ASSERT_GE(a, 0);
    EXPECT_EQ(used, "Docs");
    ::close(a);
    a = OpenOrMakeSubfolder(root, "Docs", &used);
    ASSERT_GE(a, 0) << "an existing folder is reused";
    EXPECT_EQ(used, "Docs");
    ::close(a);

    {
        std::ofstream(dir / "Data") << "file";
    }
    int b = OpenOrMakeSubfolder(root, "Data", &used);
    ASSERT_GE(b, 0);
    EXPECT_EQ(used, "Copy (1 ) of Data");
    ::close(b);

    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "Link").c_str()), 0);
    int c = OpenOrMakeSubfolder(root, "Link", &used);
    ASSERT_GE(c, 0);
    EXPECT_EQ(used, "Copy (1 ) of Link");
    int f = CreateOutputFile(c, "x", false);
    ASSERT_GE(f, 0);
    ::close(f);
    ::close(c);
    EXPECT_TRUE(fs::is_empty(outside.path())) << "nothing written through the link";
    EXPECT_TRUE(fs::exists(dir / "Copy (1 ) of Link/x"));
    ::close(root);
}

// A made-up sysfs: sda with partitions sda1, sda2, a device-mapper volume over sda2, and sdb.
struct FakeSys {
    test::TempFolder root;
    SystemPaths paths;
    FakeSys()
    {
        paths.sysRoot = root / "sys";
        paths.mountInfo = root / "mountinfo";
        const std::string dev = paths.sysRoot + "/devices";
        fs::create_directories(dev + "/blk/sda/sda1");
        fs::create_directories(dev + "/blk/sda/sda2");
        fs::create_directories(dev + "/blk/sdb");
        fs::create_directories(dev + "/virtual/block/dm-0/slaves");
        fs::create_directories(paths.sysRoot + "/dev/block");
        std::ofstream(dev + "/blk/sda/sda2/dev") << "8:2\n";
        Link("8:0", "../../devices/blk/sda");
        Link("8:1", "../../devices/blk/sda/sda1");
        Link("8:2", "../../devices/blk/sda/sda2");
        Link("8:16", "../../devices/blk/sdb");
        Link("253:0", "../../devices/virtual/block/dm-0");
        fs::create_directory_symlink("../../../../blk/sda/sda2", dev + "/virtual/block/dm-0/slaves/sda2");
    }
    void Link(const std::string& key, const std::string& to)
    {
        fs::create_directory_symlink(to, paths.sysRoot + "/dev/block/" + key);
    }
};

TEST(DeviceLiesOn, TheDeviceItsPartitionsAndWhatIsBuiltOnThem)
{
    FakeSys sys;
    const dev_t sda = makedev(8, 0);
    EXPECT_TRUE(DeviceLiesOn(makedev(8, 0), sda, sys.paths));
    EXPECT_TRUE(DeviceLiesOn(makedev(8, 1), sda, sys.paths));
    EXPECT_TRUE(DeviceLiesOn(makedev(253, 0), sda, sys.paths));
    EXPECT_FALSE(DeviceLiesOn(makedev(8, 16), sda, sys.paths));
    EXPECT_FALSE(DeviceLiesOn(makedev(8, 1), makedev(8, 2), sys.paths)) << "a sibling partition is another place";

    // A loop device whose backing file lies on the source writes to the source.
    test::TempFolder work;
    const std::string backing = work / "image.bin";
    {
        std::ofstream(backing) << "x";
    }
    struct stat st {};
    ASSERT_EQ(::stat(backing.c_str(), &st), 0);
    fs::create_directories(sys.paths.sysRoot + "/devices/virtual/block/loop7/loop");
    std::ofstream(sys.paths.sysRoot + "/devices/virtual/block/loop7/loop/backing_file") << backing << "\n";
    sys.Link("7:7", "../../devices/virtual/block/loop7");
    EXPECT_TRUE(DeviceLiesOn(makedev(7, 7), st.st_dev, sys.paths));
    EXPECT_FALSE(DeviceLiesOn(makedev(7, 7), makedev(8, 16), sys.paths));
}

TEST(CheckRecoveryDestination, RefusesAFolderOnAFileSystemMountedFromTheImage)
{
    FakeSys sys;
    test::TempFolder work;
    const std::string image = work / "disk.img";
    {
        std::ofstream(image) << std::string(4096, '\0');
    }
    struct stat st {};
    ASSERT_EQ(::stat(work.path().c_str(), &st), 0);

    // Nothing is backed by the image: any destination will do.
    EXPECT_EQ(CheckRecoveryDestination(image, work / "out", sys.paths), "");

    // Pretend the temporary folder's file system is the loop device that serves the image.
    fs::create_directories(sys.paths.sysRoot + "/block/loop3/loop");
    std::ofstream(sys.paths.sysRoot + "/block/loop3/loop/backing_file") << fs::canonical(image).string() << "\n";
    std::ofstream(sys.paths.sysRoot + "/block/loop3/dev") << major(st.st_dev) << ":" << minor(st.st_dev) << "\n";
    ASSERT_EQ(SourceBlockDevices(image, sys.paths), std::vector<dev_t> {st.st_dev});
    EXPECT_EQ(CheckRecoveryDestination(image, work / "not/yet/made", sys.paths), kDestinationOnSourceText);
    EXPECT_FALSE(fs::exists(work / "not")) << "checking creates nothing";
}

} // namespace
} // namespace vesker
