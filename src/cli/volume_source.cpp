/*
 * Turns the command line's choice of a volume into a loaded session, and finds entries in it by
 * path or id. The options are registered into a VolumeSourceArgs, which OpenVolumeSource later
 * reads together with the parsed command, since some checks depend on whether an option was given
 * at all. It opens the drive and then follows one of three roads: load a snapshot, sweep and mount
 * a found file system, or list the partitions and scan one. Failures are printed here and come
 * back as exit codes, so a caller only has to pass on anything other than kExitDone.
 */
#include "cli/volume_source.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/selection.h"
#include "app/snapshot_view.h"
#include "cli/advanced_road.h"
#include "cli/entry_listing.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "snapshot/snapshot_file.h"

namespace vesker::cli {

namespace {

// The system's reason a file cannot be read, or "" when it can be opened.
std::string UnreadableReason(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    // Opening a directory read-only succeeds on POSIX systems, so without this test a directory
    // would pass as readable.
    if (S_ISDIR(st.st_mode))
        return "it is a directory";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    if (st.st_size == 0)
        return "it is empty (0 bytes)";
    return "";
}

std::string Trim(std::string s)
{
    // For a string of spaces only, find_first_not_of gives npos and erase removes everything, so
    // the result is "".
    s.erase(0, s.find_first_not_of(' '));
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

void AddVolumeSourceOptions(CLI::App* cmd, VolumeSourceArgs& a)
{
    cmd->add_option("DRIVE", a.drive, "Disk image or block device")->required();
    auto* partition =
        cmd->add_option("--partition", a.partition, "Row of the partition list, from 1 (see 'partitions')");
    auto* snapshot = cmd->add_option("--snapshot", a.snapshot, "Take the entries from a recovery snapshot of DRIVE");
    auto* sweep = cmd->add_flag("--sweep", a.sweep, "Take the volume from an advanced sweep (with --fs and --mount)");
    cmd->add_option("--fs", a.fs, "File system of the sweep: FAT16, FAT32 or NTFS");
    cmd->add_option("--start", a.start, "First sector of the sweep (default 0)");
    cmd->add_option("--end", a.end, "End sector of the sweep, above the start (default: the drive's last sector)");
    cmd->add_option("--mount", a.mount, "Found file system to mount, from 1, as 'sweep' lists it");
    // CLI11 applies an exclusion in both directions, so these two lines make the parser reject any
    // pair of --partition, --snapshot and --sweep. That at least one is present is checked in
    // OpenVolumeSource.
    partition->excludes(snapshot)->excludes(sweep);
    snapshot->excludes(sweep);
}

int LoadSnapshotOrReport(SweepSession& session, const std::string& path, bool force)
{
    if (const std::string reason = UnreadableReason(path); !reason.empty()) {
        Error("cannot load the snapshot " + path + ": " + reason);
        return kExitSource;
    }
    // The callback ignores the text it is handed and answers with force, so loading never waits
    // for a person to reply.
    if (const EngineError error = LoadSnapshotFile(session, path, [force](const std::string&) { return force; })) {
        Error("cannot load the snapshot " + path + ": " + Trim(Latin1ToUtf8(error.Message)));
        return kExitSource;
    }
    return kExitDone;
}

int SaveSnapshotOrReport(const SweepSession& session, const std::string& chosenPath)
{
    // Cleared first so that a nonzero value afterwards comes from the save and not from some
    // earlier call. It is copied right after the failure, before building the message can change
    // it.
    errno = 0;
    if (const EngineError error = SaveSnapshotFile(session, chosenPath)) {
        const int err = errno;
        std::string text = "cannot save the snapshot " + SnapshotFilePath(chosenPath) + ": ";
        if (error.Kind == ErrorKind::Limit)
            text += Trim(error.Message);
        else
            text += err != 0 ? std::strerror(err) : Trim(error.Message);
        Error(text);
        // A limit is reported in the engine's own words and counts as a loss; other failures
        // prefer the system's reason and count against the destination.
        return error.Kind == ErrorKind::Limit ? kExitLosses : kExitDestination;
    }
    return kExitDone;
}

// Returns kExitDone only when the session is ready for listing. share is the part of the whole
// job's progress bar this step may fill, leaving the rest to the caller: with 0.5, a sweep runs
// from 0 to 0.4 and its mount from 0.4 to 0.5.
int OpenVolumeSource(ScanSession& session, CliSurface& surface, const VolumeSourceArgs& a, const CLI::App* cmd,
                     double share)
{
    // Counting occurrences tells an option that was given from one left at its default value.
    const bool partitionGiven = cmd->count("--partition") > 0;
    if (a.sweep && (a.fs.empty() || cmd->count("--mount") == 0)) {
        Error(cmd->get_name() + " --sweep needs --fs FS and --mount K");
        return kExitUsage;
    }
    // Both usage checks come before the drive is opened, so a wrong command line is reported
    // without touching the device.
    if (!a.sweep && a.snapshot.empty() && !partitionGiven) {
        Error(cmd->get_name() + " needs --partition N, --sweep or --snapshot FILE");
        return kExitUsage;
    }
    if (!OpenDriveOrReport(session, a.drive))
        return kExitSource;
    ProgressLine& line = ProgressLine::Get();
    std::string error;
    if (!a.snapshot.empty()) {
        session.ScanType = 1;
        session.WizardStep = 1;
        line.Phase("loading the snapshot", 0, share);
        if (const int rc = LoadSnapshotOrReport(session, a.snapshot); rc != kExitDone)
            return rc;
        ShowLoadedSnapshot(session, surface);
        return kExitDone;
    }
    // A signal (when the command has handlers for it) stops the job at hand; a volume read
    // only in part is not handed on as if whole.
    auto interrupted = [&](const char* what) {
        surface.FinishProgress();
        return ReportInterrupted(std::string("the ") + what + " was stopped before its end; nothing was listed");
    };
    if (a.sweep) {
        line.Phase("sweeping", 0, share * 0.8);
        const int usage = RunAdvancedSweep(session, surface, {a.fs, a.start, a.end, cmd->count("--end") > 0}, &error);
        if (usage != 0) {
            Error(error);
            return usage;
        }
        if (InterruptStop::Requested())
            return interrupted("sweep");
        line.Phase("mounting", share * 0.8, share);
        const bool mounted = MountFoundFileSystem(session, surface, a.mount, &error);
        // Asked before the mount's result is looked at, so a stopped mount is reported as
        // interrupted and not as a failed one.
        if (InterruptStop::Requested())
            return interrupted("mount");
        if (!mounted) {
            Error(error);
            return kExitLosses;
        }
        return kExitDone;
    }
    session.ScanType = 1;
    session.WizardStep = 1;
    line.Phase("reading the partition tables", 0, share * 0.05);
    const int count = ListPartitions(session, surface, true);
    if (InterruptStop::Requested())
        return interrupted("partition list");
    if (count == 0) {
        Error("no partition found on " + a.drive);
        return kExitLosses;
    }
    // The option counts from 1 and SelectPartition from 0: with 3 partitions listed, 1 to 3 pass
    // and become rows 0 to 2.
    if (a.partition < 1 || a.partition > count) {
        Error("no partition " + std::to_string(a.partition) + " on " + a.drive + " (it lists " + std::to_string(count) +
              ")");
        return kExitUsage;
    }
    line.Phase("scanning", share * 0.05, share);
    SelectPartition(session, surface, a.partition - 1);
    JobRunner runner;
    StartStandardScan(session, surface, runner);
    // The scan runs as a job of the runner, so its outcome can be read from the session only after
    // this wait.
    runner.Wait();
    if (InterruptStop::Requested())
        return interrupted("scan");
    // The step was set to 1 above; a scan that leaves it at anything but 3 has produced no volume
    // to list.
    if (session.WizardStep != 3) {
        Error("the standard scan of partition " + std::to_string(a.partition) + " found no volume");
        return kExitLosses;
    }
    return kExitDone;
}

} // namespace vesker::cli

namespace vesker::cli {

// Strips slashes at both ends to match the form of VolumeEntry::path: "//docs/a.txt/" becomes
// "docs/a.txt" and "/" becomes "". Slashes inside the path stay as they are.
std::string NormalVolumePath(std::string p)
{
    while (!p.empty() && p.front() == '/')
        p.erase(p.begin());
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    return p;
}

// Walks the whole volume without stopping at the first match, because several entries can carry
// the same path; they come back in walk order, and the result is empty when none matches. The
// comparison is exact, including case.
std::vector<VolumeEntry> EntriesNamed(const EngineSession& session, const std::string& path)
{
    const std::string wanted = NormalVolumePath(path);
    std::vector<VolumeEntry> out;
    ForEachEntry(session, [&](const VolumeEntry& e) {
        if (e.path == wanted)
            out.push_back(e);
    });
    return out;
}

// Can return more than one entry, as a folder and a file may share an id on FAT; the caller has to
// decide what an ambiguous id means.
std::vector<VolumeEntry> EntriesWithId(const EngineSession& session, uint64_t id)
{
    std::vector<VolumeEntry> out;
    ForEachEntry(session, [&](const VolumeEntry& e) {
        if (e.id == id)
            out.push_back(e);
    });
    return out;
}

} // namespace vesker::cli
