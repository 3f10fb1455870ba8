/*
 * Runs the worker jobs around the advanced scan: the lost partition search, the sweep with its
 * identification, and the mount of a found file system. Each starter hands a body to
 * StartSessionJob, which refuses it while another job runs. The jobs pass their results on through
 * the session: the sweep leaves what it found there, and the mount takes the chosen file system
 * from Volume. The bodies hold session and surface by reference, so both must outlive the job, and
 * FlushUpdates comes last in each.
 */
#include "app/jobs.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/job_frame.h"
#include "app/job_runner.h"
#include "app/jobs_ntfs.h"
#include "app/jobs_sweep.h"
#include "app/menu_state.h"
#include "app/partition_list.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "app/jobs_fat.h"
#include "app/jobs_ntfs.h"
#include "fat/fat_advanced.h"
#include "model/entry_lists.h"
#include "scan/identify.h"
#include "views/tree_building.h"
#include "scan/sweep.h"
#include "views/explorer_list.h"
#include "views/wizard_tree.h"

namespace vesker {
namespace {

void AdvancedSweepJob(ScanSession& session, DialogSurface& ui)
{
    SwitchPane(session, ui, Pane::SweepRun, PaneDirection::Enter);
    SetInfoLabels(session, ui, 3);
    SweepRange(session, ui);
    // Stop is taken away before identification starts, so the button is offered for the sweep.
    ui.EnableControl(kIdStop, false);
    ui.ShowControl(kIdStop, false);
    IdentifyFileSystems(session, ui);
    SwitchPane(session, ui, Pane::FoundFileSystems, PaneDirection::Enter);
    SetInfoLabels(session, ui, 4);
    session.WizardStep += 1;
    // With results, Next waits for SelectFoundFileSystem, which offers it once an item is clicked;
    // with none there is nothing to choose, so it is hidden.
    if (session.Sweep.FoundFsCount > 0) {
        SetMenuState(session, ui, 2);
    } else {
        ui.EnableControl(kIdNext, false);
        ui.ShowControl(kIdNext, false);
    }
    SetQuickHelp(ui, QuickHelp::FoundFsStep);
    // TakeStop answers for the whole job, so a stop already taken earlier still leads to this
    // text.
    if (TakeStop(session))
        ui.SetControlText(kIdStatusLine, "The sweep was stopped before its end: only the sectors swept were searched");
}

} // namespace

void StartLostPartitionSearch(ScanSession& session, DialogSurface& ui, JobRunner& runner)
{
    StartSessionJob(runner, session, [&session, &ui]() {
        SearchLostPartitions(session, ui);
        ui.FlushUpdates();
    });
}

void StartAdvancedSweep(ScanSession& session, DialogSurface& ui, JobRunner& runner)
{
    ClearAdvancedResults(session);
    // Created at step 1 of an advanced scan: hidden, its root item reads "File Systems".
    CWizardTreeCtrl(session, ui, TreeRole::FoundFs).Create();
    StartSessionJob(runner, session, [&session, &ui]() {
        AdvancedSweepJob(session, ui);
        ui.FlushUpdates();
    });
}

namespace {

// The file system chosen at step 2 (SelectFoundFileSystem filled Volume) is rebuilt by its
// family's advanced mount, which switches the pane and moves the wizard to step 3 itself.
void FoundFsMountJob(ScanSession& session, DialogSurface& ui)
{
    SetQuickHelp(ui, QuickHelp::FoundFsMountStarts);
    ui.EnableTree(TreeRole::FoundFs, false);
    // One value decides both the mount and the listing below, so the two cannot differ in family;
    // another type mounts and lists nothing.
    const FsTypeCode fs = session.Volume.FsType;
    const bool fat = fs == kFsFat16 || fs == kFsFat32;
    if (fat)
        MountFatAdvanced(session, ui);
    else if (fs == kFsNtfs)
        MountNtfsAdvanced(session, ui);
    SetQuickHelp(ui, QuickHelp::ExplorerStep);
    SetMenuState(session, ui, 3);
    SetInfoLabels(session, ui, -1);
    ui.ShowControl(kIdFileList, true);
    if (fat)
        FillFatList(session, ui, kFatRootKey);
    else if (fs == kFsNtfs)
        FillNtfsList(session, ui, kNtfsRootKey);
    // A stop still pending must be marked before the text is built, which looks at JobStopped and
    // not at the request.
    TakeStop(session);
    TellListingIncomplete(session, ui);
}

} // namespace

// The running check comes before Create, so a refused start leaves alone the folder tree that a
// running job may be filling.
void StartFoundFsMount(ScanSession& session, DialogSurface& ui, JobRunner& runner)
{
    if (runner.Running())
        return;
    CWizardTreeCtrl(session, ui, TreeRole::Folder).Create(); // hidden and disabled
    StartSessionJob(runner, session, [&session, &ui]() {
        FoundFsMountJob(session, ui);
        ui.FlushUpdates();
    });
}

} // namespace vesker
