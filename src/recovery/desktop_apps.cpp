/*
 * Loads MIME patterns, application entries and association lists into vectors when a
 * DesktopDatabase is built, and answers later questions by scanning them. Folders are read most
 * important first and the vectors keep that order, so a lookup that takes the first match honours
 * precedence. A file name becomes a type in MimeTypeOf, TypeAndAncestors widens it, and
 * DefaultFor, RecommendedFor and OthersFor turn it into pointers into entries_, which must not
 * outlive the database. Candidates are tried with CommandFor, which expands the Exec value and
 * looks for the program on disk at that moment; changed text files are noticed only by a new
 * database.
 */
#include "recovery/desktop_apps.h"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unordered_set>

namespace vesker {

namespace {

namespace fs = std::filesystem;

// An unset variable and one set to nothing both come out empty, so callers apply their defaults in
// either case.
std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Empty pieces are dropped: "a;;b;" gives a and b, so the closing ';' of a MimeType list adds no
// empty type.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Changes ASCII letters only and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// '\r' counts as blank so that files with CRLF line ends parse too; a line of blanks only comes
// out empty.
std::string Trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
    // because access with X_OK also succeeds for a folder that may be entered.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The general escapes of a desktop entry value; \" and the like stay for the Exec rules.
std::string Unescape(const std::string& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char n = v[i + 1];
            const char* repl = n == 's' ? " "
                : n == 'n'              ? "\n"
                : n == 't'              ? "\t"
                : n == 'r'              ? "\r"
                : n == '\\'             ? "\\"
                                        : nullptr;
            // An unknown escape keeps its backslash, which ExpandExec needs: \\$ in the file
            // becomes \$ here and a plain $ once the quoted argument is read.
            if (repl) {
                out += repl;
                // Both characters are used up, so the second backslash of \\n cannot start a new
                // escape: the result is a backslash and an n, not a line break.
                ++i;
                continue;
            }
        }
        out += v[i];
    }
    return out;
}

// Reads "key=value" lines of the named groups of an ini-style file.
template <class F>
void ReadGroups(const std::string& path, F&& onKey)
{
    std::ifstream in(path);
    // A missing file is normal for most of the places searched and simply yields no keys.
    if (!in)
        return;
    std::string group;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (line.front() == '[') {
            // A header without its closing bracket clears the group, so the keys below it are
            // ignored instead of being counted to the group before.
            group = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string();
            continue;
        }
        // The first '=' divides the line, so a value may hold more of them, as in Exec=env A=b
        // prog.
        const size_t eq = line.find('=');
        if (eq == std::string::npos || group.empty())
            continue;
        // Keys are passed on whole: a translated "Name[de]" does not equal "Name", so callers
        // comparing plain keys get the untranslated value. A repeated key is reported again, in
        // file order.
        onKey(group, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)));
    }
}

