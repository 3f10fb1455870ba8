/*
 * Overwrites the read size, retry count and both policies, whatever they held; only the read size
 * depends on legacyBiosAccess.
 */
#include "tools/recovery_settings.h"

namespace vesker {

void SetSettingsStartValues(RecoverySettings& settings, bool legacyBiosAccess)
{
    settings.SectorsPerRead = legacyBiosAccess ? 8 : 60;
    settings.BadSectorRetries = 3;
    settings.DuplicatePolicy = kDuplicateRename;
    settings.DeletedPolicy = kIncludeDeleted;
}

} // namespace vesker
