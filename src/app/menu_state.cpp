#include "app/menu_state.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

void SetMenuState(ScanSession& session, DialogSurface& s, int level)
{
    if (level < 0 || level > 3)
        return;
    session.MenuState = level;
    const bool explorer = level == 3;
    for (int id : {kCmdRecoverSelected, kCmdRecoverAll, kCmdSaveSnapshot, kCmdViewIcons, kCmdViewList,
                   kCmdViewDetails, kCmdFindFiles, kCmdFileFilters, kCmdDriveInformation})
        s.EnableControl(id, explorer);
    s.EnableControl(kCmdLoadSnapshot, level == 1 || level == 2);
    s.EnableControl(kCmdSettings, level != 0 || session.WizardStep == 0);
}

} // namespace vesker
