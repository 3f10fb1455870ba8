// vesker-cli scan of NTFS partitions, run as a separate process, against the fixture manifests
// and the demo disk's.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <regex>

#include "ntfs/ntfs_manifest.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

std::map<std::string, nlohmann::json> ByPath(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

// The path an entry is listed under: a folder whose record now holds a file is gone, so its
// children appear in the lost folder made for its record number, the first one, Dir0.
std::string ListedPath(const std::string& path)
{
    const std::string lost = "Old";
    if (path == lost)
        return "Dir0";
    if (path.rfind(lost + "/", 0) == 0)
        return "Dir0" + path.substr(lost.size());
    return path;
}

class CliScanNtfs : public ::testing::TestWithParam<const char*> {};

TEST_P(CliScanNtfs, JsonListsTheManifest)
{
    test::ImageGuard guard(test::FixturePath(std::string(GetParam()) + ".img"));
    const auto manifest = test::ReadNtfsManifest(test::FixturePath(std::string(GetParam()) + ".manifest"));
    const auto r = RunCli("--json scan " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["volume"]["fs"], "NTFS");
    EXPECT_EQ(doc["volume"]["cluster_base"], manifest.start);
    EXPECT_EQ(doc["volume"]["sectors_per_cluster"], manifest.sectorsPerCluster);
    const auto entries = ByPath(doc);
    EXPECT_EQ(entries.size(), doc["entries"].size());
    const std::regex time(R"([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)");
    for (const auto& m : manifest.entries) {
        SCOPED_TRACE(m.path);
        const std::string path = ListedPath(m.path);
        // A file whose only name is POSIX is listed as a file (it used to be left out).
        const std::string kind = m.kind == "posix" ? "file" : m.kind;
        auto it = entries.find(path);
        ASSERT_NE(it, entries.end());
        const auto& e = it->second;
        EXPECT_EQ(e["kind"], kind);
        EXPECT_EQ(e["name"], path.substr(path.rfind('/') + 1));
        if (path == "Dir0") {
            EXPECT_FALSE(e["deleted"].get<bool>());
            continue;
        }
        EXPECT_EQ(e["deleted"], m.deleted);
        if (kind == "file") {
            EXPECT_EQ(e["size"], m.size);
        }
        EXPECT_TRUE(std::regex_match(e["modified"].get<std::string>(), time)) << e["modified"];
    }
    for (const char* system : {"$MFT", "$Extend", "$Extend/$ObjId"})
        EXPECT_TRUE(entries.count(system)) << system;
    EXPECT_EQ(doc["folders"].get<size_t>(),
              std::count_if(doc["entries"].begin(), doc["entries"].end(),
                            [](const auto& e) { return e["kind"] == "folder"; }));
}

INSTANTIATE_TEST_SUITE_P(Images, CliScanNtfs, ::testing::Values("ntfs_std", "ntfs_spc1"));

TEST(CliScanNtfs, TableForPeople)
{
    test::ImageGuard guard(test::FixturePath("ntfs_std.img"));
    const auto r = RunCli("scan " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("NTFS volume: cluster base 2048, 8 sector(s) per cluster", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  Docs/Sub/deep.txt\n"), std::string::npos);
    EXPECT_NE(r.out.find("  Dir0/orphan two.txt\n"), std::string::npos);
}

// The demo disk's NTFS volume, a logical partition: every entry of its manifest, deleted ones
// included, under its own path with its size.
TEST(CliScanNtfs, DemoDiskNtfsVolume)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(in);
    int checked = 0;
    for (const auto& part : manifest["partitions"]) {
        if (part["fs"] != "NTFS")
            continue;
        const auto r = RunCli("--json scan " + guard.path() + " --partition " + std::to_string(part["row"].get<int>()));
        ASSERT_EQ(r.status, 0);
        const auto doc = nlohmann::json::parse(r.out);
        EXPECT_EQ(doc["volume"]["cluster_base"], part["start"]);
        const auto entries = ByPath(doc);
        for (const auto& m : part["entries"]) {
            const std::string path = m["path"];
            auto it = entries.find(path);
            ASSERT_NE(it, entries.end()) << path;
            EXPECT_EQ(it->second["kind"], m["kind"]) << path;
            EXPECT_EQ(it->second["deleted"], m["deleted"]) << path;
            EXPECT_EQ(it->second["size"], m["size"]) << path;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
}

} // namespace
} // namespace vesker
