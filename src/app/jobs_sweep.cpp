/*
 * Surrounds the sweep and identification engines with the window: the panel and Stop while sectors
 * are read, messages for errors, a tree item for each file system found. The items tie the tree to
 * the results, as every new entry of FoundFsList keeps the handle of its item and
 * SelectFoundFileSystem looks a clicked handle up there. A match is copied into Volume, from which
 * the later mount works.
 */
#include "app/jobs_sweep.h"

#include <cstdlib>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/scan_session.h"
#include "app/surface_progress.h"
#include "scan/found_fs.h"
#include "scan/identify.h"
#include "scan/sweep.h"
#include "views/device_item.h"

namespace vesker {

void SweepRange(ScanSession& session, DialogSurface& ui)
{
    for (int id : {kIdBack, kIdNext}) {
        ui.EnableControl(id, false);
        ui.ShowControl(id, false);
    }
    ui.ShowControl(kIdInfoCaption1, true);
    ui.ShowControl(kIdInfoValue1, true);
    ui.EnableControl(kIdStop, true);
    ui.ShowControl(kIdStop, true);
    ui.SetProgress(0);
    ui.ShowControl(kIdProgress, true);

    TakeStop(session);
    SurfaceProgress progress(ui);
    const EngineError error = SweepSectorRange(session, progress, StopToken(&session.StopRequested));
    // Running out of memory ends the whole program once the message has been shown. Other errors
    // are shown too, but the job then goes on to identify what was collected.
    if (error.Kind == ErrorKind::OutOfMemory) {
        ShowMessage(session, ui, kMessageError, error.Message);
        std::exit(1);
    }
    if (error)
        ShowMessage(session, ui, kMessageError, error.Message);
    TakeStop(session);
}

void IdentifyFileSystems(ScanSession& session, DialogSurface& ui)
{
    auto& found = session.Sweep.FoundFsList;
    // Entries present before the call already have their items: with 2 before and 5 after, items
    // are added for indexes 2, 3 and 4.
    const size_t before = found.size();
    SurfaceProgress progress(ui);
    IdentifyFoundFileSystems(session, progress);

    const TreeItem root = session.TreeRootItems[static_cast<int>(TreeRole::FoundFs)];
    for (size_t i = before; i < found.size(); ++i) {
        found[i].TreeItem = InsertDeviceItem(session, ui, TreeRole::FoundFs, FoundFsLabel(found[i].Params), root);
        ui.ExpandTreeItem(TreeRole::FoundFs, root);
    }
}

int SelectFoundFileSystem(ScanSession& session, DialogSurface& ui, TreeItem key)
{
    // The list is emptied before the lookup, so a click on the root item, which matches no entry,
    // clears it too.
    ui.ClearList();
    const auto& list = session.Sweep.FoundFsList;
    size_t index = 0;
    while (index < list.size() && list[index].TreeItem != key)
        ++index;
    // 0 stands for no item. An entry whose insertion failed may hold 0, and this test keeps it
    // from being chosen.
    if (index == list.size() || key == 0)
        return 0;
    ui.EnableControl(kIdNext, true);
    ui.ShowControl(kIdNext, true);
    UseFoundFileSystem(session, index);

    const VolumeParams& f = list[index].Params;
    ui.SetControlText(kIdInfoValue1, std::to_string(f.ClusterBase));
    ui.SetControlText(kIdInfoValue2, std::to_string(f.SectorsPerCluster));
    // NTFS needs two more values for its MFT positions, so its size moves from the third place to
    // the fifth. For the other types the fourth and fifth values are left untouched.
    if (f.FsType == kFsNtfs) {
        ui.SetControlText(kIdInfoValue3, std::to_string(f.MftStart));
        ui.SetControlText(kIdInfoValue4, std::to_string(f.MftMirrorStart));
        ui.SetControlText(kIdInfoValue5, FoundFsSizeText(f));
    } else {
        ui.SetControlText(kIdInfoValue3, FoundFsSizeText(f));
    }
    return 1;
}

} // namespace vesker
