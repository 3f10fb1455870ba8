// Pieces of the sweep shared between its frame and its NTFS handlers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vesker {

struct SweepSession;

// The NTFS sweep's test of one sector s (absolute number lba); available is the number of bytes
// from s to the end of the chunk the caller read, so that records and blocks lying wholly inside
// the chunk are taken from it instead of being read again.
void ExamineNtfsSector(SweepSession& session, const uint8_t* s, size_t available, uint64_t lba);

} // namespace vesker
