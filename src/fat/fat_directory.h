// FAT directory entries: decoding one directory sector into the FAT entry lists, long names,
// the name filter, and the two add operations shared by the mounts and snapshot loading.
#pragma once
#include <cstdint>
#include <string>

#include "disk/progress.h"
#include "fat/fat_names.h"
#include "model/tree_item.h"

namespace vesker {

struct MountSession;

// Appends a folder unless one with the same first cluster is listed already (then nothing at
// all happens). The exception: a live and a deleted folder on one cluster are both listed, the
// deleted one flagged as overwritten (it holds no entries); a live folder added after such a
// deleted one takes the cluster from it. Returns 1 when added.
int AddFatFolder(MountSession& session, const std::string& name, uint32_t firstCluster, uint32_t parentCluster,
                 uint16_t writeDate, uint16_t accessDate, TreeItem treeItem, uint32_t deleted);

// Appends a file with FileNumber = FatFileCount; the caller increments FatFileCount afterwards.
void AddFatFile(MountSession& session, const std::string& name, uint32_t firstCluster, uint32_t parentCluster,
                uint16_t writeDate, uint16_t accessDate, uint32_t size, uint32_t deleted);

// The long name whose slots stand right before slot (0..15) in the same 512-byte sector, as
// LongNameCarry::Assemble takes it. False when there is none.
bool AssembleLongName(const uint8_t* sector, int slot, std::string& name);

// Rejects the empty name, control characters 1..31 and the characters " \ / ? * < > |; every
// other character (UTF-8 from 0x80 included) is fine.
bool IsAcceptableName(const std::string& name);

// One 32-byte directory entry as both mounts take it. The strings are kept between calls so
// that a walk over many entries reuses their storage.
struct DirectoryEntry {
    std::string name;
    uint32_t firstCluster = 0;
    uint32_t size = 0;
    uint16_t writeDate = 0;   // offset 24
    uint16_t accessDate = 0;  // offset 18
    uint8_t createTenths = 0; // offset 13
    uint16_t createTime = 0;  // offset 14
    uint16_t createDate = 0;  // offset 16
    uint16_t writeTime = 0;   // offset 22
    uint32_t deleted = 0;
    bool directory = false;
    std::string scratch;
    std::string part;
};

// Gives a listed entry the creation and last-write times of its directory entry.
template <typename FatEntry>
void StampFatTimes(FatEntry& e, const DirectoryEntry& d)
{
    e.CreateTenths = d.createTenths;
    e.CreateTime = d.createTime;
    e.CreateDate = d.createDate;
    e.WriteTime = d.writeTime;
    e.WriteDate = d.writeDate;
    e.AccessDate = d.accessDate;
    e.TimesKnown = true;
}

enum class EntryDecode { End, Skip, Entry };

// Decodes the entry at slot (0..15) of a 512-byte directory sector: End at a first byte 0;
// Skip for a long-name slot (kept in carry), the volume label, a folder or a file holding data
// with a first cluster of 0, or a rejected name (an empty file needs no cluster); otherwise
// Entry with the long name that carry holds for it or else the short name (through code page
// codePage; 0xE5 shown as 'x' and taken as deleted). Every entry but a long-name slot empties
// carry. fat32 adds the high half of the first cluster; the deleted flag starts from
// inheritedDeleted.
EntryDecode DecodeDirectoryEntry(const uint8_t* sector, int slot, bool fat32, uint32_t inheritedDeleted,
                                 uint16_t codePage, LongNameCarry& carry, DirectoryEntry& out);
// The same with code page 437 and the long-name slots of the same sector only.
EntryDecode DecodeDirectoryEntry(const uint8_t* sector, int slot, bool fat32, uint32_t inheritedDeleted,
                                 DirectoryEntry& out);

// Decodes the entries of one 512-byte directory sector from startSlot on into the lists, with
// parentCluster as their folder. endFlag is set to 1 at the end-of-directory entry. Reports the
// sector number (Value3) and, per entry added, the folder or file count (Value1, Value2), the
// percent when it changed and the name (Value4).
// Short names go through the session's OEM code page; carry holds the long-name slots left
// from the sector before in the same directory (empty at its start, emptied after a sector
// that could not be read) and keeps this sector's last ones for the next.
void ParseDirectorySector(MountSession& session, ProgressSink& progress, const uint8_t* sector, uint32_t parentCluster,
                          int& endFlag, uint64_t sectorNumber, uint32_t inheritedDeleted, int startSlot,
                          LongNameCarry& carry);
// The same for a sector read on its own (no slots from a sector before).
void ParseDirectorySector(MountSession& session, ProgressSink& progress, const uint8_t* sector, uint32_t parentCluster,
                          int& endFlag, uint64_t sectorNumber, uint32_t inheritedDeleted, int startSlot);

} // namespace vesker
