/*
 * Turns command ids from the menu bar, the list's context menu and the toolbar into work on the
 * scan session. OnCommand starts that work directly or through host_; toolbar buttons other than
 * the home page are first mapped to a menu command and sent through it again. Renaming is split
 * over calls: OnBeginLabelEdit saves the row's name in oldName_, and OnEndLabelEdit later writes
 * the final name to the list and the matching entry. TreeHasFocus and WizardStep in the session
 * decide whether opening, renaming and the context menu may act.
 */
#include "app/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "app/control_ids.h"
#include "app/deployment.h"
#include "app/dialog_surface.h"
#include "app/menu_state.h"
#include "app/messages.h"
#include "app/recover_commands.h"
#include "app/scan_session.h"
#include "app/snapshot_commands.h"
#include "app/tool_rows.h"
#include "model/entry_lists.h"
#include "recovery/open_file.h"
#include "tools/drive_info.h"
#include "tools/properties.h"
#include "views/explorer_list.h"

namespace vesker {

namespace {

// The saved old name of a row being renamed holds up to 255 characters.
constexpr size_t kOldNameLimit = 255;

// The loop stops at the end of the shorter text, so both must have ended there to count as equal:
// "Folder" against "Folders" stops at 6, where b still holds an s.
bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        // std::tolower is undefined for negative values, which a plain char can hold for bytes
        // above 127.
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y))
            return false;
    }
    return i == a.size() && b[i] == '\0';
}

bool IsFolderType(const std::string& type)
{
    return EqualsNoCase(type, "Folder") || EqualsNoCase(type, "Deleted Folder");
}

// Reads the leading digits and ignores what follows, so "12 KB" gives 12. Text without a number
// gives 0, and a number too large gives the highest unsigned long long.
uint64_t ParseDecimal(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<uint64_t>(v);
}

bool RegularFileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void ApplyFileFilters(ScanSession& session, DialogSurface& surface, std::vector<std::string> patterns)
{
    session.FileFilterList = std::move(patterns);
    surface.FocusTree(TreeRole::Folder);
    surface.SelectTreeItem(TreeRole::Folder, session.TreeRootItems[static_cast<int>(TreeRole::Folder)]);
    // With the tree marked as focused, Rename and the context-menu key do nothing until the mark
    // moves to the list.
    session.TreeHasFocus = 1;
    if (session.Volume.FsType == kFsNtfs)
        FillNtfsList(session, surface, kNtfsRootKey);
    else if (IsFatFamily(session.Volume.FsType))
        FillFatList(session, surface, kFatRootKey);
}

WizardCommands::WizardCommands(ScanSession& session, DialogSurface& surface) : session_(session), surface_(surface) {}

// True means that the id is known, not that anything happened: with no host or recovery window
// set, the commands that need one do nothing and still return true.
bool WizardCommands::OnCommand(int id)
{
    switch (id) {
    case kCmdRecoverSelected:
    case kCtxRecoverSelected: Recover(false); return true;
    case kCmdRecoverAll:
    case kCtxRecoverAll: Recover(true); return true;
    case kCmdSaveSnapshot: SaveSnapshotCommand(); return true;
    case kCmdLoadSnapshot: LoadSnapshotCommand(); return true;
    case kCmdExit: OnExit(); return true;
    case kCmdViewIcons:
    case kCtxViewIcons: surface_.SetListViewMode(kListSmallIcons); return true;
    case kCmdViewList:
    case kCtxViewList: surface_.SetListViewMode(kListList); return true;
    case kCmdViewDetails:
    case kCtxViewDetails: surface_.SetListViewMode(kListDetails); return true;
    case kCmdFindFiles:
    case kCtxFindFiles:
        if (host_)
            host_->RunFindFiles();
        return true;
    case kCmdFileFilters:
        if (host_)
            host_->RunFileFilters();
        return true;
    case kCmdSettings:
    case kCtxSettings:
        if (host_)
            host_->RunRecoverySettings();
        return true;
    case kCmdDriveInformation: OnDriveInformation(); return true;
    case kCtxProperties: OnProperties(); return true;
    case kCtxOpen: Open(0); return true;
    case kCtxOpenWith: Open(1); return true;
    case kCtxRename: OnStartRename(); return true;
    case kCmdLiveUpdate: OnLiveUpdate(); return true;
    case kCmdHelpContents: OnHelpContents(); return true;
    case kCmdAbout:
        if (host_)
            host_->RunAbout();
        return true;
    case kBtnRecoverSelected:
    case kBtnRecoverAll:
    case kBtnSaveSnapshot:
    case kBtnLoadSnapshot:
    case kBtnFindFiles:
    case kBtnSettings:
    case kBtnLiveUpdate: OnToolbarButton(id); return true;
    case kBtnHomePage: OnHomePage(); return true;
    default: return false;
    }
}

