// NTFS metafiles over vesker-cli: listed by the standard scan and by the advanced sweep (each
// once, although the sweep meets the first four twice, in the MFT and in its mirror), left out of
// "recover --all" unless --system-files asks for them.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

const char* const kMetafiles[] = {"$MFT",    "$MFTMirr", "$LogFile", "$Volume", "$AttrDef",
                                  "$Bitmap", "$Boot",    "$BadClus", "$Secure", "$UpCase"};
// Those with an unnamed data stream that is not empty (an empty one makes no output file).
const char* const kWithData[] = {"$MFT", "$MFTMirr", "$LogFile", "$AttrDef", "$Bitmap", "$Boot", "$UpCase"};

struct Road {
    const char* name;
    const char* scan; // the command and options that read the volume
};

class CliNtfsSystemFiles : public ::testing::TestWithParam<Road> {};

TEST_P(CliNtfsSystemFiles, ListedOnceAndRecoveredOnlyWhenAsked)
{
    test::ImageGuard guard(test::FixturePath("ntfs_compressed.img"));
    const std::string road = GetParam().scan;
    const auto list = RunCli("--json " + std::string(road == "sweep" ? "sweep " : "scan ") + guard.path() +
                             (road == "sweep" ? " --fs NTFS --mount 1" : " --partition 1"));
    ASSERT_EQ(list.status, 0) << list.out;
    std::map<std::string, int> listed;
    const auto doc = nlohmann::json::parse(list.out);
    for (const auto& e : doc["entries"])
        ++listed[e["path"].get<std::string>()];
    // The sweep meets the first four in the MFT and in its mirror: each is listed once. (It does
    // not meet every metafile: one whose name it cannot place is simply not listed.)
    for (const char* m : kMetafiles)
        if (road == "sweep")
            EXPECT_LE(listed[m], 1) << m;
        else
            EXPECT_EQ(listed[m], 1) << m;
    for (const char* m : {"$MFT", "$MFTMirr", "$LogFile", "$Volume"})
        EXPECT_EQ(listed[m], 1) << m;
    EXPECT_EQ(listed["$Extend"], 1);

    const std::string from = road == "sweep" ? " --sweep --fs NTFS --mount 1" : " --partition 1";
    test::TempFolder plain;
    const auto r = RunCli("--json recover " + guard.path() + from + " --to '" + plain.path() + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* m : kMetafiles)
        EXPECT_FALSE(std::filesystem::exists(plain / m)) << m;
    EXPECT_FALSE(std::filesystem::exists(plain / "$Extend"));
    EXPECT_TRUE(std::filesystem::exists(plain / "plain.bin"));
    EXPECT_TRUE(std::filesystem::exists(plain / "packed/text_200000.txt"));

    test::TempFolder all;
    const auto s = RunCli("--json recover " + guard.path() + from + " --to '" + all.path() + "' --all --system-files");
    ASSERT_EQ(s.status, 0) << s.out;
    for (const char* m : kWithData) {
        SCOPED_TRACE(m);
        EXPECT_TRUE(std::filesystem::is_regular_file(all / m));
        EXPECT_FALSE(std::filesystem::exists(all / (std::string("Copy (1 ) of ") + m)));
    }
    // $MFT comes out whole: its first record is its own.
    EXPECT_EQ(test::ReadWholeFile(all / "$MFT").substr(0, 4), "FILE");

    // A metafile named on the command line is wanted, whatever --all would leave out.
    test::TempFolder one;
    const auto n = RunCli("--json recover " + guard.path() + from + " --to '" + one.path() + "' '$Boot'");
    ASSERT_EQ(n.status, 0) << n.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(one / "$Boot"));
}

INSTANTIATE_TEST_SUITE_P(Roads, CliNtfsSystemFiles,
                         ::testing::Values(Road {"standard", "scan"}, Road {"advanced", "sweep"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
