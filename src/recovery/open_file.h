// Open and Open With: a file of the scanned volume is copied into a private folder below the
// temporary folder and handed to a program of the desktop, chosen by its type or by the user.
// A program gets the file as one argument of its own; no shell and no command string is used.
#pragma once
#include <string>
#include <vector>

namespace vesker {

struct ScanSession;
class DialogSurface;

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
ProgramLauncher& LauncherOf(ScanSession& session);

// The folder that Open copies go to, ending in '/': made on first use with mkdtemp below
// $TMPDIR (or /tmp), so only this user can read it; made again if it has gone. "" when it
// cannot be made.
std::string OpenTempFolder(ScanSession& session);

// Hands the copy at path to a program: with withChooser 0 the default application of its type
// (the chooser instead when the type has none), with 1 the application the user picks in the
// Open With chooser. Returns 1 when a program was started.
int OpenExtractedPath(ScanSession& session, DialogSurface& surface, const std::string& path, int withChooser);

// The same for a copy named name in OpenTempFolder; this is what the writers call after
// writing a copy in their open mode.
int OpenExtractedFile(ScanSession& session, DialogSurface& surface, const std::string& name, int withChooser);

// Opens a document or an address (http:, https:, mailto:...) with the desktop's default
// application for it, or xdg-open / gio when no desktop entry is found. Returns 1 when a
// program was started.
int OpenWithDefaultApplication(ScanSession& session, const std::string& target);

// Opens the file shown in row of the file list (Open, or Open With when OpenWithRequested is
// 1), in the variant of the mounted family: the copy is written by the family's writer.
void OpenFileRow(ScanSession& session, DialogSurface& surface, int row);

inline constexpr char kOpenFolderFailed[] =
    "Could not create a private folder for the copy in the temporary folder";

} // namespace vesker
