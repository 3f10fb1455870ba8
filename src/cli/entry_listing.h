// The mounted volume's entries as the command line prints them: every folder and file reachable
// from the root, with its path joined by "/" and the texts the explorer shows.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vesker {
struct EngineSession;
}

namespace vesker::cli {

struct VolumeEntry {
    std::string path; // UTF-8, from the root, ending in the entry's own name
    std::string name; // UTF-8
    bool folder = false;
    uint64_t size = 0;
    bool deleted = false;
    bool damaged = false;    // a file whose size is more than its volume holds (the size as claimed)
    std::string created;     // the explorer's Created column
    std::string modified;    // the explorer's Modified column
    std::string createdIso;  // ISO 8601; "" when absent (null in JSON)
    std::string modifiedIso; // ISO 8601; "" when absent (null in JSON)
    uint64_t id = 0;         // the explorer's ID column
};

// Depth first from the root: each folder is followed by its contents (subfolders first, then
// files, each in list order, as the explorer lists them). Entries that belong to no folder are
// left out; an entry is listed once, under the first folder that leads to it.
std::vector<VolumeEntry> ListVolumeEntries(const EngineSession& session);

// {"volume": {...}, "folders": N, "files": N, "entries": [...]}
nlohmann::json VolumeJson(const EngineSession& session, const std::vector<VolumeEntry>& entries);

// The document of VolumeJson(session, ListVolumeEntries(session)).dump(2) followed by a newline,
// byte for byte, written entry by entry without holding the list or the document: a volume of
// millions of entries costs no more memory than its engine lists.
void WriteVolumeJson(std::FILE* out, const EngineSession& session);

// Says on stderr which metadata the mount could not read; the exit status for the listing: 1
// when something was lost (the listing may be incomplete), else 0.
int ReportUnreadableMetadata(const EngineSession& session);

// A table for people: a summary line, then one row per entry.
void PrintVolumeTable(std::FILE* out, const EngineSession& session, const std::vector<VolumeEntry>& entries);
// The same table, written entry by entry without holding the list.
void WriteVolumeTable(std::FILE* out, const EngineSession& session);

} // namespace vesker::cli
