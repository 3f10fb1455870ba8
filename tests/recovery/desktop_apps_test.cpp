// The desktop's knowledge of types and applications, read from a sandboxed desktop, and the
// Open and Open With paths on top of it: which program is chosen, and that the file reaches
// it as one argument of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <thread>

#include "app/scan_session.h"
#include "app/surface_questions.h"
#include "recovery/desktop_apps.h"
#include "recovery/open_file.h"
#include "support/desktop_sandbox.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"

namespace vesker {
namespace {

// An empty argv means that the line yields no command at all, as for an unclosed quote or an empty
// string.
struct ExecCase {
    const char* exec;
    std::vector<std::string> argv; // {P} stands for the path, {U} for its URI
};

class ExpandExecTest : public ::testing::TestWithParam<ExecCase> {};

TEST_P(ExpandExecTest, SplitsAndFillsFieldCodes)
{
    // The path holds spaces, a quote and shell characters, so the comparison fails if the path is
    // split or unquoted after it has been put in.
    const std::string path = "/tmp/dir with space/it's $(x) `y`.txt";
    DesktopEntry entry;
    entry.name = "Viewer";
    entry.icon = "viewer-icon";
    entry.file = "/apps/viewer.desktop";
    std::vector<std::string> expected;
    // Taken by value because the marks are replaced in place and the parameter is const.
    for (std::string a : GetParam().argv) {
        // Each search starts again from the front, which ends only because neither the path nor
        // its URI contains a mark.
        for (const auto& [mark, text] : {std::pair<std::string, std::string> {"{P}", path}, {"{U}", FileUri(path)}})
            for (size_t at = a.find(mark); at != std::string::npos; at = a.find(mark))
                a.replace(at, mark.size(), text);
        expected.push_back(a);
    }
    EXPECT_EQ(ExpandExec(GetParam().exec, path, entry), expected) << GetParam().exec;
}

// A line without a file code gets the path appended, %i turns into two arguments, and %d, %D, %n,
// %N, %v and %m vanish without leaving empty ones. Inside quotes the backslash escapes are removed
// and the text stays one argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandExecTest,
    ::testing::Values(ExecCase {"viewer %f", {"viewer", "{P}"}}, ExecCase {"viewer %F", {"viewer", "{P}"}},
                      ExecCase {"viewer %U", {"viewer", "{U}"}}, ExecCase {"viewer", {"viewer", "{P}"}},
                      ExecCase {"viewer --new-window %u", {"viewer", "--new-window", "{U}"}},
                      ExecCase {"\"/opt/My App/bin/viewer\" %f", {"/opt/My App/bin/viewer", "{P}"}},
                      ExecCase {"sh -c \"echo \\\"\\$1\\\"\" %f", {"sh", "-c", "echo \"$1\"", "{P}"}},
                      ExecCase {"viewer %i %c %k %f",
                                {"viewer", "--icon", "viewer-icon", "Viewer", "/apps/viewer.desktop", "{P}"}},
                      ExecCase {"viewer --file=%f", {"viewer", "--file={P}"}},
                      ExecCase {"viewer 100%% %f", {"viewer", "100%", "{P}"}},
                      ExecCase {"viewer %d %D %n %N %v %m %f", {"viewer", "{P}"}},
                      ExecCase {"viewer \"unclosed %f", {}}, ExecCase {"", {}}));

// Slashes stay as separators, while the space, "#" and "%" are encoded; a bare "#" would start a
// fragment and a bare "%" an escape.
TEST(DesktopApps, FileUriEncodesReservedBytes)
{
    EXPECT_EQ(FileUri("/a b/c#d%e.txt"), "file:///a%20b/c%23d%25e.txt");
}

TEST(DesktopApps, TypesFromPatternsAndContent)
{
    // The sandbox has to exist before the database is built, because the database takes its
    // folders from the environment.
    test::DesktopSandbox desk;
    const DesktopDatabase db(XdgDirs::FromEnvironment());
    // The pattern matches although the name is in capitals, and the empty content does not matter.
    EXPECT_EQ(db.MimeTypeOf("REPORT.TXT", ""), "text/plain");
    EXPECT_EQ(db.MimeTypeOf("notes.c", ""), "text/x-csrc");
    // README and NOEXT have the same content but get different types, so the name decides first
    // and the content only when no pattern fits.
    EXPECT_EQ(db.MimeTypeOf("README", "plain words\n"), "text/x-readme");
    EXPECT_EQ(db.MimeTypeOf("NOEXT", "plain words\n"), "text/plain");
    // The literal is split because "E" is a hex digit and would be read as part of \x7f. The
    // length is given because the content holds zero bytes.
    EXPECT_EQ(db.MimeTypeOf("NOEXT",
                            std::string("\x7f"
                                        "ELF\x02\x01\x00\x00",
                                        8)),
              "application/octet-stream");
    // The type itself comes first, then its parents from near to far; this order lets a source
    // file fall back to a text editor.
    EXPECT_EQ(db.TypeAndAncestors("text/x-csrc"),
              (std::vector<std::string> {"text/x-csrc", "text/plain", "application/octet-stream"}));
}

TEST(DesktopApps, DefaultsAddedAndRemovedAssociations)
{
    test::DesktopSandbox desk;
    desk.AddApp("editor.desktop", "Editor", "/bin/true %f", "text/plain;");
    desk.AddApp("viewer.desktop", "Viewer", "/bin/true %U", "text/plain;image/png;");
    desk.AddApp("office.desktop", "Office", "/bin/true %F", "application/msword;");
    // This entry names a program that does not exist, so it tests that an association alone is not
    // enough to be chosen.
    desk.AddApp("gone.desktop", "Gone", "/no/such/program %f", "image/png;");
    desk.AddApp("hidden.desktop", "Hidden", "/bin/true %f", "image/png;", "Hidden=true\n");
    {
        const DesktopDatabase db(XdgDirs::FromEnvironment());
        // Without defaults the first associated application, in the entries' order.
        ASSERT_TRUE(db.DefaultFor("text/plain"));
        EXPECT_EQ(db.DefaultFor("text/plain")->id, "editor.desktop");
        // A source file opens with what takes its parent type.
        ASSERT_TRUE(db.DefaultFor("text/x-csrc"));
        EXPECT_EQ(db.DefaultFor("text/x-csrc")->id, "editor.desktop");
        // Programs that are not installed, and hidden entries, are never chosen.
        ASSERT_TRUE(db.DefaultFor("image/png"));
        EXPECT_EQ(db.DefaultFor("image/png")->id, "viewer.desktop");
        // A type that no application takes gives a null pointer, which callers must check before
        // using the result.
        EXPECT_EQ(db.DefaultFor("application/x-unknown"), nullptr);
        EXPECT_EQ(db.Find("gone.desktop") != nullptr, true); // listed, but not usable
        EXPECT_EQ(db.Find("hidden.desktop"), nullptr);
    }
    // The first default listed is not installed, so the choice passes to the next one. For the
    // Word type one association is added and the entry's own one is removed, which turns the
    // default from Office to Editor.
    desk.SetMimeApps("[Default Applications]\ntext/plain=missing.desktop;viewer.desktop;\n"
                     "[Added Associations]\napplication/msword=editor.desktop;\n"
                     "[Removed Associations]\napplication/msword=office.desktop;\n");
    // Built anew, since the settings were written after the first database had been read.
    const DesktopDatabase db(XdgDirs::FromEnvironment());
    EXPECT_EQ(db.DefaultFor("text/plain")->id, "viewer.desktop");
    EXPECT_EQ(db.DefaultFor("application/msword")->id, "editor.desktop");
    // The default leads and the other associated application follows, although Editor comes first
    // in the entries' order.
    const auto recommended = db.RecommendedFor("text/plain");
    ASSERT_EQ(recommended.size(), 2u);
    EXPECT_EQ(recommended[0]->id, "viewer.desktop");
    EXPECT_EQ(recommended[1]->id, "editor.desktop");
    // Office takes no plain text and so is offered here. The entry with the absent program and the
    // hidden one appear in neither list.
    const auto others = db.OthersFor("text/plain");
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0]->id, "office.desktop");
}

