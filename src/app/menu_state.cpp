/*
 * Turns the session's menu level into enabled or greyed commands. SetMenuState stores the level,
 * then sends MenuItemEnabled's verdict on each id in the table to the surface. The level stays in
 * the session, so MenuItemEnabled can also be asked later, and ToolbarGuard gives the menu id to
 * ask about for a toolbar button.
 */
#include "app/menu_state.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

namespace {

// An id with its own case in MenuItemEnabled must be listed here too, or its greying never reaches
// the surface.
constexpr int kTableItems[] = {kCmdRecoverSelected, kCmdRecoverAll, kCmdSaveSnapshot,    kCmdLoadSnapshot,
                               kCmdViewIcons,       kCmdViewList,   kCmdViewDetails,     kCmdFindFiles,
                               kCmdFileFilters,     kCmdSettings,   kCmdDriveInformation};

} // namespace

bool MenuItemEnabled(const ScanSession& session, int id)
{
    const int level = session.MenuState;
    switch (id) {
    case kCmdRecoverSelected:
    case kCmdRecoverAll:
    case kCmdSaveSnapshot:
    case kCmdViewIcons:
    case kCmdViewList:
    case kCmdViewDetails:
    case kCmdFindFiles:
    case kCmdFileFilters:
    case kCmdDriveInformation: return level == 3;
    case kCmdLoadSnapshot: return level == 1 || level == 2;
    // WizardStep counts only at level 0, where any later step greys Settings.
    case kCmdSettings: return level != 0 || session.WizardStep == 0;
    default: // Exit, Live Update, Contents and About are never greyed
        return true;
    }
}

void SetMenuState(ScanSession& session, DialogSurface& s, int level)
{
    // A level outside 0 to 3 leaves both the session and the items as they were.
    if (level < 0 || level > 3)
        return;
    // Stored before the loop, because MenuItemEnabled reads the level from the session.
    session.MenuState = level;
    for (int id : kTableItems)
        s.EnableControl(id, MenuItemEnabled(session, id));
}

int ToolbarGuard(int buttonId)
{
    switch (buttonId) {
    case kBtnRecoverSelected: return kCmdRecoverSelected;
    case kBtnRecoverAll: return kCmdRecoverAll;
    case kBtnSaveSnapshot: return kCmdSaveSnapshot;
    case kBtnLoadSnapshot: return kCmdLoadSnapshot;
    case kBtnFindFiles: return kCmdFindFiles;
    case kBtnSettings: return kCmdSettings;
    default: return 0;
    }
}

} // namespace vesker
