// FAT standard mount. The root directory is read from its fixed place (FAT12 and FAT16: after two
// FAT copies, RootDirSectors long) or from its cluster chain (FAT32); every folder found is appended
// to the folder list and read in its turn. A folder is read only when its first sector begins with
// its "." and ".." entries; a directory is read to the end of its chain in FAT copy 1. A
// sector that cannot be read is passed over and counted, so nothing is parsed twice and the
// listing can say it may be incomplete. Each first cluster has one folder that holds its
// entries, so each directory is read at most once and the pass ends.
#include "fat/fat_mount.h"

#include <cstdint>
#include <vector>

#include "disk/sector_reader.h"
#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "model/entry_lists.h"
#include "model/mount_session.h"

namespace vesker {
namespace {

bool HasDotEntries(const uint8_t* s)
{
    return s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.';
}

void ReadRootDirectory(MountSession& session, ProgressSink& progress)
{
    const VolumeParams& v = session.Volume;
    uint8_t sector[512];
    int endFlag = 0;
    LongNameCarry carry; // long names may straddle sectors and clusters
    if (v.FsType == kFsFat32) {
        FollowDirectoryChain(session, static_cast<uint32_t>(v.RootDirStart)); // a cluster on FAT32
        const std::vector<uint32_t> chain = session.Fat.ClusterChain;
        for (uint32_t c : chain) {
            for (uint32_t i = 0; i < v.SectorsPerCluster && endFlag == 0; ++i) {
                const uint64_t lba = v.ClusterBase + uint64_t {c} * v.SectorsPerCluster + i;
                if (ReadSectors(session, lba, 1, sector) == 1) {
                    ParseDirectorySector(session, progress, sector, 0, endFlag, lba, 0, 0, carry);
                } else {
                    carry.Clear();
                    ++session.Unreadable.DirectorySectors;
                }
            }
            if (endFlag != 0)
                break;
        }
    } else if (v.FsType == kFsFat16 || v.FsType == kFsFat12) {
        const uint64_t first = session.RangeStart + v.ReservedSectors + 2 * uint64_t {v.SectorsPerFat};
        for (uint32_t i = 0; i < v.RootDirSectors && endFlag == 0; ++i) {
            const uint64_t lba = first + i;
            if (ReadSectors(session, lba, 1, sector) == 1) {
                ParseDirectorySector(session, progress, sector, 0, endFlag, lba, 0, 0, carry);
            } else {
                carry.Clear();
                ++session.Unreadable.DirectorySectors;
            }
        }
    }
}

// Live folders are read first, deleted ones after: a live folder that took a deleted folder's
// cluster is then known before that cluster is read, and its entries go to it.
void ReadFolders(MountSession& session, ProgressSink& progress, StopToken stop, bool deletedPass)
{
    const VolumeParams& v = session.Volume;
    uint8_t sector[512];
    std::vector<uint32_t> chain;
    // The list grows while it is walked: index, never iterate.
    for (size_t f = 0; f < session.Fat.FatFolderList.size(); ++f) {
        if (stop.Requested())
            break;
        const FatFolderEntry& folder = session.Fat.FatFolderList[f];
        if ((folder.Deleted != 0) != deletedPass || IsOverwritten(folder))
            continue;
        const uint32_t key = folder.FirstCluster;
        const uint32_t deleted = folder.Deleted;
        FollowDirectoryChain(session, key);
        chain = session.Fat.ClusterChain;
        int endFlag = 0;
        bool first = true;
        LongNameCarry carry;
        for (uint32_t c : chain) {
            for (uint32_t i = 0; i < v.SectorsPerCluster; ++i) {
                if (endFlag != 0 || stop.Requested())
                    break;
                const uint64_t lba = v.ClusterBase + uint64_t {c} * v.SectorsPerCluster + i;
                const bool read = ReadSectors(session, lba, 1, sector) == 1;
                if (first) {
                    first = false;
                    if (!read || !HasDotEntries(sector)) {
                        if (!read)
                            ++session.Unreadable.DirectorySectors;
                        endFlag = 1;
                        break;
                    }
                    ParseDirectorySector(session, progress, sector, key, endFlag, lba, deleted, 2, carry);
                } else if (read) {
                    ParseDirectorySector(session, progress, sector, key, endFlag, lba, deleted, 0, carry);
                } else {
                    carry.Clear();
                    ++session.Unreadable.DirectorySectors;
                }
            }
            if (endFlag != 0 || stop.Requested())
                break;
        }
    }
}

} // namespace

void ReadFatVolume(MountSession& session, ProgressSink& progress, StopToken stop)
{
    EmptyFatLists(session);
    progress.Percent(0);
    progress.ShowBar(true);
    ReadRootDirectory(session, progress);
    ReadFolders(session, progress, stop, false);
    ReadFolders(session, progress, stop, true);
}

} // namespace vesker
