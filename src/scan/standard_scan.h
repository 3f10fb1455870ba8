// The standard scan as a library call: the partition rows of an open drive, and one volume's
// parameters and entries, with no window involved.
#pragma once
#include "disk/engine_error.h"
#include "disk/progress.h"
#include "model/mount_session.h"

namespace vesker {

// The rows of the partition tables (sectors 0, 0, 61, 62); when they list nothing and
// searchWhenEmpty, the rows of the lost-partition search (then *searched is set). A limit the
// tables reached (partitions beyond 2 TiB) comes back as an error while the rows stay listed.
EngineError ListPartitionRows(VolumeSession& session, bool searchWhenEmpty, ProgressSink& progress, StopToken stop,
                              bool* searched = nullptr);

// The volume parameters of the chosen range (or, for a FAT volume without a usable boot
// sector, the estimate), then every folder and file of the volume. Fails when neither gives
// parameters, or when stopped before they were found.
EngineError ScanSelectedVolume(MountSession& session, ProgressSink& progress, StopToken stop);

} // namespace vesker
