// What the advanced sweep found, in ascending sector order, and the file systems identified from it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/parent_index.h"
#include "model/tree_item.h"
#include "volume/volume_params.h"

namespace vesker {

struct FatDirRecord {
    uint64_t RecordSector = 0;
    uint32_t Cluster = 0;
    uint32_t ParentCluster = 0;
    uint16_t DotWriteDate = 0;
    uint16_t DotAccessDate = 0;
    int16_t FsNumber = 0;
};

struct SweepFolderEntry {
    std::string Name;
    uint64_t RecordSector = 0;
    uint32_t ParentNumber = 0;
    uint32_t RecordNumber = 0;
    int16_t FsNumber = 0;
    uint64_t Created = 0;
    uint64_t Modified = 0;
    int32_t IndexCluster = 0;
    uint32_t Deleted = 0;
};

struct SweepFileEntry {
    std::string Name;
    uint64_t RecordSector = 0;
    uint32_t ParentNumber = 0;
    uint32_t RecordNumber = 0;
    uint64_t Created = 0;
    uint64_t Modified = 0;
    uint64_t Size = 0;
    int16_t FsNumber = 0;
    uint32_t Deleted = 0;
    uint16_t DataFlags = 0; // of the unnamed data attribute (kNtfsData*); in memory only
    // The copy of a metafile's record in $MFTMirr, beside the one in the MFT: not listed or
    // recovered with the mounted volume. Set by the NTFS advanced mount; in memory only.
    bool MirrorCopy = false;
    std::string StreamName {}; // an alternate data stream listed as "name:stream"; in memory only
};

// A record of a file spread over several records: a base record with an attribute list, or an
// extension record (BaseNumber set). Kept so that such a file can be listed and read whole,
// its records found by number, where the sweep met them.
struct SpreadRecordEntry {
    uint64_t RecordSector = 0;
    uint32_t RecordNumber = 0; // the record's own (0 when its header keeps none)
    uint32_t BaseNumber = 0;   // of an extension record: its base record's number; 0 for a base
    uint8_t Flags = 0;         // the record's in-use and folder flags (header offset 0x16)
    bool Listed = false;       // a base record whose file an advanced mount has listed
};

struct IndexBlockEntry {
    uint64_t RecordSector = 0;
    uint32_t DirectoryNumber = 0;
    uint32_t Vcn = 0;
    int16_t FsNumber = -1;
    uint8_t SectorCount = 0;
};

// A directory entry of an index block, as the sweep decoded the block (the name in the results'
// IndexDirNames).
struct IndexDirEntry {
    uint64_t Created = 0;
    uint64_t NameStart = 0;
    uint32_t NameBytes = 0;
    uint32_t RecordNumber = 0;
    uint32_t ParentNumber = 0;
};

struct FoundFileSystem {
    VolumeParams Params;
    ::vesker::TreeItem TreeItem = 0;
};

struct SweepResults {
    std::vector<uint64_t> BootSectorList;
    uint32_t BootSectorCount = 0;
    std::vector<FatDirRecord> FatDirRecords;
    std::vector<SweepFolderEntry> SweepFolders;
    uint32_t FolderFoundCount = 0;
    std::vector<SweepFileEntry> SweepFiles;
    uint32_t FileFoundCount = 0;
    std::vector<SpreadRecordEntry> SpreadRecords;
    // Of the mounted file system: (record number, index in SpreadRecords), by number.
    std::vector<std::pair<uint32_t, uint32_t>> SpreadByNumber;
    std::vector<IndexBlockEntry> IndexBlocks;
    uint32_t IndexBlockCount = 0;
    // The directory entries of the index blocks as the sweep read them, so that the
    // identification need not read the blocks again: IndexDirFirst[k] .. IndexDirFirst[k + 1]
    // are those of IndexBlocks[k] while IndexDirFirst has one more element than IndexBlocks.
    // In memory only, from the sweep to the identification, which empties them.
    std::vector<IndexDirEntry> IndexDirEntries;
    std::vector<uint64_t> IndexDirFirst;
    std::string IndexDirNames;
    std::vector<FoundFileSystem> FoundFsList;
    uint16_t FoundFsCount = 0;
    uint32_t AssignedCount = 0;

    // The explorer's lookup of SweepFiles by ParentNumber (advanced NTFS mounts).
    ParentIndex SweepFileParents;
};

} // namespace vesker
