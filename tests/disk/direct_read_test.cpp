// Block devices in the per-sector retry pass are read past the page cache: over a loop device whose
// backing file fails chosen 512-byte sectors (tests/support/bad_sector_fuse.py), a bad sector
// costs that sector only, not the 4 KiB page around it; and on a device of 4096-byte logical
// sectors a 512-byte request still reads through an aligned whole block.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "support/cli_run.h"

extern char** environ;

namespace vesker {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSectors = 64;

std::string Output(const std::string& cmd)
{
    std::string out = test::RunShell(cmd).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Sector s holds the byte s + 1 throughout.
void WriteNumberedImage(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    for (uint32_t s = 0; s < kSectors; ++s) {
        const std::string sector(512, static_cast<char>(s + 1));
        std::fwrite(sector.data(), 1, sector.size(), f);
    }
    std::fclose(f);
}

// Waits for a condition, up to a bound that only a broken setup reaches.
template <class Condition>
bool WaitFor(Condition done)
{
    for (int i = 0; i < 400; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class LoopDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "loop devices need root (the test command runs as root)";
        dir_ = ::testing::TempDir() + "vesker-direct-" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/mnt");
        WriteNumberedImage(dir_ + "/disk.img");
    }
    void TearDown() override
    {
        if (!loop_.empty())
            std::system(("losetup -d " + loop_).c_str());
        if (fuse_ > 0) {
            std::system(("umount '" + dir_ + "/mnt' 2>/dev/null").c_str());
            ::kill(fuse_, SIGTERM);
            ::waitpid(fuse_, nullptr, 0);
        }
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    // The image behind a FUSE file system that fails the bad sectors.
    std::string ServeWithBadSectors(const std::vector<uint32_t>& bad)
    {
        const std::string script = std::string(VESKER_SOURCE_DIR) + "/tests/support/bad_sector_fuse.py";
        std::vector<std::string> args = {"/usr/bin/python3", script, dir_ + "/disk.img", dir_ + "/mnt"};
        for (uint32_t s : bad)
            args.push_back(std::to_string(s));
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&fuse_, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        const std::string served = dir_ + "/mnt/disk.img";
        EXPECT_TRUE(WaitFor([&] { return fs::exists(served); })) << "the FUSE file system did not come up";
        return served;
    }
    std::string Attach(const std::string& file, const char* options = "")
    {
        loop_ = Output(std::string("losetup -r -f --show ") + options + " '" + file + "'");
        EXPECT_EQ(loop_.rfind("/dev/loop", 0), 0u) << "losetup gave '" << loop_ << "'";
        return loop_;
    }

    std::string dir_;
    std::string loop_;
    pid_t fuse_ = 0;
};

TEST_F(LoopDevice, BadSectorCostsOneSectorNotItsPage)
{
    // 10, 13 and 14 share the page of sectors 8..15; 40 is alone in its page.
    const std::string device = Attach(ServeWithBadSectors({10, 13, 14, 40}));
    ASSERT_FALSE(device.empty());
    // Through the page cache the whole page of a bad sector is lost, as the kernel reads it.
    const std::string buffered = Output("dd if=" + device + " bs=512 skip=9 count=1 status=none 2>/dev/null | wc -c");
    EXPECT_EQ(buffered, "0");

    ScanSession session;
    session.Drives[0].path = device;
    session.DriveCount = 1;
    ASSERT_EQ(OpenCurrentDrive(session), 0) << session.OpenError;
    session.Settings.BadSectorRetries = 1;
    std::vector<char> buf(kSectors * 512, '\x7F');
    EXPECT_EQ(ReadSectorsZeroFill(session, 0, kSectors, buf.data()), 4u);
    for (uint32_t s = 0; s < kSectors; ++s) {
        const bool bad = s == 10 || s == 13 || s == 14 || s == 40;
        const char want = bad ? '\0' : static_cast<char>(s + 1);
        EXPECT_EQ(buf[s * 512], want) << "sector " << s;
        EXPECT_EQ(buf[s * 512 + 511], want) << "sector " << s;
    }
    // A good sector beside a bad one reads on its own, and a bad one fails.
    char sector[512];
    EXPECT_EQ(ReadSectors(session, 9, 1, sector), 1);
    EXPECT_EQ(sector[0], 10);
    EXPECT_EQ(ReadSectors(session, 10, 1, sector), 0);
    EXPECT_EQ(ReadSectors(session, 15, 1, sector), 1);
    EXPECT_EQ(sector[0], 16);
}

TEST_F(LoopDevice, UncachedReadOfPartOfA4096ByteSector)
{
    const std::string device = Attach(dir_ + "/disk.img", "--sector-size 4096");
    ASSERT_FALSE(device.empty());
    ASSERT_EQ(Output("blockdev --getss " + device), "4096");
    int err = 0;
    auto src = OpenFileSource(device, &err);
    ASSERT_NE(src, nullptr) << std::strerror(err);
    for (uint32_t s : {0u, 3u, 9u, 63u}) {
        char sector[512];
        ASSERT_TRUE(src->ReadAtUncached(s * 512ull, sector, sizeof sector)) << s;
        EXPECT_EQ(sector[0], static_cast<char>(s + 1)) << s;
        EXPECT_EQ(sector[511], static_cast<char>(s + 1)) << s;
    }
    // Across two logical blocks, and not past the end.
    std::vector<char> two(1024);
    ASSERT_TRUE(src->ReadAtUncached(7 * 512, two.data(), two.size()));
    EXPECT_EQ(two[0], 8);
    EXPECT_EQ(two[1023], 9);
    EXPECT_FALSE(src->ReadAtUncached(kSectors * 512ull, two.data(), 512));
}

} // namespace
} // namespace vesker
