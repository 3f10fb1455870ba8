// Writing one FAT16/FAT32 file out: its clusters from the chain in the first FAT copy, else
// the second, else taken as contiguous from the first cluster (as a deleted file's are).
#pragma once
#include <cstdint>

#include "disk/progress.h"
#include "fat/fat_chain.h"
#include "recovery/file_extract.h"

namespace vesker {

struct EngineSession;
class RecoveryQuestions;

// 1 when the output file was created (also when Skip or Stop cut it short), 0 when none was
// made: Stop already set, a policy refused it, or it could not be created. view is the Saving
// dialog (Recover mode; may be null). In OpenTemp mode the caller opens the copy afterwards.
// The clusters of a file of size bytes from firstCluster into session.Fat.ClusterChain, as a
// recovery writes them: its chain in FAT copy 1, else copy 2, else gathered from the first
// cluster on (for a deleted file passing over clusters in use, as the settings say).
DeletedClusters GatherFatClusters(EngineSession& session, uint32_t firstCluster, uint64_t size, bool deleted,
                                  StopToken stop, StopToken skip);

// Whether a recovery of this file would gather its data past clusters now in use (a
// reconstruction): what the list and Properties say before anything is written. Reads the FAT;
// leaves the recovery's chain buffer as it was.
bool FatFileIsReconstruction(EngineSession& session, uint32_t firstCluster, uint64_t size, bool deleted);

int ExtractFatFile(EngineSession& session, RecoveryQuestions& questions, SavingView* view, FileExtractRequest request,
                   ExtractReport* report = nullptr);

} // namespace vesker
