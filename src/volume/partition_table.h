#pragma once
#include <cstdint>

#include "disk/engine_error.h"

namespace vesker {

struct VolumeSession;

constexpr const char* kGptFromBackupNotice =
    "The primary GUID partition table of this disk is damaged; its partitions were read from the backup copy at "
    "the end of the disk";

// Reads the MBR/EBR table (or, at sector 0, the GPT it leads to) at tableSector into
// Partitions/PartitionCount; the rows carry no tree item. PartitionTableFromBackup tells whether
// a GPT was read from its backup header. The error is for the caller to show; none is given today.
EngineError ReadTableRows(VolumeSession& session, uint64_t tableSector);

// The wizard's sequence at Next from the drive step: sectors 0, 0, 61, 62 until a row is listed.
// The rows are in Partitions/PartitionCount; the error is that of ReadTableRows, given once.
EngineError ReadPartitionRows(VolumeSession& session);

} // namespace vesker