// The sandbox is the first member, so it is set up before the session and torn down after it.
struct OpenFixture {
    test::DesktopSandbox desk;
    test::RecordingSurface surface;
    test::RecordingLauncher launcher;
    ScanSession session;
    // The session holds a plain pointer to the launcher, which records command lines instead of
    // starting programs.
    OpenFixture() { session.Launcher = &launcher; }
    // Puts the file into the session's own temporary folder, as an extracted copy would be. The
    // name is appended directly because the folder path ends with a slash.
    std::string Copy(const std::string& name, const std::string& text)
    {
        const std::string path = OpenTempFolder(session) + name;
        test::DesktopSandbox::Write(path, text);
        return path;
    }
};

TEST(OpenFile, PrivateFolderUnderTheTemporaryFolder)
{
    OpenFixture f;
    const std::string folder = OpenTempFolder(f.session);
    ASSERT_FALSE(folder.empty());
    // A result of 0 from rfind with start 0 means that the folder begins with this prefix.
    EXPECT_EQ(folder.rfind(f.desk.Tmp() + "/vesker-open-", 0), 0u) << folder;
    EXPECT_EQ(folder.back(), '/');
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file-type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(OpenTempFolder(f.session), folder); // made once
    // The remembered folder is gone now, so the next call must notice this and make another under
    // a new name instead of returning a dead path.
    std::filesystem::remove_all(folder);
    const std::string again = OpenTempFolder(f.session);
    EXPECT_NE(again, folder);
    EXPECT_TRUE(std::filesystem::is_directory(again));
}

