// The mutation campaign: many seeded runs, each a fixture disk shown with damaged metadata and
// failing reads, a damaged snapshot of a fixture's volume, or a command line with odd values
// run in-process, followed by a recovery into a folder in memory (tmpfs). Every run must end
// (a watchdog ends the process naming the run's seed), write nothing beyond its volume's size,
// and flag every file written shorter than its entry says. The suite runs a few hundred runs;
// scripts/test.sh then runs ten thousand (VESKER_CAMPAIGN_RUNS) in the sanitizer build, about a
// minute on two cores (under half a minute without the sanitizers). A failing run is reproduced by its seed alone: VESKER_CAMPAIGN_FIRST=SEED
// VESKER_CAMPAIGN_RUNS=1.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "app/snapshot_view.h"
#include "app/surface_questions.h"
#include "cli/cli_app.h"
#include "disk/drive_enum.h"
#include "model/volume_window.h"
#include "recovery/recovery_run.h"
#include "scan/standard_scan.h"
#include "snapshot/snapshot_file.h"
#include "support/fixtures.h"
#include "support/patched_source.h"
#include "support/recording_progress.h"
#include "torture/torture.h"
#include "volume/partition_table.h"
#include "volume/volume_range.h"

namespace vesker::test::torture {
namespace {

namespace fs = std::filesystem;

// Small fixtures of every family and layout: FAT12, FAT16, FAT32, NTFS with 1- and 8-sector
// clusters, fragmented and attribute-list files, GPT and many partitions, lost tables and boot
// sectors, a reformatted volume, and the demo disk.
const char* const kFixtures[] = {"fat12_floppy.img",   "fat16_s1.img",          "rec_fat16.img",
                                 "fat32_s1.img",       "ntfs_std.img",          "ntfs_spc1.img",
                                 "frag_ntfs.img",      "ntfs_attrlist.img",     "frag_fat16.img",
                                 "pt_types.img",       "gpt_basic.img",         "ntfs_compressed.img",
                                 "sweep_lost_mbr.img", "sweep_ntfs_noboot.img", "sweep_fat_reformat.img",
                                 "demo-disk.img"};

constexpr uint64_t kSmallFile = 1u << 20; // files above it are written in a few runs only
constexpr size_t kMaxFiles = 48;
constexpr std::chrono::seconds kRunLimit {60};

size_t EnvNumber(const char* name, size_t fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

// The cores this process may run on (taskset and cgroups narrow them).
unsigned UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// One watchdog for every worker: a run that outlives its limit ends the process with its seed.
class Watch {
public:
    explicit Watch(size_t workers) : slots_(workers), err_(::dup(2))
    {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mu_);
            while (!cv_.wait_for(lock, std::chrono::milliseconds(200), [this] { return done_; })) {
                const auto now = std::chrono::steady_clock::now();
                for (const Slot& s : slots_) {
                    if (s.armed && now > s.deadline) {
                        // stderr may be /dev/null while a command line runs: the copy made first.
                        const std::string text = "campaign: run " + s.what + " did not end within " +
                            std::to_string(kRunLimit.count()) + " s\n";
                        (void)!::write(err_, text.data(), text.size());
                        std::abort();
                    }
                }
            }
        });
    }
    ~Watch()
    {
        {
            std::lock_guard<std::mutex> lock(mu_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
        ::close(err_);
    }
    void Arm(size_t worker, std::string what)
    {
        std::lock_guard<std::mutex> lock(mu_);
        slots_[worker] = {true, std::chrono::steady_clock::now() + kRunLimit, std::move(what)};
    }
    void Disarm(size_t worker)
    {
        std::lock_guard<std::mutex> lock(mu_);
        slots_[worker].armed = false;
    }

private:
    struct Slot {
        bool armed = false;
        std::chrono::steady_clock::time_point deadline;
        std::string what;
    };
    std::mutex mu_;
    std::condition_variable cv_;
    bool done_ = false;
    std::vector<Slot> slots_;
    int err_;
    std::thread thread_;
};

struct Tally {
    std::atomic<uint64_t> runs {0}, images {0}, snapshots {0}, commands {0};
    std::atomic<uint64_t> scanned {0}, written {0}, flagged {0}, bytes {0}, loaded {0}, mounted {0};
    std::mutex mu;
    std::vector<std::string> failures;
    void Fail(const std::string& run, const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mu);
        if (failures.size() < 40)
            failures.push_back(run + ": " + what);
        else if (failures.size() == 40)
            failures.push_back("(more failures left out)");
    }
};

// A fresh folder for each run, in memory when /dev/shm is there.
class Sink {
public:
    Sink()
    {
        std::string base = fs::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : fs::temp_directory_path().string();
        std::string tmpl = base + "/vesker-campaign-XXXXXX";
        if (::mkdtemp(tmpl.data()))
            root_ = tmpl;
    }
    ~Sink()
    {
        std::error_code ec;
        if (!root_.empty())
            fs::remove_all(root_, ec);
    }
    std::string Fresh()
    {
        std::error_code ec;
        fs::remove_all(root_ + "/run", ec);
        fs::create_directory(root_ + "/run", ec);
        return root_ + "/run";
    }
    std::string File(const char* name) const { return root_ + "/" + name; }
    bool Ok() const { return !root_.empty(); }

private:
    std::string root_;
};

// The drive as the program opens it: drive 0 of the session, its size and geometry told.
void OpenAsDrive(ScanSession& s, std::unique_ptr<SectorSource> source, const std::string& image)
{
    s.Drives[0] = DriveInfo {};
    s.Drives[0].path = image;
    s.DriveCount = 1;
    s.DriveIndex = 0;
    s.DriveHandle = std::move(source);
    uint8_t sector0[512] = {};
    if (!s.DriveHandle || !s.DriveHandle->ReadAt(0, sector0, sizeof sector0))
        std::memset(sector0, 0, sizeof sector0);
    ImageGeometry(sector0, s.DriveHandle ? s.DriveHandle->SizeBytes() / 512 : 0, &s.Drives[0]);
}

size_t RegularFilesUnder(const std::string& root, uint64_t* largest)
{
    size_t n = 0;
    *largest = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_symlink() || !it->is_regular_file())
            continue;
        const std::string name = it->path().filename().string();
        if (name.rfind("recovery-report", 0) == 0)
            continue;
        ++n;
        *largest = std::max<uint64_t>(*largest, it->file_size());
    }
    return n;
}

