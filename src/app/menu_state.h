// Which commands are available at each stage of the wizard: 0 drive list and running scans,
// 1 partition list, 2 found file systems, 3 explorer. Menu items are greyed through the
// surface by their command ids; the toolbar follows the same table through its guards.
#pragma once
#include "app/control_ids.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Items of the menu bar.
enum MenuCommandId : int {
    kCmdRecoverSelected = 32806,
    kCmdRecoverAll = 32807,
    kCmdSaveSnapshot = 32772,
    kCmdLoadSnapshot = 32773,
    kCmdExit = 32774,
    kCmdViewIcons = 32808,
    kCmdViewList = 59410,
    kCmdViewDetails = 59411,
    kCmdFindFiles = 32813,
    kCmdFileFilters = 32814,
    kCmdSettings = 32815,
    kCmdDriveInformation = 32840,
    kCmdLiveUpdate = 32842,
    kCmdHelpContents = 32816,
    kCmdAbout = 32817,
};

// Items of the file list's context menu.
enum ContextCommandId : int {
    kCtxOpen = 32827,
    kCtxOpenWith = 32829,
    kCtxRecoverSelected = 32825,
    kCtxRecoverAll = 32826,
    kCtxViewIcons = 32819,
    kCtxViewList = 32820,
    kCtxViewDetails = 32837,
    kCtxFindFiles = 32836,
    kCtxRename = 32839,
    kCtxSettings = 32828,
    kCtxProperties = 32830,
};

void SetMenuState(ScanSession& session, DialogSurface& surface, int level);

// Whether the menu item is enabled at the session's menu state (items outside the table are
// always available).
bool MenuItemEnabled(const ScanSession& session, int commandId);

// The menu item a toolbar button follows; 0 for a button without a guard.
int ToolbarGuard(int buttonId);

} // namespace vesker
