/*
 * Turns a recover request into a plan of files and carries it out. Both commands do nothing unless
 * MenuState is 3. They then build their plan and end in one shared routine, which asks for a
 * folder, has it checked, runs the recovery under the modal dialog and reports the outcome. Each
 * check that fails returns before the recovery starts.
 */
#include "app/recover_commands.h"

#include "app/explorer_rows.h"
#include "app/surface_questions.h"
#include "recovery/recovery_run.h"

namespace vesker {

const char* const kNothingSelectedText = "Please select the file(s) or folder(s) to recover.";
const char* const kNothingToRecoverText = "There are no files to recover.";

namespace {

// The files of the plan to a folder the user chooses, with the Saving dialog up while they go.
void RecoverPlan(ScanSession& session, DialogSurface& surface, RecoveryWindow& window, const RecoveryPlan& plan)
{
    if (plan.Files.empty()) {
        ShowMessage(session, surface, kMessageInfo, kNothingToRecoverText);
        return;
    }
    const std::string destination = window.ChooseRecoveryFolder();
    if (destination.empty())
        return;
    // An empty refusal means the folder is accepted; otherwise the text itself is the message
    // shown.
    const std::string refusal = CheckDestinationForSession(session, destination);
    if (!refusal.empty()) {
        ShowMessage(session, surface, kMessageError, refusal);
        return;
    }
    RecoverySummary summary;
    SurfaceQuestions questions(session, surface);
    // The lambda fills locals by reference. That holds because RunSavingDialog returns only after
    // the work has ended, so summary is complete when it is read below.
    window.RunSavingDialog(
        [&](SavingView& view) { summary = RunRecovery(session, questions, &view, destination, plan); });
    if (summary.Error.empty() && window.SavingDialogShowsSummary())
        return;
    ShowMessage(session, surface, summary.Error.empty() ? kMessageInfo : kMessageError,
                RecoverySummaryText(summary, plan));
}

void RecoverSelection(ScanSession& session, DialogSurface& surface, RecoveryWindow& window,
                      const RecoverySelection& selection)
{
    // A selected folder without files passes this check and is caught by the empty plan in
    // RecoverPlan, with the other message.
    if (selection.Files.empty() && selection.Folders.empty()) {
        ShowMessage(session, surface, kMessageInfo, kNothingSelectedText);
        return;
    }
    RecoverPlan(session, surface, window, PlanRecoverSelection(session, selection));
}

} // namespace

void OnRecoverCommand(ScanSession& session, DialogSurface& surface, RecoveryWindow& window, RecoverScope scope)
{
    if (session.MenuState != 3)
        return; // greyed: the toolbar button does nothing either
    if (scope == RecoverScope::Selected)
        RecoverSelection(session, surface, window, SelectionFromListRows(session, surface));
    else
        RecoverPlan(session, surface, window, PlanRecoverAll(session));
}

void OnRecoverChosen(ScanSession& session, DialogSurface& surface, RecoveryWindow& window,
                     const std::vector<ChosenEntry>& chosen)
{
    if (session.MenuState != 3)
        return;
    RecoverSelection(session, surface, window, SelectionFromChosen(session, chosen));
}

} // namespace vesker
