// Ctrl-C and SIGTERM during the commands that only read (scan, sweep, find, the lost-partition
// search), through a real signal to a real vesker-cli process held mid-read: each ends through
// the job's Stop, says so on stderr, exits 130, prints a JSON document that says it stopped,
// and saves no snapshot of what it did not finish.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/gated_image.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// ntfs_std.img: its MFT begins at sector 2080; record 70 is read in the middle of the scan.
constexpr uint64_t kMftRecord70 = (2080 + 2 * 70) * 512ull;
// The middle of the 24 MiB disk, which a sweep of the whole disk reads on its way.
constexpr uint64_t kMiddle = 12 * 1048576ull;

struct StopCase {
    const char* name;
    std::vector<std::string> args; // after "--json"; DRIVE stands for the drive, SNAP for the snapshot
    uint64_t gate;
    bool snapshot;    // whether the command, left alone, saves a snapshot
    const char* kind; // the schema's definition of the stopped document
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<std::string> Expand(const std::vector<std::string>& args, const std::string& drive, const std::string& snap)
{
    std::vector<std::string> out;
    for (const std::string& a : args)
        out.push_back(a == "DRIVE" ? drive : a == "SNAP" ? snap : a);
    return out;
}

class CliStopSignal : public ::testing::TestWithParam<std::tuple<StopCase, int>> {};

TEST_P(CliStopSignal, StopsThroughTheStopPathExits130AndSavesNoSnapshot)
{
    const auto& [c, signal] = GetParam();
    test::ImageGuard guard(test::FixturePath("ntfs_std.img"));
    test::TempFolder work;
    const std::string snap = work / "stopped.QSVX";

    // Left alone, the same command ends well and, when asked, saves its snapshot.
    {
        std::string line = "--json";
        for (const std::string& a : Expand(c.args, guard.path(), work / "whole.QSVX"))
            line += " " + test::Quoted(a);
        const test::CliFullResult whole = test::RunCliFull(line);
        ASSERT_EQ(whole.status, 0) << whole.err;
        EXPECT_FALSE(nlohmann::json::parse(whole.out).contains("stopped"));
        EXPECT_EQ(fs::exists(work / "whole.QSVX"), c.snapshot);
    }

    test::GatedImage gated(guard.path(), c.gate, 1024, work.path());
    ASSERT_TRUE(gated.Mounted());
    std::vector<std::string> argv {VESKER_CLI_PATH, "--json"};
    for (const std::string& a : Expand(c.args, gated.path(), snap))
        argv.push_back(a);
    const std::string outPath = work / "stdout", errPath = work / "stderr";
    const pid_t pid = test::StartWithOutput(argv, outPath, errPath);
    const bool reached = gated.WaitReached();
    if (reached)
        ::kill(pid, signal);
    gated.Release();
    int st = 0;
    ::waitpid(pid, &st, 0);
    const std::string out = ReadAll(outPath), err = ReadAll(errPath);
    ASSERT_TRUE(reached) << "the command never reached the gate: " << err;

    ASSERT_TRUE(WIFEXITED(st)) << "ended by the signal instead of the stop path: " << err;
    EXPECT_EQ(WEXITSTATUS(st), 130) << err;
    EXPECT_NE(err.find("interrupted: the "), std::string::npos) << err;
    EXPECT_NE(err.find("stopped"), std::string::npos) << err;
    const auto doc = nlohmann::json::parse(out); // a whole document, not one cut off
    EXPECT_EQ(doc["stopped"], true) << out;
    EXPECT_EQ(doc["format"], 1);
    const std::string src = VESKER_SOURCE_DIR;
    EXPECT_EQ(test::RunShell("python3 " + src + "/tests/cli/validate_json.py " + src + "/docs/json.schema.json " +
                             c.kind + " " + test::Quoted(outPath) + " >/dev/null && echo valid")
                  .out,
              "valid\n")
        << out;
    EXPECT_FALSE(fs::exists(snap)) << "a snapshot of an unfinished job";
    if (c.snapshot) {
        EXPECT_NE(err.find("no snapshot was saved"), std::string::npos) << err;
    }
}

const StopCase kCases[] = {
    {"ScanMidMft", {"scan", "DRIVE", "--partition", "1", "--save-snapshot", "SNAP"}, kMftRecord70, true, "volume"},
    {"SweepMidRange", {"sweep", "DRIVE", "--fs", "NTFS", "--mount", "1", "--save-snapshot", "SNAP"}, kMiddle, true, "sweep"},
    {"SweepListMidRange", {"sweep", "DRIVE", "--fs", "NTFS"}, kMiddle, false, "sweep"},
    {"FindMidMft", {"find", "DRIVE", "--partition", "1", "*.txt"}, kMftRecord70, false, "find"},
    {"PartitionSearchMidDisk", {"partitions", "DRIVE", "--search"}, kMiddle, false, "partitions"},
};

INSTANTIATE_TEST_SUITE_P(Commands, CliStopSignal,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(SIGINT, SIGTERM)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                 (std::get<1>(info.param) == SIGINT ? "_SIGINT" : "_SIGTERM");
                         });

} // namespace
} // namespace vesker
