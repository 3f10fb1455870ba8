/*
 * Runs a disk image through the wizard's stages and reports broken expectations through gtest,
 * with the damage it needs built here too. Classify sorts an image's sectors by signature,
 * MetadataOf caches the result, and RandomDamage draws from it to build patches. DiskPlan::Open
 * stacks those patches and the read failures over the plain file, and Runner opens its sessions
 * through that stack. Runner::Open must come first in a road, because it sets the sector count
 * that later limits use. The roads add their counts to one shared Outcome, which RunEverything
 * returns after checking peak memory.
 */
#include "torture/torture.h"

#include <algorithm>
#include <iterator>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "app/memory_surface.h"
#include "app/selection.h"
#include "app/surface_questions.h"
#include "cli/cli_common.h"
#include "disk/drive_enum.h"
#include "model/volume_window.h"
#include "recovery/recovery_run.h"
#include "recovery/temp_folder.h"
#include "scan/found_fs.h"
#include "scan/sweep.h"
#include "support/fixtures.h"
#include "support/flaky_source.h"
#include "support/patched_source.h"

namespace vesker::test::torture {

namespace {

constexpr size_t kSector = 512;

bool IsBootSigned(const uint8_t* s)
{
    return s[510] == 0x55 && s[511] == 0xAA;
}

bool HasFsString(const uint8_t* s)
{
    // NTFS keeps its name at byte 3, FAT12 and FAT16 at 54, FAT32 at 82. A signed sector with none
    // of them is taken for a partition table, since both kinds end in 55 AA.
    return std::memcmp(s + 3, "NTFS", 4) == 0 || std::memcmp(s + 54, "FAT16", 5) == 0 ||
        std::memcmp(s + 82, "FAT32", 5) == 0 || std::memcmp(s + 54, "FAT12", 5) == 0;
}

bool IsFatDirectory(const uint8_t* s)
{
    // A subdirectory starts with the entries "." and "..", 32 bytes apart, which settles it
    // without looking at the other slots.
    if (s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.')
        return true;
    bool any = false;
    for (int slot = 0; slot < 16; ++slot) {
        // A sector holds 16 entries of 32 bytes. A zero first byte ends the directory, so the
        // slots after it are not judged.
        const uint8_t* e = s + 32 * slot;
        if (e[0] == 0)
            break;
        any = true;
        // Attribute 0x0F marks a long-name entry, whose bytes are UTF-16 text and would fail the
        // short-name test below.
        if (e[11] == 0x0F)
            continue;
        // The two top attribute bits are reserved in FAT, so a set one means this is other data.
        if (e[11] & 0xC0)
            return false;
        // Short names are upper case: text files, which would pass the other tests, are not.
        for (int i = 0; i < 11; ++i)
            if ((e[i] < 32 || e[i] >= 127 || (e[i] >= 'a' && e[i] <= 'z')) && e[i] != 0xE5)
                return false;
    }
    return any;
}

bool AllZero(const uint8_t* s)
{
    for (size_t i = 0; i < kSector; ++i)
        if (s[i])
            return false;
    return true;
}

// Walks the image once in ascending order, so the lists come out sorted, which the binary search
// in RandomDamage relies on. The order of the tests matters: the first match wins, and the weakest
// test, the FAT directory, comes last.
MetadataSectors Classify(const std::string& path)
{
    MetadataSectors m;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0)
        return m;
    struct stat st {};
    ::fstat(fd, &st);
    std::vector<uint8_t> buf(1 << 20);
    off_t pos = 0;
    uint32_t fatRun = 0;
    std::vector<std::pair<uint64_t, uint64_t>> fatAreas;
    auto InFatArea = [&](uint64_t lba) {
        for (const auto& [from, to] : fatAreas)
            if (lba >= from && lba < to)
                return true;
        return false;
    };
    uint32_t skipUntil = 0;
    while (pos < st.st_size) {
        // SEEK_DATA fails once no data lies past pos, which ends the walk. Skipping holes keeps a
        // large sparse image quick to classify.
        off_t data = ::lseek(fd, pos, SEEK_DATA);
        if (data < 0)
            break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0)
            hole = st.st_size;
        // Steps back to a sector boundary so the signatures line up with the buffer: data starting
        // at byte 1000 is read from byte 512.
        data -= data % static_cast<off_t>(kSector);
        for (off_t at = data; at < hole;) {
            const size_t want = static_cast<size_t>(std::min<off_t>(hole - at, static_cast<off_t>(buf.size())));
            const ssize_t n = ::pread(fd, buf.data(), want, at);
            if (n <= 0)
                break;
            for (size_t off = 0; off + kSector <= static_cast<size_t>(n); off += kSector) {
                const uint8_t* s = buf.data() + off;
                const uint32_t lba = static_cast<uint32_t>((at + static_cast<off_t>(off)) / kSector);
                // The rest of a record or index block already listed is passed over, so that its
                // contents are not taken for some other structure.
                if (lba < skipUntil)
                    continue;
                if (AllZero(s)) {
                    fatRun = 0;
                    continue;
                }
                if (std::memcmp(s, "FILE", 4) == 0) {
                    m.mft.push_back(lba);
                    // Counts a record as 1024 bytes: one found at sector 100 makes the walk resume
                    // at 102. An index block below counts as 4096 bytes, or eight sectors.
                    skipUntil = lba + 2;
                } else if (std::memcmp(s, "INDX", 4) == 0) {
                    m.index.push_back(lba);
                    skipUntil = lba + 8;
                } else if (std::memcmp(s, "EFI PART", 8) == 0 || lba == 0 || (IsBootSigned(s) && !HasFsString(s))) {
                    // Sector 0 lands here whatever it holds, even a boot sector with a file system
                    // name, unless it is all zero or starts with a record signature.
                    m.tables.push_back(lba);
                } else if (IsBootSigned(s)) {
                    m.boots.push_back(lba);
                    // A FAT boot sector names where its FAT copies lie.
                    if (std::memcmp(s + 54, "FAT", 3) == 0 || std::memcmp(s + 82, "FAT32", 5) == 0) {
                        const uint32_t reserved = s[14] | s[15] << 8;
                        uint32_t spf = s[22] | s[23] << 8;
                        // A zero 16-bit count of sectors per FAT means FAT32, which keeps a 32-bit
                        // count at byte 36.
                        if (spf == 0)
                            spf = s[36] | s[37] << 8 | s[38] << 16 | static_cast<uint32_t>(s[39]) << 24;
                        const uint64_t from = uint64_t {lba} + reserved;
                        // Byte 16 is the number of copies. With the boot sector at 63, 32 reserved
                        // sectors and two copies of 1000 sectors, the area is 95 up to but not
                        // including 2095. The cap keeps a garbage count from claiming the whole
                        // disk.
                        fatAreas.emplace_back(from, from + uint64_t {s[16]} * std::min<uint32_t>(spf, 1u << 20));
                    }
                } else if (InFatArea(lba)) {
                    m.fats.push_back(lba);
                } else if ((s[0] == 0xF8 || s[0] == 0xF0) && s[1] == 0xFF && s[2] == 0xFF) {
                    // A FAT copy whose boot sector is gone: its first sectors.
                    m.fats.push_back(lba);
                    // Up to eight further sectors that match no earlier test count as FAT too. An
                    // all-zero sector ends the run early.
                    fatRun = 8;
                } else if (fatRun > 0) {
                    m.fats.push_back(lba);
                    --fatRun;
                } else if (IsFatDirectory(s)) {
                    m.dirs.push_back(lba);
                }
            }
            at += n;
        }
        pos = hole;
    }
    ::close(fd);
    return m;
}

void ReadImageSector(const std::string& path, uint32_t lba, uint8_t* out)
{
    // The caller gets zeros when the file cannot be opened or the sector cannot be read whole, so
    // out is defined in each case.
    std::memset(out, 0, kSector);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::pread(fd, out, kSector, static_cast<off_t>(lba) * static_cast<off_t>(kSector)) !=
        static_cast<ssize_t>(kSector))
        std::memset(out, 0, kSector);
    ::close(fd);
}

