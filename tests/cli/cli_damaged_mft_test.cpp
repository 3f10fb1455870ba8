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

// Where record 0 lies: its sectors (512-byte units) are zeroed, so neither its signature nor
// its fixups hold.
struct WipedRecord0 {
    const char* image;
    int partition;
    uint64_t sector, count;
};

class CliDamagedMft : public ::testing::TestWithParam<WipedRecord0> {};

TEST_P(CliDamagedMft, Record0WipedIsReadFromItsCopyInMftMirr)
{
    const WipedRecord0& c = GetParam();
    test::TempFolder work;
    const std::string sound = test::FixturePath(c.image), damaged = work / "damaged.img";
    const std::string part = " --partition " + std::to_string(c.partition);
    ASSERT_EQ(test::RunShell("cp --sparse=always " + Quoted(sound) + " " + Quoted(damaged) + " && chmod u+w " +
                             Quoted(damaged) + " && dd if=/dev/zero of=" + Quoted(damaged) +
                             " bs=512 seek=" + std::to_string(c.sector) + " count=" + std::to_string(c.count) +
                             " conv=notrunc status=none && echo ok")
                  .out,
              "ok\n");

    const test::CliFullResult before = test::RunCliFull("--json scan " + Quoted(sound) + part);
    ASSERT_EQ(before.status, 0) << before.err;
    const auto want = nlohmann::json::parse(before.out);
    const test::CliFullResult after = test::RunCliFull("--json scan " + Quoted(damaged) + part);
    EXPECT_EQ(after.status, 0) << "the listing is whole: " << after.err;
    EXPECT_NE(after.err.find("$MFT record 0 could not be read; its copy in $MFTMirr was used"), std::string::npos)
        << after.err;
    const auto got = nlohmann::json::parse(after.out);
    EXPECT_EQ(got["unreadable"]["mft_record0_from_mirror"], true);
    EXPECT_EQ(got["unreadable"]["mft_records"], 0);
    EXPECT_EQ(got["files"], want["files"]);
    EXPECT_EQ(got["folders"], want["folders"]);
    EXPECT_EQ(got["entries"], want["entries"]) << "every entry as from the sound image";
    EXPECT_EQ(got["volume"]["mft_start"], c.sector);

    const std::string wantTo = work / "sound", gotTo = work / "damaged";
    const test::CliFullResult a = test::RunCliFull("recover " + Quoted(sound) + part + " --all --to " + Quoted(wantTo));
    ASSERT_EQ(a.status, 0) << a.err;
    const test::CliFullResult b = test::RunCliFull("recover " + Quoted(damaged) + part + " --all --to " + Quoted(gotTo));
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_GT(FilesUnder(wantTo), 3u);
    EXPECT_EQ(FilesUnder(gotTo), FilesUnder(wantTo));
    EXPECT_EQ(test::RunShell("diff -r -x 'recovery-report*' " + Quoted(wantTo) + " " + Quoted(gotTo) + " && echo same").out,
              "same\n")
        << "the same files with the same bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, CliDamagedMft,
    // ntfs_std: MFT cluster 4 of 8 sectors after 2048, records of 1,024 bytes. gpt_4k: MFT
    // cluster 4 of one 4096-byte sector after 559104, records of 4,096 bytes.
    ::testing::Values(WipedRecord0 {"ntfs_std.img", 1, 2080, 2}, WipedRecord0 {"gpt_4k.img", 2, 559136, 8}),
    [](const auto& info) {
        std::string n = info.param.image;
        return n.substr(0, n.find('.'));
    });

} // namespace
} // namespace vesker
