// Writing one FAT16/FAT32 file out: its clusters from the chain in the first FAT copy, else
// the second, else taken as contiguous from the first cluster (as a deleted file's are).
#pragma once
#include "recovery/file_extract.h"

namespace vesker {

struct EngineSession;
class RecoveryQuestions;

// 1 when the output file was created (also when Skip or Stop cut it short), 0 when none was
// made: Stop already set, a policy refused it, or it could not be created. view is the Saving
// dialog (Recover mode; may be null). In OpenTemp mode the caller opens the copy afterwards.
int ExtractFatFile(EngineSession& session, RecoveryQuestions& questions, SavingView* view, FileExtractRequest request,
                   ExtractReport* report = nullptr);

} // namespace vesker
