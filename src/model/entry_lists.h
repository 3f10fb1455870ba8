// The entry lists' life cycle: emptying a family's lists with everything indexed beside them,
// and indexing them again after a bulk fill.
#pragma once
#include <cstdint>

namespace vesker {

struct MountSession;

// The parent key of the top-level folders of each family.
constexpr uint32_t kFatRootKey = 0;
constexpr uint32_t kNtfsRootKey = 5;

void EmptyFatLists(MountSession& session);
// The NTFS lists only; a session that also holds a sweep has an overload that empties the
// sweep's file lookup with them (scan/sweep_session.h).
void EmptyNtfsLists(MountSession& session);

// Rebuilds the key indexes beside the lists after they were filled or edited in bulk.
void IndexFatFolders(MountSession& session);
void IndexNtfsFolders(MountSession& session);

} // namespace vesker
