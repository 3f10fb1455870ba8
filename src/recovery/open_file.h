// Open and Open With: a file of the scanned volume is copied into a private folder below the
// temporary folder and handed to a program of the desktop, chosen by its type or by the user.
// A program gets the file as one argument of its own; no shell and no command string is used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "disk/engine_error.h"
#include "recovery/file_extract.h"

namespace vesker {

struct EngineSession;
class ApplicationChooser;
class RecoveryQuestions;

// Starts a program with exactly these arguments (argv[0] is the program) and does not wait
// for it. False when it could not be started.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    virtual bool Launch(const std::vector<std::string>& argv) = 0;
};

// posix_spawn in a session of its own, stdin from /dev/null, reaped in the background.
ProgramLauncher& SystemLauncher();
// The session's launcher, or the system's.
ProgramLauncher& LauncherOf(EngineSession& session);

// The folder that Open copies go to, ending in '/': made on first use with mkdtemp below
// $TMPDIR (or /tmp), so only this user can read it; made again if it has gone. "" when it
// cannot be made.
std::string OpenTempFolder(EngineSession& session);

// Hands the copy at path to a program: with withChooser 0 the default application of its type
// (the chooser instead when the type has none), with 1 the application the user picks in the
// Open With chooser. Returns 1 when a program was started.
int OpenExtractedPath(EngineSession& session, ApplicationChooser& chooser, const std::string& path, int withChooser);

// The same for a copy named name in OpenTempFolder; this is what the writers call after
// writing a copy in their open mode.
int OpenExtractedFile(EngineSession& session, ApplicationChooser& chooser, const std::string& name, int withChooser);

// Opens a document or an address (http:, https:, mailto:...) with the desktop's default
// application for it, or xdg-open / gio when no desktop entry is found. Returns 1 when a
// program was started.
int OpenWithDefaultApplication(EngineSession& session, const std::string& target);

inline constexpr char kOpenFolderFailed[] = "Could not create a private folder for the copy in the temporary folder";

// The file Open is asked for, as its row in the file list shows it.
struct OpenFileTarget {
    uint64_t Id = 0;   // FAT: the entry's FileNumber; NTFS: the sector of its data record
    std::string Name;  // NTFS: the name, at most kOpenNameLimit characters used
    uint64_t Size = 0; // NTFS: the size in bytes
};

// The NTFS variant takes the name into a buffer of 100 characters.
inline constexpr size_t kOpenNameLimit = 99;

// The writer's request for a target of the mounted volume (its name, size and where its data
// is; the mode and destination are the caller's). False when the target names no entry.
bool VolumeFileRequest(EngineSession& session, const OpenFileTarget& target, FileExtractRequest& request);
// Runs the mounted family's writer on a request (no Saving dialog); what it returns.
int ExtractVolumeFile(EngineSession& session, RecoveryQuestions& questions, const FileExtractRequest& request,
                      ExtractReport& report);

// Opens a file of the mounted volume (Open, or Open With when OpenWithRequested is 1), in the
// variant of the mounted family: the copy is written by the family's writer into OpenTempFolder
// and handed to a program. A FAT target names an entry of FatFileList by its FileNumber (none:
// nothing happens). The error is kOpenFolderFailed when the private folder cannot be made; a
// copy that could not be written has been asked about through questions and is not opened.
EngineError OpenVolumeFile(EngineSession& session, RecoveryQuestions& questions, ApplicationChooser& chooser,
                           const OpenFileTarget& target);

} // namespace vesker
