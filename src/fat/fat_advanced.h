// The advanced mount of a FAT16 or FAT32 file system found by the sweep: its folders come from
// the directory starts that the identification gave it, not from a walk down from the root.
#pragma once
#include <cstdint>
#include <vector>

#include "disk/progress.h"
#include "fat/fat_names.h"

namespace vesker {

struct MountSession;

// The folder that holds the made-up parents no directory placed. Its key is cluster 1, which
// no directory can have (data clusters start at 2).
constexpr uint32_t kFatLostFilesKey = 1;
inline constexpr const char* kFatLostFilesName = "Lost files";

// A directory start of the chosen file system: a sector beginning with "." and ".." entries,
// the first cluster of its directory and of its parent, and the dates of its "." entry.
struct FoundFatDirectory {
    uint32_t Cluster = 0;
    uint32_t ParentCluster = 0;
    uint16_t DotWriteDate = 0;
    uint16_t DotAccessDate = 0;
};

// The rebuild in its two phases, so that a caller can offer Stop only while it is heeded.
// Status texts "Step 1 / 5 ...." to "Step 4 / 5 ...."; the percent is reported only when it
// changed since the last report of either phase.
class FatRebuild {
public:
    FatRebuild(MountSession& session, ProgressSink& progress) : session_(session), progress_(progress) {}

    // Steps 1 to 3: the found directory starts become folders "Dir<cluster>" (foundCount, every
    // directory start the sweep found, measures the progress); missing parents get one made-up
    // top-level folder each; without a FAT start the FAT copies are looked for before the data
    // area. Empties the FAT lists first.
    void ListFolders(const std::vector<FoundFatDirectory>& found, uint32_t foundCount);

    // Step 4: the root and every folder's directory are read to list the files and to give the
    // folders their names; the made-up parents left unplaced go under one lost-files folder. A
    // stop skips the folders left.
    void ReadDirectories(StopToken stop);

    // Reports 0 whatever was reported last.
    void ResetPercent();
    // Reports percent when it differs from the one reported last.
    void ShowPercent(int percent);

private:
    MountSession& session_;
    ProgressSink& progress_;
    int shown_ = -1;
};

// Both phases in turn, for callers that show no Stop of their own.
void RebuildFatVolume(MountSession& session, const std::vector<FoundFatDirectory>& found, uint32_t foundCount,
                      ProgressSink& progress, StopToken stop);

// Decodes count consecutive 512-byte directory sectors (the first is sector sectorNumber) of the
// folder whose FirstCluster is parentCluster (0: the root). Files are added; a directory entry
// of size 0 names the listed folder with that parent and first cluster (and sets its deleted
// flag), and adds nothing. startSlot applies to the first sector only. endFlag is set to 1 at
// the end-of-directory entry, which also ends the call.
// carry holds the long-name slots left from the sectors before in the same directory (a name may
// straddle blocks and clusters) and keeps the last ones of this block for the next.
void ParseDirectoryBlock(MountSession& session, const uint8_t* block, uint32_t parentCluster, int& endFlag,
                         uint64_t sectorNumber, uint32_t count, uint32_t inheritedDeleted, int startSlot,
                         LongNameCarry& carry);
// The same for a block read on its own (no slots from before it).
void ParseDirectoryBlock(MountSession& session, const uint8_t* block, uint32_t parentCluster, int& endFlag,
                         uint64_t sectorNumber, uint32_t count, uint32_t inheritedDeleted, int startSlot);

} // namespace vesker
