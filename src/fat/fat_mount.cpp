// FAT standard mount. The root directory is read from its fixed place (FAT16: after two FAT
// copies, RootDirSectors long) or from its cluster chain (FAT32); every folder found is appended
// to the folder list and read in its turn. A folder is read only when its first sector begins with
// its "." and ".." entries; a directory is read through at most 100 clusters of FAT copy 1. A
// sector that cannot be read is passed over, so nothing is parsed twice. First clusters are
// unique in the folder list, so each directory is read at most once and the pass ends.
#include "fat/fat_mount.h"

#include <cstdint>
#include <vector>

#include "app/dialog_surface.h"
#include "app/control_ids.h"
#include "app/job_frame.h"
#include "app/scan_session.h"
#include "app/screens.h"
#include "disk/sector_reader.h"
#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "model/tree_building.h"

namespace vesker {
namespace {

bool HasDotEntries(const uint8_t* s)
{
    return s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.';
}

void ReadRootDirectory(ScanSession& session, DialogSurface& surface)
{
    const VolumeParams& v = session.Volume;
    uint8_t sector[512];
    int endFlag = 0;
    if (v.FsType == kFsFat32) {
        FollowDirectoryChain(session, v.RootDirStart);
        const std::vector<uint32_t> chain = session.Fat.ClusterChain;
        for (uint32_t c : chain) {
            for (uint32_t i = 0; i < v.SectorsPerCluster && endFlag == 0; ++i) {
                const uint32_t lba = v.ClusterBase + c * v.SectorsPerCluster + i;
                if (ReadSectors(session, lba, 1, sector) == 1)
                    ParseDirectorySector(session, surface, sector, 0, endFlag, lba, 0, 0);
            }
            if (endFlag != 0)
                break;
        }
    } else if (v.FsType == kFsFat16) {
        const uint32_t first = session.RangeStart + v.ReservedSectors + 2 * v.SectorsPerFat;
        for (uint32_t i = 0; i < v.RootDirSectors && endFlag == 0; ++i) {
            const uint32_t lba = first + i;
            if (ReadSectors(session, lba, 1, sector) == 1)
                ParseDirectorySector(session, surface, sector, 0, endFlag, lba, 0, 0);
        }
    }
}

void ReadFolders(ScanSession& session, DialogSurface& surface)
{
    const VolumeParams& v = session.Volume;
    uint8_t sector[512];
    std::vector<uint32_t> chain;
    // The list grows while it is walked: index, never iterate.
    for (size_t f = 0; f < session.Fat.FatFolderList.size(); ++f) {
        if (session.StopRequested.load() == 1)
            break;
        const uint32_t key = session.Fat.FatFolderList[f].FirstCluster;
        const uint32_t deleted = session.Fat.FatFolderList[f].Deleted;
        FollowDirectoryChain(session, key);
        chain = session.Fat.ClusterChain;
        int endFlag = 0;
        bool first = true;
        for (uint32_t c : chain) {
            for (uint32_t i = 0; i < v.SectorsPerCluster; ++i) {
                if (endFlag != 0 || session.StopRequested.load() == 1)
                    break;
                const uint32_t lba = v.ClusterBase + c * v.SectorsPerCluster + i;
                const bool read = ReadSectors(session, lba, 1, sector) == 1;
                if (first) {
                    first = false;
                    if (!read || !HasDotEntries(sector)) {
                        endFlag = 1;
                        break;
                    }
                    ParseDirectorySector(session, surface, sector, key, endFlag, lba, deleted, 2);
                } else if (read) {
                    ParseDirectorySector(session, surface, sector, key, endFlag, lba, deleted, 0);
                }
            }
            if (endFlag != 0 || session.StopRequested.load() == 1)
                break;
        }
    }
}

} // namespace

void MountFatStandard(ScanSession& session, DialogSurface& surface)
{
    EmptyFatLists(session);
    ShowAndEnable(surface, kIdStop, true);
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, true);

    ReadRootDirectory(session, surface);
    ReadFolders(session, surface);

    session.StopRequested = 0;
    ShowAndEnable(surface, kIdStop, false);
    SwitchPane(session, surface, 2, kPaneEnter);
    surface.ShowTree(TreeRole::Folder, true);
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, true);

    const TreeItem root = session.TreeRootItems[static_cast<size_t>(TreeRole::Folder)];
    BuildFatTree(session, surface, root, root, kFatRootKey);
    surface.EnableTree(TreeRole::Folder, true);

    SetInfoLabels(session, surface, -1);
    surface.ShowControl(kIdFileList, true);
    ResetProgressBar(surface);
}

} // namespace vesker
