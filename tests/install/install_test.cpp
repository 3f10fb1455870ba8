// cmake --install into a scratch prefix: both programs on its bin, the desktop entry and icon
// where a desktop's menu looks for them, the manual pages; and the entry reads as the desktop
// reads it, starting the installed program with the images it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "recovery/desktop_apps.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

TEST(Install, PutsTheProgramsTheDesktopEntryTheIconAndTheManualPages)
{
    test::TempFolder prefix;
    const std::string cmd = std::string("\"") + VESKER_CMAKE_COMMAND + "\" --install \"" + VESKER_BINARY_DIR +
        "\" --prefix \"" + prefix.path() + "\" >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    const std::string bin = prefix / "bin";
    for (const char* program : {"vesker", "vesker-cli"}) {
        const fs::path p = fs::path(bin) / program;
        ASSERT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
    }
    for (const char* file :
         {"share/applications/vesker.desktop", "share/icons/hicolor/scalable/apps/vesker.svg",
          "share/icons/hicolor/48x48/apps/vesker.png", "share/icons/hicolor/256x256/apps/vesker.png",
          "share/man/man1/vesker-cli.1", "share/man/man1/vesker.1", "share/bash-completion/completions/vesker-cli",
          "share/zsh/site-functions/_vesker-cli", "share/doc/vesker/user-guide.html"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;

    // The entry as a desktop with this prefix in its data folders reads it.
    XdgDirs dirs;
    dirs.dataDirs = {prefix / "share"};
    dirs.path = {bin};
    const DesktopDatabase db(dirs);
    const DesktopEntry* entry = db.Find("vesker.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Ostrand Vesker for FAT and NTFS");
    EXPECT_EQ(entry->icon, "vesker");
    EXPECT_FALSE(entry->terminal);
    EXPECT_EQ(db.CommandFor(*entry, "/images/disk one.img"),
              (std::vector<std::string> {bin + "/vesker", "/images/disk one.img"}));
    const DesktopEntry* forImages = db.DefaultFor("application/x-raw-disk-image");
    ASSERT_TRUE(forImages);
    EXPECT_EQ(forImages->id, "vesker.desktop");

    // Installed programs carry no debug information, whatever the build type.
    for (const char* program : {"vesker", "vesker-cli"}) {
        const std::string sections = "readelf -S \"" + bin + "/" + program + "\" | grep -c '\\.debug_' > /dev/null";
        EXPECT_NE(std::system(sections.c_str()), 0) << program << " is not stripped";
    }
    // The bash completion knows the commands.
    const std::string completion = "bash -c 'source \"" + (prefix / "share/bash-completion/completions/vesker-cli") +
        "\" && COMP_WORDS=(vesker-cli re) COMP_CWORD=1 && _vesker_cli && [ \"${COMPREPLY[*]}\" = recover ]'";
    EXPECT_EQ(std::system(completion.c_str()), 0) << completion;

    // The manual page names every command.
    const std::string page = test::ReadWholeFile(prefix / "share/man/man1/vesker-cli.1");
    for (const char* command : {"drives", "partitions", "scan", "sweep", "recover", "find", "cat", "ls"})
        EXPECT_NE(page.find(std::string(".B ") + command), std::string::npos) << command;
}

} // namespace
} // namespace vesker