bool IsText(const std::string& sample)
{
    // Valid UTF-8 without control characters other than the usual white space.
    size_t i = 0;
    while (i < sample.size()) {
        const auto c = static_cast<unsigned char>(sample[i]);
        if (c < 0x80) {
            // Escape (0x1b) is let through with the white space, while a zero byte marks the
            // sample as binary.
            if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1b)
                return false;
            ++i;
            continue;
        }
        // The lead byte tells how many continuation bytes follow; 99 stands for a byte that cannot
        // start a character, such as a stray 0x80.
        size_t more = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 99;
        if (more == 99)
            return false;
        // A three-byte character at index 10 needs index 12; in a sample of 12 bytes, 10 + 2 >= 12
        // ends the check before anything is read past the end.
        if (i + more >= sample.size())
            return true; // a character cut by the end of the sample
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(sample[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    // An empty sample also gets here, so an empty file with an unknown name is text/plain.
    return true;
}

} // namespace

XdgDirs XdgDirs::FromEnvironment()
{
    XdgDirs d;
    const std::string home = Env("HOME");
    std::string dataHome = Env("XDG_DATA_HOME");
    // Without HOME the user's folder is left out rather than turned into "/.local/share" at the
    // root.
    if (dataHome.empty() && !home.empty())
        dataHome = home + "/.local/share";
    if (!dataHome.empty())
        d.dataDirs.push_back(dataHome);
    std::string dataDirs = Env("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share/:/usr/share/";
    for (auto& dir : Split(dataDirs, ':'))
        d.dataDirs.push_back(dir);

    std::string configHome = Env("XDG_CONFIG_HOME");
    if (configHome.empty() && !home.empty())
        configHome = home + "/.config";
    if (!configHome.empty())
        d.configDirs.push_back(configHome);
    std::string configDirs = Env("XDG_CONFIG_DIRS");
    if (configDirs.empty())
        configDirs = "/etc/xdg";
    for (auto& dir : Split(configDirs, ':'))
        d.configDirs.push_back(dir);

    // Lower case is what the list file names use: "GNOME" leads to "gnome-mimeapps.list".
    for (auto& desktop : Split(Env("XDG_CURRENT_DESKTOP"), ':'))
        d.desktops.push_back(Lower(desktop));
    std::string path = Env("PATH");
    if (path.empty())
        path = "/usr/local/bin:/usr/bin:/bin";
    d.path = Split(path, ':');
    return d;
}

// dirs_ is set before the loaders run, since all of them read it and LoadEntries also searches its
// path. Associations keep plain ids that are looked up when asked for, so they may name
// applications that are not installed.
DesktopDatabase::DesktopDatabase(XdgDirs dirs) : dirs_(std::move(dirs))
{
    LoadMimeData();
    LoadEntries();
    LoadMimeApps();
}

void DesktopDatabase::LoadMimeData()
{
    // A type described by a more important folder keeps only that folder's patterns.
    std::set<std::string> described;
    for (const std::string& dir : dirs_.dataDirs) {
        // Types of this folder are gathered apart and merged into described after its last line;
        // adding them at once would reject the second pattern of a type within the same file.
        std::set<std::string> here;
        std::ifstream in(dir + "/mime/globs2");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto parts = Split(line, ':');
            // A line reads weight:type:pattern with optional flags, such as 50:image/png:*.png.
            if (parts.size() < 3)
                continue;
            Glob g;
            g.weight = std::atoi(parts[0].c_str());
            g.type = parts[1];
            if (described.count(g.type))
                continue;
            // Noted before the __NOGLOBS__ test, so a folder can withdraw a type's patterns: that
            // line adds none and still shuts out those of later folders.
            here.insert(g.type);
            if (parts[2] == "__NOGLOBS__")
                continue;
            g.caseSensitive = parts.size() > 3 && parts[3].find("cs") != std::string::npos;
            g.pattern = g.caseSensitive ? parts[2] : Lower(parts[2]);
            globs_.push_back(std::move(g));
        }
        described.insert(here.begin(), here.end());

        // Unlike patterns, these pairs add up over all folders; none replaces another.
        const std::pair<const char*, std::vector<std::pair<std::string, std::string>>*> pairLists[] = {
            {"/mime/subclasses", &subclasses_}, {"/mime/aliases", &aliases_}};
        for (const auto& [name, into] : pairLists) {
            std::ifstream list(dir + name);
            while (std::getline(list, line)) {
                const auto parts = Split(line, ' ');
                if (parts.size() == 2 && line[0] != '#')
                    into->emplace_back(parts[0], parts[1]);
            }
        }
    }
}

void DesktopDatabase::LoadEntries()
{
    std::unordered_set<std::string> seen;
    for (const std::string& dir : dirs_.dataDirs) {
        const fs::path apps = fs::path(dir) / "applications";
        std::error_code ec;
        // The error_code forms keep a missing or unreadable folder from throwing; an error during
        // the walk ends it with the files found so far.
        if (!fs::is_directory(apps, ec))
            continue;
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(apps, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            // Bounds the walk: files up to eight folders below applications are taken, deeper ones
            // are not.
            if (it.depth() > 8) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->path().extension() == ".desktop" && it->is_regular_file(ec))
                files.push_back(it->path());
        }
        // Directory order is unspecified; sorting makes the order of entries_, and with it the
        // choice among equal candidates, the same on every run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // kde/foo.desktop gets the id kde-foo.desktop, the form in which mimeapps.list names
            // it.
            std::string id = fs::relative(file, apps, ec).string();
            std::replace(id.begin(), id.end(), '/', '-');
            // The id is claimed before the entry is judged, so a user's copy with Hidden=true also
            // hides the system's entry of that id.
            if (!seen.insert(id).second)
                continue; // a more important folder has this entry
            DesktopEntry e;
            e.id = id;
            e.file = file.string();
            std::string type;
            std::string tryExec;
            bool hidden = false;
            ReadGroups(e.file, [&](const std::string& group, const std::string& key, const std::string& value) {
                // Other groups, such as those for extra actions, have a Name and Exec of their own
                // that would overwrite the main ones.
                if (group != "Desktop Entry")
                    return;
                if (key == "Type")
                    type = value;
                else if (key == "Name")
                    e.name = Unescape(value);
                else if (key == "Exec")
                    e.exec = Unescape(value);
                else if (key == "TryExec")
                    tryExec = Unescape(value);
                else if (key == "Icon")
                    e.icon = Unescape(value);
                else if (key == "MimeType")
                    e.mimeTypes = Split(value, ';');
                else if (key == "Hidden")
                    hidden = value == "true";
                else if (key == "NoDisplay")
                    e.noDisplay = value == "true";
                else if (key == "Terminal")
                    e.terminal = value == "true";
            });
            // noDisplay does not drop an entry: it can still be a default or recommended, and only
            // OthersFor leaves it out.
            if (hidden || type != "Application" || e.exec.empty() || e.name.empty())
                continue;
            // TryExec is checked once, here; the program of Exec is looked up again at each
            // question.
            if (!tryExec.empty() && FindProgram(tryExec).empty())
                continue;
            entries_.push_back(std::move(e));
        }
    }
}

