// Interrupted and failed writes, unusable destinations, lost standard output and names that
// would drive the terminal, each through a real vesker-cli process.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recovery/temp_folder.h"
#include "support/fixtures.h"
#include "support/gated_image.h"
#include "support/cli_run.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// A run that a signal kills leaves status at -1, so a test that expects 130 also proves that the
// process ended by its own exit.
struct Finished {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so missing output shows up as a failed
// text comparison or JSON parse in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts a program with stdout and stderr into files; returns its pid.

Finished Wait(pid_t pid, const std::string& outPath, const std::string& errPath)
{
    int st = 0;
    ::waitpid(pid, &st, 0);
    // The files are read only after waitpid has returned, when the child can no longer add to
    // them; reading earlier could give a cut text.
    return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, ReadAll(outPath), ReadAll(errPath)};
}

// Runs one command to its end. Each run in the same work folder uses the same two output files,
// but their text is copied into the result before this returns, so an earlier result stays valid
// after a later run.
Finished RunCliIn(const test::TempFolder& work, const std::vector<std::string>& args)
{
    std::vector<std::string> argv {VESKER_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return Wait(test::StartWithOutput(argv, work / "stdout", work / "stderr"), work / "stdout", work / "stderr");
}

// Lists one level only, not subfolders. A folder that does not exist makes directory_iterator
// throw, which fails the test.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // The order of directory_iterator is unspecified; sorting lets callers compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// The pointer refers to an element inside doc, not a copy, so doc must outlive it and stay
// unchanged. Null means no file has that path; callers check it before use where the file may be
// missing.
const nlohmann::json* FileOf(const nlohmann::json& doc, const std::string& path)
{
    for (const auto& f : doc["files"])
        if (f["path"] == path)
            return &f;
    return nullptr;
}

// 8 MiB: larger than the 2 MiB destination of the full-disk test, and long enough for the 5 MiB
// gate of the interrupt test to fall inside it.
constexpr uint64_t kBig = 8388608;

// BIG.BIN as the fixture script writes it: numbered lines of its tag.
std::string BigContent()
{
    std::string s;
    char line[32];
    for (int i = 0; s.size() < kBig; ++i) {
        // Each line is 18 bytes (9 of text, 8 digits, a newline), so the 32-byte buffer has room
        // to spare.
        std::snprintf(line, sizeof line, "big line %08d\n", i);
        s += line;
    }
    // The loop stops at the first whole line at or past kBig: 466034 lines make 8388612 bytes, and
    // the last 4 are cut off here.
    s.resize(kBig);
    return s;
}

// Ctrl-C (or SIGTERM) in the middle of BIG.BIN: the image is served through a FUSE file system whose reads
// wait at 5 MiB (inside BIG.BIN), the signal is sent while vesker-cli waits there, then the
// read goes on.
class CliInterrupt : public ::testing::TestWithParam<int> {};

TEST_P(CliInterrupt, MidFileCutsItUnderAnIncompleteNameAndExits130)
{
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder work;
    const std::string to = work / "out";
    test::GatedImage gated(guard.path(), 5 * 1048576, 1048576, work.path());
    ASSERT_TRUE(gated.Mounted());
    const pid_t cli =
        test::StartWithOutput({VESKER_CLI_PATH, "--json", "recover", gated.path(), "--partition", "1", "--to", to, "--all"},
              work / "stdout", work / "stderr");
    // The signal goes out only if the gate was reached, but the release and the wait happen in
    // either case. Asserting before them would return from the test with the child still held at
    // the gate and not reaped.
    const bool reached = gated.WaitReached();
    if (reached)
        ::kill(cli, GetParam());
    gated.Release();
    const Finished r = Wait(cli, work / "stdout", work / "stderr");
    ASSERT_TRUE(reached) << "the copy never reached the gate: " << r.err;

    EXPECT_EQ(r.status, 130) << r.err;
    const auto doc = nlohmann::json::parse(r.out); // the summary is still printed
    EXPECT_EQ(doc["stopped"], true);
    // The three counts cover the three files of the image: SMALL1.TXT was finished, BIG.BIN was
    // cut, and SMALL2.TXT was never begun.
    EXPECT_EQ(doc["written"], 1);
    EXPECT_EQ(doc["cut_short"], 1);
    EXPECT_EQ(doc["not_reached"], 1);
    const nlohmann::json* big = FileOf(doc, "BIG.BIN");
    ASSERT_NE(big, nullptr) << r.out;
    EXPECT_EQ((*big)["outcome"], "incomplete");
    EXPECT_EQ((*big)["output"], to + "/BIG.BIN.incomplete");
    const uint64_t kept = fs::file_size(to + "/BIG.BIN.incomplete");
    EXPECT_EQ((*big)["bytes_written"], kept) << "bytes_written is what is on disk";
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, kBig);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of two
    // strings of several megabytes.
    EXPECT_TRUE(ReadAll(to + "/BIG.BIN.incomplete") == BigContent().substr(0, kept))
        << "the bytes so far, as on the disk";
    EXPECT_EQ(Names(to), (std::vector<std::string> {"BIG.BIN.incomplete", "SMALL1.TXT"}))
        << "no part file is left, nothing cut short has a real name";
    EXPECT_EQ(fs::file_size(to + "/SMALL1.TXT"), 20000u);
}

