/*
 * Shows a FAT volume in the wizard once the engine has read it into the session's lists: Stop is
 * offered during the reading, then the pane is switched and the folder tree is built from those
 * lists. The standard path reads the volume from its parameters, the advanced one rebuilds it from
 * the directory starts of the sweep. Filling the file list is left to the calling job.
 */
#include "app/jobs_fat.h"

#include "scan/found_mount.h"

#include <vector>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/dialog_surface.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "app/surface_progress.h"
#include "fat/fat_advanced.h"
#include "fat/fat_mount.h"
#include "views/tree_building.h"

namespace vesker {
namespace {

// The directory starts the sweep gave the chosen file system, in the order found.
void BuildFolderTree(ScanSession& session, DialogSurface& surface)
{
    const TreeItem root = session.TreeRootItems[static_cast<size_t>(TreeRole::Folder)];
    BuildFatTree(session, surface, root, root, kFatRootKey);
    // The tree was created disabled, so it takes no clicks until its items are complete.
    surface.EnableTree(TreeRole::Folder, true);
}

} // namespace

void MountFatStandard(ScanSession& session, DialogSurface& surface)
{
    SurfaceProgress progress(surface);
    ShowAndEnable(surface, kIdStop, true);
    ReadFatVolume(session, progress, StopToken(&session.StopRequested));

    // Clears the request once the reading is over; the mark it leaves lets the job say later that
    // the listing is incomplete.
    TakeStop(session);
    ShowAndEnable(surface, kIdStop, false);
    SwitchPane(session, surface, Pane::Explorer, PaneDirection::Enter);
    surface.ShowTree(TreeRole::Folder, true);
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, true);

    BuildFolderTree(session, surface);

    SetInfoLabels(session, surface, -1);
    surface.ShowControl(kIdFileList, true);
    ResetProgressBar(surface);
}

void MountFatAdvanced(ScanSession& session, DialogSurface& surface)
{
    ShowAndEnable(surface, kIdNext, false);
    ShowAndEnable(surface, kIdBack, false);
    SurfaceProgress progress(surface);
    FatRebuild rebuild(session, progress);
    // The folders must be listed before their directories are read. This step takes no stop token,
    // so Stop appears just for the reading below.
    rebuild.ListFolders(FoundDirectories(session), session.Sweep.FolderFoundCount);

    ShowAndEnable(surface, kIdStop, true);
    rebuild.ReadDirectories(StopToken(&session.StopRequested));
    // The request is not taken here; FoundFsMountJob does that after it has filled the list.
    ShowAndEnable(surface, kIdStop, false);

    SwitchPane(session, surface, Pane::FoundExplorer, PaneDirection::Enter);
    progress.Status("Step 5 / 5 ....");
    BuildFolderTree(session, surface);
    ResetProgressBar(surface);
    progress.Status("");
    ShowAndEnable(surface, kIdBack, true);
    session.WizardStep += 1;
}

} // namespace vesker
