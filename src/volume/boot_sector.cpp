#include "volume/boot_sector.h"

#include <cstring>

#include "volume/le_bytes.h"

namespace vesker {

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
    if (std::memcmp(s + 3, "NTFS", 4) == 0)
        return kFsNtfs;
    return 0;
}

FsTypeCode FsTypeFromShortMarks(const uint8_t* s)
{
    if (s[85] == '3' && s[86] == '2')
        return kFsFat32;
    if (s[57] == '1' && s[58] == '6')
        return kFsFat16;
    if (std::memcmp(s + 3, "NTFS", 4) == 0)
        return kFsNtfs;
    return 0;
}

uint32_t BootSectorSectors(const uint8_t* s, FsTypeCode fs)
{
    switch (fs) {
    case kFsFat16:
    case kFsFat32:
        if (const uint16_t small = Le16(s, 19))
            return small;
        return Le32(s, 32);
    case kFsNtfs: return Le32(s, 40);
    default: return 0;
    }
}

FsTypeCode ClassifyPartition(uint8_t type, const uint8_t* firstSector, bool extendedWalk)
{
    if (FsTypeCode fs = FsTypeFromBootStrings(firstSector))
        return fs;
    switch (type) {
    case 0x04:
    case 0x06:
    case 0x0E: return kFsFat16;
    case 0x0B:
    case 0x0C: return kFsFat32;
    case 0x07: return kFsNtfs;
    case 0x01: return extendedWalk ? kFsFat16 : 0;
    default: return 0;
    }
}

const char* FsTypeName(FsTypeCode fs)
{
    switch (fs) {
    case kFsFat16: return "FAT16";
    case kFsFat32: return "FAT32";
    case kFsNtfs: return "NTFS";
    default: return "";
    }
}

bool IsWholeVolumeBootSector(const uint8_t* s, FsTypeCode* fs, uint32_t* sectors)
{
    if (!HasBootSignature(s))
        return false;
    if (s[0] != 0xEB && s[0] != 0xE9)
        return false;
    if (Le16(s, 11) != 512)
        return false;
    const FsTypeCode type = FsTypeFromBootStrings(s);
    if (type == 0)
        return false;
    *fs = type;
    *sectors = BootSectorSectors(s, type);
    return true;
}

} // namespace vesker
