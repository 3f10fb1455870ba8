/*
 * Runs one wizard over the application's session for the length of runModal, then waits for its
 * jobs through EndDialog.
 */
#include "app/recovery_app.h"

#include "app/wizard_dialog.h"

namespace vesker {

WizardApp::WizardApp(std::vector<std::string> imagePaths) : imagePaths_(std::move(imagePaths)) {}

void WizardApp::Run(DialogSurface& surface, const std::function<void(Wizard&)>& runModal)
{
    Wizard dlg(session_, surface, imagePaths_);
    dlg.OnInitDialog();
    runModal(dlg);
    dlg.EndDialog();
}

} // namespace vesker
