/*
 * Exercises the helpers that keep recovered files inside the chosen folder and off the source
 * being read. Names and paths are tried first, then the creation of files and folders next to
 * planted links. The device checks run against a made-up sysfs tree in a temporary folder, so
 * loops, partitions and mapped volumes can be laid out without real disks; some tests give the
 * temporary folder's real device number a place in that tree. The tests that make a device node or
 * mount a file system need root.
 */
#include "recovery/safe_paths.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "support/fixtures.h"
#include "temp_folder.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Names "." and ".." are the two the host treats as directions, so they get a leading underscore,
// while "..." is an ordinary name and stays. Slashes and NUL bytes become underscores.
TEST(SafeHostName, NoNameFromTheDiskAddressesAnotherFolder)
{
    // Text is judged as a whole: valid UTF-8 is kept, and one bad byte makes the entire name
    // Latin-1. In c3 a9 e9 the last byte is incomplete, so c3, a9 and e9 are converted one by one
    // to c3 83, c2 a9 and c3 a9. The NUL case gives its length, 3, because a plain literal would
    // end at the NUL.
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
        {"caf\xe9.txt", "caf\xc3\xa9.txt"}, // 8-bit bytes: Latin-1
        {"\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe/\xe6\x97\xa5.txt",
         "\xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe_\xe6\x97\xa5.txt"}, // UTF-8 kept
        {"caf\xc3\xa9\xe9", "caf\xc3\x83\xc2\xa9\xc3\xa9"},    // not valid UTF-8 as a whole: Latin-1
        {"caf\xc3\xa9.txt", "caf\xc3\xa9.txt"},                // UTF-8 as it is
        {"\xf0\x9f\x8e\x89 \xe6\x97\xa5", "\xf0\x9f\x8e\x89 \xe6\x97\xa5"},
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"}, // an encoded surrogate is no UTF-8
        {"report.doc", "report.doc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeHostName(c.in), c.out) << c.in;
}

// Callers pass folders in both forms, and a doubled slash would make equal paths compare as
// different strings.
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
    // Refused even without the exclusive flag. The link leads to a file that could be opened, so
    // following it would succeed.
    EXPECT_LT(CreateOutputFile(-1, dir / "link", false), 0);
    // Shows that the link was not opened and its target emptied before the refusal.
    EXPECT_EQ(test::ReadWholeFile(dir / "target"), "keep");

    // The flag being false allows an existing file but does not require one: here the file is
    // created.
    int fd = CreateOutputFile(-1, dir / "new", false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_LT(CreateOutputFile(-1, dir / "new", true), 0) << "exclusive refuses an existing file";
}

TEST(OpenOrMakeSubfolder, MakesFoldersAndStepsAroundFilesAndLinks)
{
    test::TempFolder dir;
    test::TempFolder outside;
    // Subfolders are made relative to this open descriptor, not by a path that is looked up again
    // from the top.
    int root = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(root, 0);
    // Receives the name actually used, which the caller needs because it can differ from the one
    // asked for.
    std::string used;
    int a = OpenOrMakeSubfolder(root, "Docs", &used);
    ASSERT_GE(a, 0);
    EXPECT_EQ(used, "Docs");
    ::close(a);
    // A real folder of that name is shared, not copied, so a second file from Docs lands beside
    // the first.
    a = OpenOrMakeSubfolder(root, "Docs", &used);
    ASSERT_GE(a, 0) << "an existing folder is reused";
    EXPECT_EQ(used, "Docs");
    ::close(a);

    {
        std::ofstream(dir / "Data") << "file";
    }
    // A plain file holds the name, so the folder takes the same copy name as a renamed file would,
    // and the file is left alone.
    int b = OpenOrMakeSubfolder(root, "Data", &used);
    ASSERT_GE(b, 0);
    EXPECT_EQ(used, "Copy (1 ) of Data");
    ::close(b);

    // The link leads to a real folder, which makes it the harder case: a check that followed links
    // would accept it and write outside.
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "Link").c_str()), 0);
    int c = OpenOrMakeSubfolder(root, "Link", &used);
    ASSERT_GE(c, 0);
    EXPECT_EQ(used, "Copy (1 ) of Link");
    // A bare name with a folder descriptor: the file is made in the folder that c refers to, so it
    // must appear under the copy's name below.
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
        // Nothing here writes this file, so the destination's device has to come from the folder
        // itself.
        paths.mountInfo = root / "mountinfo";
        const std::string dev = paths.sysRoot + "/devices";
        fs::create_directories(dev + "/blk/sda/sda1");
        fs::create_directories(dev + "/blk/sda/sda2");
        fs::create_directories(dev + "/blk/sdb");
        fs::create_directories(dev + "/virtual/block/dm-0/slaves");
        fs::create_directories(paths.sysRoot + "/dev/block");
        Write(dev + "/blk/sda/dev", "8:0");
        Write(dev + "/blk/sdb/dev", "8:16");
        Write(dev + "/virtual/block/dm-0/dev", "253:0");
        // Start and length count sectors: sda1 covers 2048 to 4095 and sda2 covers 4096 to 8191.
        // They touch but share nothing, which the sibling cases rely on.
        Partition(dev + "/blk/sda/sda1", "8:1", 2048, 2048);
        Partition(dev + "/blk/sda/sda2", "8:2", 4096, 4096);
        // As in the real sysfs, a device is found by its "major:minor" key, and the link leads to
        // its folder. The target is relative to dev/block, so two steps up reach the sysfs root.
        Link("8:0", "../../devices/blk/sda");
        Link("8:1", "../../devices/blk/sda/sda1");
        Link("8:2", "../../devices/blk/sda/sda2");
        Link("8:16", "../../devices/blk/sdb");
        Link("253:0", "../../devices/virtual/block/dm-0");
        // Four steps up from slaves reach devices: dm-0, block, virtual, devices. Following this
        // link is how the volume is traced to sda2, and from there to the disk that contains it.
        fs::create_directory_symlink("../../../../blk/sda/sda2", dev + "/virtual/block/dm-0/slaves/sda2");
    }
    void Link(const std::string& key, const std::string& to)
    {
        fs::create_directory_symlink(to, paths.sysRoot + "/dev/block/" + key);
    }
    // Ends the text with a newline, as sysfs does, so the code under test has to cope with one.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text << "\n"; }
    static void Partition(const std::string& dir, const std::string& key, uint64_t start, uint64_t sectors)
    {
        Write(dir + "/dev", key);
        Write(dir + "/partition", "1");
        Write(dir + "/start", std::to_string(start));
        Write(dir + "/size", std::to_string(sectors));
    }
    // A loop device loopN (7:N) over backing, from offset bytes, sizeLimit bytes long (0: all).
    void Loop(int n, const std::string& backing, uint64_t offset = 0, uint64_t sizeLimit = 0)
    {
        // The folder and the key both come from n, so a loop that must carry another device
        // number, such as the temporary folder's, has to be written by hand.
        const std::string dir = paths.sysRoot + "/devices/virtual/block/loop" + std::to_string(n);
        fs::create_directories(dir + "/loop");
        Write(dir + "/dev", "7:" + std::to_string(n));
        Write(dir + "/loop/backing_file", backing);
        // Loop offsets and limits are in bytes, unlike the partition values above, which are in
        // sectors.
        Write(dir + "/loop/offset", std::to_string(offset));
        Write(dir + "/loop/sizelimit", std::to_string(sizeLimit));
        Link("7:" + std::to_string(n), "../../devices/virtual/block/loop" + std::to_string(n));
    }
    // A device-mapper volume dm-N (253:N) over the given slaves (their sysfs folders).
    void Mapped(int n, const std::vector<std::string>& slaves)
    {
        // Use n from 1 up: the constructor has already linked 253:0, and making that link again
        // would throw.
        const std::string dir = paths.sysRoot + "/devices/virtual/block/dm-" + std::to_string(n);
        fs::create_directories(dir + "/slaves");
        Write(dir + "/dev", "253:" + std::to_string(n));
        // The link is named after the last part of the slave's path: "virtual/block/loop1" becomes
        // slaves/loop1.
        for (const std::string& slave : slaves)
            fs::create_directory_symlink(fs::path(paths.sysRoot) / "devices" / slave,
                                         dir + "/slaves/" + fs::path(slave).filename().string());
        Link("253:" + std::to_string(n), "../../devices/virtual/block/dm-" + std::to_string(n));
    }
};