int CountRegularFiles(const std::string& root, bool* sawLink)
{
    // nftw passes no user pointer to its callback, so the results go through statics. They are per
    // thread and reset on each call, so parallel callers do not mix their counts.
    static thread_local int files;
    static thread_local bool link;
    files = 0;
    link = false;
    ::nftw(
        root.c_str(),
        [](const char*, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_SL || type == FTW_SLN)
                link = true;
            else if (type == FTW_F && S_ISREG(st->st_mode))
                ++files;
            // Zero tells nftw to go on. FTW_PHYS makes it report links instead of following them,
            // so a link cannot pass for the file it points to.
            return 0;
        },
        32, FTW_PHYS);
    *sawLink = link;
    return files;
}

uint64_t ListedEntries(const ScanSession& s)
{
    return s.Fat.FatFolderList.size() + s.Fat.FatFileList.size() + s.Ntfs.NtfsFolderList.size() +
        s.Ntfs.NtfsFileList.size();
}

class Runner {
public:
    // Keeps references only, so the plan and the limits must outlive the runner.
    Runner(const DiskPlan& disk, const Limits& limits) : disk_(disk), limits_(limits)
    {
        name_ = std::filesystem::path(disk.image).filename().string();
    }

    void Open(ScanSession& s)
    {
        s.Drives[0] = DriveInfo {};
        s.Drives[0].path = disk_.image;
        s.DriveCount = 1;
        s.DriveIndex = 0;
        s.DriveHandle = disk_.Open();
        // Sector 0 is read through the damaged source, not from the file. If that read fails, the
        // geometry is worked out from zeros instead of a half-filled buffer.
        uint8_t sector0[512] = {};
        if (!s.DriveHandle->ReadAt(0, sector0, sizeof sector0))
            std::memset(sector0, 0, sizeof sector0);
        sectors_ = s.DriveHandle->SizeBytes() / kSector;
        ImageGeometry(sector0, sectors_, &s.Drives[0]);
    }