void DesktopDatabase::LoadMimeApps()
{
    // Order is precedence: configuration folders before data folders, and in each folder the lists
    // of the current desktops before the general one.
    std::vector<std::string> lists;
    for (const std::string& dir : dirs_.configDirs) {
        for (const std::string& desktop : dirs_.desktops)
            lists.push_back(dir + "/" + desktop + "-mimeapps.list");
        lists.push_back(dir + "/mimeapps.list");
    }
    for (const std::string& dir : dirs_.dataDirs) {
        for (const std::string& desktop : dirs_.desktops)
            lists.push_back(dir + "/applications/" + desktop + "-mimeapps.list");
        lists.push_back(dir + "/applications/mimeapps.list");
    }
    for (const std::string& list : lists) {
        ReadGroups(list, [&](const std::string& group, const std::string& key, const std::string& value) {
            std::vector<Association>* into = group == "Default Applications" ? &defaults_
                : group == "Added Associations"                              ? &added_
                : group == "Removed Associations"                            ? &removed_
                                                                             : nullptr;
            if (!into)
                return;
            // A key with several ids gives one association each, in order, so DefaultFor can fall
            // back to the second when the first is not installed.
            for (const std::string& id : Split(value, ';'))
                into->push_back({key, id});
        });
    }
}

std::string DesktopDatabase::FindProgram(const std::string& name) const
{
    if (name.empty())
        return {};
    // A name with a slash is never searched for on PATH.
    if (name.find('/') != std::string::npos)
        return IsExecutableFile(name) ? name : std::string();
    for (const std::string& dir : dirs_.path) {
        const std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate))
            return candidate;
    }
    return {};
}

const DesktopEntry* DesktopDatabase::Find(const std::string& id) const
{
    // LoadEntries admits each id once, so the first match is the only one.
    for (const DesktopEntry& e : entries_)
        if (e.id == id)
            return &e;
    return nullptr;
}

bool DesktopDatabase::Usable(const DesktopEntry& entry) const
{
    // The path fills in arguments and does not decide whether the command can be built, so "/"
    // answers for other files too. An Exec that starts with %f fails here, as "/" is no program.
    return !CommandFor(entry, "/").empty();
}

std::vector<std::string> DesktopDatabase::CommandFor(const DesktopEntry& entry, const std::string& path) const
{
    // An Exec that does not split comes back empty and makes the entry unusable.
    std::vector<std::string> argv = ExpandExec(entry.exec, path, entry);
    if (argv.empty())
        return {};
    const std::string program = FindProgram(argv[0]);
    if (program.empty())
        return {};
    argv[0] = program;
    // The result is the terminal, -e, the program, then its arguments. Without a terminal the
    // entry counts as unusable and is not offered.
    if (entry.terminal) {
        const std::string terminal = FindProgram("x-terminal-emulator");
        if (terminal.empty())
            return {};
        argv.insert(argv.begin(), {terminal, "-e"});
    }
    return argv;
}

