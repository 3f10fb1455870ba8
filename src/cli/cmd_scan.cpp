/*
 * Registers the scan subcommand and prints what it reads. The parser fills one shared argument
 * block; the callback then opens the drive and either loads a snapshot or lists the partitions,
 * selects one and scans it. Both roads end in the same printer, which saves a snapshot if asked,
 * checks the folder scope and writes the chosen format. The interrupt guard and the stop token
 * share the session's StopRequested flag, and the callback turns an interrupt into JobStopped or
 * an early exit. The outcome is left in rc as the exit code.
 */
#include <iostream>

#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/timeline.h"
#include "cli/volume_source.h"
#include "scan/standard_scan.h"
#include "snapshot/snapshot_file.h"
#include "tools/engine_session.h"
#include "volume/volume_range.h"

namespace vesker::cli {

namespace {

// The arguments the printers need; Args holds one, so the parser writes straight into it.
struct ScanOutput {
    std::string saveSnapshot;
    EntryScope scope;
    std::string format = "table"; // table, json, body, csv
};

// The volume's entries, after saving them as a snapshot when asked.
void PrintScanResult(EngineSession& session, const GlobalOptions& opts, const ScanOutput& output, int& rc)
{
    ProgressLine::Get().Finish();
    // A stopped scan lists what it read, but a snapshot of it would pass for the whole volume.
    const bool stopped = session.JobStopped.load();
    // Saving comes before listing, so a failed save ends the command with its own code and no
    // listing.
    if (!output.saveSnapshot.empty() && !stopped) {
        if (const int saved = SaveSnapshotOrReport(session, output.saveSnapshot); saved != kExitDone) {
            rc = saved;
            return;
        }
    }
    // An empty folder passes at once; otherwise an entry must match the whole path and be a
    // folder, so the path of a file is refused. A snapshot saved above stays on disk even when
    // this check fails.
    if (!HasFolder(session, output.scope.folder)) {
        Error("no folder " + output.scope.folder + " in the volume");
        rc = kExitLosses;
        return;
    }
    // The writers below use C stdio, so text still held in cout has to go out first to keep its
    // place.
    std::cout.flush();
    // body and csv are tested before opts.json, so --json with --format csv still writes csv.
    if (output.format == "body")
        WriteTimeline(stdout, session, output.scope, TimelineFormat::Body);
    else if (output.format == "csv")
        WriteTimeline(stdout, session, output.scope, TimelineFormat::Csv);
    else if (opts.json || output.format == "json")
        WriteVolumeJson(stdout, session, output.scope, opts.jsonl);
    else
        WriteVolumeTable(stdout, session, output.scope, opts.bytes);
    std::fflush(stdout);
    // A complete listing still ends with kExitLosses when some metadata was unreadable. Reading
    // the first MFT record from its mirror prints a message but does not by itself change the
    // code.
    rc = ReportUnreadableMetadata(session) != 0 ? kExitLosses : kExitDone;
    // An interrupt replaces the code chosen just above.
    if (stopped)
        rc = ReportInterrupted(std::string("the scan was stopped before its end; the listing is incomplete") +
                               (output.saveSnapshot.empty() ? "" : "; no snapshot was saved"));
}

// A scan stopped before it found the volume: nothing to list; with --json a document that says so.
void PrintStoppedEarly(const GlobalOptions& opts, const ScanOutput& output, int& rc)
{
    ProgressLine::Get().Finish();
    if (opts.json || output.format == "json")
        EmitJson(opts, {{"stopped", true}}, nullptr);
    rc = ReportInterrupted(std::string("the scan was stopped before the volume was read; nothing was listed") +
                           (output.saveSnapshot.empty() ? "" : "; no snapshot was saved"));
}

} // namespace

// The standard scan of one listed partition, through the engines alone: the partition rows as the
// wizard lists them, the volume's parameters and every folder and file.
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("scan",
                                   "Standard scan of a partition: every folder and file of the volume, "
                                   "deleted ones included");
    struct Args {
        std::string drive;
        int partition = 0;
        std::string snapshot;
        ScanOutput output;
        bool force = false;
    };
    // The options refer to these fields and the callback runs after this function has returned, so
    // the callback's shared copy keeps them alive. opts and rc are captured by reference and must
    // outlive the parsing.
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    auto* partition =
        cmd->add_option("--partition", args->partition, "Row of the partition list, from 1 (see 'partitions')");
    auto* snapshot =
        cmd->add_option("--snapshot", args->snapshot,
                        "Load this recovery snapshot instead of scanning; its entries are read from DRIVE");
    // The parser refuses both options together, so the callback only has to catch neither being
    // given.
    partition->excludes(snapshot);
    cmd->add_flag("--force", args->force, "Load the snapshot even when it was taken from another drive");
    cmd->add_option("--save-snapshot", args->output.saveSnapshot,
                    "Save the result as a recovery snapshot (\".QSVX\" is added when missing)");
    cmd->add_option("--path", args->output.scope.folder,
                    "List only what lies below this folder (with --depth 1 unless given)");
    // The option pointer is kept because 0 is both the default and a valid request: --path a alone
    // lists one level, while --path a --depth 0 lists all of them.
    auto* depth = cmd->add_option("--depth", args->output.scope.depth,
                                  "Levels below the folder (or the root) to list; 0: all (default)")
                      ->check(CLI::Range(0, 1 << 20));
    cmd->add_option("--format", args->output.format,
                    "table, json, body (The Sleuth Kit's mactime body file) or csv (the body file's fields)")
        ->check(CLI::IsMember({"table", "json", "body", "csv"}));
    cmd->callback([&opts, &rc, args, partition, depth]() {
        if (args->snapshot.empty() && partition->count() == 0) {
            Error("scan needs --partition N or --snapshot FILE");
            rc = kExitUsage;
            return;
        }
        // The scope is compared byte for byte with entry paths, which join names with '/' and have
        // none in front, so the typed form is normalised before any use.
        args->output.scope.folder = NormalVolumePath(args->output.scope.folder);
        if (!args->output.scope.folder.empty() && depth->count() == 0)
            args->output.scope.depth = 1;
        EngineSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        if (!OpenDriveOrReport(session, args->drive)) {
            rc = kExitSource;
            return;
        }
        // Type 2 would make the NTFS listing take its files from the sweep's list instead of the
        // standard scan's.
        session.ScanType = 1;
        // Declared after session, so it is destroyed first and its pointer into the session stays
        // valid.
        InterruptStop interrupt(&session.StopRequested, nullptr);
        if (!args->snapshot.empty()) {
            if (const int loaded = LoadSnapshotOrReport(session, args->snapshot, args->force); loaded != kExitDone) {
                rc = loaded;
                return;
            }
            PrintScanResult(session, opts, args->output, rc);
            return;
        }
        CliProgress progress(opts);
        ProgressLine::Get().Phase("reading the partition tables", 0, 0.05);
        const StopToken stop(&session.StopRequested);
        const EngineError listed = ListPartitionRows(session, true, progress, stop);
        // This error is only reported; the run goes on with the rows that were listed.
        if (listed.Kind == ErrorKind::Limit)
            Error(listed.Message);
        const int count = session.PartitionCount;
        // Tested before the count, so a listing cut short is not reported as a drive without
        // partitions.
        if (InterruptStop::Requested()) {
            PrintStoppedEarly(opts, args->output, rc);
            return;
        }
        if (count == 0) {
            Error("no partition found on " + args->drive);
            rc = kExitLosses;
            return;
        }
        // With 3 rows listed, 0 and 4 are refused and 3 selects index 2.
        if (args->partition < 1 || args->partition > count) {
            Error("no partition " + std::to_string(args->partition) + " on " + args->drive + " (it lists " +
                  std::to_string(count) + ")");
            rc = kExitUsage;
            return;
        }
        SelectPartitionRange(session, args->partition - 1);
        ProgressLine::Get().Phase("scanning", 0.05, 1.0);
        const EngineError scanned = ScanSelectedVolume(session, progress, stop);
        progress.Finish();
        if (InterruptStop::Requested()) {
            // An interrupted scan that also failed has no volume to list. Without an error there
            // are entries to show, and JobStopped makes the printer skip the snapshot and mark the
            // result incomplete.
            if (scanned) {
                PrintStoppedEarly(opts, args->output, rc);
                return;
            }
            session.JobStopped = true;
        }
        if (scanned) {
            Error(scanned.Message);
            rc = kExitLosses;
            return;
        }
        PrintScanResult(session, opts, args->output, rc);
    });
}

} // namespace vesker::cli