TEST(OpenFile, OpenUsesTheDefaultApplication)
{
    OpenFixture f;
    f.desk.AddApp("editor.desktop", "Editor", "/bin/true --edit %f", "text/plain;");
    const std::string path = f.Copy("notes.txt", "hello\n");
    SurfaceChooser chooser(f.surface);
    // The last argument is 0 for plain Open and 1 for Open With; the result is 1 when a program
    // was started.
    EXPECT_EQ(OpenExtractedPath(f.session, chooser, path, 0), 1);
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    EXPECT_EQ(f.launcher.launches[0], (std::vector<std::string> {"/bin/true", "--edit", path}));
    EXPECT_TRUE(f.surface.ChooserCalls().empty());
}

TEST(OpenFile, WithoutAnAssociationTheChooserIsShown)
{
    OpenFixture f;
    f.desk.AddApp("editor.desktop", "Editor", "/bin/true %f", "text/plain;");
    f.desk.AddApp("paint.desktop", "Paint", "/bin/true --paint %f", "image/png;");
    // The extension matches no pattern and the bytes are not text, so the type ends as
    // application/octet-stream, which neither application takes. The length keeps the leading zero
    // byte in the string.
    const std::string path = f.Copy("data.xyz", std::string("\x00\x01\x02", 3));
    f.surface.QueueApplicationChoice(1); // the second one offered
    SurfaceChooser chooser(f.surface);
    EXPECT_EQ(OpenExtractedPath(f.session, chooser, path, 0), 1);
    const auto calls = f.surface.ChooserCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, path);
    EXPECT_EQ(calls[0].typeName, "application/octet-stream");
    ASSERT_EQ(calls[0].apps.size(), 2u);
    // Nothing is recommended for this type, yet the installed applications are still offered, in
    // the entries' order.
    EXPECT_FALSE(calls[0].apps[0].recommended);
    EXPECT_EQ(calls[0].apps[0].name, "Editor");
    EXPECT_EQ(calls[0].apps[1].name, "Paint");
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    EXPECT_EQ(f.launcher.launches[0], (std::vector<std::string> {"/bin/true", "--paint", path}));
}

