// What the Linux desktop knows about opening files, read from its own data as the freedesktop
// tools do: the MIME type of a file name (shared-mime-info's globs2, subclasses and aliases),
// the applications installed as desktop entries with the types they take, the user's and the
// system's defaults (mimeapps.list), and the command line of an entry's Exec key.
//
// Everything read here is a text file of the local system; a line that does not parse is
// skipped, an entry without a usable Exec is not offered. Nothing here runs a program: the
// command lines come out as argument vectors for a launcher that uses no shell.
#pragma once
#include <string>
#include <vector>

namespace vesker {

// The freedesktop base directories, most important first.
struct XdgDirs {
    std::vector<std::string> dataDirs;   // XDG_DATA_HOME, then XDG_DATA_DIRS
    std::vector<std::string> configDirs; // XDG_CONFIG_HOME, then XDG_CONFIG_DIRS
    std::vector<std::string> desktops;   // XDG_CURRENT_DESKTOP, lower-cased
    std::vector<std::string> path;       // PATH, for finding programs

    static XdgDirs FromEnvironment();
};

struct DesktopEntry {
    std::string id;   // "org.gnome.gedit.desktop": path below applications/ with '/' as '-'
    std::string file; // the .desktop file read
    std::string name;
    std::string exec;
    std::string icon;
    std::vector<std::string> mimeTypes;
    bool terminal = false;
    bool noDisplay = false;
};

class DesktopDatabase {
public:
    explicit DesktopDatabase(XdgDirs dirs);

    // The file's MIME type from its name; for a name no pattern knows, text/plain when the
    // content sample is text, application/octet-stream otherwise.
    std::string MimeTypeOf(const std::string& fileName, const std::string& contentSample) const;
    // The type, then the types it is a kind of (nearest first), ending with
    // application/octet-stream for everything but directories and the like.
    std::vector<std::string> TypeAndAncestors(const std::string& mimeType) const;

    // The application that opens this type by default: the first installed default of the
    // type or of its nearest ancestor, else the first associated application. Null for none.
    const DesktopEntry* DefaultFor(const std::string& mimeType) const;
    // The applications associated with the type or an ancestor other than
    // application/octet-stream, the default first, in preference order.
    std::vector<const DesktopEntry*> RecommendedFor(const std::string& mimeType) const;
    // Every other application a user may pick, by name.
    std::vector<const DesktopEntry*> OthersFor(const std::string& mimeType) const;

    const DesktopEntry* Find(const std::string& id) const;
    // The command that opens path with the entry; empty when the entry cannot run here.
    std::vector<std::string> CommandFor(const DesktopEntry& entry, const std::string& path) const;
    // Where a program is: a path with a slash as it is, else the first executable of that
    // name on PATH; empty when there is none.
    std::string FindProgram(const std::string& name) const;

private:
    void LoadMimeData();
    void LoadEntries();
    void LoadMimeApps();
    // Associated applications of exactly this type, in preference order, removed ones left out.
    std::vector<const DesktopEntry*> AssociatedWith(const std::string& mimeType) const;
    bool Usable(const DesktopEntry& entry) const;

    XdgDirs dirs_;
    struct Glob {
        int weight = 50;
        std::string type;
        std::string pattern; // lower-cased unless caseSensitive
        bool caseSensitive = false;
    };
    std::vector<Glob> globs_;
    std::vector<std::pair<std::string, std::string>> subclasses_; // child, parent
    std::vector<std::pair<std::string, std::string>> aliases_;    // alias, canonical
    std::vector<DesktopEntry> entries_;
    struct Association {
        std::string type;
        std::string id;
    };
    std::vector<Association> defaults_; // in the order the lists give them
    std::vector<Association> added_;
    std::vector<Association> removed_;
};

// Splits an Exec value (its general escapes already undone) into arguments by the desktop
// entry rules, and puts path in for the field codes: %f and %F as the path, %u and %U as its
// file:// URI (an address such as https://... as it is), %i as --icon and the icon, %c as the name, %k as the entry's file, %% as %.
// Without a file code the path is added as the last argument. Empty for a value that does not
// split (an unclosed quote).
std::vector<std::string> ExpandExec(const std::string& exec, const std::string& path, const DesktopEntry& entry);

// The file:// URI of an absolute path, reserved bytes percent-encoded.
std::string FileUri(const std::string& path);

} // namespace vesker
