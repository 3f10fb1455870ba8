// Recognising FAT16, FAT32 and NTFS boot sectors and reading how far they reach: the one place
// these on-disk rules live, so that the tables, the lost-partition search and the volume
// parameters cannot drift apart.
#pragma once
#include <cstdint>

#include "volume/partition_entry.h"

namespace vesker {

// The boot signature 0x55 0xAA at 510/511.
bool HasBootSignature(const uint8_t* sector);

// Clusters of a FAT volume by its BPB fields (512-byte sectors only); 0 when they are unusable.
uint32_t FatClusterCount(const uint8_t* sector);

// A jump, a fixed root and a 16-bit FAT size with fewer than 4085 clusters: FAT12 by definition.
bool Fat12ByClusterCount(const uint8_t* sector);

// "FAT32" at 82, "FAT16" at 54, "FAT12   " at 54, "NTFS" at 3, in this order; then a FAT12 by its
// cluster count (a floppy whose label field holds "FAT     " or nothing); else 0.
FsTypeCode FsTypeFromBootStrings(const uint8_t* sector);

// The short marks that the lost-partition search trusts on a signed sector, in this order:
// "32" at 85 (FAT32), "16" at 57 (FAT16), "12" at 57 (FAT12), "NTFS" at 3; else 0. Looser than the strings above on
// purpose: a damaged label still names its family.
FsTypeCode FsTypeFromShortMarks(const uint8_t* sector);

// 512-byte units in one of the volume's own sectors: its bytes per sector (at 11) / 512 when that
// is 512, 1024, 2048 or 4096, else 1. Every sector count of the boot sector is in its own sectors.
uint32_t BootSectorScale(const uint8_t* sector);

// A size an NTFS boot sector gives as a signed byte (MFT record size at 0x40, index block size
// at 0x44): that many clusters when positive, else 2^(-value) bytes. 0 for a value of 0 or one
// below -31.
uint64_t NtfsSizeFromCode(uint8_t code, uint64_t clusterBytes);

// Sectors (512-byte units, see BootSectorScale) a volume's boot sector says it covers. FAT12/FAT16/FAT32: the 16-bit count at 19 when it is
// not 0 (small volumes keep it there), else the 32-bit count at 32. NTFS: the 64-bit total at 40. 0 for any other code.
uint64_t BootSectorSectors(const uint8_t* sector, FsTypeCode fs);

// The partition table's classification: the boot-sector strings first, then the type byte
// (0x04, 0x06, 0x0E FAT16; 0x0B, 0x0C FAT32; 0x07 NTFS; 0x01 FAT12 in the extended walk only).
// 0 when the candidate is not listed.
FsTypeCode ClassifyPartition(uint8_t typeByte, const uint8_t* firstSector, bool extendedWalk);

// "FAT12", "FAT16", "FAT32", "NTFS", or "" for any other code.
const char* FsTypeName(FsTypeCode fs);

// True when the sector is a whole volume's boot sector rather than a partition table: a jump
// instruction, 512 to 4096 bytes per sector, the 0x55AA signature and a file-system string.
// Gives the type and the volume's sector count (512-byte units) from its own fields.
bool IsWholeVolumeBootSector(const uint8_t* sector, FsTypeCode* fs, uint64_t* sectors);

} // namespace vesker
