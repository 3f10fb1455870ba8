#include <iostream>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/selection.h"
#include "cli/cli_common.h"
#include "cli/entry_listing.h"

namespace vesker::cli {

// The standard scan of one listed partition, as the wizard runs it from the partition step.
void RegisterScanCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("scan", "Standard scan of a partition: every folder and file of the volume, "
                                           "deleted ones included");
    struct Args {
        std::string drive;
        int partition = 0;
    };
    auto args = std::make_shared<Args>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    cmd->add_option("--partition", args->partition, "Row of the partition list, from 1 (see 'partitions')")
        ->required();
    cmd->callback([&opts, &rc, args]() {
        ScanSession session;
        CliSurface surface(opts);
        std::string error;
        if (!OpenDrive(session, args->drive, &error)) {
            std::cerr << "vesker-cli: " << error << "\n";
            rc = 1;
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
        std::cout.flush();
        if (opts.json)
            WriteVolumeJson(stdout, session);
        else
            PrintVolumeTable(stdout, session, ListVolumeEntries(session));
        std::fflush(stdout);
        rc = 0;
    });
}

} // namespace vesker::cli
