// The command table on the recording surface: which items each menu state enables, the
// toolbar's guards, Settings along the wizard's road, the view modes, Exit, Live Update,
// Contents and the home page.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "app/commands.h"
#include "app/control_ids.h"
#include "app/deployment.h"
#include "app/menu_state.h"
#include "app/scan_session.h"
#include "command_host_fake.h"
#include "support/desktop_sandbox.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "wizard_harness.h"

namespace vesker {
namespace {

// Exercises the command layer without a window: the tests set up a ScanSession and a recording
// surface, send command ids, and read back what the surface, the fake host and the recording
// launcher were told. Two parameterised suites run over pairs of wizard step and menu state; the
// other tests follow single commands through a prompt, a message or a launch. The session is the
// shared state, so the step is set before SetMenuState, and host and launcher are attached before
// the first command. Messages and launches pile up within a test, so later checks count the
// earlier ones too.
struct MenuRow {
    const char* item;
    int id;
    // Part of the key because Settings answers differently at state 0: enabled on step 0, greyed
    // on step 1. The same id therefore has two rows.
    int wizardStep;
    std::array<bool, 4> enabled; // at menu states 0, 1, 2, 3
};

class MenuTable : public ::testing::TestWithParam<MenuRow> {};

TEST_P(MenuTable, EnablesTheItemAtEachState)
{
    const MenuRow& row = GetParam();
    for (int level = 0; level < 4; ++level) {
        // Every level starts from a new session and surface, so an enabled flag cannot be left
        // over from the level before.
        ScanSession session;
        test::RecordingSurface surface;
        session.WizardStep = row.wizardStep;
        SetMenuState(session, surface, level);
        EXPECT_EQ(session.MenuState, level);
        // The answer worked out from the session and the flag pushed to the surface have to agree.
        // Load Recovery Snapshot, for example, is true in both at level 2 and false in both at
        // level 3.
        EXPECT_EQ(MenuItemEnabled(session, row.id), row.enabled[static_cast<size_t>(level)])
            << row.item << " at state " << level;
        EXPECT_EQ(surface.Control(row.id).enabled, row.enabled[static_cast<size_t>(level)])
            << row.item << " at state " << level;
    }
}

// The index is the menu state, so the single true stands at state 3, the one used with wizard step
// 3.
constexpr std::array<bool, 4> kExplorerOnly {false, false, false, true};
constexpr std::array<bool, 4> kAlways {true, true, true, true};

INSTANTIATE_TEST_SUITE_P(
    Items, MenuTable,
    ::testing::Values(MenuRow {"Recover Selected", kCmdRecoverSelected, 3, kExplorerOnly},
                      MenuRow {"Recover All", kCmdRecoverAll, 3, kExplorerOnly},
                      MenuRow {"Save Recovery Snapshot", kCmdSaveSnapshot, 3, kExplorerOnly},
                      MenuRow {"Load Recovery Snapshot", kCmdLoadSnapshot, 1, {false, true, true, false}},
                      MenuRow {"Icons", kCmdViewIcons, 3, kExplorerOnly},
                      MenuRow {"List", kCmdViewList, 3, kExplorerOnly},
                      MenuRow {"Details", kCmdViewDetails, 3, kExplorerOnly},
                      MenuRow {"Find Files", kCmdFindFiles, 3, kExplorerOnly},
                      MenuRow {"File Filters", kCmdFileFilters, 3, kExplorerOnly},
                      MenuRow {"Settings on the drive list", kCmdSettings, 0, kAlways},
                      MenuRow {"Settings past the drive list", kCmdSettings, 1, {false, true, true, true}},
                      MenuRow {"Drive Information", kCmdDriveInformation, 3, kExplorerOnly},
                      MenuRow {"Exit", kCmdExit, 1, kAlways}, MenuRow {"Live Update", kCmdLiveUpdate, 1, kAlways},
                      MenuRow {"Contents", kCmdHelpContents, 1, kAlways}, MenuRow {"About", kCmdAbout, 1, kAlways}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names and needs them unique,
        // so "Find Files" becomes Find_Files. Two labels that differ only in punctuation would
        // collide.
        std::string n = info.param.item;
        // Taken by reference to edit the copy in place. The cast below is needed because isalnum
        // is undefined for negative char values.
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

struct GuardCase {
    const char* name;
    int button;
    int menuState;
    // Given separately because the menu state does not settle it: state 0 with step 0 is the drive
    // list, state 0 with step 1 is a running scan.
    int wizardStep;
    const char* hostCall; // what the window was asked for; "" for nothing
};

class ToolbarGuards : public ::testing::TestWithParam<GuardCase> {};

TEST_P(ToolbarGuards, ActOnlyWhileTheirItemIsEnabled)
{
    const GuardCase& c = GetParam();
    ScanSession session;
    test::RecordingSurface surface;
    test::FakeCommandHost host;
    WizardCommands commands(session, surface);
    commands.SetHost(&host);
    session.WizardStep = c.wizardStep;
    SetMenuState(session, surface, c.menuState);
    // The command counts as handled even when the guard stops it, so the return value cannot tell
    // the two outcomes apart; the host's calls do.
    EXPECT_TRUE(commands.OnCommand(c.button));
    // An empty hostCall takes the second branch. Its front() is evaluated only when the
    // expectation fails, as gtest skips the streamed operands of a passing check, so it does not
    // run on an empty vector.
    if (*c.hostCall)
        EXPECT_EQ(host.calls, std::vector<std::string> {c.hostCall});
    else
        EXPECT_TRUE(host.calls.empty()) << host.calls.front();
    // Neither outcome shows a message: a blocked button stays silent and an allowed one goes
    // straight to the host.
    EXPECT_TRUE(surface.Messages().empty());
}

// The buttons have their own ids but follow the menu items' table. kCmdLoadSnapshot is {false,
// true, true, false}, so its button does nothing at state 3 and asks for "load" at states 1 and 2.
INSTANTIATE_TEST_SUITE_P(Buttons, ToolbarGuards,
                         ::testing::Values(GuardCase {"LoadAtTheExplorerDoesNothing", kBtnLoadSnapshot, 3, 3, ""},
                                           GuardCase {"LoadAtThePartitionList", kBtnLoadSnapshot, 1, 1, "load"},
                                           GuardCase {"LoadAtTheFoundFileSystems", kBtnLoadSnapshot, 2, 2, "load"},
                                           GuardCase {"SaveBeforeTheExplorerDoesNothing", kBtnSaveSnapshot, 1, 1, ""},
                                           GuardCase {"SaveAtTheExplorer", kBtnSaveSnapshot, 3, 3, "save"},
                                           GuardCase {"FindBeforeTheExplorerDoesNothing", kBtnFindFiles, 2, 2, ""},
                                           GuardCase {"FindAtTheExplorer", kBtnFindFiles, 3, 3, "find"},
                                           GuardCase {"SettingsOnTheDriveList", kBtnSettings, 0, 0, "settings"},
                                           GuardCase {"SettingsWhileAScanRunsDoesNothing", kBtnSettings, 0, 1, ""},
                                           GuardCase {"SettingsAtThePartitionList", kBtnSettings, 1, 1, "settings"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keeps every change of one control's enabled state.
class EnableLogSurface : public test::RecordingSurface {
public:
    explicit EnableLogSurface(int id) : id_(id) {}
    void EnableControl(int id, bool enabled) override
    {
        // Forwarding keeps Control(id).enabled current, which the road test reads after Back;
        // without it the override would only log.
        test::RecordingSurface::EnableControl(id, enabled);
        if (id == id_) {
            std::lock_guard<std::mutex> l(mu_);
            // A call that sets the value already in force is logged as well, so the list counts
            // calls rather than flips.
            log_.push_back(enabled);
        }
    }
    // Returns a copy made under the lock, so a caller can compare it while further calls append.
    std::vector<bool> Log()
    {
        std::lock_guard<std::mutex> l(mu_);
        return log_;
    }

private:
    int id_;
    std::mutex mu_;
    std::vector<bool> log_;
};

// The log is never cleared, so each expectation repeats the entries so far and adds those of the
// step just taken. An extra or missing call at an early step fails there instead of being hidden
// by the final state.
TEST(Commands, SettingsAlongTheRoad)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    ScanSession session;
    EnableLogSurface surface(kCmdSettings);
    Wizard dlg(session, surface, {guard.path()});
    // Set before OnInitDialog fills the drive list, so that the machine's own drives stay out of
    // it and the image is the device found at item 1.
    dlg.SetDriveSources("/nonexistent/sys/block", "/nonexistent/dev");
    dlg.OnInitDialog();
    EXPECT_EQ(surface.Log(), std::vector<bool> {true}); // the drive list

    dlg.OnTreeClicked(TreeRole::Device, {surface.Tree(TreeRole::Device).items.at(1).handle, true});
    dlg.OnCommand(kIdNext);
    EXPECT_EQ(surface.Log(), (std::vector<bool> {true, true})); // the partition list
    dlg.OnTreeClicked(TreeRole::Partition, {surface.Tree(TreeRole::Partition).items.at(1).handle, true});
    dlg.OnCommand(kIdNext);
    // The job has to finish before the log is read, since the last true arrives with the explorer.
    dlg.Runner().Wait();
    ASSERT_EQ(session.WizardStep, 3);
    // Greyed while the scan ran, offered again at the explorer.
    EXPECT_EQ(surface.Log(), (std::vector<bool> {true, true, false, true}));
    // After Back only the resulting state counts, not how many calls led to it.
    dlg.OnCommand(kIdBack);
    EXPECT_TRUE(surface.Control(kCmdSettings).enabled);
}

TEST(Commands, ViewModes)
{
    ScanSession session;
    test::RecordingSurface surface;
    WizardCommands commands(session, surface);
    // Menu ids and context menu ids share the three modes. Each entry's mode differs from the one
    // before, so a command that did nothing would leave the previous mode in place and fail.
    const std::pair<int, ListViewMode> cases[] = {{kCmdViewIcons, kListSmallIcons}, {kCmdViewList, kListList},
                                                  {kCmdViewDetails, kListDetails},  {kCtxViewIcons, kListSmallIcons},
                                                  {kCtxViewList, kListList},        {kCtxViewDetails, kListDetails}};
    for (const auto& [id, mode] : cases) {
        commands.OnCommand(id);
        EXPECT_EQ(surface.ViewMode(), mode) << id;
    }
}

TEST(Commands, ExitAsksAndEndsWithZero)
{
    ScanSession session;
    test::RecordingSurface surface;
    test::FakeCommandHost host;
    WizardCommands commands(session, surface);
    commands.SetHost(&host);
    // Answer 2 declines and answer 1 accepts. The fake's endCode stays at -1 until the host is
    // asked to end, which makes 0 a real result and not a default.
    surface.QueueAnswer(2);
    commands.OnCommand(kCmdExit);
    EXPECT_EQ(host.endCode, -1);
    surface.QueueAnswer(1);
    commands.OnCommand(kCmdExit);
    EXPECT_EQ(host.endCode, 0);
    const auto messages = surface.Messages();
    // Both attempts asked: declining once neither suppresses the next question nor counts as an
    // answer to it.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Do you really want to exit ?");
    EXPECT_EQ(messages[0].kind, kMessageQuestion);
    EXPECT_TRUE(messages[0].question);
}

// A deployment with a home page and an updater, for the length of a test.
struct ConfiguredDeployment {
    // Initialised before the constructor body runs, so it captures the settings in force before
    // the override.
    DeploymentSettings saved = Deployment();
    explicit ConfiguredDeployment(DeploymentSettings settings = {"https://vesker.example.org/", "Vesker Live Update",
                                                                 "VSKLU01", "user-guide.html"})
    {
        OverrideDeployment(settings);
    }
    // Restoring in the destructor also covers a failed ASSERT, which returns from the test early;
    // otherwise the settings would leak into later tests.
    ~ConfiguredDeployment() { OverrideDeployment(saved); }
};

TEST(Commands, LiveUpdateLooksForTheUpdaterAsksAndStartsItWithTheToken)
{
    ConfiguredDeployment configured;
    test::TempFolder dir;
    ScanSession session;
    // File names are appended to this directly, so it has to end with a slash.
    session.AppDirectory = dir.path() + "/";
    test::RecordingSurface surface;
    test::FakeCommandHost host;
    test::RecordingLauncher launcher;
    session.Launcher = &launcher;
    WizardCommands commands(session, surface);
    commands.SetHost(&host);

    commands.OnCommand(kBtnLiveUpdate); // no guard: acts at any state
    ASSERT_EQ(surface.Messages().size(), 1u);
    EXPECT_EQ(surface.Messages()[0].text, "Live Update file not found. Please reinstall the software.");
    EXPECT_EQ(surface.Messages()[0].kind, kMessageError);

    const std::string updater = session.AppDirectory + Deployment().UpdaterProgram;
    // Only the file's presence moves the command from the error to the question; its content plays
    // no part, as the launcher records the start.
    test::DesktopSandbox::Write(updater, "#!/bin/sh\n");
    surface.QueueAnswer(2);
    commands.OnCommand(kCmdLiveUpdate);
    EXPECT_EQ(surface.Messages().back().text,
              "The application will be closed if you want to run Live Update of the software. Continue ?");
    // Declining leaves everything as it was: nothing started and the program still running.
    EXPECT_TRUE(launcher.launches.empty());
    EXPECT_EQ(host.endCode, -1);

    surface.QueueAnswer(1);
    commands.OnCommand(kCmdLiveUpdate);
    ASSERT_EQ(launcher.launches.size(), 1u);
    // The full path comes first and the token is the sole argument.
    EXPECT_EQ(launcher.launches[0], (std::vector<std::string> {updater, Deployment().UpdaterToken}));
    EXPECT_EQ(Deployment().UpdaterToken.size(), 7u);
    EXPECT_EQ(host.endCode, 0);
}

TEST(Commands, ContentsAndTheHomePage)
{
    ConfiguredDeployment configured;
    test::DesktopSandbox desk;
    // The guide is matched by text/html and its path replaces %f; the home page is matched by its
    // scheme and its address replaces %u. Both run /bin/true, so --new-tab in the recorded launch
    // shows which handler was used.
    desk.AddApp("help.desktop", "Help Viewer", "/bin/true %f", "text/html;");
    desk.AddApp("browser.desktop", "Browser", "/bin/true --new-tab %u",
                "x-scheme-handler/https;x-scheme-handler/http;");
    test::TempFolder dir;
    ScanSession session;
    session.AppDirectory = dir.path() + "/";
    test::RecordingSurface surface;
    test::RecordingLauncher launcher;
    session.Launcher = &launcher;
    WizardCommands commands(session, surface);

    commands.OnCommand(kCmdHelpContents);
    ASSERT_EQ(surface.Messages().size(), 1u);
    // The leading blank belongs to the expected text.
    EXPECT_EQ(surface.Messages()[0].text, " user-guide.html not found");
    EXPECT_EQ(surface.Messages()[0].kind, kMessageError);
    EXPECT_TRUE(launcher.launches.empty());

    const std::string help = session.AppDirectory + Deployment().HelpFile;
    test::DesktopSandbox::Write(help, "<html></html>");
    commands.OnCommand(kCmdHelpContents);
    ASSERT_EQ(launcher.launches.size(), 1u);
    EXPECT_EQ(launcher.launches[0], (std::vector<std::string> {"/bin/true", help}));

    commands.OnCommand(kBtnHomePage);
    ASSERT_EQ(launcher.launches.size(), 2u);
    EXPECT_EQ(launcher.launches[1], (std::vector<std::string> {"/bin/true", "--new-tab", Deployment().HomePage}));
    // Still the single message from the missing guide, so neither successful launch reported
    // anything.
    EXPECT_EQ(surface.Messages().size(), 1u);
}

TEST(Commands, WithoutHomePageOrUpdaterTheGuideIsFoundInTheInstalledDocs)
{
    ConfiguredDeployment unconfigured({"", "", "VSKLU01", "user-guide.html"});
    test::DesktopSandbox desk;
    desk.AddApp("help.desktop", "Help Viewer", "/bin/true %f", "text/html;");
    desk.AddApp("browser.desktop", "Browser", "/bin/true --new-tab %u", "x-scheme-handler/https;");
    test::TempFolder prefix;
    ScanSession session;
    // Ending in bin makes ../share/doc/vesker resolve inside the temporary prefix. The folder has
    // to be created, because a path through bin/.. opens only if bin exists.
    session.AppDirectory = prefix.path() + "/bin/";
    std::filesystem::create_directories(session.AppDirectory);
    test::RecordingSurface surface;
    test::FakeCommandHost host;
    test::RecordingLauncher launcher;
    session.Launcher = &launcher;
    WizardCommands commands(session, surface);
    commands.SetHost(&host);

    // Live Update points to the package manager; it neither fails nor ends the program.
    commands.OnCommand(kCmdLiveUpdate);
    ASSERT_EQ(surface.Messages().size(), 1u);
    EXPECT_EQ(surface.Messages()[0].text, kUpdatesFromPackages);
    EXPECT_EQ(surface.Messages()[0].kind, kMessageInfo);
    EXPECT_EQ(host.endCode, -1);
    // An https browser is registered above, so the missing launch comes from the command and not
    // from the lack of a handler.
    commands.OnCommand(kBtnHomePage);
    EXPECT_TRUE(launcher.launches.empty());

    // The guide as installed: share/doc/vesker beside bin.
    const std::string guide = prefix.path() + "/share/doc/vesker/user-guide.html";
    test::DesktopSandbox::Write(guide, "<html></html>");
    commands.OnCommand(kCmdHelpContents);
    ASSERT_EQ(launcher.launches.size(), 1u);
    // The path is passed on as joined, with its "../" left in. It names the same file that was
    // written through the prefix.
    EXPECT_EQ(launcher.launches[0],
              (std::vector<std::string> {"/bin/true", session.AppDirectory + "../share/doc/vesker/user-guide.html"}));
}

} // namespace
} // namespace vesker
