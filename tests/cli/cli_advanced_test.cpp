// vesker-cli sweep --mount and recover --sweep run as a script runs them: the demo disk with its
// MBR and the FAT32 volume's boot sectors zeroed, and the advanced FAT fixtures.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/advanced_fixture.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/snapshot_dates.h"

namespace vesker {
namespace {

using test::RunCli;

// The demo manifest's entries of one volume, by path.
std::map<std::string, nlohmann::json> DemoEntries(const std::string& fs, uint32_t start)
{
    // A manifest that cannot be opened gives the parser empty input, which makes it throw, so a
    // test cannot go on to compare with nothing by mistake.
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const nlohmann::json manifest = nlohmann::json::parse(in);
    std::map<std::string, nlohmann::json> out;
    // File system and start sector must both fit, because the demo disk has two FAT16 volumes, at
    // 63 and at 353493. If none fits, the map stays empty.
    for (const auto& part : manifest["partitions"])
        if (part["fs"] == fs && part["start"] == start)
            for (const auto& e : part["entries"])
                out[e["path"].get<std::string>()] = e;
    return out;
}

// Lists the file systems first and mounts one in a second run, because --mount takes the number of
// a row in that list.
TEST(CliAdvanced, SweepMountsTheFoundFat32VolumeOfTheDamagedDemoDisk)
{
    test::ImageGuard guard(test::FixturePath("adv_demo_fat32.img"));
    const auto list = RunCli("--json sweep " + guard.path() + " --fs FAT32");
    ASSERT_EQ(list.status, 0);
    const auto found = nlohmann::json::parse(list.out)["file_systems"];
    // The last FAT16 volume is listed from its boot sector as FAT16, with its size.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1]["label"], "FAT16 @353711");
    EXPECT_EQ(found[1]["size"], found[1]["sectors"].get<uint64_t>() * 512);
    // 2048 sectors of 512 bytes are 1 MiB and the division drops the rest, so 23 stands for 47104
    // up to 49151 sectors.
    EXPECT_EQ(found[1]["sectors"].get<uint64_t>() / 2048, 23u); // the window's "23 MB"
    // The number after the @ is the volume's cluster base, not its start: 114463 lies 2008 sectors
    // after the partition's first sector, 112455.
    EXPECT_EQ(found[2]["label"], "FAT32 @114463");
    EXPECT_TRUE(found[2]["size"].is_null()); // the window's "Unknown"

    // Rows count from 1, so 3 is found[2] of the list above.
    const auto r = RunCli("--json sweep " + guard.path() + " --fs FAT32 --mount 3");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["volume"]["fs"], "FAT32");
    EXPECT_EQ(doc["volume"]["cluster_base"], 114463);
    EXPECT_EQ(doc["volume"]["root_dir_start"], 2);
    // The manifest knows the volume by its partition start, so 112455 is used here and not the
    // cluster base.
    const auto demo = DemoEntries("FAT32", 112455);
    // Every folder of the volume is found again under its own name and path.
    std::set<std::string> folders, expectedFolders;
    // Deleted folders are collected on both sides too. Comparing whole sets makes a folder too
    // many fail as well as a missing one.
    for (const auto& e : doc["entries"])
        if (e["kind"] == "folder")
            folders.insert(e["path"].get<std::string>());
    for (const auto& [path, e] : demo)
        if (e["kind"] == "folder")
            expectedFolders.insert(path);
    EXPECT_EQ(folders, expectedFolders);
    size_t matched = 0;
    // Entries that the manifest does not have are passed over, so this loop alone would succeed
    // with no match at all; the count after it rules that out.
    for (const auto& e : doc["entries"]) {
        auto it = demo.find(e["path"].get<std::string>());
        if (it == demo.end() || e["kind"] != "file")
            continue;
        EXPECT_EQ(e["size"], it->second["size"]) << it->first;
        EXPECT_EQ(e["deleted"], it->second["deleted"]) << it->first;
        ++matched;
    }
    EXPECT_GT(matched, 40u);
}

TEST(CliAdvanced, RecoverFromASweepWritesTheFilesOfTheVolumeWhoseBootSectorIsGone)
{
    test::ImageGuard guard(test::FixturePath("adv_demo_fat32.img"));
    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --sweep --fs FAT32 --mount 3 --to " + dir.path() +
                          " --all --deleted exclude");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    // Files left out by --deleted exclude are still listed in the document, but do not count as
    // failed.
    EXPECT_EQ(doc["failed"], 0);
    const auto demo = DemoEntries("FAT32", 112455);
    size_t checked = 0;
    for (const auto& f : doc["files"]) {
        if (f["outcome"] != "written")
            continue; // the deleted files, refused by --deleted exclude
        auto it = demo.find(f["path"].get<std::string>());
        // Every name is whole, those whose slots straddle a sector boundary included.
        ASSERT_NE(it, demo.end()) << f["path"];
        // Reads the file where the report says it was written, so the output path is tested along
        // with the bytes.
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(f["output"].get<std::string>())), it->second["sha256"])
            << it->first;
        ++checked;
    }
    EXPECT_GE(checked, 40u);
    // The volume's folders have to be rebuilt below the target, not flattened into it.
    EXPECT_TRUE(std::filesystem::exists(dir / "Backup/system-backup.bin"));
}

