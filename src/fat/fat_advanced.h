// The advanced mount of a FAT16 or FAT32 file system found by the sweep: its folders come from
// the directory starts that the identification gave it, not from a walk down from the root.
#pragma once
#include <cstdint>

namespace vesker {

struct ScanSession;
class DialogSurface;

// Five steps on the status line: the found directory starts become folders "Dir<cluster>";
// missing parents get one made-up top-level folder each; without a FAT start the FAT copies
// are looked for before the data area; the root and every folder's directory are read to list
// the files and to give the folders their names; the tree is built. Runs on the found-file-
// system mount job; StopRequested ends the folder reading early. WizardStep grows by 1.
void MountFatAdvanced(ScanSession& session, DialogSurface& surface);

// Decodes count consecutive 512-byte directory sectors (the first is sector sectorNumber) of the
// folder whose FirstCluster is parentCluster (0: the root). Files are added; a directory entry
// of size 0 names the listed folder with that parent and first cluster (and sets its deleted
// flag), and adds nothing. startSlot applies to the first sector only. endFlag is set to 1 at
// the end-of-directory entry, which also ends the call.
void ParseDirectoryBlock(ScanSession& session, const uint8_t* block, uint32_t parentCluster, int& endFlag,
                         uint32_t sectorNumber, uint32_t count, uint32_t inheritedDeleted, int startSlot);

} // namespace vesker
