// vesker-cli recover run as a user runs it, over the FAT and NTFS fixtures.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/snapshot_commands.h"
#include "recovery/rec_fat_fixture.h"
#include "recovery/sha256.h"
#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "tools/match_pattern.h"

namespace vesker {
namespace {

using test::RunCli;

// Checks each file three ways: the counters of the summary, its row against the manifest, and the
// hash of the bytes on disk, read from the very output path the row reports.
TEST(CliRecover, AllFilesOfAFatPartitionWithTheJsonSummary)
{
    test::ImageGuard guard(test::FixturePath("rec_fat16.img"));
    const test::RecFatManifest manifest = test::ReadRecFatManifest("rec_fat16.img");
    test::TempFolder dir;
    // The test does not create this subfolder, so the command has to make it.
    const std::string to = dir / "out";
    auto r = RunCli("recover --json " + guard.path() + " --partition 2 --to '" + to + "' --all");
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["written"], 3);
    EXPECT_EQ(doc["refused"], 0);
    EXPECT_EQ(doc["failed"], 0);
    ASSERT_EQ(doc["files"].size(), 3u);
    for (const auto& f : doc["files"]) {
        const std::string path = f["path"];
        // Short names keep the case that their case bits give (mtools sets them for lower-case
        // 8.3 names), so every path is listed as it was written.
        const test::RecFatFile* found = nullptr;
        // The manifest covers more than one partition of the disk, so the partition has to match
        // as well as the path. The comparison is exact, case included.
        for (const auto& f2 : manifest.files)
            if (f2.part == 2 && f2.path == path)
                found = &f2;
        ASSERT_TRUE(found) << path;
        const test::RecFatFile& m = *found;
        EXPECT_EQ(f["size"], m.size);
        EXPECT_EQ(f["bytes_written"], m.size);
        EXPECT_EQ(f["output"], to + "/" + path);
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(f["output"].get<std::string>())), m.sha256);
    }
}

TEST(CliRecover, PathsFiltersAndPolicies)
{
    test::ImageGuard guard(test::FixturePath("rec_fat16.img"));
    test::TempFolder dir;
    auto r = RunCli("recover --json " + guard.path() + " --partition 1 --to " + dir.path() +
                    " Docs ONE.TXT --filter '*.doc'");
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    // The filter also applies to paths named on the command line: ONE.TXT is asked for but does
    // not match *.doc, so it is not written.
    EXPECT_EQ(doc["written"], 1);
    EXPECT_EQ(doc["refused"], 2);
    EXPECT_TRUE(std::filesystem::exists(dir / "Docs/report.doc"));
    EXPECT_FALSE(std::filesystem::exists(dir / "ONE.TXT"));

    // Again: the name exists, so Rename writes a copy; Skip writes nothing.
    r = RunCli("recover --json " + guard.path() + " --partition 1 --to " + dir.path() + " Docs/report.doc");
    doc = nlohmann::json::parse(r.out);
    // The copy's prefix goes before the file name, not the folder, and has a space after the
    // number.
    EXPECT_EQ(doc["files"][0]["output"], dir / "Docs/Copy (1 ) of report.doc");
    r = RunCli("recover --json " + guard.path() + " --partition 1 --to " + dir.path() +
               " Docs/report.doc --duplicates skip");
    doc = nlohmann::json::parse(r.out);
    // A file skipped as a duplicate counts as refused, not as failed.
    EXPECT_EQ(doc["refused"], 1);

    // A folder of its own keeps these files from clashing with those of the runs above.
    r = RunCli("recover --json " + guard.path() + " --partition 1 --to " + dir.path() + "/del --all --deleted only");
    doc = nlohmann::json::parse(r.out);
    for (const auto& f : doc["files"])
        if (f["outcome"] == "written") {
            // This is the first character of the whole path, so for a file inside a folder it is
            // the folder's name that is tested.
            EXPECT_EQ(f["path"].get<std::string>()[0], 'x') << f["path"];
        }
}

// Status 2 means that the command line itself is wrong; status 1 means that it is well formed but
// names a file system, partition or path that is not found.
TEST(CliRecover, UsageAndFailures)
{
    test::ImageGuard guard(test::FixturePath("rec_fat16.img"));
    test::TempFolder dir;
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 1 --to " + dir.path()).status, 2) << "no --all, no path";
    EXPECT_EQ(RunCli("recover " + guard.path() + " --to " + dir.path() + " --all").status, 2) << "no source";
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 1 --to " + dir.path() + " --all --deleted maybe").status,
              2);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 1 --to " + dir.path() + " --all --filter " +
                     std::string(20, 'a'))
                  .status,
              2);
    // An NTFS sweep of a FAT disk finds no file system to mount.
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs NTFS --mount 1 --to " + dir.path() + " --all").status,
              1);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --sweep --fs FAT16 --mount 99 --to " + dir.path() + " --all").status,
              1)
        << "no such found file system";
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 9 --to " + dir.path() + " --all").status, 1);
    EXPECT_EQ(RunCli("recover " + guard.path() + " --partition 1 --to " + dir.path() + " No/Such.file").status, 1);
    // Every run above was given this same existing folder, so one check at the end shows that none
    // of them left a file or folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Mounts the volume in this process and saves its snapshot, then has the separate command recover
// from that. The command gets no --partition, since --snapshot takes the place of choosing and
// scanning one.
TEST(CliRecover, FromASnapshotInsteadOfAScan)
{
    test::TempFolder dir;
    size_t listed = 0;
    std::string image;
    {
        // The session lives in a block of its own and is gone before the command runs; only the
        // file count and the image path are carried out of it.
        test::RecFatVolume v("rec_fat16.img", 1);
        v.Mount();
        listed = v.session.Fat.FatFileList.size();
        image = v.guard.path();
        // The name is given without an extension; the command below opens the result as vol.QSVX.
        ASSERT_EQ(SaveSnapshot(v.session, v.surface, dir / "vol"), 1);
    }
    test::ImageGuard guard(image);
    auto r =
        RunCli("recover --json " + image + " --snapshot " + (dir / "vol.QSVX") + " --to " + (dir / "out") + " --all");
    ASSERT_EQ(r.status, 0) << r.out;
    auto doc = nlohmann::json::parse(r.out);
    // The count comes from the list mounted in this process, so an entry lost on the way through
    // the snapshot would show here.
    EXPECT_EQ(doc["written"], listed);
    // Counts cannot tell whether the right data was read, so one file's content is also compared
    // with the manifest.
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "out/TWOCOPY.BIN")),
              test::ReadRecFatManifest("rec_fat16.img").File("TWOCOPY.BIN").sha256);
}

} // namespace
} // namespace vesker
