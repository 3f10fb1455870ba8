// vesker-cli over disks damaged with dd after the real tools made them: each case once gave a
// large or endless output, or a silent loss; each now ends with the sound result.
#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// As RunCli, under timeout(1): a run that would not end is killed, and its status is 124.
test::CliResult RunCliBounded(const std::string& args)
{
    // Only standard output reaches the result, so the JSON rows can parse it whole; what the
    // program says on stderr is dropped. The arguments go into a shell line unquoted, so a path
    // among them must hold no space or shell sign.
    return test::RunShell(std::string("timeout 300 ") + VESKER_CLI_PATH + " " + args + " 2>/dev/null");
}

// One run of the program and what it must give: the exit status is compared first, then the output
// is parsed as JSON and handed to the row's check.
struct DamageCase {
    const char* name;
    const char* image;
    // {IMG} must stand in each row, since the test replaces it without looking whether it was
    // found. {TO} may be left out, as the scan and sweep rows do.
    const char* args; // {IMG} and {TO} are replaced
    int status;
    std::function<void(const nlohmann::json& doc, const std::string& to)> check;
};

// Measures the output on disk rather than trusting the sizes in the JSON. An empty folder gives 0;
// a folder that does not exist makes the iterator throw.
uint64_t LargestFile(const std::string& folder)
{
    uint64_t largest = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            largest = std::max<uint64_t>(largest, e.file_size());
    return largest;
}

const DamageCase kCases[] = {
    {"SizeBitFlipIsListedDamaged", "bounds_bigsize.img", "scan --json {IMG} --partition 1", 0,
     [](const nlohmann::json& doc, const std::string&) {
         ASSERT_EQ(doc["entries"].size(), 1u);
         // 0x400003B2 is 2^30 + 946: a size of 946 bytes with bit 30 set. The listing gives the
         // damaged number as it stands and marks it, rather than correcting it.
         EXPECT_EQ(doc["entries"][0]["size"], 0x400003B2u);
         EXPECT_EQ(doc["entries"][0]["size_beyond_volume"], true);
     }},
    {"SizeBitFlipIsWrittenUpToTheVolume", "bounds_bigsize.img", "recover --json {IMG} --partition 1 --all --to {TO}", 1,
     [](const nlohmann::json& doc, const std::string& to) {
         ASSERT_EQ(doc["files"].size(), 1u);
         const auto& f = doc["files"][0];
         EXPECT_EQ(f["size"], 0x400003B2u);
         // 8192 sectors of 512 bytes are 4,194,304 bytes, the most that may be written although
         // the size field claims over 1 GiB. It is an upper bound, not an exact length, and the
         // file on disk is held to it as well as the reported count.
         EXPECT_LE(f["bytes_written"].get<uint64_t>(), 8192u * 512u);
         EXPECT_EQ(f["past_volume_end"], true);
         EXPECT_EQ(f["short"], true);
         EXPECT_EQ(doc["short"], 1);
         EXPECT_LE(LargestFile(to), 8192u * 512u);
     }},
    {"RootCountZeroIsNoFat32", "bounds_root0.img", "sweep --json {IMG} --fs FAT32", 0,
     [](const nlohmann::json& doc, const std::string&) {
         ASSERT_EQ(doc["file_systems"].size(), 1u);
         // The sweep asks for FAT32, yet the one volume it reports must be named FAT16.
         EXPECT_EQ(doc["file_systems"][0]["fs"], "FAT16");
         EXPECT_EQ(doc["file_systems"][0]["cluster_base"], 2142);
     }},
    {"RootCountZeroRecoversTheTextFiles", "bounds_root0.img",
     "recover --json {IMG} --sweep --fs FAT32 --mount 1 --all --to {TO}", 0,
     [](const nlohmann::json& doc, const std::string& to) {
         EXPECT_EQ(doc["written"], 3);
         EXPECT_EQ(doc["short"], 0);
         EXPECT_EQ(LargestFile(to), 50000u);
     }},
    {"RangeEndPastTheDriveEndsAtTheDrive", "bounds_root0.img", "sweep --json {IMG} --fs FAT16 --end 4294967295", 0,
     [](const nlohmann::json& doc, const std::string&) {
         // 4294967295 is 2^32 - 1, the largest 32-bit sector number. The range must be cut to the
         // drive, or the run would go on until the time limit and fail on its status.
         EXPECT_EQ(doc["boot_sectors"], 1);
         EXPECT_EQ(doc["file_systems"].size(), 1u);
     }},
};

class CliDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(CliDamage, EndsWithTheSoundResult)
{
    const DamageCase& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    test::TempFolder dir;
    const std::string to = dir / "out";
    std::string args = c.args;
    // 5 and 4 are the lengths of the two marks. {TO} is searched for after the image path is in
    // place, because that replacement moves everything behind it.
    args.replace(args.find("{IMG}"), 5, guard.path());
    if (const size_t at = args.find("{TO}"); at != std::string::npos)
        args.replace(at, 4, to);
    const test::CliResult r = RunCliBounded(args);
    // A run killed at the time limit has status 124, which no row expects, so an endless run fails
    // here with its output shown.
    ASSERT_EQ(r.status, c.status) << r.out;
    // The last argument turns exceptions off: text that is not JSON gives a discarded value, and
    // the next line reports it with the output.
    const nlohmann::json doc = nlohmann::json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    // An ASSERT inside the check leaves only that function, so a step added after this call would
    // still run.
    c.check(doc, to);
}

// The row names become test names: letters and digits only, each used once.
INSTANTIATE_TEST_SUITE_P(Reproductions, CliDamage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A snapshot used on another drive would "recover" other bytes, or zeros: refused unless forced.
TEST(CliDamageSnapshot, AnotherDriveIsRefusedUnlessForced)
{
    test::ImageGuard source(test::FixturePath("rec_fat16.img"));
    test::ImageGuard other(test::FixturePath("bounds_bigsize.img"));
    test::TempFolder dir;
    const std::string snap = dir / "taken.QSVX";
    // The runs below all read this snapshot, so the test stops here if it could not be made.
    ASSERT_EQ(RunCliBounded("scan " + source.path() + " --partition 1 --save-snapshot " + snap).status, 0);
    EXPECT_EQ(RunCliBounded("scan " + source.path() + " --snapshot " + snap).status, 0);
    EXPECT_EQ(RunCliBounded("scan " + other.path() + " --snapshot " + snap).status, 3); // the snapshot cannot be used
    EXPECT_EQ(RunCliBounded("scan " + other.path() + " --snapshot " + snap + " --force").status, 0);
    const std::string to = dir / "out";
    EXPECT_EQ(RunCliBounded("recover " + other.path() + " --snapshot " + snap + " --all --to " + to).status, 3);
    // The output folder may have been made before the refusal, as long as nothing is in it. The
    // order matters: is_empty throws on a path that does not exist.
    EXPECT_FALSE(std::filesystem::exists(to) && !std::filesystem::is_empty(to));
}

// An image shorter than one sector is no drive to scan: the scan ends, saying so.
TEST(CliDamageTiny, AnImageOf511BytesEnds)
{
    test::TempFolder dir;
    for (const char* image : {"rec_fat16.img", "fat12_floppy.img", "ntfs_std.img"}) {
        SCOPED_TRACE(image);
        // One byte less than a 512-byte sector.
        const std::string bytes = test::ReadWholeFile(test::FixturePath(image)).substr(0, 511);
        const std::string path = dir / (std::string(image) + ".511");
        {
            // The file is closed before the run starts, so its bytes are out of the buffer when
            // the other process opens it.
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        const test::CliResult r = RunCliBounded("scan " + path + " --partition 1");
        // 124 is tested by itself, since a killed run also has a status other than 0 and would
        // pass the next line.
        EXPECT_NE(r.status, 124) << "the scan did not end";
        EXPECT_NE(r.status, 0);
    }
}

} // namespace
} // namespace vesker