TEST(DeviceLiesOn, TheDeviceItsPartitionsAndWhatIsBuiltOnThem)
{
    FakeSys sys;
    // The first argument is the device to be written to and the second is the source; they are not
    // interchangeable in meaning.
    const dev_t sda = makedev(8, 0);
    EXPECT_TRUE(DeviceLiesOn(makedev(8, 0), sda, sys.paths));
    EXPECT_TRUE(DeviceLiesOn(makedev(8, 1), sda, sys.paths));
    // Takes two steps: dm-0 has sda2 as its slave, and sda2 is a part of sda.
    EXPECT_TRUE(DeviceLiesOn(makedev(253, 0), sda, sys.paths));
    EXPECT_FALSE(DeviceLiesOn(makedev(8, 16), sda, sys.paths));
    EXPECT_FALSE(DeviceLiesOn(makedev(8, 1), makedev(8, 2), sys.paths)) << "a sibling partition is another place";

    // A loop device whose backing file lies on the source writes to the source.
    test::TempFolder work;
    const std::string backing = work / "image.bin";
    {
        std::ofstream(backing) << "x";
    }
    // The backing file is a real one, so its real device number serves as the source here, next to
    // the made-up ones.
    struct stat st {};
    ASSERT_EQ(::stat(backing.c_str(), &st), 0);
    sys.Loop(7, backing);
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

    // Pretend the temporary folder's file system is a loop device that serves the image.
    const std::string key = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // Gives loop3 the real device number of the temporary folder. The check then looks up the
    // folder's own device and finds a loop over the image, as if the folder were mounted from it.
    const std::string loopDir = sys.paths.sysRoot + "/devices/virtual/block/loop3";
    fs::create_directories(loopDir + "/loop");
    FakeSys::Write(loopDir + "/dev", key);
    // The backing file is recorded as a full path without links, so the stored text does not
    // depend on how the temporary folder was reached.
    FakeSys::Write(loopDir + "/loop/backing_file", fs::canonical(image).string());
    sys.Link(key, "../../devices/virtual/block/loop3");
    // None of these folders exists yet, so the answer must come from the nearest one above that
    // does, which is work.
    EXPECT_EQ(CheckRecoveryDestination(image, work / "not/yet/made", sys.paths), kDestinationOnSourceText);
    EXPECT_FALSE(fs::exists(work / "not")) << "checking creates nothing";
}

