/*
 * Runs a recover command from start to finish: it plans the files, asks for a destination, checks
 * it, writes the files behind the Saving dialog and reports the result. Each stage can end the
 * command early, and nothing is written before all the checks have passed.
 */
#include "app/recover_commands.h"

#include "app/explorer_rows.h"
#include "app/surface_questions.h"
#include "recovery/recovery_run.h"

namespace vesker {

const char* const kNothingSelectedText = "Please select the file(s) or folder(s) to recover.";
const char* const kNothingToRecoverText = "There are no files to recover.";

void OnRecoverCommand(ScanSession& session, DialogSurface& surface, RecoveryWindow& window, RecoverScope scope)
{
    if (session.MenuState != 3)
        return; // greyed: the toolbar button does nothing either
    RecoveryPlan plan;
    if (scope == RecoverScope::Selected) {
        const RecoverySelection selection = SelectionFromListRows(session, surface);
        if (selection.Files.empty() && selection.Folders.empty()) {
            ShowMessage(session, surface, kMessageInfo, kNothingSelectedText);
            return;
        }
        plan = PlanRecoverSelection(session, selection);
    } else {
        plan = PlanRecoverAll(session);
    }
    // Tested apart from the empty selection, since a selection can be non-empty and still yield a
    // plan without files.
    if (plan.Files.empty()) {
        ShowMessage(session, surface, kMessageInfo, kNothingToRecoverText);
        return;
    }
    const std::string destination = window.ChooseRecoveryFolder();
    // Cancelling the folder dialog ends the command without a message.
    if (destination.empty())
        return;
    const std::string refusal = CheckDestinationForSession(session, destination);
    if (!refusal.empty()) {
        ShowMessage(session, surface, kMessageError, refusal);
        return;
    }
    RecoverySummary summary;
    SurfaceQuestions questions(session, surface);
    // The lambda borrows these locals by reference. That holds because RunSavingDialog returns
    // only once the work has ended, which also makes the summary complete when it is read below.
    window.RunSavingDialog(
        [&](SavingView& view) { summary = RunRecovery(session, questions, &view, destination, plan); });
    ShowMessage(session, surface, summary.Error.empty() ? kMessageInfo : kMessageError, RecoverySummaryText(summary, plan));
}

} // namespace vesker
