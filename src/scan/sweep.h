// The advanced scan's sweep of a sector range for file-system structures.
#pragma once
#include <cstddef>
#include <cstdint>

#include "disk/engine_error.h"
#include "disk/progress.h"

namespace vesker {

struct SweepSession;

constexpr uint32_t kMaxFatBootSectors = 60000;
constexpr const char* kTooManyStructuresMessage = "Too many data structures found";
constexpr const char* kOutOfMemoryMessage = "Out of memory, close other applications and run again";

// Empties every sweep list and the found file systems, and sets their counts to 0.
void ClearAdvancedResults(SweepSession& session);

// The sweep reads ahead in windows of about this many bytes (whole chunks), while it examines
// the window before.
constexpr size_t kSweepWindowBytes = 4u << 20;

// Sweeps RangeStart .. RangeStart + RangeLength in chunks of SectorsPerRead sectors and records
// what it recognises: the FAT sweep for SelectedFsType 100 and 200, the NTFS sweep for 300. The
// chunks are read windowBytes at a time (at least one chunk), each sector once; a window that
// fails is read again chunk by chunk, so a bad sector costs what it always did. Reports
// "Reading Sector <n> Of <length>" and the bar every 88 chunks, and its counters: FAT boot
// sectors, folders and sectors swept (Value1..3); NTFS boot sectors, index blocks, files,
// folders and the chunk's first sector (Value1..5). Ends early when stop is requested (tested
// once per chunk). Errors: Limit (kTooManyStructuresMessage) when the FAT boot sectors pass
// kMaxFatBootSectors, what was found so far kept; OutOfMemory (kOutOfMemoryMessage) when no
// read buffer could be had.
EngineError SweepSectorRange(SweepSession& session, ProgressSink& progress, StopToken stop,
                             size_t windowBytes = kSweepWindowBytes);

// The NTFS sweep's handlers. OnMftRecordFound reads the record of recordSize bytes (1,024,
// 2,048 or 4,096: what its header declares) at sector; when the caller already holds those
// bytes as read from the disk it may pass them.
void OnMftRecordFound(SweepSession& session, uint64_t sector, const uint8_t* recordBytes = nullptr,
                      uint32_t recordSize = 1024);
// firstSector is the block's first sector as read; available (bytes from the block's start that
// the caller holds, at least 512) lets it skip re-reading what it already has.
void OnIndexBlockFound(SweepSession& session, uint64_t sector, const uint8_t* firstSector, size_t available = 512);

} // namespace vesker