// What a failure says of the volume, to tell a fault of the run from one of the program.
std::string VolumeText(const ScanSession& s)
{
    const VolumeParams& v = s.Volume;
    return "fs " + std::to_string(v.FsType) + ", cluster base " + std::to_string(v.ClusterBase) + ", end " +
        std::to_string(v.VolumeEnd) + ", range " + std::to_string(s.RangeStart) + "-" + std::to_string(s.RangeEnd) +
        ", FAT at " + std::to_string(v.FirstFatStart) + " after " + std::to_string(v.ReservedSectors) +
        " reserved, drive of " + std::to_string(s.DriveHandle ? s.DriveHandle->SizeBytes() / 512 : 0) + " sectors";
}

// Recover All of what the session lists (small files, and in a few runs one large), and the
// four properties over what was written.
void RecoverAndCheck(ScanSession& s, std::mt19937& rng, Sink& sink, Tally& tally, const std::string& run)
{
    const RecoveryPlan all = PlanRecoverAll(s);
    RecoveryPlan plan = all;
    plan.Files.clear();
    bool large = rng() % 16 == 0;
    for (const RecoveryFileItem& f : all.Files) {
        if (plan.Files.size() >= kMaxFiles)
            break;
        if (RecoveryItemSize(s, f) <= kSmallFile) {
            plan.Files.push_back(f);
        } else if (large) {
            plan.Files.push_back(f);
            large = false;
        }
    }
    if (plan.Files.empty())
        return;
    const std::string dest = sink.Fresh();
    MemorySurface ui;
    SurfaceQuestions questions(s, ui);
    const RecoverySummary summary = RunRecovery(s, questions, nullptr, dest, plan);
    // An NTFS file whose data is held in its MFT record (at most a record of 1,024 bytes) is
    // not read from the volume's sectors: a partition row of no sectors still gives it.
    const uint64_t windowBytes = MountedVolumeWindow(s).Bytes();
    const uint64_t volumeBytes = s.Volume.FsType == kFsNtfs ? std::max<uint64_t>(windowBytes, 1024) : windowBytes;
    const bool fat = s.Volume.FsType == kFsFat16 || s.Volume.FsType == kFsFat32 || s.Volume.FsType == kFsFat12;
    const std::string inside = dest + "/";
    uint32_t kept = 0;
    for (const RecoveredFile& f : summary.Files) {
        if (f.Outcome != ExtractOutcome::Written && f.Output.empty())
            continue;
        ++kept;
        const std::string what = RecoveredVolumePath(plan, f);
        if (f.Output.compare(0, inside.size(), inside) != 0)
            tally.Fail(run, what + ": written outside the destination, as " + f.Output);
        std::error_code ec;
        const auto onDisk = fs::file_size(f.Output, ec);
        if (ec)
            tally.Fail(run, what + ": listed as written but not on disk: " + f.Output);
        else if (onDisk != f.BytesWritten)
            tally.Fail(run, what + ": " + std::to_string(onDisk) + " bytes on disk, " +
                           std::to_string(f.BytesWritten) + " reported");
        if (f.BytesWritten > volumeBytes)
            tally.Fail(run, what + ": " + std::to_string(f.BytesWritten) + " bytes from a volume of " +
                           std::to_string(volumeBytes) + " (" + VolumeText(s) + ")");
        if (f.BytesWritten > f.Size)
            tally.Fail(run, what + ": more bytes than its size");
        const bool flagged = f.CutShort || f.Short;
        if (f.BytesWritten < f.Size && !flagged)
            tally.Fail(run, what + ": " + std::to_string(f.BytesWritten) + " of " + std::to_string(f.Size) +
                           " bytes written and not flagged short");
        if (fat && !flagged && f.BytesWritten != f.Size)
            tally.Fail(run, what + ": a FAT file not written to its size");
        if (f.Outcome != ExtractOutcome::Written && !flagged)
            tally.Fail(run, what + ": a file kept unwritten to its end without a flag");
        if (flagged)
            ++tally.flagged;
        tally.bytes += f.BytesWritten;
    }
    tally.written += summary.Written;
    uint64_t largest = 0;
    if (RegularFilesUnder(dest, &largest) != kept)
        tally.Fail(run, "the destination holds other files than the run lists (a part file left?)");
}

