// vesker-cli cat: one file's data on stdout, as icat gives it. The file goes through the
// recovery writers (so that it is the same bytes recover would write) into a private folder,
// and from there to stdout; the copy is removed at once.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "app/surface_questions.h"
#include "cli/cli_common.h"
#include "cli/entry_listing.h"
#include "cli/progress_line.h"
#include "cli/volume_source.h"
#include "recovery/recovery_run.h"
#include "tools/recovery_settings.h"
#include "tools/settings_choice.h"

namespace vesker::cli {

namespace {

// Filled by the parser, read by RunCat. The parser keeps path and id from being given together,
// and whether an id was given is asked of the option's count, since 0 here may be the default or a
// typed value.
struct CatArgs {
    VolumeSourceArgs source;
    std::string path;
    uint64_t id = 0;
};

// Of the entries a path or an id names: the one file meant. An error (and its status) otherwise.
int PickFile(const std::vector<VolumeEntry>& named, const std::string& what, VolumeEntry& out)
{
    std::vector<VolumeEntry> files;
    for (const VolumeEntry& e : named)
        if (!e.folder)
            files.push_back(e);
    // Two kinds of miss are told apart: a name that fits just folders is a wrong use of the
    // command (status 2), while a name that fits nothing at all counts as nothing found (status
    // 1).
    if (files.empty()) {
        if (!named.empty()) {
            Error(what + " is a folder; list it with ls");
            return kExitUsage;
        }
        Error("no file " + what + " in the volume");
        return kExitLosses;
    }
    std::vector<VolumeEntry> live;
    for (const VolumeEntry& e : files)
        if (!e.deleted)
            live.push_back(e);
    // A single live file wins over deleted ones of the same path. With one live and two deleted
    // entries the live one is taken; with two deleted and none live, or with two live, the full
    // list is kept and the size check below refuses it. The list is never empty here, so front()
    // is valid.
    const std::vector<VolumeEntry>& pick = live.size() == 1 ? live : files;
    if (pick.size() > 1) {
        std::string ids;
        // The ids go into the message as "12, 40", ready to be passed to --id.
        for (const VolumeEntry& e : pick)
            ids += (ids.empty() ? "" : ", ") + std::to_string(e.id);
        Error(what + " names " + std::to_string(pick.size()) + " files (ids " + ids + "); choose one with --id");
        return kExitUsage;
    }
    out = pick.front();
    return kExitDone;
}

// Copies the file at path to stdout. False when stdout cannot take it.
bool CopyToStdout(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and leaves ok true; a negative count is a failed read and
        // makes the copy fail.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A pipe may take less than it is offered, so the rest is offered again. If 1048576 bytes
        // were read and 65536 taken, the next write starts at offset 65536 with 983040 to go.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(STDOUT_FILENO, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        // The break above leaves just the inner loop; this one stops the reading too.
        if (!ok)
            break;
    }
    ::close(fd);
    return ok;
}

int RunCat(const CatArgs& a, const GlobalOptions& opts, const CLI::App* cmd)
{
    ScanSession session;
    session.FatTimeZone = opts.fatZone;
    session.Settings.OemCodePage = opts.codePage;
    CliSurface surface(opts);
    if (const int status = OpenVolumeSource(session, surface, a.source, cmd, 0.9); status != kExitDone)
        return status;
    // The count decides, not the value, so --id 0 is still a choice by id.
    const bool byId = cmd->count("--id") > 0;
    VolumeEntry entry;
    const std::string what = byId ? "id " + std::to_string(a.id) : a.path;
    if (const int status = PickFile(byId ? EntriesWithId(session, a.id) : EntriesNamed(session, a.path), what, entry);
        status != kExitDone)
        return status;

    // Every file is written, whatever the saved settings say of deleted files and duplicates.
    SetSettingsStartValues(session.Settings, false);
    // The flags stand in the order recover uses: rename, overwrite, skip, and include, only,
    // exclude. So an existing output is overwritten and deleted files are included.
    RecoverySettingsChoice choice = ChoiceFromSettings(session.Settings);
    choice.Duplicate = {false, true, false};
    choice.Deleted = {true, false, false};
    ApplySettingsChoice(session.Settings, choice);
    // A name filter left in the session could keep the chosen file from being written.
    session.FileFilterList.clear();

    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the six X's inside this string, so from
    // then on folder holds the real path, which the run and the removal below both use.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesker-cat-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        Error("cannot make a private folder for the copy in " + folder.substr(0, folder.rfind('/')) + ": " +
              std::strerror(errno));
        return kExitDestination;
    }
    // The selection takes the entry's index in its list, not the id shown to the user.
    RecoverySelection sel;
    sel.Files.push_back(entry.index);
    const RecoveryPlan plan = PlanRecoverSelection(session, sel);
    session.MenuState = 3;
    SurfaceQuestions questions(session, surface);
    ProgressLine::Get().Phase("reading " + entry.name, 0.9, 1.0);
    const RecoverySummary summary = RunRecovery(session, questions, nullptr, folder, plan);
    ProgressLine::Get().Finish();
    int status = kExitDone;
    // The order of the tests matters: an error of the whole run comes first, then a run that gave
    // no file or a failed one, so that front() below is reached just when a file exists.
    if (!summary.Error.empty()) {
        Error(summary.Error);
        status = kExitDestination;
    } else if (summary.Files.empty() || summary.Failed > 0) {
        Error("cannot read " + entry.path + " from the volume");
        status = kExitLosses;
    } else {
        const RecoveredFile& f = summary.Files.front();
        // A file with no output path skips the copy and still goes through the damage test that
        // follows.
        if (!f.Output.empty() && !CopyToStdout(f.Output)) {
            Error(std::string("cannot write to standard output: ") + std::strerror(errno));
            status = kExitDestination;
        } else if (f.UnreadableSectors > 0 || f.CutShort || f.PastVolume) {
            // By now the data has already gone to stdout, so a script learns of the damage from
            // status 1 and the notice.
            Notice(opts,
                   entry.path + ": " + std::to_string(f.UnreadableSectors) + " unreadable sector(s) given as zeros" +
                       (f.PastVolume ? ", cut at the volume's end" : ""));
            status = kExitLosses;
        }
    }
    // Both the good and the failed outcomes after mkdtemp arrive here with their status kept, so
    // the copy does not stay behind. The error_code form does not throw over a failed removal.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}

} // namespace

void RegisterCatCommand(CLI::App& app, GlobalOptions& opts, int& rc)
{
    auto* cmd = app.add_subcommand("cat", "Write one file's data to stdout, chosen by its path or its id");
    // The callback runs during parsing, after this function has returned. Its copy of the shared
    // pointer keeps alive the struct that the options write into.
    auto a = std::make_shared<CatArgs>();
    AddVolumeSourceOptions(cmd, a->source);
    auto* path = cmd->add_option("PATH", a->path, "The file's path in the volume, as scan and find print it");
    auto* id = cmd->add_option("--id", a->id, "The file's id, as scan and find print it");
    path->excludes(id);
    cmd->callback([&opts, &rc, a, cmd, path, id]() {
        // Excluding each other does not make either option required, so the case with neither is
        // caught here.
        if (path->count() == 0 && id->count() == 0) {
            Error("cat needs the file's PATH or --id ID");
            rc = kExitUsage;
            return;
        }
        rc = RunCat(*a, opts, cmd);
    });
}

} // namespace vesker::cli
