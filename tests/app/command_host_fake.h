// A window side of the commands for tests: records which dialog or chooser a command asked for
// and answers the file choosers from fields.
#pragma once
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/recover_commands.h"
#include "recovery/saving_recorder.h"
#include "tools/drive_info.h"
#include "tools/properties.h"

namespace vesker::test {

struct FakeCommandHost : CommandHost {
    std::vector<std::string> calls;
    DriveInfoTexts drive;
    PropertiesTexts properties;
    std::string snapshotPath; // answer of the file choosers; empty: cancelled
    int contextMenus = 0;
    bool openWithEnabled = false;
    int editRow = -1;
    int endCode = -1;
    std::function<void()> onFindFiles;

    void RunFindFiles() override
    {
        calls.push_back("find");
        if (onFindFiles)
            onFindFiles();
    }
    void RunFileFilters() override { calls.push_back("filters"); }
    void RunRecoverySettings() override { calls.push_back("settings"); }
    void RunDriveInformation(const DriveInfoTexts& t) override
    {
        calls.push_back("drive");
        drive = t;
    }
    void RunProperties(const PropertiesTexts& t) override
    {
        calls.push_back("properties");
        properties = t;
    }
    void RunAbout() override { calls.push_back("about"); }
    bool ChooseSnapshotToSave(std::string* path) override
    {
        calls.push_back("save");
        *path = snapshotPath;
        return !snapshotPath.empty();
    }
    bool ChooseSnapshotToLoad(std::string* path) override
    {
        calls.push_back("load");
        *path = snapshotPath;
        return !snapshotPath.empty();
    }
    void PopupContextMenu(bool openWith) override
    {
        ++contextMenus;
        openWithEnabled = openWith;
    }
    void EditListLabel(int row) override { editRow = row; }
    void EndProcess(int code) override { endCode = code; }
};

// The folder dialog answered with a folder, the Saving dialog's work run on a thread of its own.
struct FolderRecoveryWindow : RecoveryWindow {
    std::string folder;
    int dialogs = 0;
    std::string ChooseRecoveryFolder() override { return folder; }
    void RunSavingDialog(const std::function<void(SavingView&)>& work) override
    {
        ++dialogs;
        SavingRecorder view;
        std::thread worker([&] { work(view); });
        worker.join();
    }
};

} // namespace vesker::test
