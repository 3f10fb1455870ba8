// A desktop of the test's own: freedesktop data and config folders with a MIME pattern list,
// desktop entries and a mimeapps.list, pointed to by the XDG variables for the test's life,
// and a launcher that records the programs it is asked to start instead of starting them.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recovery/open_file.h"
#include "recovery/temp_folder.h"

namespace vesker::test {

class DesktopSandbox {
public:
    DesktopSandbox()
    {
        for (const char* v : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                              "XDG_CURRENT_DESKTOP", "TMPDIR"}) {
            const char* old = std::getenv(v);
            saved_.push_back({v, old ? old : "", old != nullptr});
        }
        namespace fs = std::filesystem;
        fs::create_directories(Data() + "/mime");
        fs::create_directories(Data() + "/applications");
        fs::create_directories(Config());
        fs::create_directories(Tmp());
        ::setenv("XDG_DATA_HOME", Data().c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (root_.path() + "/nodata").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", Config().c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root_.path() + "/noconfig").c_str(), 1);
        ::unsetenv("XDG_CURRENT_DESKTOP");
        ::setenv("TMPDIR", Tmp().c_str(), 1);
        Write(Data() + "/mime/globs2",
              "# weight:type:glob\n"
              "50:text/plain:*.txt\n"
              "50:application/rtf:*.rtf\n"
              "50:application/msword:*.doc\n"
              "50:image/png:*.png\n"
              "50:application/vnd.ms-htmlhelp:*.chm\n"
              "50:text/html:*.html\n"
              "50:text/x-csrc:*.c\n"
              "10:text/x-readme:readme*\n");
        Write(Data() + "/mime/subclasses", "text/x-csrc text/plain\napplication/rtf text/plain\n");
    }
    ~DesktopSandbox()
    {
        for (const auto& s : saved_) {
            if (s.had)
                ::setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                ::unsetenv(s.name.c_str());
        }
    }

    std::string Data() const { return root_.path() + "/data"; }
    std::string Config() const { return root_.path() + "/config"; }
    std::string Tmp() const { return root_.path() + "/tmp"; }
    std::string Root() const { return root_.path(); }

    // applications/ID with the keys given.
    void AddApp(const std::string& id, const std::string& name, const std::string& exec, const std::string& mimeTypes,
                const std::string& extra = {})
    {
        Write(Data() + "/applications/" + id,
              "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\nMimeType=" + mimeTypes + "\n" +
                  extra);
    }
    void SetMimeApps(const std::string& text) { Write(Config() + "/mimeapps.list", text); }

    // An executable script at NAME in the sandbox that writes each argument on a line of OUT.
    std::string RecordingProgram(const std::string& name, const std::string& out)
    {
        const std::string path = root_.path() + "/" + name;
        Write(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    static void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    TempFolder root_;
    std::vector<Saved> saved_;
};

class RecordingLauncher : public ProgramLauncher {
public:
    bool Launch(const std::vector<std::string>& argv) override
    {
        launches.push_back(argv);
        return result;
    }
    std::vector<std::vector<std::string>> launches;
    bool result = true;
};

} // namespace vesker::test
