// Recover Selected and Recover All: the destination chosen in a folder dialog and checked, the
// Saving dialog up while one worker writes the files, and a short summary at the end.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "recovery/file_extract.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// What the commands need from the window beyond the DialogSurface.
class RecoveryWindow {
public:
    virtual ~RecoveryWindow() = default;
    // The folder dialog: the folder chosen, or "" when the user cancelled.
    virtual std::string ChooseRecoveryFolder() = 0;
    // Shows the Saving dialog modally while work runs on one worker thread, and returns once
    // the work has ended and the dialog has closed.
    virtual void RunSavingDialog(const std::function<void(SavingView&)>& work) = 0;
    // True when the Saving dialog shows the run's summary itself (handed over through
    // SavingView::SavingSummary) and no closing message is wanted; a run that could not start
    // is still said by a message.
    virtual bool SavingDialogShowsSummary() const { return false; }
};

enum class RecoverScope { Selected, All };

extern const char* const kNothingSelectedText;
extern const char* const kNothingToRecoverText;

// The commands of the Recovery menu (32806, 32807), the context menu (32825, 32826) and the
// toolbar buttons 1049 and 1050. They act only at the explorer step (MenuState 3).
void OnRecoverCommand(ScanSession& session, DialogSurface& surface, RecoveryWindow& window, RecoverScope scope);

struct ChosenEntry;
// Recover from elsewhere than the file list (the Find File(s) results): the entries chosen
// there, taken as Recover Selected takes the list's rows, then the same destination, Saving
// dialog and summary.
void OnRecoverChosen(ScanSession& session, DialogSurface& surface, RecoveryWindow& window,
                     const std::vector<ChosenEntry>& chosen);

} // namespace vesker