    // Recover All of what the session shows, and the checks on what was written.
    void Recover(ScanSession& s, MemorySurface& ui, const std::string& road)
    {
        SCOPED_TRACE(road);
        const uint64_t listed = ListedEntries(s);
        // A 512-byte sector holds at most 16 FAT entries of 32 bytes. With 2048 sectors the limit
        // is 33768; more suggests that a loop or a garbage count was followed.
        EXPECT_LE(listed, 16 * sectors_ + 1000) << "more entries than the disk can hold";
        out.entries += listed;
        const RecoveryPlan all = PlanRecoverAll(s);
        RecoveryPlan plan = all;
        // Only the file list is thinned; the rest of the plan stays as PlanRecoverAll made it.
        // Files over the size limit do not use up the count.
        plan.Files.clear();
        for (const RecoveryFileItem& f : all.Files)
            if (RecoveryItemSize(s, f) <= limits_.maxRecoveredFileBytes && plan.Files.size() < limits_.maxRecoveredFiles)
                plan.Files.push_back(f);
        TempFolder dest;
        ASSERT_FALSE(dest.path().empty());
        RecoverySummary summary;
        {
            Watchdog dog("recovery after " + road + " of " + name_, limits_.perStep);
            SurfaceQuestions questions(s, ui);
            summary = RunRecovery(s, questions, nullptr, dest.path(), plan);
        }
        EXPECT_TRUE(summary.Error.empty()) << summary.Error;
        const bool fat = s.Volume.FsType == kFsFat16 || s.Volume.FsType == kFsFat32;
        const uint64_t volumeBytes = MountedVolumeWindow(s).Bytes();
        // The trailing slash matters: without it, a sibling such as /tmp/ab would pass as lying
        // inside /tmp/a.
        const std::string inside = dest.path() + "/";
        uint32_t written = 0;
        for (const RecoveredFile& f : summary.Files) {
            if (f.Outcome != ExtractOutcome::Written)
                continue;
            ++written;
            SCOPED_TRACE(RecoveredVolumePath(plan, f));
            EXPECT_EQ(f.Output.compare(0, inside.size(), inside), 0) << f.Output << " is outside " << dest.path();
            // The prefix test compares text only, so a path could start correctly and still climb
            // out through "..".
            EXPECT_EQ(f.Output.find("/../"), std::string::npos) << f.Output;
            struct stat st {};
            // lstat looks at the entry itself, so a link left in place of the file fails the check
            // below.
            ASSERT_EQ(::lstat(f.Output.c_str(), &st), 0) << f.Output;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << f.Output;
            EXPECT_EQ(static_cast<uint64_t>(st.st_size), f.BytesWritten) << f.Output;
            // Nothing beyond the volume's size, and a file shorter than its entry says so.
            EXPECT_LE(f.BytesWritten, volumeBytes) << "more bytes than the volume holds";
            EXPECT_LE(f.BytesWritten, f.Size);
            if (f.BytesWritten < f.Size) {
                EXPECT_TRUE(f.CutShort || f.Short) << "a short file that does not say so";
            }
            if (fat && !f.CutShort && !f.Short) {
                EXPECT_EQ(f.BytesWritten, f.Size) << "a FAT file keeps its size, unreadable sectors as zeros";
            }
        }
        EXPECT_EQ(written, summary.Written);
        bool sawLink = false;
        // Counting what is really in the folder catches what the summary cannot show: a stray
        // extra file, or two recovered files that landed on one path and left one fewer.
        EXPECT_EQ(CountRegularFiles(dest.path(), &sawLink), static_cast<int>(summary.Written));
        EXPECT_FALSE(sawLink) << "recovery made a symbolic link";
        out.written += summary.Written;
        out.unreadable += summary.WithUnreadable;
    }

