// FAT12 through vesker-cli as a user runs it: a floppy image and a type-1 partition
// (tests/fixtures/make_fat12.sh) listed, scanned and recovered against the files as written.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>

#include "recovery/rec_fat_fixture.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::RunCli;

// A deleted short name is listed with its first letter lost: the path matches in every other byte.
bool SameButFirstLetterOfName(const std::string& listed, const std::string& written)
{
    // Equal lengths let the positions found in written be used in listed too. The name after the
    // last slash must not be empty, or the compare from at + 1 would throw.
    if (listed.size() != written.size())
        return false;
    const size_t slash = written.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    // For "DIR/FILE.TXT" at is 4: "DIR/" must match, the F is skipped, and "ILE.TXT" must match
    // from position 5.
    return listed.compare(0, at, written, 0, at) == 0 && listed.compare(at + 1, std::string::npos, written, at + 1) == 0;
}

struct Fat12Image {
    const char* image;
    // First sector of the volume on the image: 0 for the floppy, which has no partition table in
    // front of it, and 63 for the partitioned disk.
    uint32_t start;
    uint32_t sectors;
};

class CliFat12 : public ::testing::TestWithParam<Fat12Image> {};

TEST_P(CliFat12, PartitionsNameTheVolumeFat12)
{
    const Fat12Image& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    auto r = RunCli("partitions --json " + guard.path());
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    // Asserted first because the lines below read element 0.
    ASSERT_EQ(doc["partitions"].size(), 1u) << r.out;
    EXPECT_EQ(doc["partitions"][0]["label"], "Partition 1 - FAT12");
    EXPECT_EQ(doc["partitions"][0]["fs"], "FAT12");
    EXPECT_EQ(doc["partitions"][0]["start"], c.start);
    EXPECT_EQ(doc["partitions"][0]["sectors"], c.sectors);
}

TEST_P(CliFat12, ScanListsEveryFileAndRecoverWritesEachByteForByte)
{
    const Fat12Image& c = GetParam();
    test::ImageGuard guard(test::FixturePath(c.image));
    // The manifest holds path, size, hash and deleted state of the files as written, and is the
    // reference for both the scan and the recovery.
    const test::RecFatManifest manifest = test::ReadRecFatManifest(c.image);

    auto r = RunCli("scan --json " + guard.path() + " --partition 1");
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["volume"]["fs"], "FAT12") << r.out.substr(0, 400);
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& e : doc["entries"])
        byPath[e["path"].get<std::string>()] = e;
    std::map<std::string, std::string> listedAs; // path as written -> path as listed
    for (const test::RecFatFile& f : manifest.files) {
        std::string listed;
        // A live file must be listed under its exact path. A deleted one is looked for among the
        // deleted entries, where the first letter of the name may differ.
        if (!f.deleted) {
            listed = f.path;
        } else {
            // The loop does not stop at a match, so the last one in path order wins. Deleted files
            // in a fixture must therefore differ in more than the first letter of their names.
            for (const auto& [p, e] : byPath)
                if (e["deleted"] == true && SameButFirstLetterOfName(p, f.path))
                    listed = p;
        }
        // If no deleted entry matched, listed is still empty, the lookup finds nothing and the
        // assertion names the file as written.
        const auto it = byPath.find(listed);
        ASSERT_NE(it, byPath.end()) << f.path;
        EXPECT_EQ(it->second["kind"], "file") << f.path;
        EXPECT_EQ(it->second["size"], f.size) << f.path;
        EXPECT_EQ(it->second["deleted"], f.deleted) << f.path;
        // Kept for the second half, where the recovery reports a deleted file under its listed
        // path, not the one in the manifest.
        listedAs[f.path] = listed;
    }

    test::TempFolder dir;
    // The folder is only named here, not created, so the tool has to make it.
    const std::string to = dir / "out";
    r = RunCli("recover --json " + guard.path() + " --partition 1 --to '" + to + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["failed"], 0);
    std::map<std::string, nlohmann::json> written;
    for (const auto& f : doc["files"])
        written[f["path"].get<std::string>()] = f;
    for (const test::RecFatFile& f : manifest.files) {
        // The key is present for each manifest file, since the loop above would have ended the
        // test at the first file it could not find.
        const auto it = written.find(listedAs[f.path]);
        ASSERT_NE(it, written.end()) << f.path;
        EXPECT_EQ(it->second["outcome"], "written") << f.path;
        EXPECT_EQ(it->second["bytes_written"], f.size) << f.path;
        // Hashes the file at the path the tool reports, so the test need not know how output names
        // are formed. The hash comes from the manifest, so a wrong byte is caught even when the
        // size is right.
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(it->second["output"].get<std::string>())), f.sha256) << f.path;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, CliFat12,
                         ::testing::Values(Fat12Image {"fat12_floppy.img", 0, 2880}, Fat12Image {"fat12_disk.img", 63, 16002}),
                         [](const auto& info) {
                             std::string n = info.param.image;
                             // Cuts the name at the first dot, giving "fat12_floppy", because a
                             // dot is not allowed in a test name.
                             return n.substr(0, n.find('.'));
                         });

// The lost-partition search finds the type-1 partition on the cylinder grid by its boot sector.
TEST(CliFat12Search, SearchFindsTheFat12Partition)
{
    test::ImageGuard guard(test::FixturePath("fat12_disk.img"));
    auto r = RunCli("partitions --json --search " + guard.path());
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    // Exactly one result is accepted, so the volume must not be listed twice when --search is
    // given.
    ASSERT_EQ(doc["partitions"].size(), 1u) << r.out;
    EXPECT_EQ(doc["partitions"][0]["fs"], "FAT12");
    EXPECT_EQ(doc["partitions"][0]["start"], 63);
    EXPECT_EQ(doc["partitions"][0]["sectors"], 16000); // the boot sector's own count: mkfs.fat rounds the volume down
}

// A FAT12 scan saved as a snapshot loads back as FAT12 and recovers from it.
TEST(CliFat12Snapshot, SavedAndLoadedBack)
{
    test::ImageGuard guard(test::FixturePath("fat12_floppy.img"));
    const test::RecFatManifest manifest = test::ReadRecFatManifest("fat12_floppy.img");
    test::TempFolder dir;
    const std::string snap = dir / "floppy.QSVX";
    // Asserted because both later runs load this file. The path is in quotes because the arguments
    // are split as in a shell.
    ASSERT_EQ(RunCli("scan " + guard.path() + " --partition 1 --save-snapshot '" + snap + "'").status, 0);
    auto r = RunCli("scan --json " + guard.path() + " --snapshot '" + snap + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    // No partition is given in this run, so the file system type must come out right from the
    // snapshot and the drive alone.
    EXPECT_EQ(nlohmann::json::parse(r.out)["volume"]["fs"], "FAT12");
    const std::string to = dir / "out";
    // Names one file instead of --all, which also checks that a path can be looked up in the
    // loaded snapshot.
    r = RunCli("recover --json " + guard.path() + " --snapshot '" + snap + "' --to '" + to + "' BIG.BIN");
    ASSERT_EQ(r.status, 0) << r.out;
    // Compares with the hash of the file as first written, so the clusters kept in the snapshot
    // must lead to the right data.
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(to + "/BIG.BIN")), manifest.File("BIG.BIN").sha256);
}

} // namespace
} // namespace vesker
