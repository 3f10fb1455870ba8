// The quick search for partitions that the tables no longer describe.
#pragma once
#include <functional>

#include "disk/engine_error.h"
#include "disk/progress.h"

namespace vesker {

struct VolumeSession;

constexpr const char* kNoPartitionStandardMessage = "No partition found, use advance mode to recover the data";
constexpr const char* kNoPartitionAdvanceMessage =
    "No partition found, select file system type, and press next to search the full disk or you can define the "
    "searching range";

// Replaces Partitions/PartitionCount with the boot sectors found on the cylinder grid of the
// current drive, in disk order, at most kMaxPartitions. Reports the share of cylinders read
// (Percent, on each change) and ends early when stop is requested, keeping the rows found.
// onRow is called with each row's index as soon as the row is listed. Nothing found: an error
// (ErrorKind::BadInput) whose text tells the user what to do next, in the advance scan's words
// when advanceScan.
EngineError FindLostPartitions(VolumeSession& session, bool advanceScan, ProgressSink& progress, StopToken stop,
                               const std::function<void(int row)>& onRow = {});

} // namespace vesker
