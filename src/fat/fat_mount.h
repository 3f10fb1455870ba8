// The standard mount of a FAT16 or FAT32 volume from its root directory.
#pragma once

#include "disk/progress.h"

namespace vesker {

struct MountSession;

// Empties the FAT lists, then reads the root directory and every folder found (breadth-first,
// in the order found) into them. Reports the bar at 0 and shown, then per directory sector and
// entry what ParseDirectorySector reports. A stop ends the folder pass early and the folders and
// files found so far stay listed.
void ReadFatVolume(MountSession& session, ProgressSink& progress, StopToken stop);

} // namespace vesker
