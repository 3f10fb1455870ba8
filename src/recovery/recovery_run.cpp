// The run writes files through folder descriptors opened from the destination without
// following links, one component at a time, so a folder name from the disk or a link planted
// in the destination cannot lead a write elsewhere. Walks over the folder keys carry a
// visited set: record numbers from a disk or a snapshot may repeat or loop.
#include "recovery/recovery_run.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

#include "disk/sector_reader.h"
#include "model/entry_lists.h"
#include "recovery/extract_fat.h"
#include "recovery/extract_ntfs.h"
#include "recovery/recovery_questions.h"
#include "recovery/safe_paths.h"
#include "tools/engine_session.h"

namespace vesker {

namespace {

// The mounted family's lists seen through one shape.
class VolumeLists {
public:
    explicit VolumeLists(const EngineSession& s) : s_(s)
    {
        fat_ = IsFatFamily(s.Volume.FsType);
        sweep_ = !fat_ && s.ScanType == 2;
    }
    bool Fat() const { return fat_; }
    uint32_t RootKey() const { return fat_ ? kFatRootKey : kNtfsRootKey; }
    RecoverySource FileSource() const
    {
        return fat_ ? RecoverySource::FatFile : sweep_ ? RecoverySource::SweepFile : RecoverySource::NtfsFile;
    }

    size_t FolderCount() const { return fat_ ? s_.Fat.FatFolderList.size() : s_.Ntfs.NtfsFolderList.size(); }
    uint32_t FolderKey(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].FirstCluster : s_.Ntfs.NtfsFolderList[i].RecordNumber;
    }
    uint32_t FolderParent(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].ParentCluster : s_.Ntfs.NtfsFolderList[i].ParentNumber;
    }
    const std::string& FolderName(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].Name : s_.Ntfs.NtfsFolderList[i].Name;
    }
    TreeItem FolderItem(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].TreeItem : s_.Ntfs.NtfsFolderList[i].TreeItem;
    }

    size_t FileCount() const
    {
        return fat_ ? s_.Fat.FatFileList.size() : sweep_ ? s_.Sweep.SweepFiles.size() : s_.Ntfs.NtfsFileList.size();
    }
    // Sweep files outside the chosen file system are not part of the volume.
    bool FileInVolume(size_t i) const
    {
        if (!sweep_)
            return true;
        const uint64_t sector = s_.Sweep.SweepFiles[i].RecordSector;
        return s_.Volume.ClusterBase < sector && sector <= s_.Volume.VolumeEnd;
    }
    uint32_t FileParent(size_t i) const
    {
        return fat_  ? s_.Fat.FatFileList[i].ParentCluster
            : sweep_ ? s_.Sweep.SweepFiles[i].ParentNumber
                     : s_.Ntfs.NtfsFileList[i].ParentNumber;
    }
    const std::string& FileName(size_t i) const
    {
        return fat_ ? s_.Fat.FatFileList[i].Name : sweep_ ? s_.Sweep.SweepFiles[i].Name : s_.Ntfs.NtfsFileList[i].Name;
    }
    uint64_t FileSize(size_t i) const
    {
        return fat_ ? s_.Fat.FatFileList[i].Size : sweep_ ? s_.Sweep.SweepFiles[i].Size : s_.Ntfs.NtfsFileList[i].Size;
    }
    // The identifier the file list's ID column shows.
    uint64_t FileId(size_t i) const
    {
        return fat_  ? s_.Fat.FatFileList[i].FileNumber
            : sweep_ ? s_.Sweep.SweepFiles[i].RecordSector
                     : s_.Ntfs.NtfsFileList[i].DataRecordSector;
    }

private:
    const EngineSession& s_;
    bool fat_ = false;
    bool sweep_ = false;
};

class PlanBuilder {
public:
    explicit PlanBuilder(const EngineSession& s) : lists_(s)
    {
        for (size_t i = 0; i < lists_.FolderCount(); ++i) {
            childFolders_[lists_.FolderParent(i)].push_back(i);
            foldersByKey_.try_emplace(lists_.FolderKey(i), i);
        }
        for (size_t i = 0; i < lists_.FileCount(); ++i)
            if (lists_.FileInVolume(i))
                childFiles_[lists_.FileParent(i)].push_back(i);
        plan_.Folders.push_back(RecoveryFolderNode {});
    }

