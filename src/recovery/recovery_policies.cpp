/*
 * Decides whether a file is written and under which name. ApplyRecoveryPolicies tests the filters,
 * then the deleted-file setting, then the names already present; the first refusal ends it, so the
 * destination is looked at only for a file still admitted. Rename counts up through
 * DuplicateCopyName until ExistsInDestination finds a free name.
 */
#include "recovery/recovery_policies.h"

#include "recovery/safe_paths.h"
#include "tools/engine_session.h"
#include "tools/file_filters.h"

namespace vesker {

std::string DuplicateCopyName(uint32_t n, const std::string& name)
{
    return "Copy (" + std::to_string(n) + " ) of " + name;
}

namespace {

// With a descriptor the name is looked up in that open folder, without one by the joined host
// path.
bool ExistsInDestination(int destinationFd, const std::string& folder, const std::string& name)
{
    if (destinationFd >= 0)
        return HostEntryExists(destinationFd, name);
    return HostEntryExists(-1, JoinHostPath(folder, name));
}

} // namespace

int ApplyRecoveryPolicies(EngineSession& session, std::string& fileName, const std::string& destinationFolder,
                          uint32_t deleted, int destinationFd, const std::string* filterName)
{
    if (!PassesFileFilters(session.FileFilterList, filterName ? *filterName : fileName))
        return 0;

    const uint16_t deletedPolicy = session.Settings.DeletedPolicy;
    if (deletedPolicy == kOnlyDeleted && deleted == 0)
        return 0;
    if (deletedPolicy == kExcludeDeleted && deleted == 1)
        return 0;

    if (!ExistsInDestination(destinationFd, destinationFolder, fileName))
        return 1;
    const int16_t duplicatePolicy = session.Settings.DuplicatePolicy;
    if (duplicatePolicy == kDuplicateSkip)
        return 0;
    if (duplicatePolicy == kDuplicateRename) {
        // Ends: a folder holds finitely many names, and a failed existence test counts as free.
        for (uint32_t n = 1; n != 0; ++n) {
            // Built from the original name each time: when a.txt is taken, "Copy (1 ) of a.txt" is
            // tried, then "Copy (2 ) of a.txt".
            std::string candidate = DuplicateCopyName(n, fileName);
            if (!ExistsInDestination(destinationFd, destinationFolder, candidate)) {
                fileName = std::move(candidate);
                return 1;
            }
        }
        return 0;
    }
    return 1;
}

} // namespace vesker
