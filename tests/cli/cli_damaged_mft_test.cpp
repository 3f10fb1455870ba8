// An NTFS image whose $MFT record 0 was wiped with dd: vesker-cli takes the record's copy in
// $MFTMirr, lists and recovers every file as from the sound image, and says so on stderr and in
// its JSON.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

using test::Quoted;

size_t FilesUnder(const std::string& folder)
{
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file() && e.path().filename().string().rfind("recovery-report", 0) != 0)
            ++n;
    return n;
}

TEST(CliDamagedMft, Record0WipedIsReadFromItsCopyInMftMirr)
{
    test::TempFolder work;
    const std::string sound = test::FixturePath("ntfs_std.img"), damaged = work / "damaged.img";
    fs::copy_file(sound, damaged);
    fs::permissions(damaged, fs::perms::owner_write, fs::perm_options::add);
    // Record 0 begins at sector 2080 (the boot sector's MFT cluster 4 of 8 sectors after 2048):
    // both its sectors zeroed, so neither its signature nor its fixups hold.
    ASSERT_EQ(test::RunShell("dd if=/dev/zero of=" + Quoted(damaged) +
                             " bs=512 seek=2080 count=2 conv=notrunc status=none && echo ok")
                  .out,
              "ok\n");

    const test::CliFullResult before = test::RunCliFull("--json scan " + Quoted(sound) + " --partition 1");
    ASSERT_EQ(before.status, 0) << before.err;
    const auto want = nlohmann::json::parse(before.out);
    const test::CliFullResult after = test::RunCliFull("--json scan " + Quoted(damaged) + " --partition 1");
    EXPECT_EQ(after.status, 0) << "the listing is whole: " << after.err;
    EXPECT_NE(after.err.find("$MFT record 0 could not be read; its copy in $MFTMirr was used"), std::string::npos)
        << after.err;
    const auto got = nlohmann::json::parse(after.out);
    EXPECT_EQ(got["unreadable"]["mft_record0_from_mirror"], true);
    EXPECT_EQ(got["unreadable"]["mft_records"], 0);
    EXPECT_EQ(got["files"], want["files"]);
    EXPECT_EQ(got["folders"], want["folders"]);
    EXPECT_EQ(got["entries"], want["entries"]) << "every entry as from the sound image";
    EXPECT_EQ(got["volume"]["mft_start"], 2080);

    const std::string wantTo = work / "sound", gotTo = work / "damaged";
    const test::CliFullResult a = test::RunCliFull("recover " + Quoted(sound) + " --partition 1 --all --to " + Quoted(wantTo));
    ASSERT_EQ(a.status, 0) << a.err;
    const test::CliFullResult b =
        test::RunCliFull("recover " + Quoted(damaged) + " --partition 1 --all --to " + Quoted(gotTo));
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_GT(FilesUnder(wantTo), 3u);
    EXPECT_EQ(FilesUnder(gotTo), FilesUnder(wantTo));
    EXPECT_EQ(test::RunShell("diff -r -x 'recovery-report*' " + Quoted(wantTo) + " " + Quoted(gotTo) + " && echo same").out,
              "same\n")
        << "the same files with the same bytes";
}

} // namespace
} // namespace vesker
