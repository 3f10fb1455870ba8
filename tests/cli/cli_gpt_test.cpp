// vesker-cli partitions on GUID partition tables, run as a separate process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/sparse_guard.h"

namespace vesker {
namespace {

struct CliRow {
    const char* label;
    uint64_t start;
    uint64_t sectors;
    const char* fs;
};

struct CliCase {
    const char* image;
    const char* table;
    std::vector<CliRow> rows;
};

class CliTables : public ::testing::TestWithParam<CliCase> {};

TEST_P(CliTables, JsonNamesTheTableAndListsItsRows)
{
    const CliCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath(c.image));
    auto r = test::RunCli("partitions --json " + guard.path());
    ASSERT_EQ(r.status, 0);
    auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["table"], c.table);
    ASSERT_EQ(doc["partitions"].size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const auto& p = doc["partitions"][i];
        EXPECT_EQ(p["row"], i + 1);
        EXPECT_EQ(p["label"], c.rows[i].label);
        EXPECT_EQ(p["start"], c.rows[i].start);
        EXPECT_EQ(p["sectors"], c.rows[i].sectors);
        EXPECT_EQ(p["fs"], c.rows[i].fs);
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CliTables,
                         ::testing::Values(CliCase {"gpt_basic.img",
                                                    "GPT",
                                                    {{"Partition 1 - NTFS", 81920, 8192, "NTFS"},
                                                     {"Partition 2 - FAT32", 10240, 69632, "FAT32"},
                                                     {"Partition 3 - FAT16", 2048, 8192, "FAT16"}}},
                                           CliCase {"gpt_huge.img",
                                                    "GPT",
                                                    {{"Partition 1 - FAT32", 2048, 69632, "FAT32"},
                                                     {"Partition 2 - NTFS", 4294963200, 8192, "NTFS"},
                                                     {"Partition 3 - FAT16", 4294977536, 8192, "FAT16"},
                                                     {"Partition 4 - FAT16", 71680, 8192, "FAT16"}}},
                                           CliCase {"pt_types.img",
                                                    "MBR",
                                                    {{"Partition 1 - NTFS", 2048, 2048, "NTFS"},
                                                     {"Partition 2 - FAT32", 6144, 2048, "FAT32"}}}),
                         [](const auto& info) {
                             std::string n = info.param.image;
                             return n.substr(0, n.find('.'));
                         });

TEST(CliGpt, TextOutputNamesTheTable)
{
    test::ImageGuard guard(test::FixturePath("gpt_basic.img"));
    auto r = test::RunCli("partitions " + guard.path());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("GPT partition table\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Partition 2 - FAT32"), std::string::npos);
}

} // namespace
} // namespace vesker

#include <filesystem>
#include <fstream>

#include "recovery/sha256.h"

namespace vesker {
namespace {

// The GPT rows scan and recover like MBR rows: every file the fixture wrote (the deleted one
// too) comes back with the bytes that were written.
class GptRecover : public ::testing::TestWithParam<int> {};

TEST_P(GptRecover, EveryFileComesBackIdentical)
{
    const int row = GetParam();
    test::ImageGuard guard(test::FixturePath("gpt_basic.img"));
    std::ifstream mf(test::FixturePath("gpt_basic.manifest.json"));
    const auto manifest = nlohmann::json::parse(mf);
    const auto& part = manifest["partitions"][row - 1];

    const auto scan = test::RunCli("scan --json " + guard.path() + " --partition " + std::to_string(row));
    ASSERT_EQ(scan.status, 0);
    const auto listed = nlohmann::json::parse(scan.out);
    EXPECT_EQ(listed["volume"]["fs"], part["fs"]);

    const std::string dest = ::testing::TempDir() + "/vesker-gpt-" + std::to_string(row);
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest);
    const auto rec = test::RunCli("recover --json " + guard.path() + " --partition " + std::to_string(row) + " --to " +
                                  dest + " --all");
    ASSERT_EQ(rec.status, 0) << rec.out;
    const auto done = nlohmann::json::parse(rec.out);
    ASSERT_FALSE(part["files"].empty());
    for (const auto& f : part["files"]) {
        std::string path = f["path"];
        // A deleted FAT short name has lost its first letter; it is listed with an "x".
        if (f["deleted"].get<bool>() && part["fs"] != "NTFS") {
            const size_t base = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
            path[base] = 'x';
        }
        bool found = false;
        for (const auto& e : done["files"]) {
            if (e["path"] != path)
                continue;
            found = true;
            const std::string bytes = test::ReadWholeFile(e["output"].get<std::string>());
            EXPECT_EQ(bytes.size(), f["size"].get<size_t>()) << path;
            EXPECT_EQ(test::Sha256Hex(bytes), f["sha256"]) << path;
        }
        EXPECT_TRUE(found) << path << " was not recovered";
    }
    std::filesystem::remove_all(dest);
}

INSTANTIATE_TEST_SUITE_P(Rows, GptRecover, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? std::string("Ntfs") : std::string("Fat32"); });

} // namespace
} // namespace vesker