TEST(OpenFile, OpenWithOffersTheTypesApplicationsFirstOrAProgramFile)
{
    OpenFixture f;
    // The prefixes fix the entries' order as Paint, Editor, Viewer. The expected list is Viewer,
    // Editor, Paint, so it can only come from the default and the associations.
    f.desk.AddApp("a-paint.desktop", "Paint", "/bin/true %f", "image/png;");
    f.desk.AddApp("b-editor.desktop", "Editor", "/bin/true %f", "text/plain;");
    f.desk.AddApp("c-viewer.desktop", "Viewer", "/bin/true --view %f", "text/plain;");
    f.desk.SetMimeApps("[Default Applications]\ntext/plain=c-viewer.desktop\n");
    const std::string path = f.Copy("notes.txt", "hello\n");
    // Answers are used up in the order they are queued: the first call gets a program file, the
    // second a cancel.
    f.surface.QueueApplicationChoice(DialogSurface::kChoseProgramFile, "/usr/bin/env");
    f.surface.QueueApplicationChoice(-1);
    SurfaceChooser chooser(f.surface);
    EXPECT_EQ(OpenExtractedPath(f.session, chooser, path, 1), 1);
    EXPECT_EQ(OpenExtractedPath(f.session, chooser, path, 1), 0); // cancelled
    const auto calls = f.surface.ChooserCalls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].apps.size(), 3u);
    EXPECT_EQ(calls[0].apps[0].name, "Viewer");
    EXPECT_TRUE(calls[0].apps[0].isDefault);
    EXPECT_TRUE(calls[0].apps[1].recommended);
    EXPECT_EQ(calls[0].apps[1].name, "Editor");
    EXPECT_FALSE(calls[0].apps[2].recommended);
    // Still one launch after two calls, so the cancelled one started nothing.
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    // A program file has no Exec line to fill in, so the path is simply its single argument.
    EXPECT_EQ(f.launcher.launches[0], (std::vector<std::string> {"/usr/bin/env", path}));
}

TEST(OpenFile, TheSystemLauncherPassesTheFileAsOneArgumentWithoutAShell)
{
    test::DesktopSandbox desk;
    const std::string out = desk.Root() + "/args.txt";
    const std::string program = desk.RecordingProgram("record", out);
    // The program path is quoted in the Exec line, so a space in the sandbox's path would not
    // split it.
    desk.AddApp("record.desktop", "Record", "\"" + program + "\" --open %f", "text/plain;");
    // No launcher is set here, so a real process is started.
    ScanSession session;
    test::RecordingSurface surface;
    const std::string marker = desk.Root() + "/pwned";
    // If a shell read the command line, either touch would create the marker file, and the spaces
    // and quotes would break the name into several arguments.
    const std::string name = "a b;$(touch " + marker + ")`touch " + marker + "` 'q'.txt";
    const std::string path = OpenTempFolder(session) + name;
    test::DesktopSandbox::Write(path, "text\n");
    SurfaceChooser chooser(surface);
    ASSERT_EQ(OpenExtractedPath(session, chooser, path, 0), 1);
    std::string got;
    // The program runs on its own and the call does not wait for it, so its output is polled for
    // up to 200 times 20 ms, about four seconds.
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        got = test::ReadWholeFile(out);
    }
    // The program writes one argument on each line, so a split path would show as extra lines.
    EXPECT_EQ(got, "--open\n" + path + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(OpenFile, DefaultHandlerOfAnAddress)
{
    OpenFixture f;
    // The handler is found through the address's scheme, as the type x-scheme-handler/https.
    f.desk.AddApp("browser.desktop", "Browser", "/bin/true --url %u", "x-scheme-handler/https;text/html;");
    EXPECT_EQ(OpenWithDefaultApplication(f.session, "https://example.org/a b"), 1);
    ASSERT_EQ(f.launcher.launches.size(), 1u);
    // An address is handed on as it is; only file paths become file:// URIs.
    EXPECT_EQ(f.launcher.launches[0], (std::vector<std::string> {"/bin/true", "--url", "https://example.org/a b"}));
}

} // namespace
} // namespace vesker
