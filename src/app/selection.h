// What a click on a tree selects: a drive, a partition, the whole drive (a found file system:
// app/jobs_sweep.h).
#pragma once
#include <cstdint>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

void SelectDrive(ScanSession& session, DialogSurface& surface, uint16_t index);
void SelectPartition(ScanSession& session, DialogSurface& surface, int row);
void SelectWholeDisk(ScanSession& session, DialogSurface& surface);

} // namespace vesker
