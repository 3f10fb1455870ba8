// The advanced road from the command line: the sweep of a sector range and the mount of one of
// the file systems it found, as the wizard runs them at steps 1 and 2 in Advance mode.
#pragma once
#include <cstdint>
#include <string>

#include "cli/cli_common.h"

namespace vesker::cli {

struct SweepRequest {
    std::string fs; // FAT16, FAT32 or NTFS, any case
    uint64_t start = 0;
    uint64_t end = 0;
    bool endGiven = false; // else the drive's last sector
};

// On the opened drive: the advanced sweep job over [start, end) for the family. 0 when it ran;
// 2 (usage) with error set for an unknown family, an end not above the start or an end past the
// drive's last sector.
int RunAdvancedSweep(ScanSession& session, CliSurface& surface, const SweepRequest& request, std::string* error);

// After RunAdvancedSweep: selects the found file system at position (from 1) and runs the
// found-file-system mount job. False with error set when no file system has that position.
bool MountFoundFileSystem(ScanSession& session, CliSurface& surface, int position, std::string* error);

} // namespace vesker::cli
