// The main dialog's commands: the menu bar, the file list's context menu, the toolbar and the
// home-page button, by their ids. Each command does its work here on the GUI thread and asks
// the window (CommandHost) only for what is the window's own: its modal dialogs, its file
// choosers, the context menu, the label editor, and ending the program.
#pragma once
#include <string>
#include <vector>

namespace vesker {

struct ScanSession;
class DialogSurface;
class RecoveryWindow;
struct DriveInfoTexts;
struct PropertiesTexts;

class CommandHost {
public:
    virtual ~CommandHost() = default;
    virtual void RunFindFiles() = 0;
    // The File Filters dialog; the table it leaves is in FileFilterList when it returns.
    virtual void RunFileFilters() = 0;
    virtual void RunRecoverySettings() = 0;
    virtual void RunDriveInformation(const DriveInfoTexts& texts) = 0;
    virtual void RunProperties(const PropertiesTexts& texts) = 0;
    virtual void RunAbout() = 0;
    // The snapshot file dialogs; false when the user cancelled.
    virtual bool ChooseSnapshotToSave(std::string* path) = 0;
    virtual bool ChooseSnapshotToLoad(std::string* path) = 0;
    // The context menu at the pointer; its commands come back through OnCommand.
    virtual void PopupContextMenu(bool openWithEnabled) = 0;
    // Starts the in-place edit of the row's name; its end comes back through OnEndLabelEdit.
    virtual void EditListLabel(int row) = 0;
    // Ends the program with this exit code once control is back in the event loop.
    virtual void EndProcess(int exitCode) = 0;
};

inline constexpr char kExitQuestion[] = "Do you really want to exit ?";
inline constexpr char kUpdaterMissing[] = "Live Update file not found. Please reinstall the software.";
inline constexpr char kUpdaterQuestion[] =
    "The application will be closed if you want to run Live Update of the software. Continue ?";
inline constexpr char kHelpMissingSuffix[] = " not found";
inline constexpr char kUpdatesFromPackages[] =
    "This copy of the program is updated by your system's package manager. Use it (for example "
    "Software or apt) to get the latest version.";

// The end of the File Filters dialog: the table becomes the patterns listed, the folder tree
// takes the focus with its root selected, and the root folder is listed again so that the
// filters apply at once.
void ApplyFileFilters(ScanSession& session, DialogSurface& surface, std::vector<std::string> patterns);

class WizardCommands {
public:
    WizardCommands(ScanSession& session, DialogSurface& surface);

    void SetHost(CommandHost* host) { host_ = host; }
    void SetRecoveryWindow(RecoveryWindow* window) { recoveryWindow_ = window; }
    CommandHost* Host() const { return host_; }

    // A command by id; returns false for an id that is not a command of this table.
    bool OnCommand(int id);

    // The right button on the file list (it moves the focus to the list first), or the
    // context-menu key.
    void OnContextMenu(bool fromRightClick);
    // Rename and F2.
    void OnStartRename();
    // A label edit starting on row, however it was started.
    void OnBeginLabelEdit(int row);
    // The end of the edit: the text typed, or cancelled. The row already shows the result;
    // the list's own update is declined (false).
    bool OnEndLabelEdit(int row, const std::string& text, bool cancelled);

    // Exit and the close box ask first; true when the program may end.
    bool ConfirmExit();
    void OnExit();
    void OnLiveUpdate();
    void OnHelpContents();
    void OnHomePage();

    const std::string& RenameOldName() const { return oldName_; }

private:
    void OnToolbarButton(int buttonId);
    void Open(int withChooser);
    void OnProperties();
    void OnDriveInformation();
    void SaveSnapshotCommand();
    void LoadSnapshotCommand();
    void Recover(bool all);

    ScanSession& session_;
    DialogSurface& surface_;
    CommandHost* host_ = nullptr;
    RecoveryWindow* recoveryWindow_ = nullptr;
    std::string oldName_;
};

} // namespace vesker