void WizardCommands::OnToolbarButton(int buttonId)
{
    const int guard = ToolbarGuard(buttonId);
    // A disabled menu item also blocks its button. A guard of 0 means there is no menu item to
    // check, and the button then runs Live Update.
    if (guard != 0 && !MenuItemEnabled(session_, guard))
        return;
    OnCommand(guard != 0 ? guard : kCmdLiveUpdate);
}

void WizardCommands::Recover(bool all)
{
    if (recoveryWindow_)
        OnRecoverCommand(session_, surface_, *recoveryWindow_, all ? RecoverScope::All : RecoverScope::Selected);
}

void WizardCommands::SaveSnapshotCommand()
{
    std::string path;
    if (host_ && host_->ChooseSnapshotToSave(&path))
        SaveSnapshot(session_, surface_, path);
}

void WizardCommands::LoadSnapshotCommand()
{
    std::string path;
    if (host_ && host_->ChooseSnapshotToLoad(&path))
        LoadSnapshot(session_, surface_, path);
}

void WizardCommands::Open(int withChooser)
{
    if (session_.WizardStep != 3)
        return;
    // Written on each call before the entry is opened, so a 1 left by Open With does not carry
    // over to a plain Open.
    session_.OpenWithRequested = withChooser;
    OpenSelectedEntry(session_, surface_);
}

void WizardCommands::OnDriveInformation()
{
    if (host_)
        host_->RunDriveInformation(ComputeDriveInfo(session_));
}

void WizardCommands::OnProperties()
{
    const int row = surface_.ListSelectionMark();
    if (row < 0 || !host_)
        return;
    host_->RunProperties(ComputeRowProperties(session_, surface_, ReadPropertiesRow(surface_, row)));
}

void WizardCommands::OnContextMenu(bool fromRightClick)
{
    // A right click moves the focus mark to the list before the test below, so a focused tree can
    // refuse the menu only when it was asked for by key.
    if (fromRightClick)
        session_.TreeHasFocus = 0;
    if (session_.TreeHasFocus != 0 || session_.WizardStep != 3 || session_.ListStale != 0)
        return;
    const int row = surface_.ListSelectionMark();
    if (row < 0 || !host_)
        return;
    host_->PopupContextMenu(!IsFolderType(surface_.ListRowText(row, 1)));
}

void WizardCommands::OnStartRename()
{
    if (session_.TreeHasFocus != 0)
        return;
    const int row = surface_.ListSelectionMark();
    if (row < 0)
        return;
    // The old name must be saved before the editor opens, since OnEndLabelEdit falls back to it
    // when the edit is cancelled or left empty.
    OnBeginLabelEdit(row);
    session_.RenameInProgress = 1;
    if (host_)
        host_->EditListLabel(row);
}

void WizardCommands::OnBeginLabelEdit(int row)
{
    if (session_.TreeHasFocus == 1)
        return;
    oldName_ = surface_.ListRowText(row, 0).substr(0, kOldNameLimit);
}

