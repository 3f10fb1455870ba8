#pragma once
#include <cstdint>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Reads the MBR/EBR table at tableSector into Partitions/PartitionCount, adding one item per
// row under rootItem of PartitionTree.
int ReadPartitionTable(ScanSession& session, DialogSurface& surface, TreeItem rootItem, uint32_t tableSector);

// The wizard's sequence at Next from the drive step: sectors 0, 0, 61, 62 until a row is listed.
// Returns PartitionCount.
int ReadPartitionTables(ScanSession& session, DialogSurface& surface, TreeItem rootItem);

// Label set 1's values for the selected range, at wizard step 1 only.
void ShowPartitionInfo(ScanSession& session, DialogSurface& surface);

} // namespace vesker
