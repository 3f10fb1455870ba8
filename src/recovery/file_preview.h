// A file's first bytes in memory, for the explorer's preview: read by the writer that recovers
// it (its chain, its runs, its chunk rule for bad sectors), bounded by what the preview needs.
// Nothing is made on the host, nothing is asked, and the recovery's Stop, Skip and count of
// saved files are as they were afterwards.
#pragma once
#include <cstdint>
#include <vector>

#include "recovery/file_extract.h"
#include "recovery/open_file.h"

namespace vesker {

struct EngineSession;

struct FilePreview {
    bool Found = false;         // the target names a file of the mounted volume
    bool Read = false;          // the writer found its data (an empty file counts)
    uint64_t Size = 0;          // the file's size as listed
    std::vector<uint8_t> Bytes; // its first bytes: at most the limit, fewer when its data ran out
    ExtractReport Report;       // what the writer met: unreadable sectors, damage, encryption
};

// Runs on the thread that owns the session, while no job uses it.
FilePreview ReadFilePreview(EngineSession& session, const OpenFileTarget& target, uint64_t limit);

} // namespace vesker
