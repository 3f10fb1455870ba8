// vesker-cli find: the Find File(s) search from a terminal, over a standard scan of one
// partition or over a recovery snapshot, with the dialog's own results.
#include <iostream>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/selection.h"
#include "app/snapshot_commands.h"
#include "app/tool_rows.h"
#include "cli/cli_common.h"
#include "tools/find_files.h"

namespace vesker::cli {

namespace {

struct FindArgs {
    std::string drive;
    int partition = 0;
    std::string snapshot;
    std::string pattern;
};

// The explorer of the partition or of the snapshot, as the wizard would show it. Returns the
// exit status when it could not be had, -1 when the explorer is ready.
int OpenExplorer(ScanSession& session, CliSurface& surface, const FindArgs& a)
{
    if (!OpenDriveOrReport(session, a.drive))
        return 1;
    session.ScanType = 1;
    session.WizardStep = 1;
    if (!a.snapshot.empty())
        return LoadSnapshot(session, surface, a.snapshot) == 1 ? -1 : 1;
    const int count = ListPartitions(session, surface, true);
    if (count == 0) {
        surface.FinishProgress();
        std::cerr << "vesker-cli: no partition found on " << a.drive << "\n";
        return 1;
    }
    if (a.partition < 1 || a.partition > count) {
        surface.FinishProgress();
        std::cerr << "vesker-cli: no partition " << a.partition << " on " << a.drive << " (it lists " << count << ")\n";
        return 2;
    }
    SelectPartition(session, surface, a.partition - 1);
    JobRunner runner;
    StartStandardScan(session, surface, runner);
    runner.Wait();
    surface.FinishProgress();
    return session.WizardStep == 3 ? -1 : 1;
}

} // namespace

void RegisterFindCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("find", "Find files by name in a partition or a snapshot, as Find Files does");
    auto args = std::make_shared<FindArgs>();
    cmd->add_option("DRIVE", args->drive, "Disk image or block device")->required();
    cmd->add_option("PATTERN", args->pattern,
                    "Name pattern with * and ?, case ignored; without wildcards it matches anywhere in the name "
                    "(e.g. report, *.doc, data?.txt)")
        ->required();
    auto* partition =
        cmd->add_option("--partition", args->partition, "Row of the partition list, from 1 (see 'partitions')");
    auto* snapshot = cmd->add_option("--snapshot", args->snapshot,
                                     "Search this recovery snapshot instead of scanning; its entries belong to DRIVE");
    partition->excludes(snapshot);
    cmd->callback([&opts, &rc, args, partition]() {
        if (args->snapshot.empty() && partition->count() == 0) {
            std::cerr << "vesker-cli: find needs --partition N or --snapshot FILE\n";
            rc = 2;
            return;
        }
        ScanSession session;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        const int status = OpenExplorer(session, surface, *args);
        if (status >= 0) {
            rc = status;
            return;
        }
        std::vector<FindHit> hits;
        SearchFiles(session, ReadFolderPaths(session, surface), args->pattern, nullptr,
                    [&hits](const FindHit& hit) { hits.push_back(hit); });
        if (opts.json) {
            nlohmann::json matches = nlohmann::json::array();
            for (const FindHit& h : hits)
                matches.push_back(
                    {{"name", Latin1ToUtf8(h.Name)}, {"path", Latin1ToUtf8(h.Path)}, {"size", std::stoull(h.Size)}});
            PrintJson({{"matches", matches}});
        } else {
            size_t nameWidth = 9;
            size_t pathWidth = 4;
            for (const FindHit& h : hits) {
                nameWidth = std::max(nameWidth, TerminalText(Latin1ToUtf8(h.Name)).size());
                pathWidth = std::max(pathWidth, TerminalText(Latin1ToUtf8(h.Path)).size());
            }
            auto pad = [](std::string s, size_t width) {
                s.resize(std::max(s.size(), width), ' ');
                return s;
            };
            std::cout << pad("File Name", nameWidth) << "  " << pad("Path", pathWidth) << "  Size\n";
            for (const FindHit& h : hits)
                std::cout << pad(TerminalText(Latin1ToUtf8(h.Name)), nameWidth) << "  "
                          << pad(TerminalText(Latin1ToUtf8(h.Path)), pathWidth) << "  " << h.Size << "\n";
            std::cout << hits.size() << " file(s) found\n";
        }
        rc = hits.empty() ? 1 : 0;
    });
}

} // namespace vesker::cli