    // Adds folder i with everything below it, under its place in the volume.
    void AddSubtree(size_t folder)
    {
        const int node = NodeFor(folder);
        if (node < 0)
            return;
        struct Frame {
            size_t folder;
            int node;
        };
        std::vector<Frame> stack {{folder, node}};
        while (!stack.empty()) {
            Frame f = stack.back();
            stack.pop_back();
            if (!expanded_.insert(f.folder).second)
                continue;
            AddFilesOf(lists_.FolderKey(f.folder), f.node);
            const auto it = childFolders_.find(lists_.FolderKey(f.folder));
            if (it == childFolders_.end())
                continue;
            // Pushed in reverse so that subfolders are taken in list order.
            for (auto c = it->second.rbegin(); c != it->second.rend(); ++c) {
                if (expanded_.count(*c))
                    continue;
                // A folder already placed (as the parent of a chosen entry) keeps its node.
                const auto placed = placed_.find(*c);
                const int child = placed != placed_.end() ? placed->second : AddNode(*c, f.node);
                stack.push_back({*c, child});
            }
        }
    }

    void AddRoot()
    {
        AddFilesOf(lists_.RootKey(), 0);
        const auto it = childFolders_.find(lists_.RootKey());
        if (it == childFolders_.end())
            return;
        for (size_t c : it->second)
            if (lists_.FolderKey(c) != lists_.RootKey())
                AddSubtree(c);
    }

    void AddFile(size_t file)
    {
        if (!lists_.FileInVolume(file))
            return;
        const uint32_t parent = lists_.FileParent(file);
        int node = 0;
        if (parent != lists_.RootKey()) {
            const auto it = foldersByKey_.find(parent);
            if (it == foldersByKey_.end())
                return; // belongs to no folder
            node = NodeFor(it->second);
            if (node < 0)
                return;
        }
        AddOneFile(file, node);
    }

    RecoveryPlan Take() { return std::move(plan_); }

private:
    void AddFilesOf(uint32_t key, int node)
    {
        const auto it = childFiles_.find(key);
        if (it == childFiles_.end())
            return;
        for (size_t file : it->second)
            AddOneFile(file, node);
    }

    void AddOneFile(size_t file, int node)
    {
        if (!filesTaken_.insert(file).second)
            return;
        plan_.Files.push_back(RecoveryFileItem {node, lists_.FileSource(), file});
    }

    int AddNode(size_t folder, int parentNode)
    {
        RecoveryFolderNode n;
        n.Parent = parentNode;
        n.Name = lists_.FolderName(folder);
        const std::string& parentPath = plan_.Folders[parentNode].VolumePath;
        n.VolumePath = parentPath.empty() ? n.Name : parentPath + "/" + n.Name;
        plan_.Folders.push_back(std::move(n));
        const int node = static_cast<int>(plan_.Folders.size() - 1);
        placed_[folder] = node;
        return node;
    }

    // The node of a folder, made with the nodes of its ancestors when needed; -1 when the
    // folder does not hang from the root (its parents are missing or loop).
    int NodeFor(size_t folder)
    {
        std::vector<size_t> chain;
        std::unordered_set<size_t> seen;
        size_t cur = folder;
        int base = 0;
        for (;;) {
            const auto placed = placed_.find(cur);
            if (placed != placed_.end()) {
                base = placed->second;
                break;
            }
            if (!seen.insert(cur).second)
                return -1;
            chain.push_back(cur);
            const uint32_t parent = lists_.FolderParent(cur);
            if (parent == lists_.RootKey()) {
                base = 0;
                break;
            }
            const auto it = foldersByKey_.find(parent);
            if (it == foldersByKey_.end())
                return -1;
            cur = it->second;
        }
        int node = base;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            node = AddNode(*it, node);
        return node;
    }

    VolumeLists lists_;
    RecoveryPlan plan_;
    std::unordered_map<uint32_t, std::vector<size_t>> childFolders_;
    std::unordered_map<uint32_t, std::vector<size_t>> childFiles_;
    std::unordered_map<uint32_t, size_t> foldersByKey_; // first folder of each key
    std::unordered_map<size_t, int> placed_;
    std::unordered_set<size_t> expanded_;
    std::unordered_set<size_t> filesTaken_;
};

} // namespace

RecoveryPlan PlanRecoverAll(const EngineSession& session)
{
    PlanBuilder b(session);
    b.AddRoot();
    return b.Take();
}

RecoveryPlan PlanRecoverSelection(const EngineSession& session, const RecoverySelection& selection)
{
    PlanBuilder b(session);
    for (size_t f : selection.Files)
        b.AddFile(f);
    for (size_t d : selection.Folders)
        b.AddSubtree(d);
    return b.Take();
}

