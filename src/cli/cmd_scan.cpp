#include <iostream>

#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "scan/standard_scan.h"
#include "snapshot/snapshot_file.h"
#include "tools/engine_session.h"
#include "volume/volume_range.h"

namespace vesker::cli {

namespace {

// The volume's entries, after saving them as a snapshot when asked.
void PrintScanResult(EngineSession& session, const GlobalOptions& opts, const std::string& saveSnapshot, int& rc)
{
    if (!saveSnapshot.empty()) {
        if (const EngineError error = SaveSnapshotFile(session, saveSnapshot)) {
            std::cerr << "vesker-cli: " << Latin1ToUtf8(error.Message) << "\n";
            rc = 1;
            return;
        }
    }
    std::cout.flush();
    if (opts.json)
        WriteVolumeJson(stdout, session);
    else
        WriteVolumeTable(stdout, session);
    std::fflush(stdout);
    rc = ReportUnreadableMetadata(session);
}

} // namespace

// The standard scan of one listed partition, through the engines alone: the partition rows as the
// wizard lists them, the volume's parameters and every folder and file.
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("scan", "Standard scan of a partition: every folder and file of the volume, "
                                           "deleted ones included");
    struct Args {
        std::string drive;
        int partition = 0;
        std::string snapshot;
        std::string saveSnapshot;
        bool force = false;
    };
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    auto* partition =
        cmd->add_option("--partition", args->partition, "Row of the partition list, from 1 (see 'partitions')");
    auto* snapshot = cmd->add_option("--snapshot", args->snapshot,
                                     "Load this recovery snapshot instead of scanning; its entries are read from DRIVE");
    partition->excludes(snapshot);
    cmd->add_flag("--force", args->force, "Load the snapshot even when it was taken from another drive");
    cmd->add_option("--save-snapshot", args->saveSnapshot,
                    "Save the result as a recovery snapshot (\".QSVX\" is added when missing)");
    cmd->callback([&opts, &rc, args, partition]() {
        if (args->snapshot.empty() && partition->count() == 0) {
            std::cerr << "vesker-cli: scan needs --partition N or --snapshot FILE\n";
            rc = 2;
            return;
        }
        EngineSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        if (!OpenDriveOrReport(session, args->drive)) {
            rc = 1;
            return;
        }
        session.ScanType = 1;
        if (!args->snapshot.empty()) {
            if (const EngineError error =
                    LoadSnapshotFile(session, args->snapshot, [&](const std::string&) { return args->force; })) {
                std::cerr << "vesker-cli: " << Latin1ToUtf8(error.Message) << "\n";
                rc = 1;
                return;
            }
            PrintScanResult(session, opts, args->saveSnapshot, rc);
            return;
        }
        CliProgress progress(opts);
        const StopToken stop(&session.StopRequested);
        const EngineError listed = ListPartitionRows(session, true, progress, stop);
        if (listed.Kind == ErrorKind::Limit) {
            progress.Finish();
            std::cerr << "vesker-cli: " << listed.Message << "\n";
        }
        const int count = session.PartitionCount;
        if (count == 0) {
            progress.Finish();
            std::cerr << "vesker-cli: no partition found on " << args->drive << "\n";
            rc = 1;
            return;
        }
        if (args->partition < 1 || args->partition > count) {
            progress.Finish();
            std::cerr << "vesker-cli: no partition " << args->partition << " on " << args->drive << " (it lists "
                      << count << ")\n";
            rc = 2;
            return;
        }
        SelectPartitionRange(session, args->partition - 1);
        const EngineError scanned = ScanSelectedVolume(session, progress, stop);
        progress.Finish();
        if (scanned) {
            std::cerr << "vesker-cli: " << scanned.Message << "\n";
            rc = 1;
            return;
        }
        PrintScanResult(session, opts, args->saveSnapshot, rc);
    });
}

} // namespace vesker::cli
