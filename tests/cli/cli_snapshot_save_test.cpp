// A snapshot is written under a name of its own and renamed when whole: what is under the
// chosen name is the old file or the whole new one, never a cut one; a directory chosen by
// mistake is refused, a symbolic link is followed to its file.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;
using test::Quoted;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(CliSnapshotSave, WholeUnderItsNameOrNotAtAll)
{
    test::TempFolder work;
    const std::string image = test::FixturePath("ntfs_std.img");
    const std::string snap = work / "vol.QSVX";
    auto save = [&](const std::string& to) {
        return test::RunCliFull("scan " + Quoted(image) + " --partition 1 --save-snapshot " + Quoted(to));
    };
    { std::ofstream(snap) << "an older file of the same name"; }
    const test::CliFullResult first = save(snap);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string whole = ReadAll(snap);
    EXPECT_NE(whole, "an older file of the same name");
    EXPECT_FALSE(fs::exists(snap + ".part")) << "no part file is left";
    const test::CliFullResult loaded = test::RunCliFull("scan " + Quoted(image) + " --snapshot " + Quoted(snap));
    EXPECT_EQ(loaded.status, 0) << "the file under the name is a whole snapshot: " << loaded.err;

    // A link is followed: the link stays, its file gets the snapshot.
    const std::string target = work / "target.QSVX", link = work / "link.QSVX";
    { std::ofstream(target) << "old"; }
    fs::create_symlink(target, link);
    EXPECT_EQ(save(link).status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), whole);

    // A directory is not replaced by a file.
    const std::string folder = work / "folder.QSVX";
    fs::create_directory(folder);
    const test::CliFullResult dir = save(folder);
    EXPECT_EQ(dir.status, 4) << dir.err;
    EXPECT_NE(dir.err.find("cannot save the snapshot"), std::string::npos) << dir.err;
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(folder + ".part"));
}

// A save that fails half way (the destination fills up) keeps the snapshot that was there.
TEST(CliSnapshotSave, AFailedSaveKeepsTheOldSnapshot)
{
    test::TempFolder work;
    const std::string full = work / "full";
    fs::create_directory(full);
    ASSERT_EQ(::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount {full};
    const std::string snap = full + "/vol.QSVX";
    const std::string old(3000, 'o');
    { std::ofstream(snap) << old; }
    {
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const test::CliFullResult r = test::RunCliFull("scan " + Quoted(test::FixturePath("ntfs_std.img")) +
                                                   " --partition 1 --save-snapshot " + Quoted(snap));
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("cannot save the snapshot " + snap), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(snap), old) << "the old snapshot is kept whole";
    EXPECT_FALSE(fs::exists(snap + ".part"));
}

} // namespace
} // namespace vesker
