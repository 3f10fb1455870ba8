// vesker-cli over the demo disk in the formats of other tools (qemu-img, ewfacquire): each lists,
// scans and recovers exactly what the raw original does. And drives that are no disk at all are
// refused at once with a reason.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Runs vesker-cli with stderr folded into the output, ended by `timeout` should it ever wait.
test::CliResult RunCliAll(const std::string& args)
{
    return test::RunShell("timeout 120 " + std::string(VESKER_CLI_PATH) + " " + args + " 2>&1");
}

std::string Quoted(const std::string& s)
{
    // Makes the path a single shell argument, spaces included. This holds for paths without a
    // single quote, as nothing is escaped.
    return "'" + s + "'";
}

// What the command prints for the raw demo disk, kept across the cases.
const std::string& RawOutput(const std::string& args)
{
    // Keyed by the whole argument string, image path included. Inserting into a std::map does not
    // move its elements, so references handed out earlier stay valid.
    static std::map<std::string, std::string> done;
    auto it = done.find(args);
    if (it == done.end()) {
        const auto r = test::RunCli("--json " + args);
        // EXPECT rather than ASSERT, which can only be used in a function returning void.
        EXPECT_EQ(r.status, 0) << args;
        it = done.emplace(args, r.out).first;
    }
    return it->second;
}

// Relative path -> bytes of every file below root.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> out;
    // Folders are kept with a marker as content, so a missing or extra empty folder also makes two
    // trees differ. Keys are relative to root, which lets trees from different destinations
    // compare equal.
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).string()] = e.is_regular_file() ? test::ReadWholeFile(e.path()) : "<dir>";
    return out;
}

// The recovery report without the output paths, which name the destination.
nlohmann::json Report(const std::string& text)
{
    auto doc = nlohmann::json::parse(text);
    // The two recoveries write to different folders, so this field would differ even when all else
    // agrees.
    for (auto& f : doc["files"])
        f.erase("output");
    return doc;
}

// The parameter is the fixture's file name; both tests open it beside demo-disk.img and take the
// raw disk's results as the expected ones.
class CliImageFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(CliImageFormats, ListsAndScansWhatTheRawOriginalDoes)
{
    test::ImageGuard raw(test::FixturePath("demo-disk.img"));
    test::ImageGuard image(test::FixturePath(GetParam()));
    const auto parts = test::RunCli("--json partitions " + image.path());
    ASSERT_EQ(parts.status, 0);
    // Both sides are parsed first, so values are compared and not the layout of the text.
    EXPECT_EQ(nlohmann::json::parse(parts.out), nlohmann::json::parse(RawOutput("partitions " + raw.path())));
    for (int row = 1; row <= 4; ++row) {
        const std::string part = " --partition " + std::to_string(row);
        const auto scan = test::RunCli("--json scan " + image.path() + part);
        ASSERT_EQ(scan.status, 0) << row;
        const auto want = nlohmann::json::parse(RawOutput("scan " + raw.path() + part));
        // Two empty listings would also be equal, so the raw disk has to show entries on each row.
        EXPECT_GT(want["entries"].size(), 0u) << row;
        EXPECT_EQ(nlohmann::json::parse(scan.out), want) << "partition " << row;
    }
}

