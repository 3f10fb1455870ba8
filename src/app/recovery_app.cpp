#include "app/recovery_app.h"

#include "app/wizard_dialog.h"

namespace vesker {

CRecoveryApp::CRecoveryApp(std::vector<std::string> imagePaths) : imagePaths_(std::move(imagePaths)) {}

bool CRecoveryApp::InitInstance(DialogSurface& surface, const std::function<void(CRecoveryWizardDlg&)>& runModal)
{
    CRecoveryWizardDlg dlg(session_, surface, imagePaths_);
    dlg.OnInitDialog();
    runModal(dlg);
    dlg.EndDialog();
    return false;
}

} // namespace vesker