bool WizardCommands::OnEndLabelEdit(int row, const std::string& text, bool cancelled)
{
    ScanSession& s = session_;
    const std::string result = (cancelled || text.empty() || s.WizardStep != 3) ? oldName_ : text;
    // The row is written here even after a cancel, because returning false declines the list's own
    // update.
    surface_.SetListRowText(row, 0, result);

    const std::string type = surface_.ListRowText(row, 1);
    // Column 5 holds a different key for each kind of row: the tree item for a folder, FileNumber
    // for a FAT file, RecordSector for an NTFS file of scan type 2 and DataRecordSector for other
    // NTFS files. The first match is renamed; an id without a match leaves the entry lists
    // unchanged.
    const uint64_t id = ParseDecimal(surface_.ListRowText(row, 5));
    const FsTypeCode fs = s.Volume.FsType;
    if (IsFolderType(type)) {
        const auto item = static_cast<TreeItem>(id);
        surface_.SetTreeItemText(TreeRole::Folder, item, result);
        if (IsFatFamily(fs)) {
            for (FatFolderEntry& f : s.Fat.FatFolderList)
                if (f.TreeItem == item) {
                    f.Name = result;
                    break;
                }
        } else if (fs == kFsNtfs) {
            for (NtfsFolderEntry& f : s.Ntfs.NtfsFolderList)
                if (f.TreeItem == item) {
                    f.Name = result;
                    break;
                }
        }
    } else if (IsFatFamily(fs)) {
        for (FatFileEntry& f : s.Fat.FatFileList)
            if (f.FileNumber == id) {
                f.Name = result;
                break;
            }
    } else if (fs == kFsNtfs && s.ScanType == 2) {
        // Scan type 2 has to be tested before the general NTFS case, which would otherwise search
        // NtfsFileList for an id that belongs to SweepFiles.
        for (SweepFileEntry& f : s.Sweep.SweepFiles)
            if (f.RecordSector == id) {
                f.Name = result;
                break;
            }
    } else if (fs == kFsNtfs) {
        for (NtfsFileEntry& f : s.Ntfs.NtfsFileList)
            if (f.DataRecordSector == id) {
                f.Name = result;
                break;
            }
    }
    s.RenameInProgress = 0;
    return false;
}

bool WizardCommands::ConfirmExit()
{
    return AskYesNo(session_, surface_, kMessageQuestion, kExitQuestion) != 2;
}

void WizardCommands::OnExit()
{
    if (!ConfirmExit())
        return;
    // The entry lists are freed once a running job has stopped (EndDialog).
    if (host_)
        host_->EndProcess(0);
}

// Both checks come before the question, so the user is asked to close the program only when an
// updater file is there. It is launched before the program is told to end.
void WizardCommands::OnLiveUpdate()
{
    const DeploymentSettings& d = Deployment();
    if (!d.HasUpdater()) {
        ShowMessage(session_, surface_, kMessageInfo, kUpdatesFromPackages);
        return;
    }
    const std::string updater = session_.AppDirectory + d.UpdaterProgram;
    if (!RegularFileExists(updater)) {
        ShowMessage(session_, surface_, kMessageError, kUpdaterMissing);
        return;
    }
    if (AskYesNo(session_, surface_, kMessageQuestion, kUpdaterQuestion) == 2)
        return;
    LauncherOf(session_).Launch({updater, d.UpdaterToken});
    if (host_)
        host_->EndProcess(0);
}

void WizardCommands::OnHelpContents()
{
    const std::string& name = Deployment().HelpFile;
    // Candidates are tried in order and the first existing file is opened; if none exists, the
    // message names only the configured HelpFile, not the paths tried.
    for (const std::string& help : HelpFileCandidates(session_.AppDirectory))
        if (RegularFileExists(help)) {
            OpenWithDefaultApplication(session_, help);
            return;
        }
    ShowMessage(session_, surface_, kMessageError, " " + name + kHelpMissingSuffix);
}

void WizardCommands::OnHomePage()
{
    if (Deployment().HasHomePage())
        OpenWithDefaultApplication(session_, Deployment().HomePage);
}

} // namespace vesker
