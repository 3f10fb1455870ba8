// The standard mount of an NTFS volume: every record of the MFT, read in the order of the
// MFT's runs, becomes a folder or file entry when it carries a usable file name; entries whose
// parent folder is missing get a made-up "Dir<n>" folder under the root; the folder tree is
// built from the root key 5.
#pragma once
#include <cstdint>
#include <string>

#include "model/tree_item.h"

namespace vesker {

struct ScanSession;
class DialogSurface;

// Runs the whole mount on the calling job's thread from Volume (ClusterBase, MftStart,
// SectorsPerCluster), filling session.Ntfs and building the folder tree below rootItem of
// FolderTree (0: at the tree's top level). Returns 1 when the MFT was found, 0 when its run
// list was empty (the lists and the tree are then empty).
int MountNtfsStandard(ScanSession& session, DialogSurface& surface, TreeItem rootItem = 0);

// Appends a folder (the name copied), counts it and keeps the record-number index up to date.
void AddNtfsFolder(ScanSession& session, const std::string& name, uint32_t recordNumber, uint32_t parentNumber,
                   uint64_t created, uint64_t modified, TreeItem treeItem, uint32_t deleted);

// Appends a file (the name copied); the caller counts it in NtfsFileCount.
void AddNtfsFile(ScanSession& session, uint32_t dataRecordSector, const std::string& name, uint32_t recordNumber,
                 uint32_t parentNumber, uint64_t created, uint64_t modified, uint32_t deleted, uint64_t size);

// Gives every folder (and, in a standard scan, every file) whose parent is neither the root nor
// a listed folder one lost folder "Dir<counter>" with that parent's record number, under the
// root; one per missing parent. Status "Searching For Lost Data". counter is the number of the
// next name; returns the number after the last one used.
uint32_t AddLostFolders(ScanSession& session, DialogSurface& surface, uint32_t counter);

} // namespace vesker
