// Which commands are available at each stage of the wizard: 0 drive list and running scans,
// 1 partition list, 2 found file systems, 3 explorer. Menu items are greyed through the
// surface by their command ids.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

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

void SetMenuState(ScanSession& session, DialogSurface& surface, int level);

} // namespace vesker