TEST_P(CliImageFormats, RecoversTheFilesOfTheRawOriginal)
{
    test::ImageGuard raw(test::FixturePath("demo-disk.img"));
    test::ImageGuard image(test::FixturePath(GetParam()));
    const std::string base = ::testing::TempDir() + "vesker-fmt-" + std::to_string(::getpid());
    // The folder name carries the process id but not the format, so cases run by one process share
    // it. Clearing it keeps one format's files out of the next comparison.
    fs::remove_all(base);
    for (int row : {2, 3}) { // FAT32 and NTFS
        const std::string part = " --partition " + std::to_string(row) + " --all --to ";
        const std::string fromRaw = base + "/raw" + std::to_string(row);
        const std::string fromImage = base + "/image" + std::to_string(row);
        const auto a = test::RunCli("--json recover " + raw.path() + part + fromRaw);
        const auto b = test::RunCli("--json recover " + image.path() + part + fromImage);
        ASSERT_EQ(a.status, 0);
        ASSERT_EQ(b.status, 0);
        EXPECT_EQ(Report(b.out), Report(a.out)) << "partition " << row;
        const auto want = Tree(fromRaw);
        // Guards against two nearly empty trees passing as equal; folders count towards the number
        // too.
        EXPECT_GT(want.size(), 5u);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the full contents of the files
        // on a mismatch.
        EXPECT_TRUE(Tree(fromImage) == want) << "partition " << row << ": the recovered files differ";
    }
    fs::remove_all(base);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CliImageFormats,
                         ::testing::Values("fmt_demo.qcow2", "fmt_demo.vmdk", "fmt_demo_flat.vmdk", "fmt_demo.vhd",
                                           "fmt_demo_fixed.vhd", "fmt_demo.vhdx", "fmt_demo.E01"),
                         [](const auto& info) {
                             // The extension has to stay in the test name, since fmt_demo.qcow2
                             // and fmt_demo.vmdk would otherwise both be "fmt_demo". Characters
                             // not allowed there become underscores: "fmt_demo.E01" gives
                             // "fmt_demo_E01".
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// A drive that is no disk: refused at once, with what it is.
class CliRefusedDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folder.
        dir_ = ::testing::TempDir() + "vesker-refused-" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return dir_ + "/" + name; }
    // Creates a file of exactly n bytes; n may be 0, which leaves it empty.
    void WriteBytes(const char* name, size_t n) const
    {
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const std::string bytes(n, '\x55');
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static void ExpectRefused(const std::string& path, const std::string& reason)
    {
        // Listing and scanning are both tried, as each has to open the drive and must give the
        // same reason.
        for (const char* command : {"partitions ", "scan --partition 1 "}) {
            const auto r = RunCliAll(command + Quoted(path));
            EXPECT_NE(r.status, 0) << command << path;
            // 124 comes from timeout, not from vesker-cli: the command was still waiting when its
            // time ran out. Being nonzero, it would pass the check above.
            EXPECT_NE(r.status, 124) << command << path << ": it waited";
            EXPECT_NE(r.out.find("cannot open " + path + ": " + reason), std::string::npos) << r.out;
        }
    }
    std::string dir_;
};

TEST_F(CliRefusedDrive, Fifo)
{
    // A blocking open of a FIFO for reading waits until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    ExpectRefused(Path("pipe"), "it is a FIFO (named pipe), not a disk or a disk image");
    // Nor does listing it as an image wait for a writer.
    const auto r = RunCliAll("--json drives " + Quoted(Path("pipe")));
    // Unlike partitions and scan, drives succeeds and still lists the path.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("pipe"), std::string::npos) << r.out;
}

TEST_F(CliRefusedDrive, Socket)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const std::string path = Path("sock");
    // Strictly less, so that at least one zero byte of the cleared address remains to end the
    // path.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::copy(path.begin(), path.end(), addr.sun_path);
    // bind creates the socket file; nothing has to listen on it for the test.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ExpectRefused(path, "it is a socket, not a disk or a disk image");
    ::close(fd);
}

TEST_F(CliRefusedDrive, Folder)
{
    ExpectRefused(dir_, "it is a folder, not a disk or a disk image");
}

TEST_F(CliRefusedDrive, CharacterDeviceThatIsNoDisk)
{
    // A device absent from the machine running the test is skipped. /dev/zero never reaches an
    // end, so its size cannot be learned by reading it through.
    for (const char* dev : {"/dev/null", "/dev/zero"})
        if (fs::exists(dev))
            ExpectRefused(dev, "it is a character device that is not a disk");
}

TEST_F(CliRefusedDrive, LessThanOneSector)
{
    struct Case {
        const char* name;
        size_t bytes;
        const char* reason;
    };
    // The sizes sit at the edges: nothing, a single byte (which also checks the singular "1
    // byte"), and 511, one short of a sector.
    for (const Case& c : {Case {"empty.img", 0, "it holds 0 bytes, less than one 512-byte sector"},
                          Case {"one.img", 1, "it holds 1 byte, less than one 512-byte sector"},
                          Case {"short.img", 511, "it holds 511 bytes, less than one 512-byte sector"}}) {
        WriteBytes(c.name, c.bytes);
        ExpectRefused(Path(c.name), c.reason);
    }
    // One whole sector is a drive: read, with nothing on it.
    WriteBytes("sector.img", 512);
    const auto r = RunCliAll("partitions " + Quoted(Path("sector.img")));
    // What matters is that the open is not refused; the exit status is left unchecked.
    EXPECT_EQ(r.out.find("cannot open"), std::string::npos) << r.out;
}

TEST_F(CliRefusedDrive, ImageNeedingItsBaseNamesTheFormat)
{
    test::ImageGuard guard(test::FixturePath("fmt_child.qcow2"));
    // The reason is searched for as a substring, so the command may print more after it, such as
    // the name of the base.
    ExpectRefused(guard.path(), "the qcow2 image could not be opened: it holds only the changes to a backing image");
}

} // namespace
} // namespace vesker
