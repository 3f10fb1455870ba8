#pragma once
#include <cstdint>

#include "disk/engine_error.h"

namespace vesker {

struct VolumeSession;

// Reads the MBR/EBR table (or, at sector 0, the GPT it leads to) at tableSector into
// Partitions/PartitionCount; the rows carry no tree item. GPT partitions that lie beyond 2 TiB
// are left out and named by the error (ErrorKind::Limit), whose text the caller shows.
EngineError ReadTableRows(VolumeSession& session, uint32_t tableSector);

// The wizard's sequence at Next from the drive step: sectors 0, 0, 61, 62 until a row is listed.
// The rows are in Partitions/PartitionCount; the error is that of ReadTableRows, given once.
EngineError ReadPartitionRows(VolumeSession& session);

} // namespace vesker