// Both signals must give 130, although by shell custom that number (128 + 2) belongs to SIGINT
// alone and SIGTERM would be 143.
INSTANTIATE_TEST_SUITE_P(Signals, CliInterrupt, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM"); });

TEST(CliWriteErrors, AFullDestinationNamesTheFileAndTheReasonAndKeepsNoPartialFile)
{
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder work;
    const std::string full = work / "full";
    fs::create_directories(full);
    // BIG.BIN cannot fit into 2 MiB, while the small files can. Mounting needs root rights, so
    // without them the test fails here.
    ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=2m"), 0) << std::strerror(errno);
    const Finished r =
        RunCliIn(work, {"--json", "recover", guard.path(), "--partition", "1", "--to", full + "/out", "--all"});
    // Listed before the unmount, because the contents of the tmpfs are gone from this path
    // afterwards.
    const std::vector<std::string> names = Names(full + "/out");
    ::umount2(full.c_str(), MNT_DETACH);

    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("BIG.BIN: No space left on device"), std::string::npos) << r.err;
    const auto doc = nlohmann::json::parse(r.out);
    // One failed file does not end the job: the file after it is still written, yet the exit
    // status reports the failure.
    EXPECT_EQ(doc["written"], 2);
    EXPECT_EQ(doc["failed"], 1);
    const nlohmann::json* big = FileOf(doc, "BIG.BIN");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ((*big)["outcome"], "failed");
    EXPECT_EQ((*big)["error"], "No space left on device");
    // With the partial file removed there is nothing to point at, so the path is empty and the
    // byte count is 0, however much was copied before the disk filled up.
    EXPECT_EQ((*big)["output"], "");
    EXPECT_EQ((*big)["bytes_written"], 0);
    EXPECT_EQ((*FileOf(doc, "SMALL2.TXT"))["error"], nullptr);
    EXPECT_EQ(names, (std::vector<std::string> {"SMALL1.TXT", "SMALL2.TXT"}))
        << "the cut file is gone; the room it took went to the next file";
}

struct BadDestination {
    const char* what;
    const char* to; // under the work folder
    // Only a part of the expected error text; it is searched for in stderr.
    const char* message;
};

class CliBadDestination : public ::testing::TestWithParam<BadDestination> {};

