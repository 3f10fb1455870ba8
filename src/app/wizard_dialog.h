// The main dialog's logic: the wizard's steps, the Next and Back transitions, the checks on the
// Advance Scan range, the keyboard table and the clicks of the trees. It reaches the window
// only through the DialogSurface; the window forwards its events here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/job_runner.h"
#include "model/tree_item.h"
#include "views/wizard_tree.h"

namespace vesker {

struct ScanSession;
class DialogSurface;
class RecoveryWindow;

inline constexpr char kImageOnlyAtDriveStep[] = "Disk images are added at the drive list. Go Back to it first.";
inline constexpr char kImageNotOpened[] = "The disk image could not be opened for reading: ";
inline constexpr char kTooManyDrives[] = "No more drives can be listed.";

// Keys the dialog looks at before the window's own key navigation.
enum class WizardKey { F1, Tab, Escape, Enter, F2, ContextMenu, Other };

// Reads an unsigned 64-bit decimal number; leading spaces are skipped. False for an empty
// text, a sign, any other character, or a value above 2^64 - 1.
bool ParseSectorNumber(const std::string& text, uint64_t* value);

class Wizard : public TreeClickTarget {
public:
    Wizard(ScanSession& session, DialogSurface& surface, std::vector<std::string> imagePaths = {});
    ~Wizard() override;
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    // Where the machine's disks are looked up (sysfs block folder and device folder); tests
    // point these elsewhere so that only the images given are listed.
    void SetDriveSources(std::string sysBlockDir, std::string devDir);

    bool OnInitDialog();
    // Adds a disk image to the drive list (at the drive step) and selects it; an image already
    // listed is selected again. False, with the reason shown, when it cannot be added.
    bool AddDiskImage(const std::string& path);
    void OnNext();
    void OnBack();
    // A click (or selection change) on a control of the dialog, by its number.
    void OnCommand(int id);
    void OnTreeClicked(TreeRole role, const TreeHit& hit);
    // True when the key was used and must not reach the window's own handling.
    bool HandleKey(WizardKey key);
    // The close box: true when the window may close.
    bool OnClose();
    // Once the window no longer takes input: stops a running job and waits for it. The window
    // must keep serving the job's calls on the surface meanwhile (see JobRunning).
    void RequestStop();
    bool JobRunning() const { return runner_.Running(); }
    // After the job has ended: frees what the run held.
    void EndDialog();

    // The keyboard focus has entered the folder tree (true) or the file list (false).
    void OnFocusIn(bool folderTree);
    // The file list's clicks.
    void OnListClick();
    void OnListDoubleClick();

    // Tree selections.
    void SelectDrive(uint16_t index) override;
    void SelectPartition(int row) override;
    void SelectWholeDisk() override;
    void SelectFoundFileSystem(TreeItem key) override;
    void OpenSelectedEntry() override;

    // Commands reached from the keyboard table.
    void OnHelpContents() { commands_.OnHelpContents(); }
    void OnContextMenuKey() { commands_.OnContextMenu(false); }
    void OnStartRename() { commands_.OnStartRename(); }

    // The folder dialog and the Saving dialog of Recover Selected / Recover All; without one
    // those commands do nothing.
    void SetRecoveryWindow(RecoveryWindow* window) { commands_.SetRecoveryWindow(window); }
    // The window's side of the commands (dialogs, choosers, context menu, label edit, exit).
    void SetCommandHost(CommandHost* host) { commands_.SetHost(host); }
    WizardCommands& Commands() { return commands_; }

    ScanSession& Session() { return session_; }
    DialogSurface& Surface() { return surface_; }
    JobRunner& Runner() { return runner_; }

private:
    void NextFromDriveStep();
    void NextAdvanceScan();

    ScanSession& session_;
    DialogSurface& surface_;
    std::vector<std::string> imagePaths_;
    std::string sysBlockDir_ = "/sys/block";
    std::string devDir_ = "/dev";
    JobRunner runner_;
    WizardCommands commands_;
};

} // namespace vesker
