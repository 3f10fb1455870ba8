// vesker-cli partitions on GUID partition tables, run as a separate process.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/sparse_guard.h"

namespace vesker {
namespace {

// One expected line of the partition listing. Start and length count 512-byte units, whatever
// sector size the table itself uses, and need 64 bits because some rows lie past sector 2^32.
struct CliRow {
    const char* label;
    uint64_t start;
    uint64_t sectors;
    const char* fs;
};

// The rows stand in the order the program numbers them, which need not be their order on the disk:
// in gpt_basic row 1 starts at sector 81920 and row 3 at 2048.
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
    // The loop indexes both lists, so the test stops here if their lengths differ.
    ASSERT_EQ(doc["partitions"].size(), c.rows.size());
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const auto& p = doc["partitions"][i];
        // Rows count from 1 in the output, and the --partition option in the recovery test below
        // takes the same number.
        EXPECT_EQ(p["row"], i + 1);
        EXPECT_EQ(p["label"], c.rows[i].label);
        EXPECT_EQ(p["start"], c.rows[i].start);
        EXPECT_EQ(p["sectors"], c.rows[i].sectors);
        EXPECT_EQ(p["fs"], c.rows[i].fs);
    }
}

// In gpt_huge row 2 starts at 4294963200 and runs 8192 sectors, across 2^32 (4294967296), and row
// 3 begins beyond it; a start cut to 32 bits would show as a small number. In gpt_4k the first
// volume's 557056 units are 69632 sectors of 4096 bytes, and 2048 + 557056 = 559104 is where the
// second begins.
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
                                           // Listed in 512-byte units from a table that counts 4096-byte sectors.
                                           CliCase {"gpt_4k.img",
                                                    "GPT",
                                                    {{"Partition 1 - FAT32", 2048, 557056, "FAT32"},
                                                     {"Partition 2 - NTFS", 559104, 32768, "NTFS"}}},
                                           CliCase {"pt_types.img",
                                                    "MBR",
                                                    {{"Partition 1 - NTFS", 2048, 2048, "NTFS"},
                                                     {"Partition 2 - FAT32", 6144, 2048, "FAT32"}}}),
                         [](const auto& info) {
                             // "gpt_basic.img" becomes "gpt_basic", since a test name cannot hold
                             // a dot.
                             std::string n = info.param.image;
                             return n.substr(0, n.find('.'));
                         });

TEST(CliGpt, TextOutputNamesTheTable)
{
    test::ImageGuard guard(test::FixturePath("gpt_basic.img"));
    auto r = test::RunCli("partitions " + guard.path());
    ASSERT_EQ(r.status, 0);
    // rfind with position 0 looks only at the start of the text, so the table's name must be the
    // very first line.
    EXPECT_EQ(r.out.rfind("GPT partition table\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Partition 2 - FAT32"), std::string::npos);
}

} // namespace
} // namespace vesker

#include <filesystem>
#include <algorithm>
#include <fstream>

#include "recovery/sha256.h"
#include "snapshot/snapshot_file.h"

