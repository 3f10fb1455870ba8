// The input is up to 16 FAT directory sectors. Each is decoded as FAT16 and as FAT32, from
// slot 0 and from slot 2 (a subdirectory's first sector), and every slot's long name assembled.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "disk/progress.h"
#include "model/mount_session.h"
#include "fat/fat_directory.h"

// A name holds at most 255 UTF-16 units, each at most three bytes of UTF-8.
constexpr size_t kMaxNameBytes = 255 * 3;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 16 * 512)
        return 0;
    const size_t sectors = (size + 511) / 512;
    uint8_t buffer[16 * 512] = {};
    std::memcpy(buffer, data, size);
    std::string name;
    for (size_t s = 0; s < sectors; ++s) {
        const uint8_t* sector = buffer + 512 * s;
        for (int slot = 0; slot <= 16; ++slot)
            if (vesker::AssembleLongName(sector, slot, name) && (name.empty() || name.size() > kMaxNameBytes))
                __builtin_trap();
    }
    for (vesker::FsTypeCode fs : {vesker::kFsFat16, vesker::kFsFat32}) {
        for (int startSlot : {0, 2}) {
            vesker::MountSession session;
            session.Volume.FsType = fs;
            session.Volume.SectorsPerCluster = data[0] & 0x7F;
            session.RangeLength = 1000;
            for (size_t s = 0; s < sectors; ++s) {
                int endFlag = 0;
                vesker::ParseDirectorySector(session, vesker::NoProgress(), buffer + 512 * s, static_cast<uint32_t>(s), endFlag,
                                             static_cast<uint32_t>(100 + s), s & 1, startSlot);
                if (endFlag)
                    break;
            }
            for (const auto& f : session.Fat.FatFileList)
                if (f.Name.size() > kMaxNameBytes || !vesker::IsAcceptableName(f.Name))
                    __builtin_trap();
            for (const auto& f : session.Fat.FatFolderList)
                if (f.Name.size() > kMaxNameBytes || f.FirstCluster == 0)
                    __builtin_trap();
        }
    }
    return 0;
}
