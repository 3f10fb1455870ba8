// The NTFS family's entry lists, in insertion order, with indexes by record number.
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

// Flags of a $DATA attribute header: the low byte names a compression, 0x4000 is EFS.
constexpr uint16_t kNtfsDataCompressed = 0x00FF;
constexpr uint16_t kNtfsDataEncrypted = 0x4000;

// Fields are ordered so that the entries pack with little padding (the first ones keep the order
// that initialisers by position rely on).
struct NtfsFolderEntry {
    EntryName Name;
    uint32_t RecordNumber = 0;
    uint32_t ParentNumber = 0;
    uint64_t Created = 0;
    uint64_t Modified = 0;
    ::vesker::TreeItem TreeItem = 0;
    uint32_t Deleted = 0;
    uint16_t Spare = 0;
};

struct NtfsFileEntry {
    EntryName Name;
    uint32_t RecordNumber = 0;
    uint32_t ParentNumber = 0;
    uint64_t Created = 0;
    uint64_t Modified = 0;
    uint64_t Size = 0;
    uint32_t Deleted = 0;
    uint64_t DataRecordSector = 0;
    // The unnamed data attribute's flags (kNtfsData*), read by the mounts; held in memory only.
    uint16_t DataFlags = 0;
    // Set for an alternate data stream listed as "name:stream": the stream's name. In memory
    // only (snapshots do not keep streams).
    EntryName StreamName {};
};

static_assert(sizeof(NtfsFolderEntry) == 56 && sizeof(NtfsFileEntry) == 88);

struct NtfsLists {
    EntryList<NtfsFolderEntry> NtfsFolderList;
    EntryList<NtfsFileEntry> NtfsFileList;
    uint32_t NtfsFolderCount = 0;
    uint32_t NtfsFileCount = 0;

    // RecordNumber -> indexes in NtfsFolderList, in list order (record numbers may repeat).
    std::unordered_map<uint32_t, std::vector<size_t>> FolderByRecord;

    // The views' lookups: a folder's entries by ParentNumber, a folder by its TreeItem.
    ParentIndex FolderParents;
    ParentIndex FileParents;
    TreeItemIndex FolderItems;
};

} // namespace vesker
