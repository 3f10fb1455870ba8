// The build's include check (cmake/check_layers.cmake over the table in cmake/layers.cmake), run
// on small made-up source trees: what each layer may include, the control-number header below
// the wizard, a folder the table does not know, and the file:line it reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recovery/temp_folder.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// What a run of the check leaves behind. The status is the script's exit code, or -1 when no shell
// could be started or the process did not end by itself, so -1 cannot be mistaken for a refusal by
// the check, which is an ordinary non-zero code.
struct CheckResult {
    int status = -1;
    std::string output;
};

// Runs the check in cmake's script mode on a source tree. By default it uses the real script and
// table; a test that needs another table passes a folder holding its own copies of both.
CheckResult RunCheck(const std::string& srcDir, const std::string& cmakeDir = std::string(VESKER_SOURCE_DIR) + "/cmake")
{
    // The -D has to stand before -P, because cmake sets the variables in the order of its command
    // line and the script would otherwise run without VESKER_SRC. The quotes keep a path with
    // spaces in one piece, and 2>&1 is needed since cmake writes its errors to stderr while the
    // pipe carries stdout.
    const std::string cmd = std::string("\"") + VESKER_CMAKE_COMMAND + "\" -DVESKER_SRC=\"" + srcDir + "\" -P \"" +
        cmakeDir + "/check_layers.cmake\" 2>&1";
    CheckResult r;
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe)
        return r;
    char buf[4096];
    size_t n;
    // Reads until the child closes its output, so a report longer than the buffer arrives whole
    // and the child is not cut off by an early pclose.
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        r.output.append(buf, n);
    const int raw = ::pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 1 comes back as 256,
    // which WEXITSTATUS turns into 1 again.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

// Creates the missing parent folders and replaces a file that is already there. The stream is a
// temporary, so the text is flushed and the file closed before the function returns and the check
// reads it.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct IncludeCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits and underscores.
    const char* name;
    const char* file;     // under src/
    const char* include;  // the quoted header it includes
    const char* expected; // empty: the check passes; else a line of the check's report
};

class LayerIncludes : public testing::TestWithParam<IncludeCase> {};

TEST_P(LayerIncludes, PassOrFailAsTheTableSays)
{
    const IncludeCase& c = GetParam();
    test::TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path src = fs::path(tmp.path()) / "src";
    // A header of the file's own layer and a system header come first: neither is ever refused,
    // and they put the include under test on line 4.
    const std::string own = fs::path(c.file).parent_path().begin()->string();
    WriteFile(src / c.file,
              "// a unit\n#include \"" + own + "/own.h\"\n#include <vector>\n#include \"" + std::string(c.include) +
                  "\"\n");
    const CheckResult r = RunCheck(src.string());
    if (*c.expected == '\0') {
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("of the layering"), std::string::npos) << r.output;
    } else {
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        // A total other than 1 would mean that the file's own header or <vector> was counted as
        // well.
        EXPECT_NE(r.output.find("1 break(s) of the layering"), std::string::npos) << r.output;
    }
}

// The first nine rows are allowed includes, the other ten are refused. A layer need not carry its
// folder's name: views/explorer_list.h is reported as layer app. app/control_ids.h has a message
// of its own, which gives no layer, and the cli may include it although the engine may not.
INSTANTIATE_TEST_SUITE_P(
    Table, LayerIncludes,
    testing::Values(
        IncludeCase {"VolumeSeesDisk", "volume/a.cpp", "disk/sector_reader.h", ""},
        IncludeCase {"ScanSeesBothFileSystems", "scan/a.cpp", "ntfs/ntfs_mount.h", ""},
        IncludeCase {"RecoverySeesTools", "recovery/a.cpp", "tools/engine_session.h", ""},
        IncludeCase {"SnapshotSeesTools", "snapshot/a.h", "tools/engine_session.h", ""},
        IncludeCase {"ViewsSeeApp", "views/a.cpp", "app/scan_session.h", ""},
        IncludeCase {"CliNamesControls", "cli/a.cpp", "app/control_ids.h", ""},
        IncludeCase {"GuiSeesItsControls", "gui/a.cpp", "gui/controls/dialog_look.h", ""},
        IncludeCase {"GuiSeesViews", "gui/controls/a.cpp", "views/wizard_tree.h", ""},
        IncludeCase {"OtherLibrariesAreNoLayers", "disk/a.cpp", "nlohmann/json.hpp", ""},
        IncludeCase {"DiskSeesNothingAbove", "disk/a.cpp", "volume/gpt.h",
                     "src/disk/a.cpp:4: includes \"volume/gpt.h\" of layer volume, which is not below disk"},
        IncludeCase {"VolumeDoesNotSeeModel", "volume/a.h", "model/tree_item.h",
                     "src/volume/a.h:4: includes \"model/tree_item.h\" of layer model, which is not below volume"},
        IncludeCase {"FatDoesNotSeeNtfs", "fat/a.cpp", "ntfs/ntfs_record.h",
                     "src/fat/a.cpp:4: includes \"ntfs/ntfs_record.h\" of layer ntfs, which is not below fat"},
        IncludeCase {"ScanDoesNotSeeTools", "scan/a.cpp", "tools/find_files.h",
                     "src/scan/a.cpp:4: includes \"tools/find_files.h\" of layer tools, which is not below scan"},
        IncludeCase {"SnapshotDoesNotSeeRecovery", "snapshot/a.cpp", "recovery/recovery_run.h",
                     "src/snapshot/a.cpp:4: includes \"recovery/recovery_run.h\" of layer recovery"},
        IncludeCase {"EngineDoesNotSeeViews", "tools/a.cpp", "views/explorer_list.h",
                     "src/tools/a.cpp:4: includes \"views/explorer_list.h\" of layer app, which is not below tools"},
        IncludeCase {"EngineDoesNotSeeTheWindow", "recovery/a.cpp", "gui/qt_surface.h",
                     "src/recovery/a.cpp:4: includes \"gui/qt_surface.h\" of layer gui"},
        IncludeCase {"EngineNamesNoControls", "ntfs/a.cpp", "app/control_ids.h",
                     "src/ntfs/a.cpp:4: includes \"app/control_ids.h\": control numbers belong to the wizard"},
        IncludeCase {"AppDoesNotSeeTheWindow", "app/a.cpp", "gui/wizard_window.h",
                     "src/app/a.cpp:4: includes \"gui/wizard_window.h\" of layer gui, which is not below app"},
        IncludeCase {"CliDoesNotSeeTheWindow", "cli/a.cpp", "gui/qt_surface.h",
                     "src/cli/a.cpp:4: includes \"gui/qt_surface.h\" of layer gui, which is not below cli"}),
    [](const testing::TestParamInfo<IncludeCase>& info) { return std::string(info.param.name); });

