// vesker-cli find: the files of one volume whose names fit a pattern (the Find Files rule),
// each with the path that recover and cat take, in the names' own case.
#include <iostream>

#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "cli/interrupt.h"
#include "cli/progress_line.h"
#include "cli/volume_source.h"
#include "tools/match_pattern.h"

namespace vesker::cli {

namespace {

// Filled by the parser and read by the callback, which share one instance through a shared_ptr.
struct FindArgs {
    VolumeSourceArgs source;
    std::string pattern;
    bool pathsOnly = false;
};

// The path up to its last slash: "Docs/old/a.txt" gives "Docs/old", and "a.txt", which lies in the
// root, gives "".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

void RegisterFindCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("find", "Find files by name in a volume; prints the paths recover and cat take");
    auto args = std::make_shared<FindArgs>();
    AddVolumeSourceOptions(cmd, args->source);
    cmd->add_option("PATTERN", args->pattern,
                    "Name pattern with * and ?, case ignored; without wildcards it matches anywhere in the name "
                    "(e.g. report, *.doc, data?.txt)")
        ->required();
    cmd->add_flag("--paths", args->pathsOnly, "Print only the paths, one a line");
    cmd->callback([&opts, &rc, args, cmd]() {
        ScanSession session;
        session.FatTimeZone = opts.fatZone;
        session.Settings.OemCodePage = opts.codePage;
        CliSurface surface(opts);
        // Declared after the session because it holds a pointer to the session's stop flag and so
        // must be destroyed first. The second flag is null, as no recovery runs here.
        InterruptStop interrupt(&session.StopRequested, nullptr);
        if (const int status = OpenVolumeSource(session, surface, args->source, cmd, 1.0); status != kExitDone) {
            // A stopped search still gives a document that says so.
            if (status == kExitInterrupted && opts.json)
                EmitJson(opts, {{"stopped", true}, {"matches", nlohmann::json::array()}}, "matches");
            rc = status;
            return;
        }
        ProgressLine::Get().Finish();
        // The pattern and each name go through the same upper-casing, so "*.doc" finds
        // "REPORT.Doc". Hits keep their own case.
        const std::string pattern = UpperCaseName(args->pattern);
        std::vector<VolumeEntry> hits;
        // Folders are passed over even when their name fits. Entries are copied because the hits
        // are used after the walk has ended.
        ForEachEntry(session, [&](const VolumeEntry& e) {
            if (!e.folder && MatchPattern(UpperCaseName(e.name), pattern) == 1)
                hits.push_back(e);
        });
        if (opts.json) {
            nlohmann::json matches = nlohmann::json::array();
            for (const VolumeEntry& e : hits) {
                nlohmann::json m = EntryJson(e);
                m["folder"] = FolderOf(e.path);
                matches.push_back(std::move(m));
            }
            EmitJson(opts, {{"matches", matches}}, "matches");
        } else if (args->pathsOnly) {
            for (const VolumeEntry& e : hits)
                std::cout << TerminalText(e.path) << "\n";
        } else if (!hits.empty()) {
            TextTable table({"ID", "SIZE", "DELETED", "PATH"}, {true, true, false, false});
            for (const VolumeEntry& e : hits)
                table.Add({std::to_string(e.id), SizeText(e.size, opts.bytes), e.deleted ? "yes" : "", e.path});
            // The table is written through a FILE while the count below uses std::cout; flushing
            // each before the other writes keeps the lines in order.
            std::cout.flush();
            table.Print(stdout);
            std::fflush(stdout);
        }
        // With --json the document with an empty "matches" list is already out by now; only the
        // notice and the status are added.
        if (hits.empty()) {
            Notice(opts, "no file matches " + args->pattern);
            rc = kExitLosses;
            return;
        }
        // Left out with --json and --paths, so that their output holds nothing but the document or
        // the paths.
        if (!opts.json && !args->pathsOnly)
            std::cout << hits.size() << " file(s) found\n";
        rc = kExitDone;
    });
}

} // namespace vesker::cli
