// The data attribute of an NTFS file record and its run list, as file extraction reads them.
//
// Record rules (a file record of recordLength bytes, 1,024 on most volumes and 4,096 on volumes
// of 4,096-byte sectors, fixups applied): the attribute walk starts at the
// 16-bit offset at 0x14 and never leaves the record; the unnamed 0x80 attribute is the data,
// a named 0x80 stream is stepped over. Run list: header byte (low nibble = length-field bytes,
// high nibble = offset-field bytes), unsigned length, unsigned first offset, signed later
// offsets relative to the previous run. A run with no offset field holds no clusters (sparse)
// and reads as zeros; fields longer than 4 bytes contribute their low 32 bits; a run whose
// fields would reach past the record ends the list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vesker {

constexpr uint32_t kFileRecordBytes = 1024;
// The largest record taken: what volumes of 4,096-byte sectors use.
constexpr uint32_t kMaxFileRecordBytes = 4096;

enum UnnamedDataKind { kDataNotFound = 0, kDataResident = 1, kDataNonResident = 2 };

struct ClusterRun {
    uint32_t Cluster = 0; // first cluster (LCN)
    uint32_t Count = 0;   // clusters
    bool Sparse = false;  // no clusters on disk: zeros
};

// Finds the unnamed data attribute of a record; attributeOffset is set when found.
int FindUnnamedData(const uint8_t* record, uint32_t* attributeOffset, uint32_t recordLength = kFileRecordBytes);
// Finds the data attribute named stream (UTF-8; empty: the unnamed one, as above). A resident
// named attribute's value lies at its value offset (0x14), after its name.
int FindDataStream(const uint8_t* record, const std::string& stream, uint32_t* attributeOffset,
                   uint32_t recordLength = kFileRecordBytes);

// Decodes the run list of the non-resident attribute at attributeOffset into runs (emptied
// first). 0 only when the run list starts at or beyond the end of the record (recordLength, at
// most 4,096).
int DecodeRunList(uint32_t recordLength, const uint8_t* record, uint32_t attributeOffset,
                  std::vector<ClusterRun>& runs);

} // namespace vesker
