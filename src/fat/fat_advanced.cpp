// FAT advanced mount. Input: the sweep's directory starts (sectors beginning with "." and ".."
// entries, each giving its own first cluster and its parent's) marked with the chosen file
// system's number, and the file system's geometry (ClusterBase, SectorsPerCluster; the FAT
// starts only when a boot sector was found). The directory starts become folders; a missing
// parent becomes one made-up top-level folder; the FAT copies, when unknown, are the first two
// sectors beginning F8 FF FF before the data area; directories are read in blocks of up to
// 8 sectors and their entries name the folders and list the files.
//
// Damaged input: first clusters are unique in the folder list, so the folder pass ends and the
// tree below the root is a tree; directories are read to the end of their chain in FAT copy 1
// (only their first cluster without a FAT); a folder whose first sector lacks its dot
// entries is listed without files; sectors that cannot be read are passed over rather than
// parsed from what an earlier read left in the buffer.
#include "fat/fat_advanced.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "disk/sector_reader.h"
#include "fat/fat_chain.h"
#include "fat/fat_directory.h"
#include "model/entry_lists.h"
#include "model/mount_session.h"

namespace vesker {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kBlockSectors = 8;
constexpr uint32_t kRootDirSectorsTaken = 32; // 512 entries, whatever the root's real size
constexpr int kSlotsPerSector = 16;

std::string MadeUpName(uint32_t cluster)
{
    return "Dir" + std::to_string(cluster);
}

bool HasDotEntries(const uint8_t* s)
{
    return s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.';
}

// Step 1: every directory start of the chosen file system becomes a folder named after its
// cluster, with the dates of its "." entry.
void AddFoundDirectories(MountSession& session, FatRebuild& progress, const std::vector<FoundFatDirectory>& found,
                         uint32_t foundCount)
{
    // FAT32 keeps its root in a cluster chain (cluster 2 unless the boot sector says otherwise)
    // and reads it as the root: a stale dot sector naming that cluster is no folder. On FAT12
    // and FAT16 the root has a place of its own and cluster 2 is an ordinary folder.
    const VolumeParams& v = session.Volume;
    const uint32_t root = v.FsType != kFsFat32 ? 0 : v.RootDirStart != 0 ? v.RootDirStart : 2;
    for (const FoundFatDirectory& r : found) {
        if (r.Cluster == root) {
            progress.ShowPercent(CappedPercent(session.Fat.FatFolderCount, foundCount));
            continue;
        }
        AddFatFolder(session, MadeUpName(r.Cluster), r.Cluster, r.ParentCluster, r.DotWriteDate, r.DotAccessDate, 0, 0);
        progress.ShowPercent(CappedPercent(session.Fat.FatFolderCount, foundCount));
    }
}

// Step 2: a parent cluster that no listed folder has gets one top-level folder, shared by all
// its children. The made-up folders have parent 0, so the walk passes over them.
void AddMissingParents(MountSession& session)
{
    FatLists& f = session.Fat;
    for (size_t i = 0; i < f.FatFolderList.size(); ++i) {
        const uint32_t parent = f.FatFolderList[i].ParentCluster;
        if (parent == 0 || f.FolderByCluster.count(parent) != 0)
            continue;
        if (AddFatFolder(session, MadeUpName(parent), parent, 0, 0, 0, 0, 0))
            f.FatFolderList.back().Spare |= kFatFolderMadeUp;
    }
}

// Step 3: the FAT copies of a file system found without its boot sector, looked for in the
// sectors before its data area.
void FindFatCopies(MountSession& session, ProgressSink& sink, FatRebuild& progress)
{
    VolumeParams& v = session.Volume;
    sink.Status("Step 3 / 5 ....");
    progress.ResetPercent();
    sink.ShowBar(true);

    const uint64_t base = v.ClusterBase;
    uint64_t first = 63;
    if (v.FsType == kFsFat16 && base > 550)
        first = base - 550;
    else if (v.FsType == kFsFat32 && base > 30000)
        first = base - 30000;
    if (first >= base)
        return;

    std::array<uint64_t, 2> fats {};
    int fatsFound = 0;
    uint8_t sector[kSectorBytes];
    for (uint64_t s = first; s < base && fatsFound < 2; ++s) {
        if (ReadSectors(session, s, 1, sector) == 1 && sector[0] == 0xF8 && sector[1] == 0xFF && sector[2] == 0xFF)
            fats[static_cast<size_t>(fatsFound++)] = s;
        progress.ShowPercent(CappedPercent(s, base));
    }
    if (fatsFound >= 1)
        v.FirstFatStart = fats[0];
    if (fatsFound == 2) {
        v.SecondFatStart = fats[1];
        v.SectorsPerFat = static_cast<uint32_t>(v.SecondFatStart - v.FirstFatStart);
        if (v.FsType == kFsFat16)
            v.RootDirStart = v.SecondFatStart + v.SectorsPerFat;
    }
}

// A block of directory sectors. The whole block goes as one transfer; when that fails each
// sector is read on its own and the ones that stay unreadable are marked.
struct Block {
    std::array<uint8_t, kBlockSectors * kSectorBytes> bytes {};
    std::array<bool, kBlockSectors> readable {};
    uint32_t count = 0;