// A fixture shown through seeded damage (and in some runs failing reads), each partition row
// standard-scanned and recovered.
void ImageRun(uint32_t seed, std::mt19937& rng, Sink& sink, Tally& tally, const std::string& run)
{
    const std::string image = FixturePath(kFixtures[rng() % std::size(kFixtures)]);
    auto source = std::make_unique<PatchedSource>(OpenFileSource(image));
    PatchedSource* patched = source.get();
    for (const SectorPatch& p : RandomDamage(image, seed, 1 + rng() % 12))
        patched->Patch(uint64_t {p.lba} * 512, p.bytes.data(), 512);
    if (rng() % 3 == 0) {
        const std::vector<uint32_t> all = MetadataOf(image).All();
        for (size_t i = 0, n = 1 + rng() % 3; i < n && !all.empty(); ++i)
            patched->FailSector(all[rng() % all.size()]);
    }
    ScanSession s;
    OpenAsDrive(s, std::move(source), image);
    if (rng() % 3 == 0) {
        // The advanced road: a sweep of the whole disk, then the mount of what it found.
        MemorySurface ui;
        const uint64_t end = s.DriveHandle->SizeBytes() / 512;
        s.WizardStep = 1;
        s.ScanType = 2;
        s.SelectedFsType = rng() % 2 ? kFsNtfs : kFsFat16;
        s.RangeStart = 0;
        s.RangeEnd = end;
        s.RangeLength = end;
        JobRunner runner;
        StartAdvancedSweep(s, ui, runner);
        runner.Wait();
        const auto found = s.Sweep.FoundFsList;
        const int foundStep = s.WizardStep;
        for (size_t i = 0; i < found.size() && i < 2; ++i) {
            s.WizardStep = foundStep;
            if (SelectFoundFileSystem(s, ui, found[i].TreeItem) != 1)
                continue;
            StartFoundFsMount(s, ui, runner);
            runner.Wait();
            if (s.WizardStep != foundStep + 1)
                continue;
            ++tally.mounted;
            RecoverAndCheck(s, rng, sink, tally, run);
        }
        return;
    }
    // The standard road, with the lost-partition search when the tables list nothing.
    RecordingProgress progress;
    ListPartitionRows(s, true, progress, StopToken(&s.StopRequested));
    for (int row = 0; row < s.PartitionCount && row < 4; ++row) {
        if (!SelectPartitionRange(s, row))
            continue;
        if (ScanSelectedVolume(s, progress, StopToken(&s.StopRequested)))
            continue;
        ++tally.scanned;
        RecoverAndCheck(s, rng, sink, tally, run);
    }
}

