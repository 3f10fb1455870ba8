#include "snapshot/snapshot_view.h"

#include <string>

#include "app/dialog_surface.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "model/tree_building.h"

namespace vesker {

// TODO(lead): take the text from the screens unit once it holds the quick-help texts.
const char kExplorerQuickHelp[] =
    "\r\n                Please select the file(s) and folder(s) to recover from right pane and copy using   Recover Selected      or                             Recover All options from the Recovery Menu.\r\n                You can open a file by Double Clicking it.";

namespace {

constexpr int kFileList = 1000;
constexpr int kNext = 1003;
constexpr int kBack = 1004;
constexpr int kProgressBar = 1008;
constexpr int kSearchPartitions = 1009;
constexpr int kStop = 1017;
constexpr int kFirstCaption = 1018;
constexpr int kFirstValue = 1019;
constexpr int kQuickHelp = 1100;

void HideAndDisable(DialogSurface& surface, int id)
{
    surface.EnableControl(id, false);
    surface.ShowControl(id, false);
}

// TODO(lead): apply the menu state through the commands unit once it exists (0 while the
// load replaces the lists, 3 at the explorer).
void SetMenuState(ScanSession&, DialogSurface&, int) {}

// TODO(lead): the explorer list unit fills the file list with a folder's contents
// (FillFatList / FillNtfsList); call it here once it has landed.
void FillRootFolder(ScanSession&, DialogSurface&, bool /*ntfs*/) {}

// TODO(lead): rebuild the MFT run list over the current drive once the NTFS engine has landed
// (BuildMftRunList with ClusterBase, MftStart, SectorsPerCluster).
void RebuildMftRuns(ScanSession&) {}

} // namespace

TreeItem CreateFolderTree(ScanSession& session, DialogSurface& surface)
{
    surface.CreateTree(TreeRole::Folder);
    surface.EnableTree(TreeRole::Folder, false);
    surface.ShowTree(TreeRole::Folder, false);

    // TODO(lead): one tree-creation routine for all four roles once the tree control lands.
    std::string text;
    int image = 0;
    bool expand = false;
    if (session.WizardStep == -1) {
        text = "My Computer";
        image = 4;
        expand = true;
    } else if (session.WizardStep == 0) {
        text = "Storage Device " + std::to_string(session.DriveIndex);
        image = 0;
        expand = true;
    } else if (session.WizardStep == 1 && session.ScanType == 1) {
        text = "Root";
        image = 4;
    } else if (session.WizardStep == 1 && session.ScanType == 2) {
        text = "File Systems";
        image = 0;
    } else if (session.WizardStep == 2 && session.ScanType == 2) {
        text = "Root";
        image = 4;
    } else {
        return 0;
    }
    const TreeItem root = surface.InsertTreeItem(TreeRole::Folder, 0, text, image, image);
    if (expand)
        surface.ExpandTreeItem(TreeRole::Folder, root);
    return root;
}

void ShowLoadedSnapshot(ScanSession& session, DialogSurface& surface)
{
    // Leave the partition or found-file-system screen.
    surface.EnableTree(TreeRole::Partition, false);
    surface.ShowTree(TreeRole::Partition, false);
    if (surface.TreeExists(TreeRole::FoundFs)) {
        surface.EnableTree(TreeRole::FoundFs, false);
        surface.ShowTree(TreeRole::FoundFs, false);
    }
    HideAndDisable(surface, kSearchPartitions);
    HideAndDisable(surface, kBack);
    HideAndDisable(surface, kNext);
    SetInfoLabels(session, surface, 2);
    SetMenuState(session, surface, 0);

    const FsTypeCode type = session.Volume.FsType;
    const bool fat = type == 100 || type == 200;
    const bool ntfs = type == 300;
    if (ntfs)
        RebuildMftRuns(session);

    if (fat || ntfs) {
        const TreeItem root = CreateFolderTree(session, surface);
        session.WizardStep = 3;
        session.StopRequested = 0;
        surface.ShowControl(kFirstCaption, false);
        surface.ShowControl(kFirstValue, false);
        HideAndDisable(surface, kStop);
        SwitchPane(session, surface, 2, kPaneEnter);
        if (fat)
            SwitchPane(session, surface, 3, kPaneEnter);
        surface.ShowTree(TreeRole::Folder, true);
        surface.SetProgress(0);
        surface.ShowControl(kProgressBar, true);
        if (fat)
            BuildFatTree(session, surface, root, root, kFatRootKey);
        else
            BuildNtfsTree(session, surface, root, root, kNtfsRootKey);
        surface.EnableTree(TreeRole::Folder, true);
        SetInfoLabels(session, surface, -1);
        surface.ShowControl(kFileList, true);
        surface.SetProgress(0);
        surface.ShowControl(kProgressBar, false);
        session.TreeHasFocus = 0;
        SetMenuState(session, surface, 3);
        FillRootFolder(session, surface, ntfs);
        session.StopRequested = 0;
    }

    HideAndDisable(surface, kBack);
    surface.SetControlText(kQuickHelp, kExplorerQuickHelp);
}

} // namespace vesker
