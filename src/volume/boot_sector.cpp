/*
 * Decides from the raw bytes of a boot sector which file system it belongs to and how many
 * 512-byte units the volume covers. Labels are tried first; a FAT12 without one is recognised by
 * its cluster count, and ClassifyPartition falls back on the partition type byte last. The
 * functions keep no state and do not check the buffer's length, so callers must pass at least 512
 * bytes. Only IsWholeVolumeBootSector tests the signature itself; the other classifiers leave that
 * to their caller.
 */
#include "volume/boot_sector.h"

#include <cstring>

#include "volume/le_bytes.h"

namespace vesker {

uint32_t FatClusterCount(const uint8_t* s)
{
    const uint32_t bytesPerSector = Le16(s, 11);
    const uint32_t spc = s[13];
    const uint32_t reserved = Le16(s, 14);
    const uint32_t fats = s[16];
    const uint32_t rootEntries = Le16(s, 17);
    // A 16-bit field of 0 means that the value is in the 32-bit field, for the FAT size here and
    // for the total below.
    const uint32_t fatSize = Le16(s, 22) != 0 ? Le16(s, 22) : Le32(s, 36);
    const uint32_t total = Le16(s, 19) != 0 ? Le16(s, 19) : Le32(s, 32);
    // Counts are in the volume's own sectors, of 512 to 4096 bytes.
    const bool sectorSizeOk =
        bytesPerSector >= 512 && bytesPerSector <= 4096 && (bytesPerSector & (bytesPerSector - 1)) == 0;
    if (!sectorSizeOk || spc == 0 || (spc & (spc - 1)) != 0 || reserved == 0 || fats == 0 || fats > 2 || fatSize == 0)
        return 0;
    // Reserved sectors, all FATs and the root directory at 32 bytes an entry, rounded up to whole
    // sectors. A 1.44 MB floppy has 1 + 2 * 9 + 14 = 33, which leaves (2880 - 33) / 1 = 2847
    // clusters.
    const uint64_t meta = uint64_t {reserved} + uint64_t {fats} * fatSize +
        (rootEntries * 32 + bytesPerSector - 1) / bytesPerSector;
    // Keeps the unsigned subtraction below from wrapping.
    if (total <= meta)
        return 0;
    return static_cast<uint32_t>((total - meta) / spc);
}

bool Fat12ByClusterCount(const uint8_t* s)
{
    // Only a fixed-root layout with a 16-bit FAT size can be FAT12; the count then decides,
    // as the FAT's own definition has it, whatever the label says.
    const uint8_t media = s[21];
    if (Le16(s, 22) == 0 || Le16(s, 17) == 0 || (s[0] != 0xEB && s[0] != 0xE9) || (media != 0xF0 && media < 0xF8))
        return false;
    const uint32_t clusters = FatClusterCount(s);
    // 0 stands for unusable fields, not for a tiny volume. 4084 clusters are still FAT12, 4085 are
    // not.
    return clusters != 0 && clusters < 4085;
}

bool HasBootSignature(const uint8_t* s)
{
    return s[510] == 0x55 && s[511] == 0xAA;
}

FsTypeCode FsTypeFromBootStrings(const uint8_t* s)
{
    if (std::memcmp(s + 82, "FAT32", 5) == 0)
        return kFsFat32;
    if (std::memcmp(s + 54, "FAT16", 5) == 0)
        return kFsFat16;
    if (std::memcmp(s + 54, "FAT12   ", 8) == 0)
        return kFsFat12;
    if (std::memcmp(s + 3, "NTFS", 4) == 0)
        return kFsNtfs;
    if (Fat12ByClusterCount(s))
        return kFsFat12;
    return 0;
}

FsTypeCode FsTypeFromShortMarks(const uint8_t* s)
{
    // These are the two digits of "FAT32" at 82; 57 and 58 hold those of a label at 54.
    if (s[85] == '3' && s[86] == '2')
        return kFsFat32;
    if (s[57] == '1' && s[58] == '6')
        return kFsFat16;
    if (s[57] == '1' && s[58] == '2')
        return kFsFat12;
    if (std::memcmp(s + 3, "NTFS", 4) == 0)
        return kFsNtfs;
    return 0;
}

uint32_t BootSectorScale(const uint8_t* s)
{
    const uint32_t bytes = Le16(s, 11);
    // 4096 gives 8. An unsupported size gives 1 just as 512 does, so a result of 1 does not prove
    // the size valid.
    return bytes == 1024 || bytes == 2048 || bytes == 4096 ? bytes / 512 : 1;
}

uint64_t NtfsSizeFromCode(uint8_t code, uint64_t clusterBytes)
{
    // The byte is read as signed: 0xF6 is -10 and gives 2^10 = 1024 bytes, while 0x01 gives one
    // cluster.
    const int value = static_cast<int8_t>(code);
    if (value > 0)
        return static_cast<uint64_t>(value) * clusterBytes;
    if (value < 0 && value >= -31)
        return uint64_t {1} << -value;
    return 0;
}

uint64_t BootSectorSectors(const uint8_t* s, FsTypeCode fs)
{
    const uint64_t scale = BootSectorScale(s);
    switch (fs) {
    case kFsFat12:
    case kFsFat16:
    case kFsFat32:
        if (const uint16_t small = Le16(s, 19))
            return small * scale;
        return Le32(s, 32) * scale;
    case kFsNtfs: return Le64(s, 40) * scale;
    default: return 0;
    }
}

FsTypeCode ClassifyPartition(uint8_t type, const uint8_t* firstSector, bool extendedWalk)
{
    // A recognised boot sector outranks the type byte: type 0x07 over a sector labelled "FAT32" is
    // listed as FAT32.
    if (FsTypeCode fs = FsTypeFromBootStrings(firstSector))
        return fs;
    switch (type) {
    case 0x04:
    case 0x06:
    case 0x0E: return kFsFat16;
    case 0x0B:
    case 0x0C: return kFsFat32;
    case 0x07: return kFsNtfs;
    case 0x01: return extendedWalk ? kFsFat12 : 0;
    default: return 0;
    }
}

const char* FsTypeName(FsTypeCode fs)
{
    switch (fs) {
    case kFsFat12: return "FAT12";
    case kFsFat16: return "FAT16";
    case kFsFat32: return "FAT32";
    case kFsNtfs: return "NTFS";
    default: return "";
    }
}

bool IsWholeVolumeBootSector(const uint8_t* s, FsTypeCode* fs, uint64_t* sectors)
{
    if (!HasBootSignature(s))
        return false;
    // A partition table carries the same signature, so the jump and a file-system match are needed
    // to tell a volume apart.
    if (s[0] != 0xEB && s[0] != 0xE9)
        return false;
    // Since a scale of 1 is ambiguous, 512 is tested by itself.
    if (Le16(s, 11) != 512 && BootSectorScale(s) == 1)
        return false;
    // The outputs are written only after this last test, so a false result leaves them as they
    // were.
    const FsTypeCode type = FsTypeFromBootStrings(s);
    if (type == 0)
        return false;
    *fs = type;
    *sectors = BootSectorSectors(s, type);
    return true;
}

} // namespace vesker