// A sound scan of one partition of each NTFS and FAT fixture, encoded as a snapshot once.
struct SnapshotSeed {
    std::string image;
    std::vector<uint8_t> bytes;
};

const std::vector<SnapshotSeed>& SnapshotSeeds()
{
    static const std::vector<SnapshotSeed> seeds = [] {
        std::vector<SnapshotSeed> v;
        for (const char* name : {"rec_fat16.img", "fat32_s1.img", "ntfs_std.img", "ntfs_attrlist.img", "fat12_floppy.img"}) {
            ScanSession s;
            const std::string image = FixturePath(name);
            OpenAsDrive(s, OpenFileSource(image), image);
            if (!s.DriveHandle)
                continue;
            ReadPartitionRows(s);
            if (s.PartitionCount < 1 || !SelectPartitionRange(s, 0))
                continue;
            RecordingProgress progress;
            if (ScanSelectedVolume(s, progress, StopToken(&s.StopRequested)))
                continue;
            SnapshotSeed seed {image, {}};
            if (EncodeSnapshot(s, seed.bytes))
                v.push_back(std::move(seed));
        }
        return v;
    }();
    return seeds;
}

// Bit flips, extreme values in aligned fields, a cut or a stretch of random bytes.
void Mutate(std::vector<uint8_t>& b, std::mt19937& rng)
{
    if (b.empty())
        return;
    static constexpr uint32_t kValues[] = {0, 0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 1, 0x8000u, 0xFFFFu, 0x800000u};
    for (size_t k = 0, n = rng() % 4 == 0 ? 2 + rng() % 5 : 1; k < n; ++k) {
        switch (rng() % 5) {
        case 0: b[rng() % b.size()] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: {
            const size_t width = size_t {1} << (rng() % 3);
            if (b.size() < width)
                break;
            const size_t at = (rng() % (b.size() / width)) * width;
            const uint32_t v = kValues[rng() % std::size(kValues)];
            for (size_t i = 0; i < width; ++i)
                b[at + i] = static_cast<uint8_t>(v >> (8 * i));
            break;
        }
        case 2: b.resize(rng() % b.size()); break;
        case 3: {
            const size_t at = rng() % b.size();
            for (size_t i = at, end = std::min(b.size(), at + 1 + rng() % 64); i < end; ++i)
                b[i] = static_cast<uint8_t>(rng());
            break;
        }
        default: b[rng() % b.size()] = static_cast<uint8_t>(rng()); break;
        }
        if (b.empty())
            return;
    }
}

// A damaged snapshot loaded over its drive (as with --force: the origin is not asked for) and
// recovered.
void SnapshotRun(std::mt19937& rng, Sink& sink, Tally& tally, const std::string& run)
{
    const auto& seeds = SnapshotSeeds();
    if (seeds.empty()) {
        tally.Fail(run, "no snapshot could be made of the fixtures");
        return;
    }
    const SnapshotSeed& seed = seeds[rng() % seeds.size()];
    std::vector<uint8_t> bytes = seed.bytes;
    Mutate(bytes, rng);
    SnapshotContents contents;
    if (DecodeSnapshot(bytes.data(), bytes.size(), contents).status != SnapshotStatus::Ok)
        return;
    ScanSession s;
    OpenAsDrive(s, OpenFileSource(seed.image), seed.image);
    s.ScanType = 1;
    s.WizardStep = 1;
    ApplySnapshot(s, std::move(contents));
    MemorySurface ui;
    ShowLoadedSnapshot(s, ui);
    if (s.WizardStep != 3)
        return;
    ++tally.loaded;
    RecoverAndCheck(s, rng, sink, tally, run);
}

std::string Pick(std::mt19937& rng, std::initializer_list<const char*> list)
{
    return *(list.begin() + rng() % list.size());
}