    void StandardRoads()
    {
        ScanSession s;
        MemorySurface ui;
        Open(s);
        {
            Watchdog dog("partition tables of " + name_, limits_.perStep);
            out.partitions = cli::ListPartitions(s, ui, false);
        }
        ASSERT_GE(out.partitions, 0);
        ASSERT_LE(out.partitions, kMaxPartitions);
        for (int row = 0; row < out.partitions; ++row) {
            const std::string road = "standard scan of row " + std::to_string(row + 1);
            // The session is reused from row to row and a scan moves the step on, so it is put
            // back to 1 before the next row is selected.
            s.WizardStep = 1;
            s.ScanType = 1;
            SelectPartition(s, ui, row);
            {
                Watchdog dog(road + " of " + name_, limits_.perStep);
                // Declared after the watchdog and so destroyed before it, which puts the runner's
                // shutdown under the time limit as well.
                JobRunner runner;
                StartStandardScan(s, ui, runner);
                runner.Wait();
            }
            // Step 3 is reached only by a successful scan. On a damaged disk a failed one is a
            // legitimate result, so the row is skipped, not reported.
            if (s.WizardStep != 3)
                continue;
            ++out.scanned;
            Recover(s, ui, road);
        }
        CheckMessages(ui);
    }

    void LostPartitionSearch()
    {
        ScanSession s;
        MemorySurface ui;
        Open(s);
        Watchdog dog("lost-partition search of " + name_, limits_.perStep);
        out.searched = cli::SearchPartitions(s, ui);
        EXPECT_LE(out.searched, kMaxPartitions);
        CheckMessages(ui);
    }

