// Find Files: the file entries of the mounted volume whose names fit a pattern by the
// program's own wildcard rule, with the folder path and size of each. The search runs on a
// thread of its own beside the Find File(s) dialog, which can pause it between two entries to
// ask whether to stop, and end it there.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "model/tree_item.h"

namespace vesker {

struct EngineSession;

struct FindHit {
    std::string Name;    // upper-cased, as listed
    std::string Path;    // "\" and the folder's path in the folder tree
    std::string Size;    // decimal
    std::string OwnName; // the name as the volume holds it
    bool Deleted = false;
    TreeItem FolderItem = 0; // the folder's item in the folder tree; 0 for the root
    std::string Id;          // the file's identifier, as the explorer's ID column shows it
};

// Folder paths of FolderTree by item (the tree item each folder entry records), read from the
// tree beforehand so that a search never has to wait for the window.
using FolderPaths = std::unordered_map<TreeItem, std::string>;

// Pause and stop between two entries.
class FindControl {
public:
    void Pause();
    void Resume();
    void Stop();
    // Not stopped, for the next search; a pause asked for stays.
    void ClearStop();
    // At an entry boundary: waits while paused; false once stopped.
    bool Continue();

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool paused_ = false;
    bool stopped_ = false;
};

// Walks the file entries in list order (FAT: FatFileList; NTFS standard: NtfsFileList; NTFS
// advanced: the sweep's file records from the cluster base to the volume's end sector) and
// calls onHit for each name that fits. control may be null. Returns the number of hits.
size_t SearchFiles(const EngineSession& session, const FolderPaths& paths, const std::string& pattern,
                   FindControl* control, const std::function<void(const FindHit&)>& onHit);

// The search thread of the dialog. Hits are collected for the dialog to take at its pace.
class FindFilesSearch {
public:
    FindFilesSearch() = default;
    ~FindFilesSearch();
    FindFilesSearch(const FindFilesSearch&) = delete;
    FindFilesSearch& operator=(const FindFilesSearch&) = delete;

    // Starts a search (any previous one must have ended). A pause asked for before it holds the
    // search at its first entry. onDone runs on the search thread after the last entry, not
    // after End.
    void Start(const EngineSession& session, FolderPaths paths, std::string pattern, std::function<void()> onDone = {});
    // Whether the thread has not yet finished (true while paused).
    bool Running();
    void Pause() { control_.Pause(); }
    void Resume() { control_.Resume(); }
    // Ends the search before its next entry and waits for the thread.
    void End();
    // The hits found since the last call.
    std::vector<FindHit> TakeHits();
    size_t HitCount();

private:
    void Join();
    std::thread thread_;
    FindControl control_;
    std::mutex mu_;
    std::vector<FindHit> pending_;
    size_t count_ = 0;
    bool running_ = false;
};

} // namespace vesker