std::string Number(std::mt19937& rng, uint64_t sectors)
{
    switch (rng() % 6) {
    case 0: return "0";
    case 1: return "4294967295";
    case 2: return "18446744073709551615";
    case 3: return std::to_string(sectors);
    case 4: return std::to_string(sectors > 4096 ? sectors - rng() % 4096 : rng() % 4096);
    default: return std::to_string(rng() % (sectors + 1));
    }
}

// The command lines run one at a time: the command line's state (its progress line, its signal
// handlers) is the process's.
std::mutex g_cliMutex;

int RunCommandLine(const std::vector<std::string>& args)
{
    std::vector<std::string> argv {"vesker-cli"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const int out = ::dup(1), err = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const int rc = cli::RunCli(static_cast<int>(raw.size() - 1), raw.data());
    std::fflush(stdout);
    std::fflush(stderr);
    std::cout.flush();
    std::cerr.flush();
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    ::close(null);
    return rc;
}

// A command line with odd numbers, paths and patterns over a fixture or a damaged copy of one;
// recover's report is read back for the same properties.
void CommandRun(uint32_t seed, std::mt19937& rng, Sink& sink, Tally& tally, const std::string& run)
{
    std::string image = FixturePath(kFixtures[rng() % std::size(kFixtures)]);
    const uint64_t sectors = fs::file_size(image) / 512;
    const uint64_t imageBytes = sectors * 512;
    if (rng() % 2 == 0 && imageBytes <= (64u << 20)) {
        // A damaged copy in memory: copied sparse data, then the seeded sectors written over it.
        const std::string copy = sink.File("damaged.img");
        std::error_code ec;
        fs::remove(copy, ec);
        if (!fs::copy_file(image, copy, ec)) {
            tally.Fail(run, "cannot copy " + image + ": " + ec.message());
            return;
        }
        fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, ec);
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CLOEXEC);
        for (const SectorPatch& p : RandomDamage(image, seed, 1 + rng() % 12))
            (void)!::pwrite(fd, p.bytes.data(), 512, static_cast<off_t>(p.lba) * 512);
        ::close(fd);
        image = copy;
    }
    const std::string to = sink.Fresh() + "/out";
    const std::string row = rng() % 8 == 0 ? Pick(rng, {"0", "5", "-1", "4294967297", "x"}) : "1";
    const std::string fsName = Pick(rng, {"FAT16", "FAT32", "NTFS", "ntfs", "XFS"});
    std::vector<std::string> args;
    if (rng() % 2)
        args.push_back(rng() % 2 ? "--json" : "--jsonl");
    switch (rng() % 9) {
    case 0: args.insert(args.end(), {"partitions", image}); break;
    case 1:
        args.insert(args.end(), {"scan", image, "--partition", row, "--depth", std::to_string(rng() % 4)});
        if (rng() % 2)
            args.insert(args.end(), {"--path", Pick(rng, {"/", "Docs", "a/b/c", "..", "/../..", "\x1b[2J"})});
        if (rng() % 3 == 0)
            args.insert(args.end(), {"--format", Pick(rng, {"body", "csv", "json", "table"})});
        break;
    case 2: {
        const std::string start = Number(rng, sectors);
        const uint64_t from = std::strtoull(start.c_str(), nullptr, 10);
        // Sweeps read every sector of their range: kept short unless the range is clamped.
        const std::string end = rng() % 2 ? std::to_string(from + 1 + rng() % 8192) : Number(rng, sectors);
        args.insert(args.end(), {"sweep", image, "--fs", fsName, "--start", start, "--end", end});
        break;
    }
    case 3:
        args.insert(args.end(), {"find", image, "--partition", row,
                                 Pick(rng, {"*", "?", "*.TXT", "**??*", "[", "readme", ""})});
        break;
    case 4:
        args.insert(args.end(),
                    {"ls", image, "--partition", row, Pick(rng, {"", "/", "Docs", "Docs/Sub", "nothing/here"})});
        break;
    case 5:
        args.insert(args.end(), {"recover", image, "--partition", row, "--dry-run", "--to", to, "--all"});
        break;
    case 6:
        args.insert(args.end(), {"scan", image, Pick(rng, {"--bogus", "--partition", "--depth=-4", "--snapshot"})});
        break;
    default:
        args.insert(args.end(), {"recover", image, "--partition", row, "--to", to, "--all"});
        break;
    }
    const int rc = RunCommandLine(args);
    if (rc != 0 && rc != 1 && rc != 2 && rc != 3 && rc != 4) {
        std::string line;
        for (const std::string& a : args)
            line += " " + a;
        tally.Fail(run, "exit status " + std::to_string(rc) + " from" + line);
    }
    if (!fs::exists(to))
        return;
    uint64_t largest = 0;
    RegularFilesUnder(to, &largest);
    if (largest > imageBytes)
        tally.Fail(run, "recover wrote a file of " + std::to_string(largest) + " bytes from a drive of " +
                       std::to_string(imageBytes));
    std::ifstream in(to + "/recovery-report.json");
    if (!in)
        return;
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        tally.Fail(run, std::string("recovery-report.json is no JSON: ") + e.what());
        return;
    }
    for (const auto& f : doc["files"]) {
        if (f["outcome"] != "written" && f["outcome"] != "incomplete")
            continue;
        const uint64_t size = f["size"].get<uint64_t>(), written = f["bytes_written"].get<uint64_t>();
        const bool flagged = f.value("short", false) || f.value("cut_short", false);
        if (written < size && !flagged)
            tally.Fail(run, f["path"].get<std::string>() + ": " + std::to_string(written) + " of " +
                           std::to_string(size) + " bytes written and not flagged short");
        ++tally.written;
        tally.bytes += written;
    }
}

