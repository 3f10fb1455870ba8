#include "volume/partition_table.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

int ReadPartitionTable(ScanSession&, DialogSurface&, TreeItem, uint32_t) { return 0; }
int ReadPartitionTables(ScanSession& s, DialogSurface&, TreeItem) { return s.PartitionCount; }
void ShowPartitionInfo(ScanSession&, DialogSurface&) {}

} // namespace vesker