    void Read(MountSession& session, uint64_t lba, uint32_t n)
    {
        count = n;
        if (ReadSectorsOnce(session, lba, n, bytes.data()) == 1) {
            readable.fill(true);
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            readable[i] = ReadSectors(session, lba + i, 1, bytes.data() + kSectorBytes * i) == 1;
            if (!readable[i])
                ++session.Unreadable.DirectorySectors;
        }
    }
    bool AllReadable() const
    {
        for (uint32_t i = 0; i < count; ++i)
            if (!readable[i])
                return false;
        return true;
    }
};

// ParseDirectoryBlock over the sectors of the block that were read.
// carry takes long-name slots on from block to block; an unreadable sector empties it.
void ParseReadSectors(MountSession& session, const Block& block, uint32_t parentCluster, int& endFlag, uint64_t lba,
                      uint32_t deleted, int startSlot, LongNameCarry& carry)
{
    if (block.AllReadable()) {
        ParseDirectoryBlock(session, block.bytes.data(), parentCluster, endFlag, lba, block.count, deleted, startSlot,
                            carry);
        return;
    }
    for (uint32_t i = 0; i < block.count && endFlag == 0; ++i) {
        if (block.readable[i])
            ParseDirectoryBlock(session, block.bytes.data() + kSectorBytes * i, parentCluster, endFlag, lba + i, 1,
                                deleted, i == 0 ? startSlot : 0, carry);
        else
            carry.Clear();
    }
}

uint32_t BlockSectors(const VolumeParams& v)
{
    return v.SectorsPerCluster < kBlockSectors ? v.SectorsPerCluster : kBlockSectors;
}

void ReadRootDirectory(MountSession& session, Block& block)
{
    VolumeParams& v = session.Volume;
    int endFlag = 0;
    LongNameCarry carry;
    if (v.FsType == kFsFat16) {
        if (v.RootDirStart == 0)
            return;
        for (uint64_t r = v.RootDirStart; endFlag == 0 && r < v.RootDirStart + kRootDirSectorsTaken;
             r += kBlockSectors) {
            block.Read(session, r, kBlockSectors);
            ParseReadSectors(session, block, 0, endFlag, r, 0, 0, carry);
        }
    } else if (v.FsType == kFsFat32) {
        if (v.RootDirStart == 0)
            v.RootDirStart = 2;
        FollowDirectoryChain(session, static_cast<uint32_t>(v.RootDirStart)); // a cluster on FAT32
        const std::vector<uint32_t> chain = session.Fat.ClusterChain;
        const uint32_t n = BlockSectors(v);
        for (uint32_t c : chain) {
            for (uint32_t s = 0; s < v.SectorsPerCluster && endFlag == 0; s += n) {
                const uint64_t lba = v.ClusterBase + uint64_t {c} * v.SectorsPerCluster + s;
                block.Read(session, lba, n);
                ParseReadSectors(session, block, 0, endFlag, lba, 0, 0, carry);
            }
            if (endFlag != 0)
                break;
        }
    }
}

// Every folder's directory, in list order; a stop skips the folders left.
void ReadFolders(MountSession& session, Block& block, FatRebuild& progress, StopToken stop)
{
    const VolumeParams& v = session.Volume;
    const uint32_t n = BlockSectors(v);
    FatLists& f = session.Fat;
    std::vector<uint32_t> chain;
    // No folder is added in this step, so the list's size is fixed; entries are renamed in place.
    for (size_t k = 0; k < f.FatFolderList.size(); ++k) {
        if (stop.Requested())
            break;
        const uint32_t key = f.FatFolderList[k].FirstCluster;
        const uint32_t deleted = f.FatFolderList[k].Deleted;
        FollowDirectoryChain(session, key);
        chain.assign(f.ClusterChain.begin(), f.ClusterChain.end());
        int endFlag = 0;
        bool first = true;
        LongNameCarry carry;
        for (uint32_t c : chain) {
            for (uint32_t s = 0; s < v.SectorsPerCluster; s += n) {
                if (endFlag != 0 || stop.Requested())
                    break;
                const uint64_t lba = v.ClusterBase + uint64_t {c} * v.SectorsPerCluster + s;
                block.Read(session, lba, n);
                if (first) {
                    first = false;
                    if (!block.readable[0] || !HasDotEntries(block.bytes.data())) {
                        endFlag = 1;
                        break;
                    }
                    ParseReadSectors(session, block, key, endFlag, lba, deleted, 2, carry);
                } else {
                    ParseReadSectors(session, block, key, endFlag, lba, deleted, 0, carry);
                }
            }
            if (endFlag != 0 || stop.Requested())
                break;
        }
        progress.ShowPercent(CappedPercent(k + 1, f.FatFolderCount));
    }
}

// A made-up parent (its own directory start was not found) whose entry turns up in the
// directory of folder parent moves there, unless parent lies below it (that would make a loop).
bool AdoptsMadeUpFolder(MountSession& session, const FatFolderEntry& folder, uint32_t parent)
{
    if ((folder.Spare & kFatFolderMadeUp) == 0 || folder.ParentCluster != 0)
        return false;
    FatLists& f = session.Fat;
    uint32_t up = parent;
    for (size_t steps = 0; up != 0 && steps <= f.FatFolderList.size(); ++steps) {
        if (up == folder.FirstCluster)
            return false;
        auto it = f.FolderByCluster.find(up);
        if (it == f.FolderByCluster.end())
            return true;
        up = f.FatFolderList[it->second].ParentCluster;
    }
    return up == 0;
}

// The made-up parents that no directory placed hold folders whose own parent is lost: they go
// under one lost-files folder at the top, so that the root shows only what it holds.
void GatherLostFolders(MountSession& session)
{
    FatLists& f = session.Fat;
    bool any = false;
    for (FatFolderEntry& e : f.FatFolderList)
        if ((e.Spare & kFatFolderMadeUp) != 0 && e.ParentCluster == 0) {
            e.ParentCluster = kFatLostFilesKey;
            any = true;
        }
    if (any && AddFatFolder(session, kFatLostFilesName, kFatLostFilesKey, 0, 0, 0, 0, 0))
        f.FatFolderList.back().Spare |= kFatFolderMadeUp;
}

} // namespace

