// Pieces of the sweep shared between its FAT frame and its NTFS handlers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesker {

struct ScanSession;

// Buffers reused from record to record, so the sweep allocates nothing per sector.
struct NtfsSweepState {
    std::vector<uint8_t> block;
};

// The NTFS sweep's test of one sector s (absolute number lba); available is the number of bytes
// from s to the end of the chunk the caller read.
void ExamineNtfsSector(ScanSession& session, const uint8_t* s, size_t available, uint32_t lba,
                       NtfsSweepState& state);

} // namespace vesker
