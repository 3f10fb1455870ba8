// The command line run as a user runs it: a separate process, its stdout parsed.
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

TEST(CliPartitions, JsonListsTheRowsOfThePartitionTree)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    auto r = RunCli("partitions --json " + guard.path());
    ASSERT_EQ(r.status, 0);
    auto doc = nlohmann::json::parse(r.out);
    ASSERT_EQ(doc["partitions"].size(), 4u);
    EXPECT_EQ(doc["partitions"][0]["row"], 1);
    EXPECT_EQ(doc["partitions"][0]["label"], "Partition 1 - FAT16");
    EXPECT_EQ(doc["partitions"][2]["label"], "Partition 3 - NTFS");
    EXPECT_EQ(doc["partitions"][2]["start"], 81920);
    EXPECT_EQ(doc["partitions"][2]["sectors"], 8192);
    EXPECT_EQ(doc["partitions"][1]["fs"], "FAT32");
}

TEST(CliPartitions, ExitStatusSaysWhatHappened)
{
    test::ImageGuard guard(test::FixturePath("pt_basic.img"));
    EXPECT_EQ(RunCli("partitions").status, 2);                       // bad usage
    EXPECT_EQ(RunCli("partitions /nonexistent/disk.img").status, 3); // cannot read the source
    auto drives = RunCli("drives --json " + guard.path());
    ASSERT_EQ(drives.status, 0);
    auto doc = nlohmann::json::parse(drives.out);
    const auto& last = doc["drives"].back();
    EXPECT_EQ(last["path"], guard.path());
    EXPECT_EQ(last["label"], "Storage Device " + std::to_string(doc["drives"].size()));
    // The real size; the geometry's whole cylinders apart.
    struct stat st {};
    ASSERT_EQ(::stat(guard.path().c_str(), &st), 0);
    EXPECT_EQ(last["size"], static_cast<uint64_t>(st.st_size));
    EXPECT_EQ(last["total_sectors"], static_cast<uint64_t>(st.st_size) / 512);
    EXPECT_EQ(last["geometry_sectors"], last["cylinders"].get<uint32_t>() * 255u * 63u);
}

} // namespace
} // namespace vesker

namespace vesker {
namespace {

// A device the user may not read is named as such, not reported as an empty disk.
TEST(CliPartitions, PermissionDeniedIsNamed)
{
    const std::string img = ::testing::TempDir() + "/vesker-private.img";
    {
        std::ofstream(img) << std::string(4096, '\0');
    }
    ASSERT_EQ(::chmod(img.c_str(), 0600), 0);
    const std::string cmd = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(VESKER_CLI_PATH) +
        " partitions " + img + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    const int st = ::pclose(p);
    std::remove(img.c_str());
    EXPECT_EQ(WEXITSTATUS(st), 3);
    EXPECT_NE(out.find("permission denied"), std::string::npos) << out;
    EXPECT_NE(out.find(img), std::string::npos) << out;
}

} // namespace
} // namespace vesker