// The MBR and the NTFS boot sector zeroed: the listing falls back to the search, which finds
// the three other volumes; the NTFS one comes back from a sweep.
TEST(CliAdvanced, DemoDiskWithoutMbrAndNtfsBootSector)
{
    test::ImageGuard guard(test::FixturePath("adv_demo_ntfs.img"));
    const auto text = RunCli("partitions " + guard.path());
    ASSERT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("found by the lost-partition search"), std::string::npos) << text.out;
    const auto listed = RunCli("--json partitions " + guard.path());
    ASSERT_EQ(listed.status, 0);
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> rows;
    // The document is kept in a variable because the loop runs over a reference into it; a
    // temporary would be gone before the first pass in C++ versions before C++23.
    const auto listing = nlohmann::json::parse(listed.out);
    for (const auto& p : listing["partitions"])
        rows.emplace_back(p["label"], p["start"], p["sectors"]);
    // Order, count and positions are all fixed here. The second volume starts where the first
    // ends, 63 + 112392 = 112455, and itself ends at 240975; the NTFS volume at 241038 is the one
    // that is absent.
    EXPECT_EQ(rows,
              (std::vector<std::tuple<std::string, uint32_t, uint32_t>> {{"Partition 1 - FAT16", 63, 112392},
                                                                         {"Partition 2 - FAT32", 112455, 128520},
                                                                         {"Partition 3 - FAT16", 353493, 48132}}));

    test::TempFolder dir;
    const auto r = RunCli("--json recover " + guard.path() + " --sweep --fs NTFS --mount 1 --to " + dir.path() +
                          " --all --deleted exclude");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["failed"], 0);
    const auto demo = DemoEntries("NTFS", 241038);
    size_t checked = 0;
    // Goes through the manifest and not through the report, so a live file that was not recovered
    // fails the test instead of being overlooked.
    for (const auto& [path, e] : demo) {
        if (e["kind"] != "file" || e["deleted"].get<bool>())
            continue;
        ASSERT_TRUE(std::filesystem::exists(dir / path)) << path;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / path)), e["sha256"]) << path;
        ++checked;
    }
    EXPECT_GE(checked, 20u);
}

