// The quick-help texts of label 1100, the hints of the wizard's buttons and the two help
// balloons of the scan-type and scan-control buttons.
#pragma once
#include <string>

namespace vesker {

class DialogSurface;

enum class QuickHelp {
    DriveStep,          // OnInitDialog, Back to the drive step
    PartitionStep,      // Next from the drive step, Back to the partition step, end of the search
    StandardScanStarts, // Next at the partition step, Standard Scan
    AdvancedScanStarts, // Next at the partition step, Advance Scan
    FoundFsStep,        // end of the advanced sweep, Back to the found file systems
    FoundFsMountStarts, // mount of a found file system starts
    ExplorerStep,       // end of a mount job
    PartitionSearchStarts,
};

const std::string& QuickHelpText(QuickHelp situation);
// Writes the situation's text into label 1100.
void SetQuickHelp(DialogSurface& surface, QuickHelp situation);

// Rich-text balloons for buttons 1097 (scan type) and 1098 (scan control).
const std::string& ScanTypeBalloon();
const std::string& ScanControlBalloon();

extern const char* const kHintNext;
extern const char* const kHintStop;
extern const char* const kHintBack;
extern const char* const kHintSearchPartitions;

} // namespace vesker