    void AdvancedRoads(FsTypeCode fs)
    {
        ScanSession s;
        MemorySurface ui;
        Open(s);
        // The range fields are 32 bits wide, so a larger disk is swept up to sector 0xFFFFFFFF
        // instead of wrapping round to a small range.
        const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(sectors_, 0xFFFFFFFFu));
        s.WizardStep = 1;
        s.ScanType = 2;
        s.SelectedFsType = fs;
        s.RangeStart = 0;
        s.RangeEnd = end;
        s.RangeLength = end;
        const std::string sweep = std::string(fs == kFsNtfs ? "NTFS" : "FAT") + " sweep";
        JobRunner runner;
        {
            Watchdog dog(sweep + " of " + name_, limits_.perStep);
            StartAdvancedSweep(s, ui, runner);
            runner.Wait();
        }
        // A copy, so the loop below does not depend on the session's list staying unchanged
        // through mounts and recoveries.
        const auto found = s.Sweep.FoundFsList;
        EXPECT_EQ(found.size(), s.Sweep.FoundFsCount);
        out.found += static_cast<int>(found.size());
        const int foundStep = s.WizardStep;
        // Mounts are limited to the first six to bound the run time, while out.found counts the
        // whole list: nine found gives found 9 and at most 6 mounted.
        for (size_t i = 0; i < found.size() && i < 6; ++i) {
            const std::string road = sweep + " mount of found file system " + std::to_string(i + 1);
            // A successful mount moves the wizard one step on, so the step the sweep ended at is
            // restored before the next selection.
            s.WizardStep = foundStep;
            ASSERT_EQ(SelectFoundFileSystem(s, ui, found[i].TreeItem), 1);
            {
                Watchdog dog(road + " of " + name_, limits_.perStep);
                StartFoundFsMount(s, ui, runner);
                runner.Wait();
            }
            if (s.WizardStep != foundStep + 1)
                continue;
            ++out.mounted;
            Recover(s, ui, road);
        }
        CheckMessages(ui);
    }

    // An out-of-memory message fails the run even when the step itself ended in time.
    void CheckMessages(MemorySurface& ui)
    {
        for (const RecordedMessage& m : ui.Messages())
            EXPECT_EQ(m.text.find(kOutOfMemoryMessage), std::string::npos);
    }

    Outcome out;

private:
    const DiskPlan& disk_;
    const Limits& limits_;
    std::string name_;
    uint64_t sectors_ = 0;
};

} // namespace

std::vector<uint32_t> MetadataSectors::All() const
{
    std::vector<uint32_t> all;
    for (const auto* v : {&tables, &boots, &fats, &dirs, &mft, &index})
        all.insert(all.end(), v->begin(), v->end());
    std::sort(all.begin(), all.end());
    return all;
}

const MetadataSectors& MetadataOf(const std::string& imagePath)
{
    // The lock is held during classification, so a second caller waits instead of scanning the
    // same image again. The returned reference stays valid after the lock is released, because map
    // nodes do not move and nothing is erased.
    static std::mutex mu;
    static std::map<std::string, MetadataSectors> cache;
    std::lock_guard<std::mutex> lock(mu);
    auto it = cache.find(imagePath);
    if (it == cache.end())
        it = cache.emplace(imagePath, Classify(imagePath)).first;
    return it->second;
}

std::unique_ptr<SectorSource> DiskPlan::Open() const
{
    int err = 0;
    auto file = OpenFileSource(image, &err);
    EXPECT_TRUE(file) << image << " errno " << err;
    // The layers nest: file, then patches and fixed failures, then random failures outermost.
    // Patch takes a byte offset, so sector 63 becomes 32256, while FailSector and SpareSector take
    // sector numbers. Each call passes the same seed again to a new stack.
    auto patched = std::make_unique<PatchedSource>(std::move(file));
    for (const SectorPatch& p : damage)
        patched->Patch(uint64_t {p.lba} * kSector, p.bytes.data(), kSector);
    for (uint64_t lba : failing)
        patched->FailSector(lba);
    auto flaky = std::make_unique<FlakySource>(std::move(patched));
    if (failProbability > 0)
        flaky->FailAtRandom(failProbability, failSeed);
    for (uint64_t lba : spared)
        flaky->SpareSector(lba);
    return flaky;
}