void ParseDirectoryBlock(MountSession& session, const uint8_t* block, uint32_t parentCluster, int& endFlag,
                         uint64_t sectorNumber, uint32_t count, uint32_t inheritedDeleted, int startSlot)
{
    LongNameCarry carry;
    ParseDirectoryBlock(session, block, parentCluster, endFlag, sectorNumber, count, inheritedDeleted, startSlot,
                        carry);
}

void ParseDirectoryBlock(MountSession& session, const uint8_t* block, uint32_t parentCluster, int& endFlag,
                         uint64_t /*sectorNumber*/, uint32_t count, uint32_t inheritedDeleted, int startSlot,
                         LongNameCarry& carry)
{
    FatLists& f = session.Fat;
    if (f.FolderIndexed != f.FatFolderList.size())
        IndexFatFolders(session);
    const bool fat32 = session.Volume.FsType == kFsFat32;
    DirectoryEntry d;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* sector = block + kSectorBytes * i;
        for (int slot = i == 0 && startSlot > 0 ? startSlot : 0; slot < kSlotsPerSector; ++slot) {
            const EntryDecode r =
                DecodeDirectoryEntry(sector, slot, fat32, inheritedDeleted, session.Settings.OemCodePage, carry, d);
            if (r == EntryDecode::End) {
                endFlag = 1;
                return;
            }
            if (r == EntryDecode::Skip)
                continue;
            if (d.directory && d.size == 0) {
                // First clusters are unique in the list: the index finds the only candidate.
                auto it = f.FolderByCluster.find(d.firstCluster);
                if (it != f.FolderByCluster.end()) {
                    FatFolderEntry& folder = f.FatFolderList[it->second];
                    if (folder.ParentCluster != parentCluster && AdoptsMadeUpFolder(session, folder, parentCluster))
                        folder.ParentCluster = parentCluster;
                    if (folder.ParentCluster == parentCluster) {
                        folder.Name = d.name;
                        folder.Deleted = d.deleted;
                    }
                }
                continue;
            }
            AddFatFile(session, d.name, d.firstCluster, parentCluster, d.writeDate, d.accessDate, d.size, d.deleted);
            StampFatTimes(f.FatFileList.back(), d);
            ++f.FatFileCount;
        }
    }
}

void FatRebuild::ResetPercent()
{
    progress_.Percent(0);
    shown_ = 0;
}

void FatRebuild::ShowPercent(int percent)
{
    if (percent != shown_) {
        progress_.Percent(percent);
        shown_ = percent;
    }
}

void FatRebuild::ListFolders(const std::vector<FoundFatDirectory>& found, uint32_t foundCount)
{
    ResetPercent();
    progress_.ShowBar(true);

    progress_.Status("Step 1 / 5 ....");
    EmptyFatLists(session_);
    AddFoundDirectories(session_, *this, found, foundCount);

    progress_.Status("Step 2 / 5 ....");
    ResetPercent();
    AddMissingParents(session_);

    if (session_.Volume.FirstFatStart == 0)
        FindFatCopies(session_, progress_, *this);
}

void FatRebuild::ReadDirectories(StopToken stop)
{
    progress_.Status("Step 4 / 5 ....");
    Block block;
    ReadRootDirectory(session_, block);
    ReadFolders(session_, block, *this, stop);
    GatherLostFolders(session_);
}

void RebuildFatVolume(MountSession& session, const std::vector<FoundFatDirectory>& found, uint32_t foundCount,
                      ProgressSink& progress, StopToken stop)
{
    FatRebuild rebuild(session, progress);
    rebuild.ListFolders(found, foundCount);
    rebuild.ReadDirectories(stop);
}

} // namespace vesker
