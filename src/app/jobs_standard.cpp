// The standard scan job: volume parameters (or the FAT estimate), the family's standard mount,
// the root folder's listing; and Stop, which every job shares.
#include <string>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/fat_estimate.h"
#include "app/job_frame.h"
#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/menu_state.h"
#include "app/messages.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "app/jobs_fat.h"
#include "app/jobs_ntfs.h"
#include "model/entry_lists.h"
#include "ntfs/ntfs_mount.h"
#include "views/tree_building.h"
#include "views/explorer_list.h"
#include "views/wizard_tree.h"
#include "volume/volume_params.h"

namespace vesker {
namespace {

const char kCalculating[] = "Calculating partition parameters";
const char kAborted[] = "Recovery procedure aborted by user";
const char kNotPossible[] = "Recovery is not possible in Standard scan, use Sdvance scan";
const char kScanDone[] = "If you don't find your file(s) or folder(s) here, you can use \"Advance scan\"";

bool IsFat(FsTypeCode fs)
{
    return IsFatFamily(fs);
}

// The standard mount of the volume's family. Each mount switches the pane, builds FolderTree and
// shows FileList itself once it has read the volume.
void MountStandard(ScanSession& session, DialogSurface& surface)
{
    if (IsFat(session.Volume.FsType))
        MountFatStandard(session, surface);
    else if (session.Volume.FsType == kFsNtfs)
        MountNtfsStandard(session, surface);
}

// Each family has its own list filler and root key, and the mount must have filled the lists
// first. A volume of another type leaves the list as it is.
void ListRootFolder(ScanSession& session, DialogSurface& surface)
{
    if (IsFat(session.Volume.FsType))
        FillFatList(session, surface, kFatRootKey);
    else if (session.Volume.FsType == kFsNtfs)
        FillNtfsList(session, surface, kNtfsRootKey);
}

// Finds the volume parameters first, then mounts and lists. The wizard step and the pane stay as
// they are until the parameters are known, so a failure can return to the partition step.
void StandardScanJob(ScanSession& session, DialogSurface& surface)
{
    surface.EnableTree(TreeRole::Partition, false);
    ShowAndEnable(surface, kIdSearchPartitions, false);
    ShowAndEnable(surface, kIdBack, false);
    ShowAndEnable(surface, kIdNext, false);

    int found = ComputeVolumeParams(session);
    // Clears a Stop pressed so far, which would otherwise end the estimate at once; the job still
    // keeps its stopped mark.
    TakeStop(session);
    if (!found) {
        surface.SetControlText(kIdStatusLine, kCalculating);
        surface.ShowControl(kIdStatusLine, true);
        found = EstimateFatParams(session, surface);
        surface.SetControlText(kIdStatusLine, "");
        surface.ShowControl(kIdStatusLine, false);
        if (!found) {
            // The request tells an aborted estimate from one that found nothing, so it has to be
            // read before the TakeStop below clears it.
            ShowMessage(session, surface, kMessageError, session.StopRequested.load() == 1 ? kAborted : kNotPossible);
            surface.EnableTree(TreeRole::Partition, true);
            TakeStop(session);
            ShowAndEnable(surface, kIdBack, true);
            ShowAndEnable(surface, kIdNext, true);
            return;
        }
    }

    SetInfoLabels(session, surface, 2);
    // From the partition list at step 1 straight to the explorer at step 3; the advanced scan gets
    // there through step 2.
    session.WizardStep += 2;
    // Level 0 holds the commands back while the mount reads; level 3 opens the explorer's commands
    // once the lists are filled.
    SetMenuState(session, surface, 0);

    MountStandard(session, surface);

    session.TreeHasFocus = 0;
    ShowAndEnable(surface, kIdBack, true);
    SetMenuState(session, surface, 3);
    ListRootFolder(session, surface);
    // Must come before ListingIncompleteText, which would miss a request that is still pending.
    TakeStop(session);
    const std::string incomplete = ListingIncompleteText(session);
    // A complete listing shows the hint alone; a stopped one shows the hint, a blank line and then
    // the reason.
    ShowMessage(session, surface, kMessageInfo,
                incomplete.empty() ? std::string(kScanDone) : kScanDone + ("\n\n" + incomplete));
    SetQuickHelp(surface, QuickHelp::ExplorerStep);
}

} // namespace

// The folder tree is created here on the GUI thread, before the worker that fills it exists, and
// only when no job is running that could be using it.
void StartStandardScan(ScanSession& session, DialogSurface& surface, JobRunner& runner)
{
    if (runner.Running())
        return;
    CWizardTreeCtrl(session, surface, TreeRole::Folder).Create(); // hidden and disabled
    StartSessionJob(runner, session, [&session, &surface]() {
        StandardScanJob(session, surface);
        surface.FlushUpdates();
    });
}

// If job 4 ends and job 5 starts while the question is open, Yes still asks for job 4 to stop, and
// job 5 goes on. Any answer but 1 changes nothing.
void OnStop(ScanSession& session, DialogSurface& surface)
{
    // The question is modal: the job may end while it is asked, and a new one start.
    const uint32_t job = session.CurrentJob.load();
    if (AskYesNo(session, surface, kMessageQuestion, "Do you want to stop the current process ?") == 1)
        RequestJobStop(session, job);
}

} // namespace vesker