// The check has to go on after its first find: two breaks in one file and one in another must all
// be reported in a single run and add up to 3.
TEST(LayerCheck, CountsEveryBadIncludeAndGivesEachItsLine)
{
    test::TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path src = fs::path(tmp.path()) / "src";
    // Spaces after the hash and angle brackets hide nothing; a blank line still counts as a line.
    WriteFile(src / "disk/a.cpp",
              "#include \"disk/a.h\"\n\n#  include \"app/scan_session.h\"\n"
              "#include <views/device_item.h>\n");
    WriteFile(src / "model/b.h", "#pragma once\n#include \"volume/gpt.h\"\n#include \"scan/sweep.h\"\n");
    const CheckResult r = RunCheck(src.string());
    EXPECT_NE(r.status, 0);
    for (const char* line :
         {"src/disk/a.cpp:3: includes \"app/scan_session.h\"", "src/disk/a.cpp:4: includes \"views/device_item.h\"",
          "src/model/b.h:3: includes \"scan/sweep.h\"", "3 break(s) of the layering"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // The allowed include must not turn up anywhere in the report.
    EXPECT_EQ(r.output.find("volume/gpt.h"), std::string::npos) << r.output;
}

// Both files hold the same include, so the folder's name is what sets the refused one apart.
TEST(LayerCheck, RefusesAFolderTheTableDoesNotKnow)
{
    test::TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path src = fs::path(tmp.path()) / "src";
    WriteFile(src / "disk/a.cpp", "#include \"disk/a.h\"\n");
    WriteFile(src / "extras/b.cpp", "#include \"disk/a.h\"\n");
    const CheckResult r = RunCheck(src.string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("src/extras/: folder has no layer in cmake/layers.cmake"), std::string::npos) << r.output;
}

// Gives the check an altered copy of the table in which volume, a lower layer, links the higher
// model. Script and table are placed side by side in a temporary folder, and the real ones stay as
// they are.
TEST(LayerCheck, RefusesATableThatLinksUpward)
{
    test::TempFolder tmp;
    ASSERT_FALSE(tmp.path().empty());
    const fs::path cmakeDir = fs::path(tmp.path()) / "cmake";
    fs::create_directories(cmakeDir);
    fs::copy_file(fs::path(VESKER_SOURCE_DIR) / "cmake/check_layers.cmake", cmakeDir / "check_layers.cmake");
    std::ifstream in(fs::path(VESKER_SOURCE_DIR) / "cmake/layers.cmake");
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Has to match the real table to the letter. When that line is reworded, the assertion below
    // stops the test, instead of replace throwing on a position that does not exist.
    const std::string line = "set(VESKER_LAYER_volume_DEPS disk)";
    const size_t at = table.find(line);
    ASSERT_NE(at, std::string::npos);
    table.replace(at, line.size(), "set(VESKER_LAYER_volume_DEPS disk model)");
    WriteFile(cmakeDir / "layers.cmake", table);
    // This source is in order, so the failure can come from the table alone.
    WriteFile(fs::path(tmp.path()) / "src/disk/a.cpp", "#include \"disk/a.h\"\n");
    const CheckResult r = RunCheck((fs::path(tmp.path()) / "src").string(), cmakeDir.string());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("cmake/layers.cmake: layer volume links model, which is not listed below it"),
              std::string::npos)
        << r.output;
}

// Whatever the state of the includes, every folder of the real tree belongs to a layer, so the
// check covers all of src/.
TEST(LayerCheck, EveryFolderOfTheSourceTreeHasALayer)
{
    const CheckResult r = RunCheck(std::string(VESKER_SOURCE_DIR) + "/src");
    // Other failures are let through here, since a forbidden include also ends in a non-zero code;
    // -1 would mean that the check gave no result.
    ASSERT_NE(r.status, -1) << r.output;
    EXPECT_EQ(r.output.find("has no layer"), std::string::npos) << r.output;
    // This message would mean that the script had no tree to look at, and then the missing "has no
    // layer" would prove nothing.
    EXPECT_EQ(r.output.find("pass -DVESKER_SRC"), std::string::npos) << r.output;
}

} // namespace
} // namespace vesker
