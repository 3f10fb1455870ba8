// An NTFS volume on a disk of 4096-byte sectors (gpt_4k, row 2): 4096-byte clusters and
// 4096-byte MFT records, one resident file reaching past its record's first 1,024 bytes, a
// folder, large files, one spread over extension records by an attribute list, and a deleted
// one. Every road lists each file the fixture wrote with its size and state and recovers it
// byte for byte; the Sleuth Kit's icat, reading the same volume by the record number each road
// gives as the file's id, gives the same bytes.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "recovery/sha256.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/sparse_guard.h"

namespace vesker {
namespace {

// The NTFS row in 512-byte units, and its start in the disk's own 4096-byte sectors.
constexpr uint64_t kStart = 559104;
constexpr uint64_t kEnd = kStart + 32768;
constexpr uint64_t kStartOwnSectors = 69888;

nlohmann::json NtfsManifest()
{
    std::ifstream mf(test::FixturePath("gpt_4k.manifest.json"));
    const auto manifest = nlohmann::json::parse(mf);
    return manifest["partitions"][1];
}

// The range the advanced road sweeps: the row itself.
const std::string kRange = " --fs NTFS --start " + std::to_string(kStart) + " --end " + std::to_string(kEnd);

struct RoadCase {
    const char* name;
    std::string list;    // the listing command, its arguments after the image
    std::string recover; // recover's arguments after the image that name the volume
    bool snapshot;       // a snapshot of the standard scan is saved first, and "SNAPSHOT" names it
};

std::string WithSnapshot(std::string args, const std::string& snapshot)
{
    const size_t at = args.find("SNAPSHOT");
    return at == std::string::npos ? args : args.replace(at, 8, snapshot);
}

class Ntfs4kRoad : public ::testing::TestWithParam<RoadCase> {};

TEST_P(Ntfs4kRoad, ListsAndRecoversEveryFileAsWritten)
{
    const RoadCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath("gpt_4k.img"));
    const auto part = NtfsManifest();
    ASSERT_EQ(part["fs"], "NTFS");
    ASSERT_EQ(part["start"], kStart);

    const std::string snapshot = ::testing::TempDir() + "/vesker-4k-ntfs-" + c.name + ".QSVX";
    if (c.snapshot) {
        std::filesystem::remove(snapshot);
        ASSERT_EQ(test::RunCli("scan " + guard.path() + " --partition 2 --save-snapshot " + snapshot).status, 0);
    }
    const std::string listing = WithSnapshot(c.list, snapshot);
    const auto listed = test::RunCli(listing.substr(0, listing.find(' ')) + " --json " + guard.path() +
                                     listing.substr(listing.find(' ')));
    ASSERT_EQ(listed.status, 0) << listing;
    const auto doc = nlohmann::json::parse(listed.out);
    EXPECT_EQ(doc["volume"]["fs"], "NTFS");
    EXPECT_EQ(doc["volume"]["cluster_base"], kStart);
    EXPECT_EQ(doc["volume"]["sectors_per_cluster"], 8);
    EXPECT_EQ(doc["volume"]["index_buffer_sectors"], 8);

    const std::string dest = ::testing::TempDir() + "/vesker-4k-ntfs-" + c.name;
    std::filesystem::remove_all(dest);
    std::filesystem::create_directories(dest);
    const auto rec = test::RunCli("recover --json " + guard.path() + " " + WithSnapshot(c.recover, snapshot) +
                                  " --to " + dest + " --all");
    ASSERT_EQ(rec.status, 0) << rec.out;
    const auto done = nlohmann::json::parse(rec.out);

    for (const auto& f : part["files"]) {
        const std::string path = f["path"];
        const nlohmann::json* entry = nullptr;
        for (const auto& e : doc["entries"])
            if (e["path"] == path)
                entry = &e;
        ASSERT_NE(entry, nullptr) << path << " is not listed";
        EXPECT_EQ((*entry)["kind"], "file") << path;
        EXPECT_EQ((*entry)["size"], f["size"]) << path;
        EXPECT_EQ((*entry)["deleted"], f.value("deleted", false)) << path;

        std::string bytes;
        for (const auto& e : done["files"])
            if (e["path"] == path)
                bytes = test::ReadWholeFile(e["output"].get<std::string>());
        EXPECT_EQ(bytes.size(), f["size"].get<size_t>()) << path;
        EXPECT_EQ(test::Sha256Hex(bytes), f["sha256"]) << path;

        // icat takes the record number the listing gives as the file's id.
        const auto icat = test::RunShell("icat -b 4096 -o " + std::to_string(kStartOwnSectors) + " " +
                                         test::Quoted(guard.path()) + " " +
                                         std::to_string((*entry)["id"].get<uint64_t>()));
        ASSERT_EQ(icat.status, 0) << "icat of " << path;
        EXPECT_EQ(icat.out, bytes) << path;
    }
    std::filesystem::remove_all(dest);
    if (c.snapshot)
        std::filesystem::remove(snapshot);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, Ntfs4kRoad,
    ::testing::Values(RoadCase {"Standard", "scan --partition 2", "--partition 2", false},
                      RoadCase {"Snapshot", "scan --snapshot SNAPSHOT", "--snapshot SNAPSHOT", true},
                      RoadCase {"Advanced", "sweep" + kRange + " --mount 1", "--sweep" + kRange + " --mount 1", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows count 512-byte units on every disk; the listing says so where the disk's own sectors
// are larger, and the JSON names both sizes.
struct UnitCase {
    const char* image;
    uint32_t diskSector;
    uint64_t secondStart; // of row 2, in 512-byte units
};

class PartitionUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(PartitionUnits, RowsSayTheirUnit)
{
    const UnitCase& c = GetParam();
    test::SparseImageGuard guard(test::FixturePath(c.image));
    const auto json = test::RunCli("partitions --json " + guard.path());
    ASSERT_EQ(json.status, 0);
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["sector_size"], 512);
    EXPECT_EQ(doc["disk_sector_size"], c.diskSector);
    ASSERT_GE(doc["partitions"].size(), 2u);
    EXPECT_EQ(doc["partitions"][1]["start"], c.secondStart);

    const auto text = test::RunCli("partitions " + guard.path());
    ASSERT_EQ(text.status, 0);
    const std::string note =
        "START and SECTORS count 512-byte units; this disk's own sectors are " + std::to_string(c.diskSector) + " bytes\n";
    EXPECT_EQ(text.out.find(note) != std::string::npos, c.diskSector != 512) << text.out;
    EXPECT_NE(text.out.find(" " + std::to_string(c.secondStart) + " "), std::string::npos) << text.out;
}

INSTANTIATE_TEST_SUITE_P(Images, PartitionUnits,
                         ::testing::Values(UnitCase {"gpt_4k.img", 4096, kStart}, UnitCase {"gpt_basic.img", 512, 10240}),
                         [](const auto& info) {
                             std::string n = info.param.image;
                             return n.substr(0, n.find('.'));
                         });

} // namespace
} // namespace vesker
