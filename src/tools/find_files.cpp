/*
 * Finds the file entries of the mounted volume that fit a pattern and passes the hits from a
 * worker thread to the owner of the search. Start launches the thread, which walks the lists
 * through SearchFiles and stores each hit under mu_ until TakeHits collects it. Pause, resume and
 * stop go through FindControl, which has a mutex of its own and is asked before an entry is
 * tested, so End may still wait for the entry in progress.
 */
#include "tools/find_files.h"

#include "tools/engine_session.h"
#include "tools/match_pattern.h"

namespace vesker {

namespace {

template <class Key, class List, class KeyOf>
std::unordered_map<Key, TreeItem> ItemsByKey(const List& folders, KeyOf keyOf)
{
    std::unordered_map<Key, TreeItem> out;
    out.reserve(folders.size());
    for (const auto& f : folders)
        out.emplace(keyOf(f), f.TreeItem); // the first folder of a key, as a walk of the list finds it
    return out;
}

} // namespace

void FindControl::Pause()
{
    std::lock_guard<std::mutex> l(mu_);
    paused_ = true;
}

void FindControl::Resume()
{
    {
        std::lock_guard<std::mutex> l(mu_);
        paused_ = false;
    }
    cv_.notify_all();
}

// Lifting the pause together with the stop keeps an old pause from holding the next search once
// ClearStop has run.
void FindControl::Stop()
{
    {
        std::lock_guard<std::mutex> l(mu_);
        stopped_ = true;
        paused_ = false;
    }
    cv_.notify_all();
}

void FindControl::ClearStop()
{
    std::lock_guard<std::mutex> l(mu_);
    stopped_ = false;
}

bool FindControl::Continue()
{
    std::unique_lock<std::mutex> l(mu_);
    // The predicate is tested before waiting and after each wake-up, so an earlier Resume is not
    // missed and a spurious wake-up does not end the pause.
    cv_.wait(l, [this] { return !paused_ || stopped_; });
    return !stopped_;
}

size_t SearchFiles(const EngineSession& session, const FolderPaths& paths, const std::string& pattern,
                   FindControl* control, const std::function<void(const FindHit&)>& onHit)
{
    const std::string upperPattern = UpperCaseName(pattern);
    size_t hits = 0;
    // A key with no folder entry, or an item with no known path, leaves just the "\" of the root.
    auto pathOf = [&paths](const auto& itemsByKey, uint32_t key) {
        std::string path = "\\";
        if (auto it = itemsByKey.find(key); it != itemsByKey.end())
            if (auto p = paths.find(it->second); p != paths.end())
                path += p->second;
        return path;
    };
    auto itemOf = [](const auto& itemsByKey, uint32_t key) -> TreeItem {
        auto it = itemsByKey.find(key);
        return it == itemsByKey.end() ? 0 : it->second;
    };
    // Returns false only on a stop, which the loops below take as their break. The path comes as a
    // callable so that it is built for hits alone, not for every name tested.
    auto visit = [&](const std::string& name, auto&& pathFor, uint64_t size, bool deleted, TreeItem folder,
                     uint64_t id) {
        if (control && !control->Continue())
            return false;
        std::string upper = UpperCaseName(name);
        if (MatchPattern(upper, upperPattern) == 1) {
            ++hits;
            onHit(
                FindHit {std::move(upper), pathFor(), std::to_string(size), name, deleted, folder, std::to_string(id)});
        }
        return true;
    };

    const VolumeParams& v = session.Volume;
    if (IsFatFamily(v.FsType)) {
        const auto items =
            ItemsByKey<uint32_t>(session.Fat.FatFolderList, [](const FatFolderEntry& f) { return FatFolderKey(f); });
        for (const FatFileEntry& f : session.Fat.FatFileList)
            if (!visit(
                    f.Name, [&] { return pathOf(items, f.ParentCluster); }, f.Size, f.Deleted == 1,
                    itemOf(items, f.ParentCluster), f.FileNumber))
                break;
    } else if (v.FsType == kFsNtfs) {
        const auto items =
            ItemsByKey<uint32_t>(session.Ntfs.NtfsFolderList, [](const NtfsFolderEntry& f) { return f.RecordNumber; });
        if (session.ScanType == 2) {
            for (const SweepFileEntry& f : session.Sweep.SweepFiles) {
                if (f.RecordSector < v.ClusterBase || f.RecordSector > v.VolumeEnd || f.MirrorCopy)
                    continue;
                if (!visit(
                        f.Name, [&] { return pathOf(items, f.ParentNumber); }, f.Size, f.Deleted == 1,
                        itemOf(items, f.ParentNumber), f.RecordSector))
                    break;
            }
        } else {
            for (const NtfsFileEntry& f : session.Ntfs.NtfsFileList)
                if (!visit(
                        f.Name, [&] { return pathOf(items, f.ParentNumber); }, f.Size, f.Deleted == 1,
                        itemOf(items, f.ParentNumber), f.DataRecordSector))
                    break;
        }
    }
    return hits;
}

// Destroying a joinable std::thread ends the program, and the thread uses control_, mu_ and
// pending_, so it must be over before the members go.
FindFilesSearch::~FindFilesSearch()
{
    End();
}

// session is captured by reference and must outlive the thread; the paths, pattern and callback
// move into it.
void FindFilesSearch::Start(const EngineSession& session, FolderPaths paths, std::string pattern,
                            std::function<void()> onDone)
{
    // The old thread is joined before the stop is cleared, or it could miss its stop and run on.
    // Assigning to a joinable thread_ would also end the program.
    Join();
    control_.ClearStop();
    {
        std::lock_guard<std::mutex> l(mu_);
        pending_.clear();
        count_ = 0;
        running_ = true;
    }
    thread_ = std::thread(
        [this, &session, paths = std::move(paths), pattern = std::move(pattern), onDone = std::move(onDone)] {
            SearchFiles(session, paths, pattern, &control_, [this](const FindHit& hit) {
                std::lock_guard<std::mutex> l(mu_);
                pending_.push_back(hit);
                ++count_;
            });
            {
                // Cleared before onDone, which therefore sees Running as false. onDone is on this
                // thread and must not call End or Start, which would join the thread with itself.
                std::lock_guard<std::mutex> l(mu_);
                running_ = false;
            }
            if (onDone)
                onDone();
        });
}

bool FindFilesSearch::Running()
{
    std::lock_guard<std::mutex> l(mu_);
    return running_;
}

void FindFilesSearch::End()
{
    // Stop comes first: a paused search would otherwise never finish and the join would hang.
    control_.Stop();
    Join();
}

void FindFilesSearch::Join()
{
    if (thread_.joinable())
        thread_.join();
}

std::vector<FindHit> FindFilesSearch::TakeHits()
{
    std::lock_guard<std::mutex> l(mu_);
    std::vector<FindHit> out;
    out.swap(pending_);
    return out;
}

// Counts the hits since Start, including those TakeHits has already handed over.
size_t FindFilesSearch::HitCount()
{
    std::lock_guard<std::mutex> l(mu_);
    return count_;
}

} // namespace vesker
