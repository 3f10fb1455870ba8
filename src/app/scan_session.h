// Everything the wizard, the jobs and the engines share for one run of the program. One
// instance is owned by the application and handed by reference; there are no globals.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/drive_info.h"
#include "disk/sector_source.h"
#include "model/fat_entries.h"
#include "model/ntfs_entries.h"
#include "ntfs/ntfs_runs.h"
#include "scan/sweep_lists.h"
#include "tools/recovery_settings.h"
#include "volume/partition_entry.h"
#include "volume/volume_params.h"

namespace vesker {

class ProgramLauncher;

enum class DiskAccessMode : char { RawDevice = 'N', LegacyBios = 'F' };

struct ScanSession {
    DiskAccessMode AccessMode = DiskAccessMode::RawDevice;

    std::array<DriveInfo, kMaxDrives> Drives{};
    uint16_t DriveCount = 0;
    uint16_t DriveIndex = 0;
    // The open drive; empty when closed or when opening failed.
    std::unique_ptr<SectorSource> DriveHandle;

    int WizardStep = -1;
    int16_t ScanType = -1; // 1 Standard, 2 Advance
    FsTypeCode SelectedFsType = 0;
    uint32_t RangeStart = 0;
    uint32_t RangeLength = 0;
    uint32_t RangeEnd = 0;
    int16_t SelectedPartition = 0;

    std::array<PartitionEntry, kMaxPartitions> Partitions{};
    int PartitionCount = 0;
    int PartitionTableKind = kPartitionTableMbr; // of the last ReadPartitionTable

    VolumeParams Volume;
    int16_t FoundFsPosition = 0;

    std::atomic<int> StopRequested{0};

    RecoverySettings Settings;
    std::vector<std::string> FileFilterList;
    RecoveryControl Recovery;

    std::string MessageText;
    int MessageKind = 0;
    std::string AppDirectory;

    // Root item of each wizard tree (indexed by TreeRole), fixed when the tree is created; 0 for none.
    std::array<TreeItem, 4> TreeRootItems{};
    // Menu availability level 0..3 (drive list, partitions, found file systems, explorer).
    int MenuState = 0;

    int TreeHasFocus = 0;
    int RenameInProgress = 0;
    int ListStale = 0;
    int OpenWithRequested = 0;
    // The private folder that Open and Open With copy files into, made on first use ("" before).
    std::string OpenFolder;
    // Starts the programs that open files, the help and the updater; null for the system's.
    ProgramLauncher* Launcher = nullptr;

    FatLists Fat;
    NtfsLists Ntfs;
    // Runs of the MFT of the volume last mounted by the standard NTFS scan.
    RunList MftRunList;
    SweepResults Sweep;
};

} // namespace vesker
