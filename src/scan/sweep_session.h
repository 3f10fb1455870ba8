// A mounted volume together with what the advanced sweep of its drive found.
#pragma once
#include <cstdint>

#include "model/mount_session.h"
#include "scan/sweep_lists.h"

namespace vesker {

struct SweepSession : MountSession {
    int16_t FoundFsPosition = 0;
    SweepResults Sweep;
};

} // namespace vesker