TEST(CliAdvanced, RecoverChosenPathsOfAFat32VolumeFoundWithoutBootSector)
{
    test::ImageGuard guard(test::FixturePath("adv_fat32_noboot.img"));
    const test::AdvManifest m = test::ReadAdvManifest("adv_fat32_noboot.manifest");
    test::TempFolder dir;
    // WORK is a folder and brings the files below it, README.TXT is a single file. The file
    // system's name is accepted in lower case too.
    const auto r =
        RunCli("--json recover " + guard.path() + " --sweep --fs fat32 --start 2048 --end 142048 --mount 1 --to " +
               dir.path() + " WORK README.TXT");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto doc = nlohmann::json::parse(r.out);
    // The outcome is not looked at: whatever the report lists must have been written and is
    // hashed.
    std::map<std::string, std::string> written;
    for (const auto& f : doc["files"])
        written[f["path"].get<std::string>()] = test::Sha256Hex(test::ReadWholeFile(f["output"].get<std::string>()));
    // Comparing whole maps also rules out any further file. FAT overwrites the first byte of a
    // short name when it deletes the file, so DRAFT.DOC of the manifest comes back as xRAFT.DOC
    // with its bytes intact.
    EXPECT_EQ(written,
              (std::map<std::string, std::string> {
                  {"README.TXT", m.Entry("README.TXT").sha256},
                  {"WORK/PLAN.DOC", m.Entry("WORK/PLAN.DOC").sha256},
                  {"WORK/xRAFT.DOC", m.Entry("WORK/DRAFT.DOC").sha256},
                  {"WORK/Final plan.doc", m.Entry("WORK/Final plan.doc").sha256},
              }));
}

TEST(CliAdvanced, MountedSweepSavedAsASnapshotLoadsTheSameEntries)
{
    test::ImageGuard guard(test::FixturePath("adv_fat16_example.img"));
    test::TempFolder dir;
    // The name is given without an extension, and the next run opens adv.QSVX, so saving has to
    // add it.
    const auto swept = RunCli("--json sweep " + guard.path() + " --fs FAT16 --mount 1 --save-snapshot " + dir / "adv");
    ASSERT_EQ(swept.status, 0) << swept.out;
    const auto loaded = RunCli("--json scan " + guard.path() + " --snapshot " + dir / "adv.QSVX");
    ASSERT_EQ(loaded.status, 0) << loaded.out;
    auto a = nlohmann::json::parse(swept.out), b = nlohmann::json::parse(loaded.out);
    // Ids are the volume's own (first clusters, record numbers): the same after the snapshot.
    EXPECT_EQ(test::AsSnapshotKeepsThem(a["entries"]), b["entries"]);
    // The fixed count keeps two empty lists from passing as equal.
    EXPECT_EQ(a["entries"].size(), 15u); // TOP (cluster 2) is listed
}

// Fixes the exit codes as well: 2 for a command line that is refused, 1 for a proper one that
// cannot be carried out.
TEST(CliAdvanced, TextTableAndUsage)
{
    test::ImageGuard guard(test::FixturePath("adv_fat16_example.img"));
    const auto table = RunCli("sweep " + guard.path() + " --fs FAT16 --mount 1");
    ASSERT_EQ(table.status, 0);
    EXPECT_NE(table.out.find("TOP/LOST/Dir901/INA.TXT"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("FAT16 volume"), std::string::npos) << table.out;

    EXPECT_EQ(RunCli("sweep " + guard.path() + " --fs FAT16 --mount 2").status, 1); // one file system found
    // A snapshot needs a mounted volume, so without --mount this is wrong usage.
    EXPECT_EQ(RunCli("sweep " + guard.path() + " --fs FAT16 --save-snapshot x").status, 2);
    test::TempFolder dir;
    const std::string to = " --to " + dir.path() + " --all";
    // In turn: no --mount, no --fs, an unknown file system, and an empty range whose start equals
    // its end. The last call is well formed but asks for an NTFS volume of a FAT16 image, hence 1.
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs FAT16" + to).status, 2);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --mount 1" + to).status, 2);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs XFS --mount 1" + to).status, 2);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs FAT16 --start 50 --end 50 --mount 1" + to).status, 2);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs NTFS --mount 1" + to).status, 1);
    // None of the five refused recoveries may leave anything in the target, not even a report.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

} // namespace
} // namespace vesker