TEST_P(CliBadDestination, RefusedWithExit4BeforeAnyScan)
{
    const BadDestination& c = GetParam();
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder work;
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // the command runs.
    std::ofstream(work / "file") << "x";
    fs::create_directories(work / "ro");
    // A read-only mount refuses writes even to root, which the mount itself requires; permission
    // bits would not stop root.
    ASSERT_EQ(::mount("tmpfs", (work / "ro").c_str(), "tmpfs", MS_RDONLY, "size=64k"), 0);
    const Finished r =
        RunCliIn(work, {"--progress", "recover", guard.path(), "--partition", "1", "--to", work / c.to, "--all"});
    ::umount2((work / "ro").c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 4) << c.what;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // With --progress a scan would add lines of its own, so exactly one newline means the refusal
    // was all that was printed.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << "no scan progress before the refusal:\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(Destinations, CliBadDestination,
                         ::testing::Values(BadDestination {"a file", "file", "is not a folder"},
                                           BadDestination {"below a file", "file/out", "is not a folder"},
                                           BadDestination {"a read-only file system", "ro", "Read-only file system"},
                                           BadDestination {"a folder to make on a read-only file system", "ro/out",
                                                           "Read-only file system"}));

// The output of a shell command, trailing newline removed.
std::string Shell(const std::string& command)
{
    return test::ShellLine(command);
}

// Loop devices made for a test, mounts first, all undone at the end.
struct Loops {
    std::vector<std::string> devices, mounts;
    std::string Attach(const std::string& options, const std::string& file)
    {
        // With --show, losetup prints the device it picked. On failure the output is empty, so the
        // caller gets an empty string and nothing is recorded for the destructor.
        const std::string dev = Shell("losetup -f --show " + options + " '" + file + "' 2>/dev/null");
        if (!dev.empty())
            devices.push_back(dev);
        return dev;
    }
    bool MountExt2(const std::string& dev, const std::string& at)
    {
        fs::create_directories(at);
        // Shell hands back only output, not a status, so the final echo turns the success of both
        // commands into a word to compare.
        if (Shell("mkfs.ext2 -q " + dev + " && mount " + dev + " '" + at + "' && echo ok") != "ok")
            return false;
        mounts.push_back(at);
        return true;
    }
    ~Loops()
    {
        // Mounts go before devices, since a loop device cannot be released while a file system on
        // it is still mounted.
        for (const std::string& m : mounts)
            ::umount2(m.c_str(), MNT_DETACH);
        for (const std::string& d : devices)
            Shell("losetup -d " + d);
    }
};

// The real kernel's loop devices: a file system made in the free last megabyte of a copy of the
// source image, mounted through a loop device at that offset, is on the source whether the
// source is named as the image or as another loop device over it; one made in another file is
// not.
TEST(CliDestinationOnSource, AFileSystemMountedFromALoopDeviceOverTheImage)
{
    test::TempFolder work;
    const std::string image = work / "disk.img", other = work / "other.img";
    fs::copy_file(test::FixturePath("write_faults.img"), image);
    // copy_file carries the permission bits over, so a write-protected fixture would give a copy
    // without owner write permission.
    fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
    std::ofstream(other).close();
    fs::resize_file(other, 1048576);
    // Declared after work and so destroyed before it: mounts and devices are undone while the
    // folder that holds them still exists.
    Loops loops;
    // The device covers bytes 24117248 to 25165823 of the image, so mkfs touches nothing below
    // that offset.
    const std::string tail = loops.Attach("-o " + std::to_string(23 * 1048576) + " --sizelimit 1048576", image);
    ASSERT_FALSE(tail.empty()) << "losetup failed";
    ASSERT_TRUE(loops.MountExt2(tail, work / "inside"));
    const std::string whole = loops.Attach("-r", image);
    ASSERT_FALSE(whole.empty());
    const std::string elsewhere = loops.Attach("", other);
    ASSERT_FALSE(elsewhere.empty());
    ASSERT_TRUE(loops.MountExt2(elsewhere, work / "outside"));

    struct Case {
        const char* what;
        std::string source, to;
        int status;
    };
    // The last case guards against a check that refuses every loop mount: its destination is also
    // on a loop device, but over another file.
    const Case cases[] = {
        {"the image, into its own last megabyte", image, work / "inside/out", 4},
        {"a loop device over the image, into its last megabyte", whole, work / "inside/out", 4},
        {"the image, into a file system of another file", image, work / "outside/out", 0},
    };
    for (const Case& c : cases) {
        const Finished r = RunCliIn(work, {"recover", c.source, "--partition", "1", "--to", c.to, "SMALL1.TXT"});
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        if (c.status == 4) {
            EXPECT_NE(r.err.find("on the drive being recovered"), std::string::npos) << r.err;
            // The refusal must come before the output folder is created, as creating it would
            // already write to the source.
            EXPECT_FALSE(fs::exists(c.to)) << c.what;
        }
    }
}

