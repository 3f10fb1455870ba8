#include "volume/boot_sector.h"

#include <cstring>

namespace vesker {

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

FsTypeCode ClassifyPartition(uint8_t type, const uint8_t* firstSector, bool extendedWalk)
{
    if (FsTypeCode fs = FsTypeFromBootStrings(firstSector))
        return fs;
    switch (type) {
    case 0x04: case 0x06: case 0x0E: return kFsFat16;
    case 0x0B: case 0x0C: return kFsFat32;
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
    if (s[510] != 0x55 || s[511] != 0xAA)
        return false;
    if (s[0] != 0xEB && s[0] != 0xE9)
        return false;
    if ((s[11] | s[12] << 8) != 512)
        return false;
    const FsTypeCode type = FsTypeFromBootStrings(s);
    if (type == 0)
        return false;
    auto le32 = [s](int o) {
        return static_cast<uint32_t>(s[o]) | static_cast<uint32_t>(s[o + 1]) << 8 |
               static_cast<uint32_t>(s[o + 2]) << 16 | static_cast<uint32_t>(s[o + 3]) << 24;
    };
    uint32_t count = 0;
    if (type == kFsNtfs) {
        count = le32(40);
    } else {
        count = le32(32);
        if (count == 0)
            count = static_cast<uint32_t>(s[19] | s[20] << 8);
    }
    *fs = type;
    *sectors = count;
    return true;
}

} // namespace vesker
