// vesker-cli recover: the same run as Recover Selected / Recover All, from a standard scan of
// one partition, from a file system found by an advanced sweep, or from a snapshot, with the policies given as options and the run's summary
// printed (or one JSON document with --json).
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <unordered_map>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/selection.h"
#include "app/snapshot_commands.h"
#include "cli/entry_listing.h"
#include "app/surface_questions.h"
#include "cli/advanced_road.h"
#include "cli/cli_common.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/recover_report.h"
#include "cli/volume_source.h"
#include "app/snapshot_view.h"
#include "recovery/recovery_run.h"
#include "tools/file_filters.h"
#include "tools/settings_choice.h"

namespace vesker::cli {

namespace {

// The options as parsed, with the values used when one is not given. The choices kept as strings
// are limited by the checks in RegisterRecoverCommand, so RunRecover compares them without
// handling unknown words. endGiven is set by the callback, since an end of 0 alone cannot show
// whether --end was given.
struct RecoverArgs {
    std::string drive;
    int partition = 0;
    std::string snapshot;
    bool force = false;
    bool sweep = false;
    std::string fs;
    uint64_t start = 0, end = 0;
    bool endGiven = false;
    int mount = 0;
    std::string to;
    bool all = false;
    std::vector<std::string> paths;
    std::vector<std::string> filters;
    std::string deleted = "include";
    std::string duplicates = "rename";
    std::string fragments = "skip-allocated";
    int retries = 3;
    bool stopOnError = false;
    std::vector<uint64_t> ids;
    bool dryRun = false;
    std::string hash; // md5, sha1 or sha256
    bool systemFiles = false;
    std::string streams = "all";
};

// The Saving dialog of a terminal: the current file's name as the status, its progress as the bar.
class CliSavingView : public SavingView {
public:
    // Keeps a reference to the surface, which must outlive the view; files is the number of files
    // planned and the full length of the bar.
    CliSavingView(CliSurface& surface, size_t files) : surface_(surface), files_(files) {}
    void SetSavingText(SavingText which, const std::string& text) override
    {
        // The run hands its count over as text. Text that is no number reads as 0, and a negative
        // one is raised to 0 before the cast, which would turn -1 into a huge count. Other kinds
        // of text are dropped.
        if (which == SavingText::Name)
            surface_.SetControlText(kIdStatusLine, text);
        else if (which == SavingText::Total)
            ProgressLine::Get().Count(static_cast<uint64_t>(std::max(0LL, std::strtoll(text.c_str(), nullptr, 10))),
                                      files_, "files");
    }
    void SetSavingProgress(int) override
    {
        // Within a file; the bar counts files. The run clears Stop when it starts: a signal that
        // came before is made to count.
        InterruptStop::Reassert();
    }

private:
    CliSurface& surface_;
    size_t files_;
};

// The standard scan of partition row (from 1), as the wizard runs it from the partition step.
bool ScanPartition(ScanSession& session, CliSurface& surface, int row, std::string* error)
{
    // Falls back on the lost-partition search as the partitions command does, so a row number
    // printed there means the same partition here.
    const int count = ListPartitions(session, surface, true);
    if (row < 1 || row > count) {
        *error = "no partition " + std::to_string(row) + " (the drive lists " + std::to_string(count) + ")";
        return false;
    }
    session.ScanType = 1;
    // Rows count from 1 for the user and from 0 in the session: row 1 selects index 0. The range
    // check above keeps the index from going negative or past the list.
    SelectPartition(session, surface, row - 1);
    JobRunner runner;
    StartStandardScan(session, surface, runner);
    // The scan is a job of the local runner, so it has to end before its result is read and before
    // the runner goes out of scope.
    runner.Wait();
    // The scan returns no status; its success is read from the step it left the wizard on. A
    // stopped scan can end here too, which is why the caller checks for an interruption before
    // choosing the exit status.
    if (session.WizardStep != 3) {
        *error = "the standard scan of partition " + std::to_string(row) + " found no volume";
        return false;
    }
    return true;
}

// Volume paths ("Docs/report.doc", "Docs") to the entries they name; every entry of that path
// counts (a deleted and a live entry may share one).
bool SelectPaths(const ScanSession& session, const std::vector<std::string>& wanted, RecoverySelection& sel,
                 std::string* error)
{
    // The plan serves only as a list of the volume's files with their folders; nothing is
    // recovered from it.
    const RecoveryPlan all = PlanRecoverAll(session, true); // a metafile named is a metafile wanted
    std::unordered_map<std::string, std::vector<size_t>> files;
    // Index counts within the list that Source names, so the name must be looked up in that same
    // list.
    for (const RecoveryFileItem& f : all.Files) {
        const std::string folder = FolderVolumePath(all, f.Folder);
        std::string name = f.Source == RecoverySource::FatFile ? session.Fat.FatFileList[f.Index].Name.str()
            : f.Source == RecoverySource::NtfsFile             ? session.Ntfs.NtfsFileList[f.Index].Name.str()
                                                               : session.Sweep.SweepFiles[f.Index].Name;
        // A file in a folder is keyed as "Docs/report.doc" and one in the root by its name alone.
        // Files with equal paths gather under one key.
        files[Latin1ToUtf8(folder.empty() ? name : folder + "/" + name)].push_back(f.Index);
    }
    // Folder paths from the folder lists, following parents up to the root.
    const bool fat = IsFatFamily(session.Volume.FsType);
    const size_t folderCount = fat ? session.Fat.FatFolderList.size() : session.Ntfs.NtfsFolderList.size();
    std::unordered_map<uint32_t, size_t> byKey;
    // key and parent must speak of the same numbers, since parents are looked up by key: clusters
    // on FAT, record numbers on NTFS.
    auto key = [&](size_t i) {
        return fat ? FatFolderKey(session.Fat.FatFolderList[i]) : session.Ntfs.NtfsFolderList[i].RecordNumber;
    };
    auto parent = [&](size_t i) {
        return fat ? session.Fat.FatFolderList[i].ParentCluster : session.Ntfs.NtfsFolderList[i].ParentNumber;
    };
    auto name = [&](size_t i) -> std::string {
        return fat ? session.Fat.FatFolderList[i].Name.str() : session.Ntfs.NtfsFolderList[i].Name.str();
    };
    // When two folders share a key the first one keeps it, so paths that climb through that key go
    // by the first folder's name. The second still gets a path of its own below.
    for (size_t i = 0; i < folderCount; ++i)
        byKey.try_emplace(key(i), i);
    // The parent value that marks a folder as lying in the root; on NTFS the root directory is
    // record 5.
    const uint32_t rootKey = fat ? 0u : 5u;
    std::unordered_map<std::string, std::vector<size_t>> folders;
    for (size_t i = 0; i < folderCount; ++i) {
        std::string path = name(i);
        size_t cur = i;
        bool reached = false;
        // Climbs one parent per round. For Sub inside Docs, the path starts as "Sub", the first
        // round makes it "Docs/Sub", and the second finds that Docs lies in the root. The bound
        // ends the climb when damaged parents form a loop, as with two folders that name each
        // other; reached then stays false.
        for (size_t depth = 0; depth <= folderCount; ++depth) {
            if (parent(cur) == rootKey) {
                reached = true;
                break;
            }
            auto it = byKey.find(parent(cur));
            if (it == byKey.end())
                break;
            cur = it->second;
            path = name(cur) + "/" + path;
        }
        // A folder whose chain breaks or loops has no path from the root and cannot be chosen by
        // one.
        if (reached)
            folders[Latin1ToUtf8(path)].push_back(i);
    }
    for (std::string p : wanted) {
        // Slashes at either end are dropped, so "/Docs/" finds "Docs". The rest must match
        // exactly, case included.
        while (!p.empty() && p.front() == '/')
            p.erase(p.begin());
        while (!p.empty() && p.back() == '/')
            p.pop_back();
        auto fi = files.find(p);
        auto di = folders.find(p);
        // A path may name a file and a folder at once, and then both are taken. Only a path that
        // names neither is an error.
        if (fi == files.end() && di == folders.end()) {
            *error = "no file or folder " + p + " in the volume";
            // Paths handled before this one have already been added to sel, so a caller must not
            // use it after a failure.
            return false;
        }
        if (fi != files.end())
            sel.Files.insert(sel.Files.end(), fi->second.begin(), fi->second.end());
        if (di != folders.end())
            sel.Folders.insert(sel.Folders.end(), di->second.begin(), di->second.end());
    }
    return true;
}

// Each written file's digest under the algorithm's name.
void AddHashes(nlohmann::json& doc, const std::string& algorithm)
{
    // Each digest is taken from the output file on disk, so this must run after the recovery.
    // Files refused, failed or incomplete get no digest key at all.
    for (auto& f : doc["files"])
        if (f["outcome"] == "written" && !f["output"].get<std::string>().empty())
            f[algorithm] = HashFile(f["output"].get<std::string>(), algorithm);
}

// These words go into the JSON, and AddHashes looks for "written", so changing one changes both.
// The switch has no default, which lets a compiler warn when an outcome is added.
const char* OutcomeName(ExtractOutcome o)
{
    switch (o) {
    case ExtractOutcome::Written: return "written";
    case ExtractOutcome::Refused: return "refused";
    case ExtractOutcome::Failed: return "failed";
    case ExtractOutcome::Incomplete: return "incomplete";
    case ExtractOutcome::NotStarted: break;
    }
    return "not_written";
}

// Runs in an order that puts cheap failures first: settings and filters, the drive, the
// destination, then the scan or snapshot, the selection and the writing. Returns the exit status;
// nothing is written to the destination by the steps here until the dry-run check has been passed.
int RunRecover(const RecoverArgs& a, const GlobalOptions& opts)
{
    ScanSession session;
    session.FatTimeZone = opts.fatZone;
    session.Settings.OemCodePage = opts.codePage;
    // Nobody is there to be asked, so yes/no questions get one fixed answer: 2 with
    // --stop-on-error, otherwise 1.
    CliSurface surface(opts, a.stopOnError ? 2 : 1);
    // The settings as the Recovery Settings dialog takes them: a row of each list, a radio of
    // each group, over the values every run starts with.
    SetSettingsStartValues(session.Settings, false);
    RecoverySettingsChoice choice = ChoiceFromSettings(session.Settings);
    // The list's rows count from 0, so 3 tries are row 2; the option's range of 1 to 10 keeps the
    // row within 0 to 9.
    choice.RetriesIndex = a.retries - 1;
    // Each word sets one radio of its group, and because the parser admits no other words, exactly
    // one is true.
    choice.Duplicate = {a.duplicates == "rename", a.duplicates == "overwrite", a.duplicates == "skip"};
    choice.Deleted = {a.deleted == "include", a.deleted == "only", a.deleted == "exclude"};
    ApplySettingsChoice(session.Settings, choice);
    // Set straight on the session after the choice has been applied, so that applying it cannot
    // overwrite them.
    session.Settings.SystemFiles = a.systemFiles;
    session.Settings.Streams = a.streams == "all";
    session.Settings.Fragments = a.fragments == "contiguous" ? DeletedFragments::Contiguous : DeletedFragments::Skip;
    for (const std::string& f : a.filters) {
        // A pattern given twice is accepted, as the list already holds it; any other result ends
        // the run before the drive is opened.
        const FilterAddResult r = AddFilterPattern(session.FileFilterList, f);
        if (r != FilterAddResult::Added && r != FilterAddResult::Exists) {
            std::string text = FilterAddMessage(r);
            // Trims the spaces around the message. For a message of spaces alone the first erase
            // empties it, and in the second npos + 1 wraps to 0, which is still a valid position.
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            std::cerr << "vesker-cli: --filter " << f << ": " << text << "\n";
            return 2;
        }
    }
    if (!OpenDriveOrReport(session, a.drive))
        return kExitSource;
    // The destination is checked before the scan, so that an unusable one costs no time.
    std::string error = CheckDestinationForSession(session, a.to);
    if (!error.empty()) {
        Error(error);
        return kExitDestination;
    }
    // Two flags are handed over because the scan and the recovery run each watch their own.
    InterruptStop interrupt(&session.StopRequested, &session.Recovery.stopRequested);
    // The scan or load takes the first 30 percent of the progress line and the writing the rest.
    ProgressLine::Get().Phase(a.snapshot.empty() ? "scanning" : "loading the snapshot", 0, 0.3);
    if (!a.snapshot.empty()) {
        // The loader has already reported its failure, so only the status is passed on.
        if (const int loaded = LoadSnapshotOrReport(session, a.snapshot, a.force); loaded != kExitDone)
            return loaded;
        ShowLoadedSnapshot(session, surface);
    } else if (a.sweep) {
        const int usage = RunAdvancedSweep(session, surface, {a.fs, a.start, a.end, a.endGiven}, &error);
        // The mount is tried only when the sweep returned 0. On failure an interruption decides
        // the status first, then the sweep's own status, and a failed mount gives 1.
        if (usage != 0 || !MountFoundFileSystem(session, surface, a.mount, &error)) {
            surface.FinishProgress();
            Error(error);
            return InterruptStop::Requested() ? kExitInterrupted : usage != 0 ? usage : 1;
        }
    } else if (!ScanPartition(session, surface, a.partition, &error)) {
        surface.FinishProgress();
        Error(error);
        return InterruptStop::Requested() ? kExitInterrupted : 1; // a stopped scan finds nothing
    }
    surface.FinishProgress();
    // A scan stopped late can still yield a volume, so a signal is looked for again here, before
    // anything is planned or written.
    if (InterruptStop::Requested()) {
        std::cerr << "vesker-cli: interrupted before the recovery began; nothing was written\n";
        return kExitInterrupted;
    }

    RecoveryPlan plan;
    if (a.all) {
        plan = PlanRecoverAll(session);
    } else {
        RecoverySelection sel;
        // Ids and paths fill the same selection, so one command may mix them. A failure in either
        // ends the run, and the partly filled selection is dropped.
        if (const int picked = SelectIds(session, a.ids, sel, &error); picked != kExitDone) {
            Error(error);
            return picked;
        }
        if (!SelectPaths(session, a.paths, sel, &error)) {
            Error(error);
            return 1;
        }
        plan = PlanRecoverSelection(session, sel);
    }

    // Comes before the folder is made, so a dry run does not leave an empty destination behind.
    if (a.dryRun)
        return PrintDryRun(session, plan, a.to, opts);
    std::error_code ec;
    // A folder that already exists leaves ec clear, so recovering again into the same place is not
    // an error.
    std::filesystem::create_directories(a.to, ec);
    if (ec) {
        Error("cannot make " + a.to + ": " + ec.message());
        return kExitDestination;
    }
    session.MenuState = 3;
    ProgressLine::Get().Phase("writing", 0.3, 1.0);
    CliSavingView view(surface, plan.Files.size());
    SurfaceQuestions questions(session, surface);
    const RecoverySummary summary = RunRecovery(session, questions, &view, a.to, plan);
    ProgressLine::Get().Finish();
    // An error of the whole run ends here without a summary. Errors of single files are only
    // printed and remembered below, so that the report and the summary still come out.
    if (!summary.Error.empty()) {
        Error(summary.Error);
        return kExitDestination;
    }
    bool writeFailed = false;
    for (const RecoveredFile& f : summary.Files)
        if (!f.Error.empty()) {
            writeFailed = true;
            Error(Latin1ToUtf8(RecoveredVolumePath(plan, f)) + ": " + f.Error);
        }
    // The document is also needed without --json when hashes are asked for, because the report
    // files are made from it.
    if (opts.json || !a.hash.empty()) {
        nlohmann::json files = nlohmann::json::array();
        for (const RecoveredFile& f : summary.Files)
            files.push_back({{"path", Latin1ToUtf8(RecoveredVolumePath(plan, f))},
                             {"output", f.Output},
                             {"size", f.Size},
                             {"bytes_written", f.BytesWritten},
                             {"outcome", OutcomeName(f.Outcome)},
                             {"error", f.Error.empty() ? nlohmann::json(nullptr) : nlohmann::json(f.Error)},
                             {"unreadable_sectors", f.UnreadableSectors},
                             {"cut_short", f.CutShort},
                             {"reconstructed", f.Reconstructed},
                             {"past_volume_end", f.PastVolume},
                             {"compressed", f.Compressed},
                             {"encrypted", f.Encrypted},
                             {"damaged", f.Damaged},
                             {"damaged_units", f.DamagedUnits},
                             {"stream", f.Stream},
                             {"short", f.Short}});
        nlohmann::json doc = {{"written", summary.Written},
                              {"refused", summary.Refused},
                              {"failed", summary.Failed},
                              {"empty", summary.Empty},
                              {"with_unreadable", summary.WithUnreadable},
                              {"reconstructed", summary.Reconstructed},
                              {"past_volume_end", summary.PastVolume},
                              {"short", summary.Short},
                              {"compressed", summary.Compressed},
                              {"encrypted", summary.Encrypted},
                              {"damaged", summary.Damaged},
                              {"streams", summary.Streams},
                              {"cut_short", summary.CutShort},
                              {"not_reached", summary.NotReached},
                              {"stopped", summary.Stopped},
                              {"files", files}};
        // The digests and the format number go in before the report is written, and the report
        // before the document is moved into EmitJson. A report that cannot be written returns at
        // once, so no JSON or summary follows on stdout.
        if (!a.hash.empty()) {
            ProgressLine::Get().Phase("hashing", 1.0, 1.0);
            AddHashes(doc, a.hash);
            ProgressLine::Get().Finish();
            doc["format"] = kJsonFormat;
            if (const int written = WriteRecoveryReport(a.to, doc, a.hash); written != kExitDone)
                return written;
        }
        if (opts.json)
            EmitJson(opts, std::move(doc), "files");
        else
            std::cout << TerminalText(RecoverySummaryText(summary, plan), true) << "\n";
    } else {
        std::cout << TerminalText(RecoverySummaryText(summary, plan), true) << "\n";
    }
    // A file shorter than its size, or a listing that missed what unreadable metadata held, is
    // not a complete recovery.
    const bool listingIncomplete = ReportUnreadableMetadata(session) != 0;
    // The most telling status wins: interrupted, then a write failure, then losses. A run with one
    // write error and two short files therefore returns kExitDestination, not 1.
    if (InterruptStop::Requested())
        return kExitInterrupted;
    if (writeFailed)
        return kExitDestination;
    // An empty plan counts as a loss, so a selection or volume without files does not pass for a
    // successful recovery.
    if (summary.Failed > 0 || summary.Short > 0 || summary.Stopped || plan.Files.empty() || listingIncomplete)
        return 1;
    return 0;
}

} // namespace

void RegisterRecoverCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("recover", "Copy files of a FAT16, FAT32 or NTFS volume to a folder");
    auto a = std::make_shared<RecoverArgs>();
    cmd->add_option("DRIVE", a->drive, "Disk image or block device")->required();
    // The pointers are kept for the excludes calls, which make the parser refuse options that
    // contradict each other.
    auto* partition = cmd->add_option("--partition", a->partition, "Partition row, as 'partitions' lists it");
    auto* snapshot = cmd->add_option("--snapshot", a->snapshot, "Take the entries from a recovery snapshot");
    cmd->add_flag("--force", a->force, "Load a snapshot even when it was taken from another drive");
    auto* sweep = cmd->add_flag("--sweep", a->sweep, "Take the volume from an advanced sweep (with --fs, --mount)");
    cmd->add_option("--fs", a->fs, "File system of the sweep: FAT16, FAT32 or NTFS");
    cmd->add_option("--start", a->start, "First sector of the sweep");
    cmd->add_option("--end", a->end, "End sector of the sweep, above the start (default: the drive's last sector)");
    cmd->add_option("--mount", a->mount, "Found file system to mount, as 'sweep' lists it");
    // Together with the next line this allows at most one source of the three. That at least one
    // is given is checked in the callback.
    partition->excludes(snapshot)->excludes(sweep);
    snapshot->excludes(sweep);
    cmd->add_option("--to", a->to, "Destination folder (made when missing)")->required();
    auto* all = cmd->add_flag("--all", a->all, "Every file of the volume");
    auto* paths = cmd->add_option("PATH", a->paths, "Files or folders of the volume, e.g. Docs/report.doc");
    // --all stands alone, barred here from paths and below from ids; paths and ids may be
    // combined.
    all->excludes(paths);
    cmd->add_option("--filter", a->filters, "Only files whose name fits PATTERN (repeatable)");
    cmd->add_option("--deleted", a->deleted, "Deleted files: include, only or exclude")
        ->check(CLI::IsMember({"include", "only", "exclude"}));
    cmd->add_option("--duplicates", a->duplicates, "When the output exists: rename, overwrite or skip")
        ->check(CLI::IsMember({"rename", "overwrite", "skip"}));
    cmd->add_option("--fragments", a->fragments,
                    "Deleted FAT files: skip-allocated (pass over clusters in use) or contiguous")
        ->check(CLI::IsMember({"skip-allocated", "contiguous"}));
    // RunRecover subtracts 1 from this to get a list row, so the lower bound has to stay at 1.
    cmd->add_option("--retries", a->retries, "Tries per bad sector (1 to 10)")->check(CLI::Range(1, 10));
    cmd->add_option("--streams", a->streams, "NTFS alternate data streams: all (as name:stream) or none")
        ->check(CLI::IsMember({"all", "none"}));
    cmd->add_flag("--system-files", a->systemFiles, "With --all, the NTFS metafiles ($MFT, $LogFile, ...) too");
    cmd->add_flag("--stop-on-error", a->stopOnError, "Stop at the first file that cannot be written");
    auto* ids = cmd->add_option("--id", a->ids, "Files or folders by their id, as scan and find print it (repeatable)");
    all->excludes(ids);
    cmd->add_flag("--dry-run", a->dryRun,
                  "Print what would be written (files, bytes, free space, names renamed) and write nothing");
    cmd->add_option("--hash", a->hash,
                    "Hash each file written (md5, sha1 or sha256): in the JSON, and in recovery-report.json and "
                    "recovery-report.csv written beside the files")
        ->check(CLI::IsMember({"md5", "sha1", "sha256"}));
    // The shared_ptr keeps the arguments alive for the callback; cmd is a plain pointer, valid as
    // long as the app that owns it.
    cmd->callback([&opts, &rc, a, cmd]() {
        // --mount is tested by whether it was given, since its default of 0 would look the same as
        // a 0 typed by the user.
        if (a->sweep && (a->fs.empty() || cmd->count("--mount") == 0)) {
            std::cerr << "vesker-cli: recover --sweep needs --fs FS and --mount K\n";
            rc = 2;
            return;
        }
        a->endGiven = cmd->count("--end") > 0;
        // Only the presence of --partition is checked; a row of 0 passes here and is refused by
        // ScanPartition, once the drive's list is known.
        if (!a->sweep && a->snapshot.empty() && cmd->count("--partition") == 0) {
            std::cerr << "vesker-cli: recover needs --partition N, --sweep or --snapshot FILE\n";
            rc = 2;
            return;
        }
        // Without this a bare command would go through the whole scan only to end with an empty
        // selection.
        if (!a->all && a->paths.empty() && a->ids.empty()) {
            std::cerr << "vesker-cli: recover needs --all, the paths or the --id of what to recover\n";
            rc = kExitUsage;
            return;
        }
        rc = RunRecover(*a, opts);
    });
}

} // namespace vesker::cli