TEST(CliOutput, AStandardOutputThatCannotBeWrittenGivesExit1)
{
    test::ImageGuard guard(test::FixturePath("write_faults.img"));
    test::TempFolder work;
    const pid_t pid =
        test::StartWithOutput({VESKER_CLI_PATH, "--json", "scan", guard.path(), "--partition", "1"}, "/dev/full", work / "stderr");
    // Writes to /dev/full fail with "No space left on device", but reads from it give endless zero
    // bytes, so ReadAll would never finish on it. The empty /dev/null is read in its place.
    const Finished r = Wait(pid, "/dev/null", work / "stderr");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("vesker-cli: cannot write the output"), std::string::npos) << r.err;
}

// Names carrying escape sequences reach the terminal escaped in every table; JSON keeps them.
TEST(CliTerminal, ControlCharactersInNamesAreEscapedInTables)
{
    test::ImageGuard guard(test::FixturePath("ctl_names.img"));
    test::TempFolder work;
    struct Road {
        const char* what;
        std::vector<std::string> args;
    };
    const std::string to = work / "out";
    const std::vector<Road> roads = {
        {"scan", {"--progress", "scan", guard.path(), "--partition", "1"}},
        {"find", {"--progress", "find", guard.path(), "--partition", "1", "*"}},
        {"sweep", {"--progress", "sweep", guard.path(), "--fs", "NTFS", "--mount", "1"}},
        {"recover", {"--progress", "recover", guard.path(), "--partition", "1", "--to", to, "--all"}},
    };
    for (const Road& road : roads) {
        const Finished r = RunCliIn(work, road.args);
        EXPECT_EQ(r.status, 0) << road.what << "\n" << r.err;
        for (const std::string* text : {&r.out, &r.err})
            for (char c : *text)
                if (c != '\n') {
                    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                    // negative and count as below 0x20.
                    ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                        << road.what << " printed the control byte " << int(c) << ":\n"
                        << *text;
                }
        if (std::string(road.what) != "recover") {
            // find shows names in capitals
            std::string lower = r.out;
            // Lowering the whole text also makes the check accept hex digits in either case; the
            // expected strings are therefore in lower case, as with "[2j" for "[2J".
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            EXPECT_NE(lower.find("clear\\x1b[2jscreen.txt"), std::string::npos) << road.what << "\n" << r.out;
            EXPECT_NE(lower.find("bell\\x07 tab\\x09 cr\\x0d.txt"), std::string::npos) << road.what << "\n" << r.out;
        }
    }
    // The recovered files keep the names as the disk gives them; JSON carries them whole.
    EXPECT_TRUE(fs::exists(to + "/title\x1b]0;owned\x07.txt"));
    // A hex escape in a C++ literal takes every hex digit that follows. Here '[' ends it; a name
    // with a digit or a letter from a to f next would need a split literal.
    EXPECT_TRUE(fs::exists(to + "/dir\x1b[31mred/inner\x1b[0m.txt"));
    const Finished json = RunCliIn(work, {"--json", "scan", guard.path(), "--partition", "1"});
    bool found = false;
    const auto doc = nlohmann::json::parse(json.out);
    // The parser turns JSON escapes back into raw bytes, so the path is compared with the name as
    // it is on the disk.
    for (const auto& e : doc["entries"])
        found = found || e["path"] == "dir\x1b[31mred/inner\x1b[0m.txt";
    EXPECT_TRUE(found) << json.out;
}

} // namespace
} // namespace vesker