TEST(MutationCampaign, SeededRunsEndWriteInsideTheVolumeAndFlagEveryShortFile)
{
    const size_t runs = EnvNumber("VESKER_CAMPAIGN_RUNS", 400);
    const uint32_t first = static_cast<uint32_t>(EnvNumber("VESKER_CAMPAIGN_FIRST", 1));
    for (const char* f : kFixtures)
        ASSERT_FALSE(MetadataOf(FixturePath(f)).All().empty()) << "no structures found in " << f;
    ASSERT_FALSE(SnapshotSeeds().empty());
    const unsigned workers = std::min<unsigned>(UsableCores(), 4);
    Watch watch(workers);
    Tally tally;
    std::atomic<size_t> next {0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            Sink sink;
            if (!sink.Ok()) {
                tally.Fail("worker", "no folder for the recoveries");
                return;
            }
            for (size_t i; (i = next++) < runs;) {
                const uint32_t seed = first + static_cast<uint32_t>(i);
                std::mt19937 rng(seed);
                const unsigned kind = rng() % 20;
                const std::string run = "seed " + std::to_string(seed);
                watch.Arm(w, run);
                if (kind < 13) {
                    ++tally.images;
                    ImageRun(seed, rng, sink, tally, run + " (damaged image)");
                } else if (kind < 17) {
                    ++tally.snapshots;
                    SnapshotRun(rng, sink, tally, run + " (damaged snapshot)");
                } else {
                    ++tally.commands;
                    std::lock_guard<std::mutex> lock(g_cliMutex);
                    CommandRun(seed, rng, sink, tally, run + " (command line)");
                }
                watch.Disarm(w);
                ++tally.runs;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const std::string& f : tally.failures)
        ADD_FAILURE() << f;
    EXPECT_EQ(tally.runs.load(), runs);
    std::printf("campaign: %llu runs (%llu damaged images, %llu damaged snapshots, %llu command lines) from seed %u "
                "in %.1f s on %u thread(s): %llu volumes scanned, %llu found by sweeps mounted, %llu snapshots loaded, %llu files written (%llu MiB, %llu flagged short "
                "or cut); %s\n",
                static_cast<unsigned long long>(tally.runs.load()), static_cast<unsigned long long>(tally.images.load()),
                static_cast<unsigned long long>(tally.snapshots.load()),
                static_cast<unsigned long long>(tally.commands.load()), first, seconds, workers,
                static_cast<unsigned long long>(tally.scanned.load()),
                static_cast<unsigned long long>(tally.mounted.load()),
                static_cast<unsigned long long>(tally.loaded.load()),
                static_cast<unsigned long long>(tally.written.load()),
                static_cast<unsigned long long>(tally.bytes.load() >> 20),
                static_cast<unsigned long long>(tally.flagged.load()),
                tally.failures.empty() ? "no crash, no hang, nothing beyond a volume's size, no unflagged short file"
                                       : "FAILURES above");
    std::fflush(stdout);
}

} // namespace
} // namespace vesker::test::torture