std::string DesktopDatabase::MimeTypeOf(const std::string& fileName, const std::string& contentSample) const
{
    const std::string lower = Lower(fileName);
    const Glob* best = nullptr;
    for (const Glob& g : globs_) {
        const std::string& name = g.caseSensitive ? fileName : lower;
        if (::fnmatch(g.pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        // Weight decides first, then the longer pattern: at equal weight a.tar.gz takes *.tar.gz
        // (8 characters) over *.gz (4). A full tie keeps the earlier pattern, which comes from the
        // same or a more important folder.
        if (!best || g.weight > best->weight || (g.weight == best->weight && g.pattern.size() > best->pattern.size()))
            best = &g;
    }
    if (best)
        return best->type;
    return IsText(contentSample) ? "text/plain" : "application/octet-stream";
}

std::vector<std::string> DesktopDatabase::TypeAndAncestors(const std::string& mimeType) const
{
    std::string type = Lower(mimeType);
    // An alias is resolved first, and once, because the comparisons below use the canonical name.
    for (const auto& [alias, canonical] : aliases_)
        if (alias == type) {
            type = canonical;
            break;
        }
    std::vector<std::string> out {type};
    // out is both result and work queue: parents are appended while the index moves on, so nearer
    // types come first. Given svg under xml and xml under text/plain, the result is svg, xml,
    // text/plain, then application/octet-stream. The search for duplicates keeps a cycle in the
    // pairs from looping, and no further type is expanded once 64 are listed.
    for (size_t i = 0; i < out.size() && out.size() < 64; ++i) {
        for (const auto& [child, parent] : subclasses_)
            if (child == out[i] && std::find(out.begin(), out.end(), parent) == out.end())
                out.push_back(parent);
        // Text types are kinds of text/plain even when no pair says so.
        if (out[i].rfind("text/", 0) == 0 && std::find(out.begin(), out.end(), "text/plain") == out.end())
            out.push_back("text/plain");
    }
    // Folders and address schemes are not streams of bytes, so the general binary type does not
    // apply to them.
    const bool special = type.rfind("inode/", 0) == 0 || type.rfind("x-scheme-handler/", 0) == 0;
    if (!special && std::find(out.begin(), out.end(), "application/octet-stream") == out.end())
        out.push_back("application/octet-stream");
    return out;
}

std::vector<const DesktopEntry*> DesktopDatabase::AssociatedWith(const std::string& type) const
{
    std::vector<const DesktopEntry*> out;
    auto removed = [&](const std::string& id) {
        return std::any_of(removed_.begin(), removed_.end(),
                           [&](const Association& a) { return a.type == type && a.id == id; });
    };
    // Takes the null that Find gives for an id not installed, and keeps an entry that is both
    // added and self-declared from appearing twice.
    auto add = [&](const DesktopEntry* e) {
        if (e && Usable(*e) && !removed(e->id) && std::find(out.begin(), out.end(), e) == out.end())
            out.push_back(e);
    };
    // Added associations go ahead of what the entries declare themselves, so an explicit choice
    // outranks load order.
    for (const Association& a : added_)
        if (a.type == type)
            add(Find(a.id));
    for (const DesktopEntry& e : entries_)
        if (std::find(e.mimeTypes.begin(), e.mimeTypes.end(), type) != e.mimeTypes.end())
            add(&e);
    return out;
}

const DesktopEntry* DesktopDatabase::DefaultFor(const std::string& mimeType) const
{
    // Each type is settled fully before its ancestor is tried: an application merely associated
    // with the exact type wins over a default set for text/plain.
    for (const std::string& type : TypeAndAncestors(mimeType)) {
        for (const Association& a : defaults_)
            if (a.type == type)
                if (const DesktopEntry* e = Find(a.id); e && Usable(*e))
                    return e;
        const auto associated = AssociatedWith(type);
        if (!associated.empty())
            return associated.front();
    }
    return nullptr;
}

std::vector<const DesktopEntry*> DesktopDatabase::RecommendedFor(const std::string& mimeType) const
{
    std::vector<const DesktopEntry*> out;
    // The default goes in first and the duplicate test below keeps it from being listed again.
    if (const DesktopEntry* d = DefaultFor(mimeType))
        out.push_back(d);
    for (const std::string& type : TypeAndAncestors(mimeType)) {
        // Nearly every type ends in this one, so its applications would be recommended for almost
        // any file. One of them can still appear as the default.
        if (type == "application/octet-stream")
            continue;
        for (const DesktopEntry* e : AssociatedWith(type))
            if (std::find(out.begin(), out.end(), e) == out.end())
                out.push_back(e);
    }
    return out;
}

std::vector<const DesktopEntry*> DesktopDatabase::OthersFor(const std::string& mimeType) const
{
    const auto recommended = RecommendedFor(mimeType);
    std::vector<const DesktopEntry*> out;
    for (const DesktopEntry& e : entries_)
        if (!e.noDisplay && Usable(e) && std::find(recommended.begin(), recommended.end(), &e) == recommended.end())
            out.push_back(&e);
    // Equal names keep their order in entries_, as the sort is stable.
    std::stable_sort(out.begin(), out.end(),
                     [](const DesktopEntry* a, const DesktopEntry* b) { return Lower(a->name) < Lower(b->name); });
    return out;
}

std::string FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char ch : path) {
        // The value must be unsigned: a negative char would give a negative index into hex.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::vector<std::string> ExpandExec(const std::string& exec, const std::string& path, const DesktopEntry& entry)
{
    // An address is handed on as it is; only a file path becomes a file:// URI.
    const bool address = !path.empty() && path[0] != '/' && path.find("://") != std::string::npos;
    const std::string uri = address ? path : FileUri(path);
    std::vector<std::string> args;
    std::string cur;
    bool inQuotes = false;
    // Tells an empty argument from none: prog "" x gives three arguments, while a run of blanks
    // gives nothing.
    bool hasToken = false;
    bool fileCode = false;
    const size_t n = exec.size();
    auto finish = [&] {
        if (hasToken)
            args.push_back(cur);
        cur.clear();
        hasToken = false;
    };
    for (size_t i = 0; i < n; ++i) {
        const char c = exec[i];
        if (inQuotes) {
            // Inside quotes a backslash escapes only these four characters; before others it stays
            // as text.
            if (c == '\\' && i + 1 < n && std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                cur += exec[++i];
            } else if (c == '"') {
                // The closing quote does not end the argument: "a b"c is the single argument a bc.
                inQuotes = false;
            } else if (c == '%' && i + 1 < n && exec[i + 1] == '%') {
                // %% is the only code honoured inside quotes; a quoted %f stays literal.
                cur += '%';
                ++i;
            } else {
                cur += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
        } else if (c == '"') {
            inQuotes = true;
            hasToken = true;
        } else if (c == '%' && i + 1 < n) {
            const char code = exec[++i];
            switch (code) {
            case 'f':
            case 'F':
                // Appended to the current argument after splitting, so blanks in the path never
                // divide it and --file=%f stays one argument.
                cur += path;
                hasToken = true;
                fileCode = true;
                break;
            case 'u':
            case 'U':
                cur += uri;
                hasToken = true;
                fileCode = true;
                break;
            case 'i': {
                // %i becomes two arguments put straight into args, which works only when it stands
                // by itself; within another argument, or without an icon, it is dropped.
                const bool alone = !hasToken && (i + 1 == n || exec[i + 1] == ' ' || exec[i + 1] == '\t');
                if (alone && !entry.icon.empty()) {
                    args.push_back("--icon");
                    args.push_back(entry.icon);
                }
                break;
            }
            case 'c':
                cur += entry.name;
                hasToken = true;
                break;
            case 'k':
                cur += entry.file;
                hasToken = true;
                break;
            case '%':
                cur += '%';
                hasToken = true;
                break;
            default: // deprecated and unknown codes are dropped
                break;
            }
        } else {
            cur += c;
            hasToken = true;
        }
    }
    if (inQuotes)
        return {};
    finish();
    // Tested before the path is added, or a blank Exec would make the file itself the program.
    if (args.empty())
        return {};
    if (!fileCode)
        args.push_back(path);
    return args;
}

} // namespace vesker
