// Recognising FAT16, FAT32 and NTFS boot sectors by their file-system strings.
#pragma once
#include <cstdint>

#include "volume/partition_entry.h"

namespace vesker {

// "FAT32" at 82, "FAT16" at 54, "NTFS" at 3, in this order; else 0.
FsTypeCode FsTypeFromBootStrings(const uint8_t* sector);

// The partition table's classification: the boot-sector strings first, then the type byte
// (0x04, 0x06, 0x0E FAT16; 0x0B, 0x0C FAT32; 0x07 NTFS; 0x01 FAT16 in the extended walk only).
// 0 when the candidate is not listed.
FsTypeCode ClassifyPartition(uint8_t typeByte, const uint8_t* firstSector, bool extendedWalk);

// "FAT16", "FAT32", "NTFS", or "" for any other code.
const char* FsTypeName(FsTypeCode fs);

// True when the sector is a whole volume's boot sector rather than a partition table: a jump
// instruction, 512 bytes per sector, the 0x55AA signature and a file-system string. Gives the
// type and the volume's sector count from its own fields.
bool IsWholeVolumeBootSector(const uint8_t* sector, FsTypeCode* fs, uint32_t* sectors);

} // namespace vesker