RecoverySelection SelectionFromChosen(const EngineSession& session, const std::vector<ChosenEntry>& chosen)
{
    RecoverySelection sel;
    VolumeLists lists(session);
    std::unordered_map<TreeItem, size_t> folderByItem;
    for (size_t i = 0; i < lists.FolderCount(); ++i)
        if (lists.FolderItem(i) != 0)
            folderByItem.try_emplace(lists.FolderItem(i), i);
    std::unordered_map<uint64_t, std::vector<size_t>> filesById;
    for (size_t i = 0; i < lists.FileCount(); ++i)
        if (lists.FileInVolume(i))
            filesById[lists.FileId(i)].push_back(i);

    for (const ChosenEntry& entry : chosen) {
        if (entry.Folder) {
            const auto it = folderByItem.find(static_cast<TreeItem>(entry.Id));
            if (it != folderByItem.end())
                sel.Folders.push_back(it->second);
            continue;
        }
        const auto it = filesById.find(entry.Id);
        if (it == filesById.end())
            continue;
        const std::string& name = entry.Name;
        size_t pick = it->second.front();
        for (size_t f : it->second)
            if (lists.FileName(f) == name) {
                pick = f;
                break;
            }
        sel.Files.push_back(pick);
    }
    return sel;
}

std::string CheckDestinationForSession(const DriveSession& session, const std::string& destination)
{
    return CheckRecoveryDestination(DrivePath(session, session.DriveIndex), destination);
}

namespace {

// Keeps the folder of the file being written open; reopens along the node chain when the
// folder changes, creating what is missing.
class FolderMaker {
public:
    FolderMaker(const RecoveryPlan& plan, int rootFd, std::string rootPath)
        : plan_(plan), rootFd_(rootFd), hostNames_(plan.Folders.size()), made_(plan.Folders.size(), false)
    {
        hostPaths_.resize(plan.Folders.size());
        hostPaths_[0] = std::move(rootPath);
        made_[0] = true;
    }
    ~FolderMaker() { Release(); }

    // The open folder of node, or -1; hostPath gets its host path either way.
    int Open(int node, std::string* hostPath)
    {
        if (node == current_) {
            *hostPath = hostPaths_[node];
            return currentFd_;
        }
        Release();
        std::vector<int> chain;
        for (int n = node; n > 0; n = plan_.Folders[n].Parent)
            chain.push_back(n);
        int fd = ::dup(rootFd_);
        bool ok = fd >= 0;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const int n = *it;
            const int parent = plan_.Folders[n].Parent;
            if (!ok) {
                if (hostPaths_[n].empty())
                    hostPaths_[n] = JoinHostPath(hostPaths_[parent], SafeHostName(plan_.Folders[n].Name));
                continue;
            }
            std::string used;
            const std::string wanted = made_[n] ? hostNames_[n] : SafeHostName(plan_.Folders[n].Name);
            int next = OpenOrMakeSubfolder(fd, wanted, &used);
            ::close(fd);
            fd = next;
            if (!made_[n]) {
                hostNames_[n] = next >= 0 ? used : wanted;
                hostPaths_[n] = JoinHostPath(hostPaths_[parent], hostNames_[n]);
                made_[n] = next >= 0;
            }
            ok = next >= 0;
        }
        *hostPath = hostPaths_[node];
        if (!ok) {
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        current_ = node;
        currentFd_ = fd;
        return fd;
    }

private:
    void Release()
    {
        if (currentFd_ >= 0)
            ::close(currentFd_);
        currentFd_ = -1;
        current_ = -1;
    }
    const RecoveryPlan& plan_;
    int rootFd_;
    std::vector<std::string> hostNames_;
    std::vector<std::string> hostPaths_;
    std::vector<bool> made_;
    int current_ = -1;
    int currentFd_ = -1;
};

} // namespace

