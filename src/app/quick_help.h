// The quick-help texts of label 1100, one per situation of the wizard and its jobs.
#pragma once
#include <string>

#include "app/dialog_surface.h"

namespace vesker {

constexpr int kQuickHelpLabel = 1100;

inline constexpr const char* kQuickHelpStep0 =
    "\r\n                1. Select the disk to scan from left pane.\r\n                2. Select the scan type.\r\n                3. Click Next Button.";

inline constexpr const char* kQuickHelpStep1 =
    "\r\n                1. Select the partition to recover from left pane or use Search Partitions for a quick search of missing partitions.\r\n                2. Click Next Button";

inline constexpr const char* kQuickHelpStandardScan =
    "\r\n                Vesker is searching the data of the selected partition, once this process is completed it will show you the data.";

inline constexpr const char* kQuickHelpAdvancedScan =
    "\r\n                Vesker is searching the data in selected range. Once this process is completed it will show you all the possible                      file systems.";

inline constexpr const char* kQuickHelpStep2 =
    "\r\n                1. Select the file system to recover from left pane.\r\n                2. Click Next Button.";

inline constexpr const char* kQuickHelpFoundFsMount =
    "\r\n                Vesker is mounting the selected file system. Once this process is completed, it will show you the data.";

inline constexpr const char* kQuickHelpStep3 =
    "\r\n                Please select the file(s) and folder(s) to recover from right pane and copy using   Recover Selected      or                             Recover All options from the Recovery Menu.\r\n                You can open a file by Double Clicking it.";

inline constexpr const char* kQuickHelpPartitionSearch =
    "\r\n                Please wait, Vesker is doing a quick search for partition(s), once this process is completed it will show you all                        the partition(s) found.";


inline void SetQuickHelp(DialogSurface& surface, const char* text)
{
    surface.SetControlText(kQuickHelpLabel, text);
}

} // namespace vesker
