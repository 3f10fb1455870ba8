#include <iostream>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/selection.h"
#include "app/snapshot_commands.h"
#include "cli/cli_common.h"
#include "cli/entry_listing.h"

namespace vesker::cli {

namespace {

// The explorer's entries, after saving them as a snapshot when asked.
void PrintScanResult(ScanSession& session, CliSurface& surface, const GlobalOptions& opts,
                     const std::string& saveSnapshot, int& rc)
{
    if (!saveSnapshot.empty() && !SaveSnapshot(session, surface, saveSnapshot)) {
        rc = 1; // the message has been printed
        return;
    }
    std::cout.flush();
    if (opts.json)
        WriteVolumeJson(stdout, session);
    else
        PrintVolumeTable(stdout, session, ListVolumeEntries(session));
    std::fflush(stdout);
    rc = 0;
}

} // namespace

// The standard scan of one listed partition, as the wizard runs it from the partition step.
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("scan",
                                   "Standard scan of a partition: every folder and file of the volume, "
                                   "deleted ones included");
    struct Args {
        std::string drive;
        int partition = 0;
        std::string snapshot;
        std::string saveSnapshot;
    };
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    auto* partition =
        cmd->add_option("--partition", args->partition, "Row of the partition list, from 1 (see 'partitions')");
    auto* snapshot =
        cmd->add_option("--snapshot", args->snapshot,
                        "Load this recovery snapshot instead of scanning; its entries are read from DRIVE");
    partition->excludes(snapshot);
    cmd->add_option("--save-snapshot", args->saveSnapshot,
                    "Save the result as a recovery snapshot (\".QSVX\" is added when missing)");
    cmd->callback([&opts, &rc, args, partition]() {
        if (args->snapshot.empty() && partition->count() == 0) {
            std::cerr << "vesker-cli: scan needs --partition N or --snapshot FILE\n";
            rc = 2;
            return;
        }
        ScanSession session;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        if (!OpenDriveOrReport(session, args->drive)) {
            rc = 1;
            return;
        }
        if (!args->snapshot.empty()) {
            // As at the partition step of a standard scan, the explorer comes from the file.
            session.ScanType = 1;
            session.WizardStep = 1;
            if (!LoadSnapshot(session, surface, args->snapshot)) {
                rc = 1; // the message has been printed
                return;
            }
            PrintScanResult(session, surface, opts, args->saveSnapshot, rc);
            return;
        }
        const int count = ListPartitions(session, surface, true);
        if (count == 0) {
            surface.FinishProgress();
            std::cerr << "vesker-cli: no partition found on " << args->drive << "\n";
            rc = 1;
            return;
        }
        if (args->partition < 1 || args->partition > count) {
            surface.FinishProgress();
            std::cerr << "vesker-cli: no partition " << args->partition << " on " << args->drive << " (it lists "
                      << count << ")\n";
            rc = 2;
            return;
        }
        session.ScanType = 1;
        SelectPartition(session, surface, args->partition - 1);
        JobRunner runner;
        StartStandardScan(session, surface, runner);
        runner.Wait();
        surface.FinishProgress();
        if (session.WizardStep != 3) {
            // The job's own message (kind 2) has been printed.
            rc = 1;
            return;
        }
        PrintScanResult(session, surface, opts, args->saveSnapshot, rc);
    });
}

} // namespace vesker::cli
