// The read-only guarantee: an image whose file mode allows no writing is scanned, swept and
// recovered from, every handle the program holds on it is open for reading only (so the kernel
// would refuse any write through it), and its bytes and modification time stay as they were.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "app/memory_surface.h"
#include "app/selection.h"
#include "app/surface_questions.h"
#include "cli/cli_common.h"
#include "recovery/recovery_run.h"
#include "recovery/temp_folder.h"
#include "scan/found_fs.h"
#include "support/cli_run.h"
#include "support/fixtures.h"

namespace vesker::test {
namespace {

// The descriptors of this process that refer to the file at path.
std::vector<int> DescriptorsOn(const std::string& path)
{
    std::vector<int> fds;
    char real[PATH_MAX];
    if (!::realpath(path.c_str(), real))
        return fds;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return fds;
    while (const dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        if (e->d_name[0] == '.' || fd == ::dirfd(dir))
            continue;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::string(e->d_name)).c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        target[n] = '\0';
        if (std::string(target) == real)
            fds.push_back(fd);
    }
    ::closedir(dir);
    return fds;
}

// The access mode the kernel reports for fd, from its fdinfo ("flags:" in octal).
int FdinfoAccessMode(int fd)
{
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
    std::string key;
    while (in >> key) {
        if (key == "flags:") {
            std::string octal;
            in >> octal;
            return static_cast<int>(std::stol(octal, nullptr, 8)) & O_ACCMODE;
        }
    }
    return -1;
}

// Every handle on the image is read-only, and there is one while the drive is open.
void ExpectOnlyReadHandles(const std::string& image, const char* when)
{
    SCOPED_TRACE(when);
    const std::vector<int> fds = DescriptorsOn(image);
    EXPECT_FALSE(fds.empty()) << "the drive is not open";
    for (int fd : fds) {
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY) << "descriptor " << fd;
        EXPECT_EQ(FdinfoAccessMode(fd), O_RDONLY) << "descriptor " << fd;
        // And the kernel agrees: a write through it is refused (a write of no bytes, so that
        // even a handle that could write would change nothing).
        char byte = 0;
        errno = 0;
        EXPECT_LT(::pwrite(fd, &byte, 0, 0), 0);
        EXPECT_EQ(errno, EBADF);
    }
}

struct Stamp {
    struct timespec mtime {};
    off_t size = 0;
    mode_t mode = 0;
};

Stamp StampOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_mtim, st.st_size, st.st_mode};
}

TEST(ReadOnly, AReadOnlyImageIsScannedSweptAndRecoveredWithReadHandlesOnly)
{
    // The demo disk is unpacked with mode 0444.
    ImageGuard guard(FixturePath("demo-disk.img"));
    const Stamp before = StampOf(guard.path());
    ASSERT_EQ(before.mode & 0222, 0u) << "the image must be read-only for this test";

    ScanSession session;
    MemorySurface surface;
    std::string error;
    ASSERT_TRUE(cli::OpenDrive(session, guard.path(), &error)) << error;
    ExpectOnlyReadHandles(guard.path(), "after opening");

    const int rows = cli::ListPartitions(session, surface, false);
    ASSERT_EQ(rows, 4);
    uint32_t written = 0;
    for (int row = 0; row < rows; ++row) {
        session.WizardStep = 1;
        session.ScanType = 1;
        SelectPartition(session, surface, row);
        JobRunner runner;
        StartStandardScan(session, surface, runner);
        runner.Wait();
        ASSERT_EQ(session.WizardStep, 3) << "row " << row + 1;
        ExpectOnlyReadHandles(guard.path(), "after a standard scan");
        TempFolder dest;
        SurfaceQuestions questions(session, surface);
        const RecoverySummary summary = RunRecovery(session, questions, nullptr, dest.path(), PlanRecoverAll(session));
        EXPECT_TRUE(summary.Error.empty()) << summary.Error;
        EXPECT_GT(summary.Written, 0u);
        written += summary.Written;
        ExpectOnlyReadHandles(guard.path(), "after a recovery");
    }

    ScanSession advanced;
    ASSERT_TRUE(cli::OpenDrive(advanced, guard.path(), &error)) << error;
    const uint32_t sectors = static_cast<uint32_t>(advanced.DriveHandle->SizeBytes() / 512);
    advanced.WizardStep = 1;
    advanced.ScanType = 2;
    advanced.SelectedFsType = kFsNtfs;
    advanced.RangeStart = 0;
    advanced.RangeEnd = sectors;
    advanced.RangeLength = sectors;
    JobRunner runner;
    StartAdvancedSweep(advanced, surface, runner);
    runner.Wait();
    ASSERT_GE(advanced.Sweep.FoundFsCount, 1);
    ExpectOnlyReadHandles(guard.path(), "after a sweep");
    ASSERT_EQ(SelectFoundFileSystem(advanced, surface, advanced.Sweep.FoundFsList[0].TreeItem), 1);
    StartFoundFsMount(advanced, surface, runner);
    runner.Wait();
    TempFolder dest;
    SurfaceQuestions questions(advanced, surface);
    const RecoverySummary summary = RunRecovery(advanced, questions, nullptr, dest.path(), PlanRecoverAll(advanced));
    EXPECT_GT(summary.Written, 0u);
    ExpectOnlyReadHandles(guard.path(), "after recovering from a found file system");

    session.DriveHandle.reset();
    advanced.DriveHandle.reset();
    EXPECT_TRUE(DescriptorsOn(guard.path()).empty()) << "a handle outlived its session";
    const Stamp after = StampOf(guard.path());
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_GT(written, 100u);
}

// The same from the command line, as a script would run it.
TEST(ReadOnly, TheCommandLineRecoversFromAReadOnlyImage)
{
    ImageGuard guard(FixturePath("demo-disk.img"));
    const Stamp before = StampOf(guard.path());
    TempFolder dest;
    const CliResult scan = RunCli("scan " + guard.path() + " --partition 3 --json");
    EXPECT_EQ(scan.status, 0);
    const CliResult sweep = RunCli("sweep " + guard.path() + " --fs FAT32 --json");
    EXPECT_EQ(sweep.status, 0);
    const CliResult rec = RunCli("recover " + guard.path() + " --partition 1 --to " + dest.path() + " --all --json");
    EXPECT_EQ(rec.status, 0) << rec.out;
    EXPECT_NE(rec.out.find("\"written\""), std::string::npos);
    const Stamp after = StampOf(guard.path());
    EXPECT_EQ(after.mtime.tv_sec, before.mtime.tv_sec);
    EXPECT_EQ(after.mtime.tv_nsec, before.mtime.tv_nsec);
}

} // namespace
} // namespace vesker::test
