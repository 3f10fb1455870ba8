/*
 * Shows an NTFS volume in the wizard: an engine fills the session's lists, then the pane is
 * switched and the folder tree is built from them, starting at the root key. The standard path
 * runs the read and the lost-folder pass as two steps, each with its own Stop; the advanced path
 * hands the lost-folder scope to one engine call. The tree is enabled last, when its items are in
 * place.
 */
#include "app/jobs_ntfs.h"

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/dialog_surface.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "app/surface_progress.h"
#include "model/entry_lists.h"
#include "views/tree_building.h"
#include "ntfs/ntfs_mount.h"
#include "scan/found_ntfs_mount.h"

namespace vesker {
namespace {

// A standard scan (ScanType 1) looks for lost folders and files, any other type for folders alone.
LostFolderScope ScopeOf(const ScanSession& session)
{
    return session.ScanType == 1 ? LostFolderScope::FoldersAndFiles : LostFolderScope::FoldersOnly;
}

StopToken StopOf(ScanSession& session)
{
    return StopToken(&session.StopRequested);
}

} // namespace

uint32_t AddLostFolders(ScanSession& session, DialogSurface& surface, uint32_t counter)
{
    SurfaceProgress progress(surface);
    // This is the engine's overload, told apart by its progress and stop arguments; the counter it
    // returns is passed on unchanged.
    const uint32_t next = AddLostFolders(session, progress, StopOf(session), counter, ScopeOf(session));
    TakeStop(session);
    return next;
}

int MountNtfsStandard(ScanSession& session, DialogSurface& surface)
{
    // Also forgets the sweep's file lookup, which an advanced mount may have filled.
    EmptyNtfsLists(session);
    // A request left from the parameter step becomes the stopped mark, so the read below starts
    // with StopRequested at 0.
    TakeStop(session);

    surface.ShowControl(kIdInfoCaption1, true);
    surface.ShowControl(kIdInfoValue1, true);
    surface.EnableControl(kIdStop, true);
    surface.ShowControl(kIdStop, true);
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, true);

    SurfaceProgress progress(surface);
    const int found = ReadNtfsVolume(session, progress, StopOf(session));

    // Clearing the request lets the lost-folder pass run over what a stopped read has gathered;
    // ending that pass too takes a second Stop.
    TakeStop(session);
    SwitchPane(session, surface, Pane::Explorer, PaneDirection::Enter);
    surface.ShowTree(TreeRole::Folder, true);
    surface.SetProgress(0);

    AddLostFolders(session, surface, 0);

    surface.SetProgress(0);
    // Stop goes away before the tree is built, since that step is given no stop token.
    surface.EnableControl(kIdStop, false);
    surface.ShowControl(kIdStop, false);
    surface.SetControlText(kIdStatusLine, "Creating Directory Tree");
    const TreeItem rootItem = session.TreeRootItems[static_cast<int>(TreeRole::Folder)];
    BuildNtfsTree(session, surface, rootItem, rootItem, kNtfsRootKey);
    surface.EnableTree(TreeRole::Folder, true);
    SetInfoLabels(session, surface, -1);
    surface.ShowControl(kIdFileList, true);
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, false);
    // The result does not change the path above: with no MFT found the pane is still switched and
    // the tree is built from what the lists hold.
    return found;
}

void MountNtfsAdvanced(ScanSession& session, DialogSurface& surface)
{
    // Back stays hidden while the job runs, so that the lists are not freed under it.
    ShowAndEnable(surface, kIdBack, false);
    SurfaceProgress progress(surface);
    ReadFoundNtfsVolume(session, progress, StopOf(session), ScopeOf(session));
    TakeStop(session);

    SwitchPane(session, surface, Pane::FoundExplorer, PaneDirection::Enter);
    surface.SetControlText(kIdStatusLine, "Creating Tree Structure");
    const TreeItem root = session.TreeRootItems[static_cast<size_t>(TreeRole::Folder)];
    BuildNtfsTree(session, surface, root, root, kNtfsRootKey);
    surface.EnableTree(TreeRole::Folder, true);

    ResetProgressBar(surface);
    surface.SetControlText(kIdStatusLine, "");
    // Back returns after the tree is built, because building still reads the lists.
    ShowAndEnable(surface, kIdBack, true);
    session.WizardStep += 1;
}

} // namespace vesker
