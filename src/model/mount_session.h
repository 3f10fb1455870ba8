// A mounted volume: its range and parameters with the folders and files read from it.
#pragma once
#include "model/fat_entries.h"
#include "model/ntfs_entries.h"
#include "model/run_list.h"
#include "model/unreadable_metadata.h"
#include "volume/volume_session.h"

namespace vesker {

struct MountSession : VolumeSession {
    FatLists Fat;
    NtfsLists Ntfs;
    // Runs of the MFT of the volume last mounted by the standard NTFS scan.
    RunList MftRunList;
    // The size of that volume's MFT records in bytes (1,024 unless its boot sector or record 0
    // says 2,048 or 4,096); record n lies MftRecordBytes / 512 x n sectors into the runs.
    uint32_t MftRecordBytes = 1024;
    // What the last mount could not read; emptied with the lists.
    UnreadableMetadata Unreadable;
};

} // namespace vesker
