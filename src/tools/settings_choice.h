// What the Recovery Settings dialog shows and takes back: the selected rows of its two lists
// and the checked radio of each group. The command line's settings flags go the same way.
#pragma once
#include <array>

#include "tools/recovery_settings.h"

namespace vesker {

constexpr int kSectorsPerReadItems = 100; // "1" to "100"
constexpr int kRetriesItems = 10;         // "1" to "10"

struct RecoverySettingsChoice {
    int SectorsIndex = -1;            // selected row of list 1037, -1 for none
    int RetriesIndex = -1;            // selected row of list 1044
    std::array<bool, 3> Duplicate {}; // radios 1038, 1039, 1040
    std::array<bool, 3> Deleted {};   // radios 1041, 1042, 1043
};

// The dialog's state on opening: the rows of the current values, the radios of the current
// policies (none for a value outside 1 to 3).
RecoverySettingsChoice ChoiceFromSettings(const RecoverySettings& settings);

// OK: the numbers from the selected rows (a list without a selection keeps its value), each
// policy from the last checked radio of its group (none checked keeps the value).
void ApplySettingsChoice(RecoverySettings& settings, const RecoverySettingsChoice& choice);

} // namespace vesker
