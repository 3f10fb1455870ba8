// Writing one NTFS file out from its MFT record: resident data straight from the record,
// non-resident data through the clusters of its run list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recovery/data_runs.h"
#include "recovery/file_extract.h"

namespace vesker {

struct EngineSession;
class RecoveryQuestions;

// Copies the runs into a new output file. The path is shown in messages; the file is made by
// name inside request.DestinationFd when that is open. report gets what happened. With
// unitClusters above 1 the runs hold compressed data in units of that many clusters.
void WriteClusterRuns(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                      const FileExtractRequest& request, const std::vector<ClusterRun>& runs, const std::string& name,
                      const std::string& path, uint64_t size, ExtractMode mode, ExtractReport& report,
                      uint32_t unitClusters = 0);

// 0 for an empty file, a policy refusal, a record without usable data, resident data that does
// not fit, or a failure to create the output of resident data; 1 otherwise (also when the run
// copy could not create its output, or the run list gave no runs and nothing was written).
int ExtractNtfsFile(EngineSession& session, RecoveryQuestions& questions, SavingView* view, FileExtractRequest request,
                    ExtractReport* report = nullptr);

} // namespace vesker