std::vector<SectorPatch> RandomDamage(const std::string& imagePath, uint32_t seed, size_t count)
{
    const MetadataSectors& m = MetadataOf(imagePath);
    // A kind of structure first, then one of its sectors: the few boot sectors and tables are
    // hit as often as the many directory sectors and records.
    std::vector<const std::vector<uint32_t>*> kinds;
    for (const auto* v : {&m.tables, &m.boots, &m.fats, &m.dirs, &m.mft, &m.index})
        if (!v->empty())
            kinds.push_back(v);
    std::vector<SectorPatch> out;
    if (kinds.empty())
        return out;
    // The same image, seed and count give the same patches. Each draw advances this one generator,
    // so adding, removing or reordering a draw changes the damage that existing seeds stand for.
    std::mt19937 rng(seed);
    // n must not be zero. The empty kinds were left out above, so both the kind and the sector
    // draws meet this.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    for (size_t k = 0; k < count; ++k) {
        SectorPatch p;
        const std::vector<uint32_t>& kind = *kinds[pick(kinds.size())];
        p.lba = kind[pick(kind.size())];
        // Starts from the image's own bytes, so a sector drawn twice gives two separate patches
        // that do not build on each other.
        ReadImageSector(imagePath, p.lba, p.bytes.data());
        switch (pick(5)) {
        case 0: p.bytes.fill(0); break;
        case 1:
            for (auto& b : p.bytes)
                b = static_cast<uint8_t>(rng());
            break;
        case 2:
            // Makes 1 to 16 flips. The same bit can be drawn twice, which restores it.
            for (size_t i = 0, n = 1 + pick(16); i < n; ++i)
                p.bytes[pick(kSector)] ^= static_cast<uint8_t>(1u << pick(8));
            break;
        case 3:
            // Offsets, lengths and counts are where parsers go wrong: put extreme values in a few
            // aligned fields.
            for (size_t i = 0, n = 1 + pick(4); i < n; ++i) {
                // The width is 1, 2 or 4 bytes. At width 4 the offset is one of 128 multiples of
                // 4, at most 508, so the field ends within the sector.
                const size_t width = size_t {1} << pick(3);
                const size_t at = pick(kSector / width) * width;
                static constexpr uint32_t kValues[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 1, 0x8000u, 0xFFFFu};
                // One value in four is random. The value is stored low byte first and cut to the
                // width: 0x8000 becomes 00 80 in two bytes but just 00 in one.
                uint32_t v = pick(4) == 0 ? static_cast<uint32_t>(rng()) : kValues[pick(std::size(kValues))];
                for (size_t b = 0; b < width; ++b)
                    p.bytes[at + b] = static_cast<uint8_t>(v >> (8 * b));
            }
            break;
        default:
            // A torn record: its first sector kept, the second as it was before (here: lost).
            if (std::binary_search(m.mft.begin(), m.mft.end(), p.lba)) {
                // The patch moves to the record's second sector, so the first is shown intact
                // while the second reads as zeros.
                p.lba += 1;
                p.bytes.fill(0);
            } else {
                // Other sectors lose their tail: a cut drawn at 100 keeps bytes 0 to 99 and clears
                // 100 to 511.
                std::fill(p.bytes.begin() + static_cast<std::ptrdiff_t>(pick(kSector)), p.bytes.end(), 0);
            }
            break;
        }
        out.push_back(p);
    }
    return out;
}

Outcome RunEverything(const DiskPlan& disk, const Limits& limits)
{
    ImageGuard guard(disk.image);
    Runner r(disk, limits);
    // A fatal assertion leaves only the function it is in, so the later roads still run after one
    // has failed.
    r.StandardRoads();
    r.LostPartitionSearch();
    r.AdvancedRoads(kFsFat16);
    r.AdvancedRoads(kFsNtfs);
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence the division. It is the peak of the whole
    // process and does not fall, so memory used by earlier cases in the same process counts too.
    EXPECT_LT(static_cast<uint64_t>(usage.ru_maxrss) / 1024, limits.maxRssMb) << "peak memory in MB";
    return r.out;
}

} // namespace vesker::test::torture
