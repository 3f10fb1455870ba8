#include "app/jobs.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/job_runner.h"
#include "app/menu_state.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "scan/identify.h"
#include "scan/sweep.h"
#include "views/wizard_tree.h"
#include "volume/lost_partitions.h"

namespace vesker {
namespace {

void AdvancedSweepJob(ScanSession& session, DialogSurface& ui)
{
    SwitchPane(session, ui, 3, kPaneEnter);
    SetInfoLabels(session, ui, 3);
    SweepRange(session, ui);
    ui.EnableControl(kIdStop, false);
    ui.ShowControl(kIdStop, false);
    IdentifyFileSystems(session, ui);
    SwitchPane(session, ui, 4, kPaneEnter);
    SetInfoLabels(session, ui, 4);
    session.WizardStep += 1;
    if (session.Sweep.FoundFsCount > 0) {
        SetMenuState(session, ui, 2);
    } else {
        ui.EnableControl(kIdNext, false);
        ui.ShowControl(kIdNext, false);
    }
    SetQuickHelp(ui, QuickHelp::FoundFsStep);
    session.StopRequested = 0;
}

} // namespace

void StartLostPartitionSearch(ScanSession& session, DialogSurface& ui, JobRunner& runner)
{
    runner.Start([&session, &ui]() { SearchLostPartitions(session, ui); });
}

void StartAdvancedSweep(ScanSession& session, DialogSurface& ui, JobRunner& runner)
{
    ClearAdvancedResults(session);
    // Created at step 1 of an advanced scan: hidden, its root item reads "File Systems".
    CWizardTreeCtrl(session, ui, TreeRole::FoundFs).Create();
    runner.Start([&session, &ui]() { AdvancedSweepJob(session, ui); });
}

// Filled in with the advanced mounts.
void StartFoundFsMount(ScanSession&, DialogSurface&, JobRunner&) {}

} // namespace vesker
