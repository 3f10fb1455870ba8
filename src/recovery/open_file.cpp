/*
 * Takes a file of the mounted volume out to a temporary folder and opens the copy with a desktop
 * program; a path or URL can also be opened directly. OpenVolumeFile runs the whole path:
 * OpenTempFolder, VolumeFileRequest to look the target up, ExtractVolumeFile to write it, then
 * OpenExtractedPath to pick a program by MIME type or ask through the chooser. Commands go out
 * through LauncherOf, so a launcher set in the session replaces the system one. The session
 * carries the shared state: the folder in use, the file lists and the launcher.
 */
#include "recovery/open_file.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "recovery/application_choice.h"
#include "recovery/desktop_apps.h"
#include "recovery/extract_fat.h"
#include "recovery/extract_ntfs.h"
#include "tools/engine_session.h"

extern char** environ;

namespace vesker {

namespace {

// Starts a program in a session of its own and does not wait for it. True means only that the
// spawn succeeded, not that the program could open the file.
class PosixLauncher final : public ProgramLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override
    {
        if (argv.empty() || argv[0].empty())
            return false;
        // The pointers refer to argv's own strings, which outlive the spawn call; the list must
        // end in a null pointer.
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input is empty, so the program cannot read from the terminal this one was
        // started in.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none;
        // Blocked and ignored signals are inherited across exec: the child gets an empty mask, and
        // SIGPIPE and SIGCHLD go back to their default actions.
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigaddset(&defaults, SIGCHLD);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // Without these flags the mask and the default set above would be ignored. SETSID detaches
        // the child from the controlling terminal.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        // A failure comes back as the return value, not in errno. A name without a slash is looked
        // up in PATH.
        const int rc = ::posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return false;
        // Waits for the child to end so that it does not remain a zombie; pid is captured by value
        // because Launch has returned by then.
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return true;
    }
};

bool IsDirectory(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ContentSample(const std::string& path)
{
    // A file that cannot be opened gives an empty sample; one shorter than 512 bytes fails the
    // read, but gcount still tells how much arrived.
    std::ifstream in(path, std::ios::binary);
    std::string sample(512, '\0');
    in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    sample.resize(static_cast<size_t>(std::max<std::streamsize>(0, in.gcount())));
    return sample;
}

// "http:", "mailto:": a scheme of letters, digits, '+', '-', '.' before the first colon.
std::string SchemeOf(const std::string& target)
{
    // "mailto:x" has its colon at 6 and gives "mailto"; "/tmp/a:b" fails at its first character,
    // '/', and counts as a path.
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = target[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok)
            return {};
    }
    return target.substr(0, colon);
}

int RunChooser(EngineSession& session, ApplicationChooser& chooser, const DesktopDatabase& db, const std::string& path,
               const std::string& mimeType)
{
    std::vector<const DesktopEntry*> apps = db.RecommendedFor(mimeType);
    // Taken before the others are appended: with 2 recommended and 3 others, choices 0 and 1 are
    // marked recommended, 2 to 4 are not.
    const size_t recommended = apps.size();
    const DesktopEntry* preferred = db.DefaultFor(mimeType);
    for (const DesktopEntry* e : db.OthersFor(mimeType))
        apps.push_back(e);
    // Kept in the same order as apps, since the chooser's answer is used as an index into apps.
    std::vector<ApplicationChoice> choices;
    choices.reserve(apps.size());
    for (size_t i = 0; i < apps.size(); ++i)
        choices.push_back({apps[i]->name, apps[i]->icon, apps[i] == preferred, i < recommended});

    std::string program;
    const int choice = chooser.ChooseApplication(path, mimeType, choices, &program);
    std::vector<std::string> argv;
    if (choice == ApplicationChooser::kChoseProgramFile && !program.empty())
        argv = {program, path};
    else if (choice >= 0 && static_cast<size_t>(choice) < apps.size())
        argv = db.CommandFor(*apps[static_cast<size_t>(choice)], path);
    // Reached with nothing to run when the answer is neither a named program nor a valid index, or
    // when the entry yields no command.
    if (argv.empty())
        return 0;
    return LauncherOf(session).Launch(argv) ? 1 : 0;
}

} // namespace

ProgramLauncher& SystemLauncher()
{
    static PosixLauncher launcher;
    return launcher;
}

ProgramLauncher& LauncherOf(EngineSession& session)
{
    return session.Launcher ? *session.Launcher : SystemLauncher();
}

std::string OpenTempFolder(EngineSession& session)
{
    // The folder is reused while it still exists; if it has been removed, a new one is made. The
    // stored path ends in '/', which callers rely on when they append a name.
    if (!session.OpenFolder.empty() && IsDirectory(session.OpenFolder))
        return session.OpenFolder;
    std::string base;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && IsDirectory(tmp))
        base = tmp;
    else
        base = "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::string pattern = base + "/vesker-open-XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder with access for its owner only.
    if (!::mkdtemp(pattern.data())) {
        session.OpenFolder.clear();
        return {};
    }
    session.OpenFolder = pattern + "/";
    return session.OpenFolder;
}

