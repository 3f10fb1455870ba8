// The FAT family's entry lists. Lists keep insertion order; the hash indexes beside them
// answer lookups by key so that no mount or view walks a list per entry.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/entry_list.h"
#include "model/entry_name.h"
#include "model/parent_index.h"
#include "model/tree_item.h"

namespace vesker {

// Bits of FatFolderEntry::Spare (snapshots carry the field, so the flags keep).
// A deleted folder whose first cluster a live folder took: listed, but the entries found in that
// cluster are the live folder's, so it holds none.
constexpr uint16_t kFatFolderOverwritten = 0x0001;
constexpr uint16_t kFatFolderMadeUp = 0x0002; // a parent the rebuild made up (no directory start found)

// The parent key that no entry carries: an overwritten folder's key.
constexpr uint32_t kFatNoFolderKey = 0xFFFFFFFFu;

// Fields are ordered so that the entries pack without padding (48 bytes each).
struct FatFolderEntry {
    EntryName Name;
    uint32_t FirstCluster = 0;
    uint32_t ParentCluster = 0;
    uint16_t WriteDate = 0;
    uint16_t AccessDate = 0;
    ::vesker::TreeItem TreeItem = 0;
    uint32_t Deleted = 0;
    uint16_t Spare = 0;
    // Read from the directory entry; a snapshot does not keep them (TimesKnown stays false).
    uint8_t CreateTenths = 0; // offset 13, 10 ms units
    bool TimesKnown = false;
    uint16_t CreateTime = 0;  // offset 14
    uint16_t CreateDate = 0;  // offset 16
    uint16_t WriteTime = 0;   // offset 22
};

inline bool IsOverwritten(const FatFolderEntry& e)
{
    return (e.Spare & kFatFolderOverwritten) != 0;
}

// The key that the folder's entries carry as their ParentCluster.
inline uint32_t FatFolderKey(const FatFolderEntry& e)
{
    return IsOverwritten(e) ? kFatNoFolderKey : e.FirstCluster;
}

struct FatFileEntry {
    EntryName Name;
    uint32_t FirstCluster = 0;
    uint32_t ParentCluster = 0;
    uint16_t WriteDate = 0;
    uint16_t AccessDate = 0;
    uint32_t Size = 0;
    uint32_t Deleted = 0;
    uint32_t FileNumber = 0;
    // Read from the directory entry; a snapshot does not keep them (TimesKnown stays false).
    uint8_t CreateTenths = 0; // offset 13, 10 ms units
    bool TimesKnown = false;
    uint16_t CreateTime = 0;  // offset 14
    uint16_t CreateDate = 0;  // offset 16
    uint16_t WriteTime = 0;   // offset 22
};

static_assert(sizeof(FatFolderEntry) == 48 && sizeof(FatFileEntry) == 48);

struct FatLists {
    EntryList<FatFolderEntry> FatFolderList;
    EntryList<FatFileEntry> FatFileList;
    uint32_t FatFolderCount = 0;
    uint32_t FatFileCount = 0;
    uint32_t EntryProgress = 0;
    std::vector<uint32_t> ClusterChain;

    // FirstCluster -> index in FatFolderList of the folder that holds that cluster's entries
    // (overwritten folders are not in it); FolderIndexed counts the list entries it covers.
    std::unordered_map<uint32_t, size_t> FolderByCluster;
    size_t FolderIndexed = 0;

    // The views' lookups: a folder's entries by ParentCluster, a folder by its TreeItem.
    ParentIndex FolderParents;
    ParentIndex FileParents;
    TreeItemIndex FolderItems;
};

} // namespace vesker
