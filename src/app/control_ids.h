// Control numbers of the main dialog (resource 102). The window maps each to a widget; the
// wizard, the jobs and the engines name controls only by these numbers.
#pragma once

namespace vesker {

enum ControlId : int {
    kIdFileList = 1000,
    kIdAdvanceScanRadio = 1001,
    kIdStandardScanRadio = 1002,
    kIdNext = 1003,
    kIdBack = 1004,
    kIdScanTypeGroup = 1007,
    kIdProgress = 1008,
    kIdSearchPartitions = 1009,
    kIdFsCombo = 1010,
    kIdStartSector = 1011,
    kIdEndSector = 1012,
    kIdFsCaption = 1013,
    kIdStartCaption = 1014,
    kIdEndCaption = 1015,
    kIdAdvanceGroup = 1016,
    kIdStop = 1017,
    kIdInfoCaption1 = 1018,
    kIdInfoValue1 = 1019,
    kIdStatusLine = 1020,
    kIdInfoCaption2 = 1058,
    kIdInfoValue2 = 1059,
    kIdInfoCaption3 = 1060,
    kIdInfoValue3 = 1061,
    kIdInfoCaption4 = 1062,
    kIdInfoValue4 = 1063,
    kIdInfoCaption5 = 1064,
    kIdInfoValue5 = 1065,
    kIdScanTypeHelp = 1097,
    kIdScanControlHelp = 1098,
    kIdQuickHelp = 1100,
    kIdScanTypeCaption = 1101,
    // Toolbar buttons.
    kIdRecoverSelectedButton = 1049,
    kIdRecoverAllButton = 1050,
};

// The toolbar's buttons (controls of the main dialog) and the home-page button.
enum ToolbarButtonId : int {
    kBtnRecoverSelected = 1049,
    kBtnRecoverAll = 1050,
    kBtnSaveSnapshot = 1051,
    kBtnLoadSnapshot = 1052,
    kBtnFindFiles = 1053,
    kBtnSettings = 1054,
    kBtnLiveUpdate = 1055,
    kBtnHomePage = 1072,
};

// Controls that the dialog resource starts hidden; every other control starts visible.
constexpr int kInitiallyHiddenControls[] = {kIdScanControlHelp};

// The file-system combo 1010 lists FAT16, FAT32 and NTFS in this order.
constexpr int kFsComboItems = 3;

} // namespace vesker
