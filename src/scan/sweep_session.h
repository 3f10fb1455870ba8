// A mounted volume together with what the advanced sweep of its drive found.
#pragma once
#include <cstdint>

#include "model/entry_lists.h"
#include "model/mount_session.h"
#include "scan/sweep_lists.h"

namespace vesker {

struct SweepSession : MountSession {
    int16_t FoundFsPosition = 0;
    SweepResults Sweep;
};

// An advanced NTFS mount starts here and may give the sweep's files other parents, so the
// sweep's file lookup is emptied with the NTFS lists. A session with a sweep binds here before
// it binds to the MountSession overload.
inline void EmptyNtfsLists(SweepSession& session)
{
    EmptyNtfsLists(static_cast<MountSession&>(session));
    session.Sweep.SweepFileParents.Clear();
}

} // namespace vesker
