// vesker-cli ls: the entries of one folder of a volume (or of its subtree to a depth).
#include <cstdio>
#include <iostream>

#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "cli/progress_line.h"
#include "cli/volume_source.h"

namespace vesker::cli {

namespace {

// An empty folder stands for the root, and a depth of 1 for the folder's own entries.
struct LsArgs {
    VolumeSourceArgs source;
    std::string folder;
    int depth = 1;
};

} // namespace

void RegisterLsCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("ls", "List one folder of a volume (the root when none is given)");
    auto a = std::make_shared<LsArgs>();
    AddVolumeSourceOptions(cmd, a->source);
    cmd->add_option("FOLDER", a->folder, "The folder's path in the volume, e.g. Documents/Work");
    // The range keeps out negative depths; 0 has a meaning of its own, no limit, and the top is
    // 1048576.
    cmd->add_option("--depth", a->depth, "Levels below the folder to list (1: its own entries; 0: all)")
        ->check(CLI::Range(0, 1 << 20));
    cmd->callback([&opts, &rc, a, cmd]() {
        ScanSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        if (const int status = OpenVolumeSource(session, surface, a->source, cmd, 1.0); status != kExitDone) {
            rc = status;
            return;
        }
        ProgressLine::Get().Finish();
        // The typed path is brought to its normal form once, and the check, the message and the
        // listing all use that form.
        const EntryScope scope {NormalVolumePath(a->folder), a->depth};
        // Checked before listing, so that a mistyped folder gives an error and status 1, while a
        // folder that exists but holds nothing is a success with no entries.
        if (!HasFolder(session, scope.folder)) {
            Error("no folder " + scope.folder + " in the volume");
            rc = kExitLosses;
            return;
        }
        if (opts.json) {
            // The writer below uses C stdio, so anything waiting in std::cout must go out first.
            std::cout.flush();
            WriteVolumeJson(stdout, session, scope, opts.jsonl);
        } else {
            PrintVolumeTable(stdout, session, ListVolumeEntries(session, scope), opts.bytes);
        }
        std::fflush(stdout);
        rc = kExitDone;
    });
}

} // namespace vesker::cli