namespace vesker {
namespace {

// The GPT rows scan and recover like MBR rows: every file the fixture wrote (the deleted one
// too) comes back with the bytes that were written.
// gpt_3tib holds its volumes past 2 TiB: one spanning sector 2^32, one beyond it.
struct RecoverCase {
    // Used for the test's name and for its output folder, so two rows must not share one, or runs
    // side by side would delete each other's files.
    const char* name;
    // Without an extension, because both the .img and the .manifest.json names are built from it.
    const char* image;
    int row;
};

class GptRecover : public ::testing::TestWithParam<RecoverCase> {};

// Scans the row, recovers all of it into a fresh folder, then looks up each file of the manifest
// in the recovery report and compares size and SHA-256. Files that the report has beyond the
// manifest are not counted as failures.
TEST_P(GptRecover, EveryFileComesBackIdentical)
{
    const int row = GetParam().row;
    const std::string image = GetParam().image;
    test::SparseImageGuard guard(test::FixturePath(image + ".img"));
    std::ifstream mf(test::FixturePath(image + ".manifest.json"));
    const auto manifest = nlohmann::json::parse(mf);
    // Rows count from 1 and the JSON array from 0. The manifest must therefore list its partitions
    // in the order the program numbers them.
    const auto& part = manifest["partitions"][row - 1];

    const auto scan = test::RunCli("scan --json " + guard.path() + " --partition " + std::to_string(row));
    ASSERT_EQ(scan.status, 0);
    const auto listed = nlohmann::json::parse(scan.out);
    EXPECT_EQ(listed["volume"]["fs"], part["fs"]);

    const std::string dest = ::testing::TempDir() + "/vesker-gpt-" + GetParam().name;
    // A failed ASSERT leaves the test before the clean-up at its end, so files of an earlier run
    // may still lie here.
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest);
    const auto rec = test::RunCli("recover --json " + guard.path() + " --partition " + std::to_string(row) + " --to " +
                                  dest + " --all");
    ASSERT_EQ(rec.status, 0) << rec.out;
    const auto done = nlohmann::json::parse(rec.out);
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(part["files"].empty());
    for (const auto& f : part["files"]) {
        std::string path = f["path"];
        // A deleted FAT short name has lost its first letter; it is listed with an "x".
        if (f.value("deleted", false) && part["fs"] != "NTFS") {
            // Finds where the last part of the path begins, as only the file's own name lost a
            // letter: for "DOCS/README.TXT" the slash is at 4, base is 5, and the result is
            // "DOCS/xEADME.TXT". A path without a slash starts at 0.
            const size_t base = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
            path[base] = 'x';
        }
        // The search does not stop at the first match: if several outputs have this path, each
        // must hold the right bytes.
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

INSTANTIATE_TEST_SUITE_P(Rows, GptRecover,
                         ::testing::Values(RecoverCase {"Ntfs", "gpt_basic", 1}, RecoverCase {"Fat32", "gpt_basic", 2},
                                           RecoverCase {"NtfsAcross2TiB", "gpt_3tib", 1},
                                           RecoverCase {"Fat32Past2TiB", "gpt_3tib", 2},
                                           RecoverCase {"Fat32On4096ByteSectors", "gpt_4k", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sweep of a range finds the volume there and mounts it with its files: past 2 TiB, and on a
// disk of 4096-byte sectors.
struct FarSweepCase {
    // Becomes the test's name and part of the snapshot's file name, so it must differ from row to
    // row.
    const char* name;
    const char* image;
    bool beyond2TiB; // then the snapshot format cannot hold the result
    const char* fs;
    // The range to search, in 512-byte sectors, passed on as --start and --end. It must take in
    // one volume only, as the test expects exactly one result.
    uint64_t start, end;
    // The cluster_base the sweep must report. For NTFS on gpt_4k it equals the partition's start,
    // 559104; for FAT32 on the same disk it is 3376, past the partition's start at 2048.
    uint64_t clusterBase;
    // Must be written in sorted order, since the test sorts only the paths it found. The
    // comparison is by byte, so capitals come first: "Reports/notes.txt" before "archive.bin".
    std::vector<std::string> paths;
};

class FarSweep : public ::testing::TestWithParam<FarSweepCase> {};

// Runs the same range three times: to find the volume, to mount it and list its files, and to save
// a snapshot of it. Each run is a new process that sweeps again.
TEST_P(FarSweep, FindsAndMountsTheVolume)
{
    const FarSweepCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath(c.image));
    const std::string range =
        " --fs " + std::string(c.fs) + " --start " + std::to_string(c.start) + " --end " + std::to_string(c.end);
    const auto swept = test::RunCli("sweep --json " + guard.path() + range);
    ASSERT_EQ(swept.status, 0);
    const auto found = nlohmann::json::parse(swept.out)["file_systems"];
    // --mount 1 below picks the first file system found, so there must be exactly one for that
    // number to mean the expected volume.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]["fs"], c.fs);
    EXPECT_EQ(found[0]["cluster_base"], c.clusterBase);

    const auto mounted = test::RunCli("sweep --json " + guard.path() + range + " --mount 1");
    ASSERT_EQ(mounted.status, 0);
    std::vector<std::string> paths;
    const auto listed = nlohmann::json::parse(mounted.out);
    for (const auto& e : listed["entries"])
        if (e["kind"] == "file" && e["path"].get<std::string>()[0] != '$')
            paths.push_back(e["path"]);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, c.paths);

    // The snapshot format keeps 32-bit sector numbers: past 2 TiB saving is refused, and no file
    // is left.
    const std::string snapshot = ::testing::TempDir() + "/vesker-far-" + c.name + ".QSVX";
    // A snapshot left by an earlier run would make the check for its absence fail.
    std::filesystem::remove(snapshot);
    const auto saved = test::RunCli("sweep " + guard.path() + range + " --mount 1 --save-snapshot " + snapshot, true);
    EXPECT_EQ(saved.status, c.beyond2TiB ? 1 : 0);
    // Compared in both directions: the message must appear when the volume lies past 2 TiB and
    // must not appear when it does not.
    EXPECT_EQ(saved.out.find(kSnapshotBeyond2TiB) != std::string::npos, c.beyond2TiB) << saved.out;
    EXPECT_EQ(std::filesystem::exists(snapshot), !c.beyond2TiB);
    std::filesystem::remove(snapshot);
}

// 2 TiB is sector 4294967296. The first range begins below it and ends above it, the second lies
// wholly beyond. On gpt_4k the FAT32 range ends at 559104, where the NTFS partition starts, and
// the NTFS range is exactly that partition: 559104 + 32768 = 591872. So each sweep meets a single
// volume.
INSTANTIATE_TEST_SUITE_P(
    Ranges, FarSweep,
    ::testing::Values(
        FarSweepCase {"NtfsAcross2TiB",
                      "gpt_3tib.img",
                      true,
                      "NTFS",
                      4294963200,
                      4295032832,
                      4294965248,
                      {"Reports/notes.txt", "archive.bin"}},
        FarSweepCase {"Fat32Past2TiB",
                      "gpt_3tib.img",
                      true,
                      "FAT32",
                      4831830016,
                      4831910000,
                      4831839310,
                      {"BIG.BIN", "DOCS/README.TXT"}},
        FarSweepCase {
            "Fat32On4096ByteSectors", "gpt_4k.img", false, "FAT32", 0, 559104, 3376, {"BIG.BIN", "DOCS/README.TXT"}},
        // 4096-byte clusters and MFT records; the deleted file, and the one spread over
        // extension records, are found too.
        FarSweepCase {"NtfsOn4096ByteSectors",
                      "gpt_4k.img",
                      false,
                      "NTFS",
                      559104,
                      591872,
                      559104,
                      {"Reports/ledger.bin", "Reports/summary.txt", "archive.bin", "gone.bin", "holes.bin",
                       "notes.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