// The source and the destination's device, each followed down to where their bytes are kept:
// loop devices to their backing file (offset and size limit), mapped devices to their slaves.
TEST(DeviceLiesOn, LoopDevicesOverOneImageAndMappedDevicesOverOneDisk)
{
    FakeSys sys;
    test::TempFolder work;
    const std::string image = work / "disk.img";
    const std::string other = work / "other.img";
    // The images are just 4096 bytes, while the offsets below reach into the megabytes. The
    // expected results rest on the offsets and limits in sysfs, not on the length of the file.
    std::ofstream(image) << std::string(4096, '\0');
    std::ofstream(other) << std::string(4096, '\0');
    sys.Loop(0, image);                   // the whole image, as the user opened it
    sys.Loop(1, image, 1048576);          // mount -o loop,offset=1M of the same image
    sys.Loop(2, image, 0, 1048576);       // its first megabyte only
    sys.Loop(3, image, 2097152, 1048576); // its third megabyte only
    sys.Loop(4, other);
    // dm-1 lies on sda1, dm-2 on loop1, and dm-3 on dm-1, so dm-3 takes two steps to reach the
    // partition.
    sys.Mapped(1, {"blk/sda/sda1"});
    sys.Mapped(2, {"virtual/block/loop1"});
    sys.Mapped(3, {"virtual/block/dm-1"});

    struct Case {
        const char* what;
        dev_t destination;
        dev_t source;
        bool onSource;
    };
    // Loops over one image clash only where their ranges meet. loop1 runs from 1048576 to the end
    // and loop2 from 0 to 1048575, so they are apart. loop3 covers 2097152 to 3145727, which lies
    // inside loop1. The source is followed down like the destination: with dm-1 as the source,
    // writing to sda1 is writing to the source.
    const Case cases[] = {
        {"a second loop device over the same image", makedev(7, 1), makedev(7, 0), true},
        {"the source loop device seen from a later part", makedev(7, 0), makedev(7, 1), true},
        {"two loop devices over disjoint parts of one image", makedev(7, 1), makedev(7, 2), false},
        {"overlapping parts of one image", makedev(7, 3), makedev(7, 1), true},
        {"a loop device over another image", makedev(7, 4), makedev(7, 0), false},
        {"a mapped device over a partition of the source disk", makedev(253, 1), makedev(8, 0), true},
        {"a mapped device over the source partition", makedev(253, 1), makedev(8, 1), true},
        {"a mapped device over a sibling partition", makedev(253, 1), makedev(8, 2), false},
        {"a mapped device over a loop device over the image", makedev(253, 2), makedev(7, 0), true},
        {"mapped over mapped over the source partition", makedev(253, 3), makedev(8, 1), true},
        {"the source is a mapped device, the destination its partition", makedev(8, 1), makedev(253, 1), true},
        {"the source is a mapped device, the destination elsewhere", makedev(8, 16), makedev(253, 1), false},
        {"the source is mapped over a loop, the destination another loop of the image", makedev(7, 0), makedev(253, 2),
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceLiesOn(c.destination, c.source, sys.paths), c.onSource) << c.what;
}

TEST(CheckRecoveryDestination, AFileSystemMountedFromALoopDeviceOverTheSourceIsTheSource)
{
    FakeSys sys;
    test::TempFolder work;
    const std::string image = work / "disk.img";
    std::ofstream(image) << std::string(4096, '\0');
    struct stat st {};
    ASSERT_EQ(::stat(work.path().c_str(), &st), 0);
    // The destination's file system (the temporary folder's, as mountinfo is empty) is served
    // by a loop device at an offset into the image; the user opened the image through loop0.
    const std::string key = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
    // Written by hand because Loop would give it the number 7:9, while this one has to answer to
    // the temporary folder's device.
    const std::string dir = sys.paths.sysRoot + "/devices/virtual/block/loop9";
    fs::create_directories(dir + "/loop");
    FakeSys::Write(dir + "/dev", key);
    FakeSys::Write(dir + "/loop/backing_file", image);
    FakeSys::Write(dir + "/loop/offset", "1048576");
    sys.Link(key, "../../devices/virtual/block/loop9");
    // The whole image again, under a second device. Neither loop lies on the other; they meet only
    // in their backing file.
    sys.Loop(0, image);

    const std::string loop0 = work / "loop0";
    // A block device node in the temporary folder. Its number, 7:0, leads to loop0 in the made-up
    // tree; the name of the node does not matter.
    ASSERT_EQ(::mknod(loop0.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0) << "needs root, as the tests run";
    EXPECT_EQ(CheckRecoveryDestination(loop0, work / "out", sys.paths), kDestinationOnSourceText);
    // Naming the image file itself as the source must give the same answer as naming the loop
    // device over it.
    EXPECT_EQ(CheckRecoveryDestination(image, work / "out", sys.paths), kDestinationOnSourceText);
    const std::string other = work / "other.img";
    std::ofstream(other) << std::string(4096, '\0');
    // A different image in the same folder is accepted: the folder's file system is served from
    // disk.img, not from this one.
    EXPECT_EQ(CheckRecoveryDestination(other, work / "out", sys.paths), "");
}

// The destination is a path inside a fresh temporary folder that holds one folder, "dir", and one
// file, "file".
struct UsableCase {
    const char* what;
    const char* destination; // under the temporary folder
    const char* expected;    // part of the message; empty: usable
};

class CheckDestinationUsableTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(CheckDestinationUsableTest, SaysWhyAFolderCannotTakeFiles)
{
    const UsableCase& c = GetParam();
    test::TempFolder work;
    fs::create_directories(work / "dir");
    std::ofstream(work / "file") << "x";
    const std::string message = CheckDestinationUsable(work / c.destination);
    if (*c.expected == 0)
        EXPECT_EQ(message, "");
    else
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // Asked after each row, though it matters most for dir/new/deeper, where a check that tried to
    // make the folder would leave dir/new behind.
    EXPECT_FALSE(fs::exists(work / "dir/new")) << "checking creates nothing";
}

// The row "file/sub" has no entry of its own on disk; the fault lies in its parent, and the
// message still says what is wrong.
INSTANTIATE_TEST_SUITE_P(Destinations, CheckDestinationUsableTest,
                         ::testing::Values(UsableCase {"an existing folder", "dir", ""},
                                           UsableCase {"a folder to make", "dir/new/deeper", ""},
                                           UsableCase {"a file", "file", "is not a folder"},
                                           UsableCase {"under a file", "file/sub", "is not a folder"}));

// A read-only mount is used because root is not held back by permission bits, so a folder with its
// write bits removed would still take files.
TEST(CheckDestinationUsable, AReadOnlyFileSystemCannotTakeFiles)
{
    test::TempFolder work;
    const std::string mnt = work / "ro";
    fs::create_directories(mnt);
    ASSERT_EQ(::mount("tmpfs", mnt.c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0) << std::strerror(errno);
    // Both messages are collected while the file system is mounted, and it is unmounted before
    // they are judged, so a failed expectation leaves nothing mounted.
    const std::string message = CheckDestinationUsable(mnt);
    const std::string below = CheckDestinationUsable(mnt + "/new");
    ::umount(mnt.c_str());
    // An existing folder is reported with the system's reason, while for one still to be made the
    // message speaks of the folder it would be made in.
    EXPECT_NE(message.find("cannot be written: Read-only file system"), std::string::npos) << message;
    EXPECT_NE(below.find("cannot be made in"), std::string::npos) << below;
}

} // namespace
} // namespace vesker
