// Run lists of non-resident attributes, and the MFT's own run list built from record 0.
//
// A run list is a sequence of runs, each a header byte (low nibble: bytes of the length field,
// high nibble: bytes of the offset field) followed by the two fields. Lengths are unsigned; the
// first run's offset is an absolute cluster, every later offset a signed step from the cluster
// of the last non-sparse run; an offset field of 0 bytes marks a sparse run (start sector 0,
// current cluster unchanged). Decoding ends at a zero header, at the caller's end, at a field
// that would leave the buffer, or at a field wider than 8 bytes. Sector arithmetic is 32-bit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "model/run_list.h"

namespace vesker {

struct DriveSession;
struct MountSession;

constexpr size_t kNoRunLimit = std::numeric_limits<size_t>::max();

// Decodes the run list at bytes[position] and appends its runs to target, at most maxRuns of
// them. end bounds the list (the end of the attribute); pass bytes.size() when there is none.
// Returns the number of runs appended.
size_t ReadRunList(std::span<const uint8_t> bytes, size_t position, size_t end, uint64_t clusterBase,
                   uint32_t sectorsPerCluster, RunList& target, size_t maxRuns = kNoRunLimit);

// Sector of the first sector of MFT record recordNumber, which lies recordSectors x
// recordNumber sectors into the data the runs describe; none when the runs do not reach it.
std::optional<uint64_t> MftRecordSector(const RunList& runs, uint32_t recordNumber, uint32_t recordSectors = 2);

// Reads a record by sector the way every caller does: recordBytes of the buffer are cleared,
// recordBytes / 512 sectors are read into it and the fixups applied. A failed read leaves it
// cleared. Returns the read's result (1/0); a torn record is taken as it is, the best copy the
// disk holds.
int ReadMftRecord(DriveSession& session, uint64_t sector, uint8_t* record, uint32_t recordBytes = 1024);

// Reads the record at sector at the size its header declares (allocated size at 0x1C: 1,024
// bytes, or 2,048 or 4,096 where the header says so with an array to match; record holds
// kMaxMftRecordSize bytes) with the fixups applied; recordBytes gets that size. Returns the
// reads' result (1/0), as ReadMftRecord does. For records met without their MFT, as the sweep
// meets them.
int ReadMftRecordOfItsSize(DriveSession& session, uint64_t sector, uint8_t* record, uint32_t& recordBytes);

// The size of the MFT records of the volume at clusterBase whose MFT starts at mftStart: the
// boot sector's (byte 0x40) when it is there and usable, unless record 0's header declares
// another usable size with a fixup array to match, which then wins (it describes the records
// as written); record 0's size when there is no boot sector; else 1,024.
uint32_t NtfsMftRecordBytes(DriveSession& session, uint64_t clusterBase, uint64_t mftStart, uint32_t sectorsPerCluster);

// How the MFT's runs were found: from record 0 in the MFT, or from its copy in $MFTMirr.
struct MftBootstrap {
    bool fromMirror = false;
    uint64_t mftSector = 0;    // where the runs put the MFT's first record
    uint64_t mirrorSector = 0; // where the copy was read, when it was
};

// Builds the runs of the MFT's unnamed $DATA attribute from record 0 at mftStart, following its
// attribute list to the extent records when it has one. When record 0 cannot be read there (or
// mftStart is 0: the volume's parameters found no record where the boot sector says), the copy
// of record 0 at mirrorStart is taken instead, if its runs put the MFT where the boot sector
// does (or anywhere, when that is not known) and record 5 is found there. Empty when record 5
// or record 0 does not begin with "FILE". The records are NtfsMftRecordBytes long; recordBytes
// gets that size when given. The first overload fills session.MftRunList and
// session.MftRecordBytes with the mirror of session.Volume and says in session.Unreadable
// whether the copy was used.
void BuildMftRunList(MountSession& session, uint64_t clusterBase, int64_t mftStart, uint32_t sectorsPerCluster);
void BuildMftRunList(DriveSession& session, uint64_t clusterBase, int64_t mftStart, uint32_t sectorsPerCluster,
                     RunList& out, int64_t mirrorStart = 0, MftBootstrap* how = nullptr,
                     uint32_t* recordBytes = nullptr);

} // namespace vesker
