// vesker-cli scan run as a separate process: the JSON and table of a FAT partition, checked
// against the fixture manifests and the demo disk's, and its exit statuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sys/wait.h>

#include "fat/fat_fixture.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

// Runs vesker-cli with stderr folded into the output.
test::CliResult RunCliAll(const std::string& args)
{
    return RunCli(args, true);
}

std::map<std::string, nlohmann::json> ByPath(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

class CliScanImages : public ::testing::TestWithParam<test::FatImage> {};

TEST_P(CliScanImages, JsonListsTheManifest)
{
    test::ImageGuard guard(test::FixturePath(GetParam().file));
    const auto r = RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["volume"]["fs"], GetParam().fs == kFsFat32 ? "FAT32" : "FAT16");
    EXPECT_EQ(doc["volume"]["sectors_per_cluster"], GetParam().clusterBytes / 512);
    const auto entries = ByPath(doc);
    EXPECT_EQ(entries.size(), doc["entries"].size()); // each entry once
    const auto manifest = test::ReadManifest(GetParam());
    size_t folders = 0, files = 0;
    for (const auto& m : manifest) {
        auto it = entries.find(m.path);
        ASSERT_NE(it, entries.end()) << m.path;
        const auto& e = it->second;
        EXPECT_EQ(e["kind"], m.kind) << m.path;
        EXPECT_EQ(e["size"], m.size) << m.path;
        EXPECT_EQ(e["deleted"], m.deleted == 1) << m.path;
        // Creation as ISO 8601 without zone: mtools wrote the day the fixtures are dated.
        EXPECT_TRUE(std::regex_match(e["created"].get<std::string>(), std::regex(R"(2004-01-01T\d{2}:\d{2}:\d{2})")))
            << m.path << " " << e["created"];
        EXPECT_EQ(e["name"], m.path.substr(m.path.rfind('/') + 1)) << m.path;
        (m.kind == "folder" ? folders : files)++;
    }
    EXPECT_EQ(doc["folders"], folders);
    EXPECT_EQ(doc["files"], files);
    EXPECT_EQ(doc["entries"].size(), manifest.size());
}

INSTANTIATE_TEST_SUITE_P(Images, CliScanImages, ::testing::ValuesIn(test::kAllFatImages),
                         [](const auto& info) { return test::ImageName(info.param); });

TEST(CliScan, TableForPeople)
{
    test::ImageGuard guard(test::FixturePath("fat16_s4.img"));
    const auto r = RunCli("scan " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("FAT16 volume: cluster base ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("8 folder(s), 17 file(s)"), std::string::npos);
    EXPECT_NE(r.out.find("  Docs/Zeta/Deep notes.txt\n"), std::string::npos);
    EXPECT_NE(r.out.find("file    yes"), std::string::npos) << "columns as wide as their contents";
}

TEST(CliScan, ExitStatusSaysWhatHappened)
{
    test::ImageGuard guard(test::FixturePath("fat16_s4.img"));
    test::ImageGuard blank(test::FixturePath("fat_blank.img"));
    test::ImageGuard noTable(test::FixturePath("fat16_s1.manifest"));
    EXPECT_EQ(RunCli("scan " + guard.path()).status, 2); // --partition is required
    auto r = RunCliAll("scan " + guard.path() + " --partition 2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("no partition 2"), std::string::npos) << r.out;
    EXPECT_EQ(RunCli("scan /nonexistent/disk.img --partition 1").status, 3); // cannot read the source
    // A file without a partition table: until the lost-partition search exists, nothing is found.
    r = RunCliAll("scan " + noTable.path() + " --partition 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("no partition found"), std::string::npos) << r.out;
    // A listed partition without a boot sector or folders to estimate from.
    r = RunCliAll("scan " + blank.path() + " --partition 1");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Recovery is not possible in Standard scan, use Sdvance scan"), std::string::npos) << r.out;
}

// The names a live entry may be listed under: its long name; its short name when its short entry
// opens a directory sector (the long-name slots end the sector before); or the whole 13-character
// parts of its long name that share the short entry's sector.
std::vector<std::string> ListedNames(const nlohmann::json& m)
{
    const std::string path = m["path"];
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(parent.size());
    std::vector<std::string> out {path};
    if (m.contains("short_name"))
        out.push_back(parent + m["short_name"].get<std::string>());
    for (size_t n = 13; n < name.size(); n += 13)
        out.push_back(parent + name.substr(0, n));
    return out;
}

// The demo disk's FAT volumes: every live folder and file its manifest names is listed with its
// size, and the deleted entries are listed as deleted.
TEST(CliScan, DemoDiskFatVolumes)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(in);
    int checked = 0;
    for (const auto& part : manifest["partitions"]) {
        if (part["fs"] == "NTFS")
            continue;
        const auto r = RunCli("--json scan " + guard.path() + " --partition " + std::to_string(part["row"].get<int>()));
        ASSERT_EQ(r.status, 0) << part["row"];
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["volume"]["fs"], part["fs"]);
        EXPECT_EQ(doc["volume"]["sectors_per_cluster"], part["sectors_per_cluster"]);
        std::multimap<std::string, nlohmann::json> entries;
        for (const auto& e : doc["entries"])
            entries.emplace(e["path"].get<std::string>(), e);
        size_t deletedListed = 0;
        for (const auto& e : doc["entries"])
            deletedListed += e["deleted"].get<bool>();
        size_t deletedWritten = 0;
        for (const auto& m : part["entries"]) {
            if (m["deleted"].get<bool>()) {
                ++deletedWritten;
                continue;
            }
            const std::string path = m["path"];
            const nlohmann::json* found = nullptr;
            for (const auto& candidate : ListedNames(m)) {
                auto [a, b] = entries.equal_range(candidate);
                for (auto it = a; it != b && !found; ++it)
                    if (it->second["kind"] == m["kind"] && it->second["size"] == m["size"])
                        found = &it->second;
            }
            ASSERT_NE(found, nullptr) << part["row"] << " " << path;
            EXPECT_FALSE((*found)["deleted"].get<bool>()) << path;
            ++checked;
        }
        EXPECT_GT(deletedWritten, 0u);
        EXPECT_GT(deletedListed, 0u);
    }
    EXPECT_GT(checked, 20);
}

} // namespace
} // namespace vesker
