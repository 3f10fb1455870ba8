// The mounted volume's entries as the command line prints them: every folder and file reachable
// from the root, with its path joined by "/" and the texts the explorer shows.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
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
    bool compressed = false; // NTFS data stored compressed (written expanded)
    bool encrypted = false;  // NTFS data stored encrypted (written as stored)
    bool stream = false;     // an NTFS named data stream, listed as "name:stream"
    std::string created;     // the explorer's Created column
    std::string modified;    // the explorer's Modified column
    std::string createdIso;  // ISO 8601; "" when absent (null in JSON)
    std::string modifiedIso; // ISO 8601; "" when absent (null in JSON)
    uint64_t id = 0;         // the explorer's ID column
    size_t index = 0;        // in its folder or file list (the sweep's files after an advanced NTFS mount)
};

// The part of the volume a listing shows: everything, or what lies below one folder down to a
// depth (1: the folder's own entries).
struct EntryScope {
    std::string folder; // "" for the root
    int depth = 0;      // 0: any depth
    bool Contains(const std::string& path) const;
};

// Every entry in the walk's order, handed to sink without being kept.
void ForEachEntry(const EngineSession& session, const std::function<void(const VolumeEntry&)>& sink);

// Whether the volume has a folder of that path ("" is the root).
bool HasFolder(const EngineSession& session, const std::string& path);

// One entry as JSON, with the keys every listing uses.
nlohmann::json EntryJson(const VolumeEntry& e);

// Depth first from the root: each folder is followed by its contents (subfolders first, then
// files, each in list order, as the explorer lists them). Entries that belong to no folder are
// left out; an entry is listed once, under the first folder that leads to it.
std::vector<VolumeEntry> ListVolumeEntries(const EngineSession& session, const EntryScope& scope = {});

// {"volume": {...}, "folders": N, "files": N, "entries": [...]}
nlohmann::json VolumeJson(const EngineSession& session, const std::vector<VolumeEntry>& entries);

// The document of VolumeJson(session, ListVolumeEntries(session)).dump(2) followed by a newline,
// byte for byte, written entry by entry without holding the list or the document: a volume of
// millions of entries costs no more memory than its engine lists.
// With lines set, the document's other keys on one line and then each entry on a line (--jsonl).
void WriteVolumeJson(std::FILE* out, const EngineSession& session, const EntryScope& scope = {}, bool lines = false);

// Says on stderr which metadata the mount could not read; the exit status for the listing: 1
// when something was lost (the listing may be incomplete), else 0.
int ReportUnreadableMetadata(const EngineSession& session);

// A table for people: a summary line, then one row per entry.
void PrintVolumeTable(std::FILE* out, const EngineSession& session, const std::vector<VolumeEntry>& entries,
                      bool exactSizes = false);
// The same table of the entries in scope, written entry by entry without holding the list.
void WriteVolumeTable(std::FILE* out, const EngineSession& session, const EntryScope& scope, bool exactSizes = false);

} // namespace vesker::cli
