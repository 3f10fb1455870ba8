// The standard mount of an NTFS volume: every record of the MFT, read in the order of the
// MFT's runs, becomes a folder or file entry when it carries a usable file name; entries whose
// parent folder is missing get a made-up "Dir<n>" folder under the root. The folder tree is the
// caller's to build, from the root key 5.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "disk/progress.h"
#include "model/tree_item.h"

namespace vesker {

struct MountSession;
struct FileRecordSet;

// The NTFS root folder's record number, the key its children name as their parent.
constexpr uint32_t kNtfsRootRecord = 5;

// Reads every record of the MFT of Volume (ClusterBase, MftStart, SectorsPerCluster) into
// session.Ntfs, emptied first; session.MftRunList gets the MFT's runs. Reports the sector read
// (Value3), the folder and file counts (Value1, Value2), the last name (Value4), the bar and
// "Reading Sector <n> Of <total>". Ends early when stop is requested. Returns 1 when the MFT was
// found, 0 when its run list was empty (the lists are then empty).
int ReadNtfsVolume(MountSession& session, ProgressSink& progress, StopToken stop);

// Adds to set the record numbers of the record's non-resident attribute list (a file too large
// or too fragmented for its record), read from its clusters on Volume, at most 256 KiB of it.
// Nothing when the record has no such list.
void CollectStreamedListedRecords(MountSession& session, std::span<const uint8_t> record, FileRecordSet& set);

// Appends a folder (the name copied), counts it and keeps the record-number index up to date.
void AddNtfsFolder(MountSession& session, const std::string& name, uint32_t recordNumber, uint32_t parentNumber,
                   uint64_t created, uint64_t modified, TreeItem treeItem, uint32_t deleted);

// Appends a file (the name copied); the caller counts it in NtfsFileCount.
void AddNtfsFile(MountSession& session, uint64_t dataRecordSector, const std::string& name, uint32_t recordNumber,
                 uint32_t parentNumber, uint64_t created, uint64_t modified, uint32_t deleted, uint64_t size);

// Whose missing parents get a lost folder: a standard scan lists files under their parents too,
// an advanced one keeps its files in the sweep's list.
enum class LostFolderScope { FoldersOnly, FoldersAndFiles };

// Gives every folder (and, for FoldersAndFiles, every file) whose parent is neither the root nor
// a listed folder one lost folder "Dir<counter>" with that parent's record number, under the
// root; one per missing parent. Status "Searching For Lost Data". counter is the number of the
// next name; returns the number after the last one used. Stops early when stop is requested.
uint32_t AddLostFolders(MountSession& session, ProgressSink& progress, StopToken stop, uint32_t counter,
                        LostFolderScope scope);

} // namespace vesker
