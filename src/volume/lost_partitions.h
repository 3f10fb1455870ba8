// The quick search for partitions that the tables no longer describe.
#pragma once

namespace vesker {

struct ScanSession;
class DialogSurface;

constexpr const char* kNoPartitionStandardMessage = "No partition found, use advance mode to recover the data";
constexpr const char* kNoPartitionAdvanceMessage =
    "No partition found, select file system type, and press next to search the full disk or you can define the "
    "searching range";

// The body of the lost-partition search job: replaces Partitions/PartitionCount and the items of
// PartitionTree with the boot sectors found on the cylinder grid of the current drive.
void SearchLostPartitions(ScanSession& session, DialogSurface& surface);

} // namespace vesker
