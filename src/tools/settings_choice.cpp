/*
 * Converts between stored recovery settings and dialog selections, where rows count from 0 and
 * values from 1: 60 sectors per read is row 59. An out-of-range value becomes no selection, and no
 * selection leaves the stored value alone, so confirming an unchanged dialog keeps even such a
 * value.
 */
#include "tools/settings_choice.h"

namespace vesker {

RecoverySettingsChoice ChoiceFromSettings(const RecoverySettings& s)
{
    RecoverySettingsChoice c;
    if (s.SectorsPerRead >= 1 && s.SectorsPerRead <= kSectorsPerReadItems)
        c.SectorsIndex = static_cast<int>(s.SectorsPerRead) - 1;
    if (s.BadSectorRetries >= 1 && s.BadSectorRetries <= kRetriesItems)
        c.RetriesIndex = s.BadSectorRetries - 1;
    if (s.DuplicatePolicy >= 1 && s.DuplicatePolicy <= 3)
        c.Duplicate[static_cast<size_t>(s.DuplicatePolicy - 1)] = true;
    if (s.DeletedPolicy >= 1 && s.DeletedPolicy <= 3)
        c.Deleted[static_cast<size_t>(s.DeletedPolicy - 1)] = true;
    return c;
}

void ApplySettingsChoice(RecoverySettings& s, const RecoverySettingsChoice& c)
{
    if (c.SectorsIndex >= 0 && c.SectorsIndex < kSectorsPerReadItems)
        s.SectorsPerRead = static_cast<uint32_t>(c.SectorsIndex + 1);
    if (c.RetriesIndex >= 0 && c.RetriesIndex < kRetriesItems)
        s.BadSectorRetries = static_cast<uint16_t>(c.RetriesIndex + 1);
    // There is no break, so the last checked entry wins: with the first and third checked, the
    // policy becomes 3.
    for (int i = 0; i < 3; ++i)
        if (c.Duplicate[static_cast<size_t>(i)])
            s.DuplicatePolicy = static_cast<int16_t>(i + 1);
    for (int i = 0; i < 3; ++i)
        if (c.Deleted[static_cast<size_t>(i)])
            s.DeletedPolicy = static_cast<uint16_t>(i + 1);
}

} // namespace vesker
