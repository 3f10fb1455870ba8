// NTFS advanced mount: a copy of the sweep's folders of one file system into the NTFS folder
// list. Record numbers need not be unique here (the identification may number two records
// alike); the tree building places each folder once, so such lists still give a finite tree.
#include "ntfs/ntfs_advanced.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "views/tree_building.h"
#include "ntfs/ntfs_mount.h"

namespace vesker {

void MountNtfsAdvanced(ScanSession& session, DialogSurface& surface)
{
    // Back stays hidden while the job runs, so that the lists are not freed under it.
    ShowAndEnable(surface, kIdBack, false);
    EmptyNtfsLists(session);
    surface.SetControlText(kIdStatusLine, "Extracting entries for the file system");

    const int16_t fs = session.FoundFsPosition;
    for (const SweepFolderEntry& e : session.Sweep.SweepFolders) {
        if (e.FsNumber != fs || e.RecordNumber == kNtfsRootKey || e.Name == ".")
            continue;
        AddNtfsFolder(session, e.Name, e.RecordNumber, e.ParentNumber, e.Created, e.Modified, 0, e.Deleted);
    }
    AddLostFolders(session, surface, 0);

    SwitchPane(session, surface, 5, kPaneEnter);
    surface.SetControlText(kIdStatusLine, "Creating Tree Structure");
    const TreeItem root = session.TreeRootItems[static_cast<size_t>(TreeRole::Folder)];
    BuildNtfsTree(session, surface, root, root, kNtfsRootKey);
    surface.EnableTree(TreeRole::Folder, true);

    ResetProgressBar(surface);
    surface.SetControlText(kIdStatusLine, "");
    ShowAndEnable(surface, kIdBack, true);
    session.WizardStep += 1;
}

} // namespace vesker