int OpenExtractedPath(EngineSession& session, ApplicationChooser& chooser, const std::string& path, int withChooser)
{
    const DesktopDatabase db(XdgDirs::FromEnvironment());
    const std::string mimeType = db.MimeTypeOf(BaseName(path), ContentSample(path));
    if (withChooser == 0) {
        // The chooser also follows when the default entry yields no command; a launch that fails
        // returns 0 without asking.
        if (const DesktopEntry* app = db.DefaultFor(mimeType)) {
            const std::vector<std::string> argv = db.CommandFor(*app, path);
            if (!argv.empty())
                return LauncherOf(session).Launch(argv) ? 1 : 0;
        }
        // No program takes this type: the user chooses one.
    }
    return RunChooser(session, chooser, db, path, mimeType);
}

int OpenExtractedFile(EngineSession& session, ApplicationChooser& chooser, const std::string& name, int withChooser)
{
    // The name is joined to the folder as it is, so it must be a single component that stays
    // inside.
    const std::string folder = OpenTempFolder(session);
    if (folder.empty() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return 0;
    return OpenExtractedPath(session, chooser, folder + name, withChooser);
}

int OpenWithDefaultApplication(EngineSession& session, const std::string& target)
{
    const DesktopDatabase db(XdgDirs::FromEnvironment());
    const std::string scheme = SchemeOf(target);
    const std::string mimeType =
        scheme.empty() ? db.MimeTypeOf(BaseName(target), ContentSample(target)) : "x-scheme-handler/" + scheme;
    ProgramLauncher& launcher = LauncherOf(session);
    // Here a failed launch falls through to xdg-open, and gio is tried only if xdg-open is not
    // found.
    if (const DesktopEntry* app = db.DefaultFor(mimeType)) {
        const std::vector<std::string> argv = db.CommandFor(*app, target);
        if (!argv.empty() && launcher.Launch(argv))
            return 1;
    }
    if (const std::string opener = db.FindProgram("xdg-open"); !opener.empty())
        return launcher.Launch({opener, target}) ? 1 : 0;
    if (const std::string gio = db.FindProgram("gio"); !gio.empty())
        return launcher.Launch({gio, "open", target}) ? 1 : 0;
    return 0;
}

// Fills in which file to read; mode and destination stay the caller's. On NTFS, Id is the record's
// sector and the result is true even without a list match; on FAT, Id is a file number that must
// be in the list.
bool VolumeFileRequest(EngineSession& session, const OpenFileTarget& target, FileExtractRequest& request)
{
    const uint64_t number = target.Id;
    if (session.Volume.FsType == kFsNtfs) {
        request.FileName = target.Name.substr(0, kOpenNameLimit);
        request.NtfsSize = target.Size;
        request.RecordSector = number;
        request.Deleted = 0;
        // A row of an alternate data stream shares its file's record: its name tells them apart.
        if (session.ScanType == 2) {
            // Compares the full name, not the shortened one in the request. Without a match
            // NtfsStream stays empty and the unnamed data is read.
            for (const SweepFileEntry& f : session.Sweep.SweepFiles)
                if (f.RecordSector == number && f.Name == target.Name) {
                    request.NtfsStream = f.StreamName;
                    break;
                }
        } else {
            for (const NtfsFileEntry& f : session.Ntfs.NtfsFileList)
                if (f.DataRecordSector == number && f.Name == target.Name) {
                    request.NtfsStream = f.StreamName;
                    break;
                }
        }
        return true;
    }
    if (!IsFatFamily(session.Volume.FsType))
        return false;
    for (const FatFileEntry& f : session.Fat.FatFileList)
        if (f.FileNumber == number) {
            request.FileNumber = f.FileNumber;
            request.FirstCluster = f.FirstCluster;
            request.FatSize = f.Size;
            request.FileName = f.Name;
            request.Deleted = f.Deleted;
            return true;
        }
    return false;
}

int ExtractVolumeFile(EngineSession& session, RecoveryQuestions& questions, const FileExtractRequest& request,
                      ExtractReport& report)
{
    if (session.Volume.FsType == kFsNtfs)
        return ExtractNtfsFile(session, questions, nullptr, request, &report);
    if (IsFatFamily(session.Volume.FsType))
        return ExtractFatFile(session, questions, nullptr, request, &report);
    return 0;
}

// Only a missing temporary folder is returned as an error; an unknown target, a failed copy or a
// failed launch ends without one.
EngineError OpenVolumeFile(EngineSession& session, RecoveryQuestions& questions, ApplicationChooser& chooser,
                           const OpenFileTarget& target)
{
    const std::string folder = OpenTempFolder(session);
    if (folder.empty())
        return {ErrorKind::CannotWrite, kOpenFolderFailed};
    FileExtractRequest request;
    // The request takes the folder without its closing slash.
    request.DestinationFolder = folder.substr(0, folder.size() - 1);
    request.Mode = ExtractMode::OpenTemp;
    if (!VolumeFileRequest(session, target, request))
        return {};
    ExtractReport report;
    // A result of 1 does not prove a whole copy: the NTFS writer also returns it when its run list
    // is empty. Hence the check of Outcome, and OutputPath is opened because the file may have
    // been renamed.
    const int written = ExtractVolumeFile(session, questions, request, report);
    // A copy that could not be made has been asked about by the writer; there is nothing to open.
    if (written == 1 && report.Outcome == ExtractOutcome::Written)
        OpenExtractedPath(session, chooser, report.OutputPath, session.OpenWithRequested);
    return {};
}

} // namespace vesker
