// What recover adds to a recovery run: picking entries by id, a dry run that says what would
// be written, and hashes of the files written with a report beside them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/cli_common.h"
#include "recovery/recovery_run.h"

namespace vesker::cli {

// Adds the files and folders that carry the ids to the selection. kExitLosses with error set
// when an id names no entry, kExitUsage when it names both a folder and a file (FAT numbers
// folders by first cluster and files by position).
int SelectIds(const EngineSession& session, const std::vector<uint64_t>& ids, RecoverySelection& sel,
              std::string* error);

// Prints what the plan would write into destination under the session's settings (files,
// bytes, free space there, names that would be renamed), writing nothing. Returns the status.
int PrintDryRun(EngineSession& session, const RecoveryPlan& plan, const std::string& destination,
                const GlobalOptions& opts);

// The hex digest of a host file with md5, sha1 or sha256; "" when it cannot be read.
std::string HashFile(const std::string& path, const std::string& algorithm);

// Writes recovery-report.json (the document) and recovery-report.csv into destination, under
// names not yet taken. Returns the status (kExitDestination when they cannot be written).
int WriteRecoveryReport(const std::string& destination, const nlohmann::json& doc, const std::string& algorithm);

} // namespace vesker::cli
