// The partition step's view of the partition rows: one tree item per row, the notices the
// readers return, and the information panel of the range chosen.
#pragma once
#include <cstdint>
#include <string>

#include "model/tree_item.h"
#include "volume/partition_entry.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// "Partition <row + 1> - <FAT12|FAT16|FAT32|NTFS>", the label of a row's tree item.
std::string PartitionLabel(int row, FsTypeCode fs);

// Adds the tree item of row under rootItem of PartitionTree, keeps it in the row, and expands
// the root.
void InsertPartitionItem(ScanSession& session, DialogSurface& surface, TreeItem rootItem, int row);

// Reads the MBR/EBR table at tableSector into Partitions/PartitionCount (ReadTableRows), adding
// one item per row under rootItem of PartitionTree, then shows the reader's notice if any.
int ReadPartitionTable(ScanSession& session, DialogSurface& surface, TreeItem rootItem, uint32_t tableSector);

// The wizard's sequence at Next from the drive step (ReadPartitionRows), with the tree items
// and the notice as above. Returns PartitionCount.
int ReadPartitionTables(ScanSession& session, DialogSurface& surface, TreeItem rootItem);

// Sectors of the whole current drive, for the advanced range: the open drive's own size, else
// the drive table's cylinders x heads x sectors.
uint64_t WholeDriveSectors(const ScanSession& session);

// Label set 1's values for the selected range, at wizard step 1 only.
void ShowPartitionInfo(ScanSession& session, DialogSurface& surface);

// The body of the lost-partition search job: replaces Partitions/PartitionCount and the items of
// PartitionTree with the boot sectors found on the cylinder grid of the current drive
// (FindLostPartitions), hiding the step's buttons while it runs.
void SearchLostPartitions(ScanSession& session, DialogSurface& surface);

} // namespace vesker
