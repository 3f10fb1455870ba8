/*
 * Brings the window from any earlier step to the explorer without running a scan job. It first
 * puts away the controls of the old step, then builds the folder tree and lists the root folder
 * from the entries already in the session, choosing the FAT or NTFS functions by the volume's
 * type. The tree has to be built before it is enabled and before the menus go to the explorer
 * level.
 */
#include "app/snapshot_view.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/menu_state.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "views/tree_building.h"
#include "ntfs/ntfs_runs.h"
#include "views/explorer_list.h"
#include "views/wizard_tree.h"

namespace vesker {

namespace {

void HideAndDisable(DialogSurface& surface, int id)
{
    surface.EnableControl(id, false);
    surface.ShowControl(id, false);
}

} // namespace

void ShowLoadedSnapshot(ScanSession& session, DialogSurface& surface)
{
    // Leave the partition or found-file-system screen.
    surface.EnableTree(TreeRole::Partition, false);
    surface.ShowTree(TreeRole::Partition, false);
    // Unlike the partition tree, this one is there only after a sweep, and OnBack destroys it, so
    // its existence is checked first.
    if (surface.TreeExists(TreeRole::FoundFs)) {
        surface.EnableTree(TreeRole::FoundFs, false);
        surface.ShowTree(TreeRole::FoundFs, false);
    }
    HideAndDisable(surface, kIdSearchPartitions);
    HideAndDisable(surface, kIdBack);
    HideAndDisable(surface, kIdNext);
    SetInfoLabels(session, surface, 2);
    SetMenuState(session, surface, 0);

    const FsTypeCode type = session.Volume.FsType;
    const bool fat = IsFatFamily(type);
    const bool ntfs = type == kFsNtfs;
    if (ntfs) {
        // Reads the drive that is current now, not the one the snapshot was made from.
        BuildMftRunList(session, session.Volume.ClusterBase, session.Volume.MftStart, session.Volume.SectorsPerCluster);
    }

    if (fat || ntfs) {
        const TreeItem root = CWizardTreeCtrl(session, surface, TreeRole::Folder).Create();
        // Step 3 is the explorer; HandleKey and the double click open entries only at this step.
        session.WizardStep = 3;
        session.StopRequested = 0;
        surface.ShowControl(kIdInfoCaption1, false);
        surface.ShowControl(kIdInfoValue1, false);
        HideAndDisable(surface, kIdStop);
        SwitchPane(session, surface, Pane::Explorer, PaneDirection::Enter);
        // For FAT the sweep pane is entered too, which clears the mounting text and hides the
        // Advance controls. It also hides the progress bar, so the bar is shown only after this.
        if (fat)
            SwitchPane(session, surface, Pane::SweepRun, PaneDirection::Enter);
        surface.ShowTree(TreeRole::Folder, true);
        surface.SetProgress(0);
        surface.ShowControl(kIdProgress, true);
        if (fat)
            BuildFatTree(session, surface, root, root, kFatRootKey);
        else
            BuildNtfsTree(session, surface, root, root, kNtfsRootKey);
        // Input is let in only now that the tree is complete; entering the pane had disabled it.
        surface.EnableTree(TreeRole::Folder, true);
        SetInfoLabels(session, surface, -1);
        surface.ShowControl(kIdFileList, true);
        surface.SetProgress(0);
        surface.ShowControl(kIdProgress, false);
        session.TreeHasFocus = 0;
        SetMenuState(session, surface, 3);
        if (fat)
            FillFatList(session, surface, kFatRootKey);
        else
            FillNtfsList(session, surface, kNtfsRootKey);
        session.StopRequested = 0;
    }

    // Reached for every volume type, so Back stays off even when neither tree was built.
    HideAndDisable(surface, kIdBack);
    SetQuickHelp(surface, QuickHelp::ExplorerStep);
}

} // namespace vesker