RecoverySummary RunRecovery(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                            const std::string& destination, const RecoveryPlan& plan)
{
    RecoverySummary summary;
    RecoveryControl& control = session.Recovery;
    const VolumeLists lists(session);
    control.stopRequested = 0;
    control.skipRequested = 0;
    control.finished = 0;
    // Both writers then show the number of files already saved as Total Files.
    control.filesSaved = lists.Fat() ? 0 : 1;

    auto finish = [&]() {
        control.finished = 1;
        if (view)
            view->SavingFinished();
    };

    summary.Error = CheckDestinationForSession(session, destination);
    int rootFd = -1;
    if (summary.Error.empty()) {
        rootFd = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0)
            summary.Error = "Cannot open the destination folder " + destination + " : " + std::strerror(errno);
    }
    if (!summary.Error.empty()) {
        finish();
        return summary;
    }

    {
        FolderMaker folders(plan, rootFd, destination);
        summary.Files.reserve(plan.Files.size());
        for (size_t k = 0; k < plan.Files.size(); ++k) {
            if (control.stopRequested.load() != 0) {
                summary.Stopped = true;
                summary.NotReached = static_cast<uint32_t>(plan.Files.size() - k);
                break;
            }
            const RecoveryFileItem& item = plan.Files[k];
            RecoveredFile rec;
            const RecoveryFolderNode& node = plan.Folders[item.Folder];
            FileExtractRequest req;
            req.Mode = ExtractMode::Recover;
            if (item.Source == RecoverySource::FatFile) {
                const FatFileEntry& e = session.Fat.FatFileList[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.FirstCluster = e.FirstCluster;
                req.FatSize = e.Size;
                req.FileNumber = e.FileNumber;
                req.Modified = FatInstant(FatModified(e), session.FatTimeZone);
                req.Accessed = FatInstant(FatAccessed(e), session.FatTimeZone);
                rec.Size = e.Size;
            } else if (item.Source == RecoverySource::NtfsFile) {
                const NtfsFileEntry& e = session.Ntfs.NtfsFileList[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.RecordSector = e.DataRecordSector;
                req.NtfsSize = e.Size;
                req.Modified = FileTimeInstant(e.Modified);
                rec.Size = e.Size;
            } else {
                const SweepFileEntry& e = session.Sweep.SweepFiles[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.RecordSector = e.RecordSector;
                req.NtfsSize = e.Size;
                req.Modified = FileTimeInstant(e.Modified);
                rec.Size = e.Size;
            }
            rec.VolumePath = node.VolumePath.empty() ? req.FileName : node.VolumePath + "/" + req.FileName;

            ExtractReport report;
            const int fd = folders.Open(item.Folder, &req.DestinationFolder);
            if (fd < 0) {
                // The folder cannot be made, so neither can the file: the same question.
                const std::string path = JoinHostPath(req.DestinationFolder, SafeHostName(req.FileName));
                if (!questions.Continue("Error creating file : " + path + ".  Continue Recovery ? "))
                    control.stopRequested = 1;
                report.Outcome = ExtractOutcome::Failed;
                report.OutputPath = path;
            } else {
                req.DestinationFd = fd;
                if (lists.Fat())
                    ExtractFatFile(session, questions, view, req, &report);
                else
                    ExtractNtfsFile(session, questions, view, req, &report);
            }

            rec.Outcome = report.Outcome;
            rec.BytesWritten = report.BytesWritten;
            rec.UnreadableSectors = report.UnreadableSectors;
            rec.CutShort = report.CutShort;
            rec.Reconstructed = report.Reconstructed;
            rec.PastVolume = report.PastVolume;
            if (report.Outcome == ExtractOutcome::Written || report.Outcome == ExtractOutcome::Failed)
                rec.Output = report.OutputPath;
            switch (report.Outcome) {
            case ExtractOutcome::Written: ++summary.Written; break;
            case ExtractOutcome::Refused: ++summary.Refused; break;
            case ExtractOutcome::Failed: ++summary.Failed; break;
            case ExtractOutcome::NotStarted:
                if (rec.Size == 0 && !lists.Fat())
                    ++summary.Empty;
                else if (control.stopRequested.load() == 0)
                    ++summary.Failed; // no usable data in the record
                break;
            }
            if (report.CutShort)
                ++summary.CutShort;
            if (report.UnreadableSectors > 0)
                ++summary.WithUnreadable;
            if (report.Reconstructed)
                ++summary.Reconstructed;
            if (report.PastVolume)
                ++summary.PastVolume;
            summary.Files.push_back(std::move(rec));
        }
    }
    if (control.stopRequested.load() != 0)
        summary.Stopped = true;
    ::close(rootFd);
    finish();
    return summary;
}

std::string RecoverySummaryText(const RecoverySummary& s)
{
    if (!s.Error.empty())
        return s.Error;
    std::string text = s.Stopped ? "Recovery stopped." : "Recovery finished.";
    text += "\n\nFiles written: " + std::to_string(s.Written);
    text += "\nRefused by the filters or settings: " + std::to_string(s.Refused);
    text += "\nFailed: " + std::to_string(s.Failed);
    if (s.CutShort > 0)
        text += "\nCut short by Skip or Stop: " + std::to_string(s.CutShort);
    if (s.WithUnreadable > 0)
        text += "\nWritten with unreadable sectors (as zeros): " + std::to_string(s.WithUnreadable);
    if (s.Reconstructed > 0)
        text += "\nDeleted files rebuilt around clusters in use (a reconstruction): " + std::to_string(s.Reconstructed);
    if (s.PastVolume > 0)
        text += "\nCut at the end of the volume: " + std::to_string(s.PastVolume);
    if (s.Empty > 0)
        text += "\nEmpty files not written: " + std::to_string(s.Empty);
    if (s.NotReached > 0)
        text += "\nNot reached: " + std::to_string(s.NotReached);
    return text;
}

} // namespace vesker
