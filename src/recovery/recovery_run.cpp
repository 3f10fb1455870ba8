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
#include "model/name_text.h"
#include "recovery/extract_fat.h"
#include "recovery/extract_ntfs.h"
#include "recovery/recovery_questions.h"
#include "recovery/safe_paths.h"
#include "tools/engine_session.h"

namespace vesker {

namespace {

// Turns the entries found on a scanned volume into a plan of folders and files, then carries that
// plan out into a destination folder. An adapter hides which entry list is in use, and a builder
// places the chosen entries in a folder tree, dropping repeats and entries that do not lead up to
// the root. The plan stores indexes into the session's lists, so those lists must stay unchanged
// from planning until the run has ended. The run takes the files in plan order, opens each one's
// folder, lets the writer of the mounted family copy the data, and sorts the result into a
// summary. A stop request is shared through the session's recovery control and is looked at
// between files. Two text builders at the end turn the summary into messages.
constexpr uint32_t kNtfsFirstUserRecord = 16;
constexpr uint32_t kNtfsExtendRecord = 11;

// The mounted family's lists seen through one shape.
class VolumeLists {
public:
    // The choice of list is made once here. An index is valid just for the list chosen at that
    // moment, so a change of volume or scan type makes the adapter and the indexes taken from it
    // stale.
    explicit VolumeLists(const EngineSession& s) : s_(s)
    {
        fat_ = IsFatFamily(s.Volume.FsType);
        // A FAT volume keeps its own lists whatever the scan type is; scan type 2 switches the
        // file list of the other family to the sweep's, while its folders still come from
        // NtfsFolderList.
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
        return fat_ ? FatFolderKey(s_.Fat.FatFolderList[i]) : s_.Ntfs.NtfsFolderList[i].RecordNumber;
    }
    uint32_t FolderParent(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].ParentCluster : s_.Ntfs.NtfsFolderList[i].ParentNumber;
    }
    std::string_view FolderName(size_t i) const
    {
        return fat_ ? s_.Fat.FatFolderList[i].Name.view() : s_.Ntfs.NtfsFolderList[i].Name.view();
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
        // The lower bound is exclusive and the upper one inclusive: with ClusterBase 2048 and
        // VolumeEnd 9000, sector 2048 is outside while 2049 and 9000 are inside. Mirror copies are
        // dropped so that a record found twice does not give two files.
        return s_.Volume.ClusterBase < sector && sector <= s_.Volume.VolumeEnd && !s_.Sweep.SweepFiles[i].MirrorCopy;
    }
    uint32_t FileParent(size_t i) const
    {
        return fat_  ? s_.Fat.FatFileList[i].ParentCluster
            : sweep_ ? s_.Sweep.SweepFiles[i].ParentNumber
                     : s_.Ntfs.NtfsFileList[i].ParentNumber;
    }
    std::string_view FileName(size_t i) const
    {
        return fat_ ? s_.Fat.FatFileList[i].Name.view()
            : sweep_ ? std::string_view(s_.Sweep.SweepFiles[i].Name)
                     : s_.Ntfs.NtfsFileList[i].Name.view();
    }
    uint64_t FileSize(size_t i) const
    {
        return fat_ ? s_.Fat.FatFileList[i].Size : sweep_ ? s_.Sweep.SweepFiles[i].Size : s_.Ntfs.NtfsFileList[i].Size;
    }
    bool FileIsStream(size_t i) const
    {
        // Streams are told by a non-empty StreamName, not by a colon in the file name; FAT entries
        // are not streams.
        return !fat_ && !(sweep_ ? s_.Sweep.SweepFiles[i].StreamName.empty() : s_.Ntfs.NtfsFileList[i].StreamName.empty());
    }
    // The identifier the file list's ID column shows.
    uint64_t FileId(size_t i) const
    {
        return fat_  ? s_.Fat.FatFileList[i].FileNumber
            : sweep_ ? s_.Sweep.SweepFiles[i].RecordSector
                     : s_.Ntfs.NtfsFileList[i].DataRecordSector;
    }

    // NTFS metafiles: records 0-15 in the root (by name after a sweep, whose entries carry no
    // record number), and the $Extend folder with everything under it.
    bool SystemFile(size_t i) const
    {
        // The test applies to direct children of the root, so a file called $Boot in a deeper
        // folder counts as a user file.
        if (fat_ || FileParent(i) != kNtfsRootKey)
            return false;
        if (!sweep_)
            return s_.Ntfs.NtfsFileList[i].RecordNumber < kNtfsFirstUserRecord;
        const SweepFileEntry& f = s_.Sweep.SweepFiles[i];
        // A stream's entry carries the stream in its name, so the suffix and its colon are cut off
        // before the lookup: "$BadClus:$Bad" with stream "$Bad" loses 5 of its 13 characters and
        // leaves "$BadClus".
        const std::string base = f.Name.substr(0, f.Name.size() - (f.StreamName.empty() ? 0 : f.StreamName.size() + 1));
        static const std::unordered_set<std::string> kNames = {"$MFT",     "$MFTMirr", "$LogFile", "$Volume",
                                                               "$AttrDef", "$Bitmap",  "$Boot",    "$BadClus",
                                                               "$Secure",  "$UpCase",  "$Quota"};
        return kNames.count(base) != 0;
    }
    // Matches the $Extend folder itself by record number or by name. Its contents need no test of
    // their own, because a walk from the root that skips this folder does not reach them.
    bool SystemFolder(size_t i) const
    {
        return !fat_ && FolderParent(i) == kNtfsRootKey &&
            (FolderKey(i) == kNtfsExtendRecord || FolderName(i) == "$Extend");
    }

private:
    const EngineSession& s_;
    bool fat_ = false;
    bool sweep_ = false;
};

class PlanBuilder {
public:
    // Indexes the lists by parent key once, so that the walks need no search. Streams is read here
    // too; a later change of the setting does not affect this builder.
    explicit PlanBuilder(const EngineSession& s) : lists_(s), streams_(s.Settings.Streams)
    {
        for (size_t i = 0; i < lists_.FolderCount(); ++i) {
            childFolders_[lists_.FolderParent(i)].push_back(i);
            // Folder keys may repeat. The first folder keeps the key, which decides where files
            // and subfolders naming it as parent are placed when their place is looked up from
            // below.
            foldersByKey_.try_emplace(lists_.FolderKey(i), i);
        }
        for (size_t i = 0; i < lists_.FileCount(); ++i)
            if (lists_.FileInVolume(i))
                childFiles_[lists_.FileParent(i)].push_back(i);
        // Node 0 stands for the volume's root and has to exist before any other node, since
        // AddNode numbers by position and the path walks stop at 0.
        plan_.Folders.push_back(RecoveryFolderNode {});
    }

    // Adds folder i with everything below it, under its place in the volume.
    void AddSubtree(size_t folder)
    {
        // A folder that cannot be traced up to the root is left out together with its contents.
        const int node = NodeFor(folder);
        if (node < 0)
            return;
        struct Frame {
            size_t folder;
            int node;
        };
        // An explicit stack is used instead of recursion, so the depth of folders read from a disk
        // cannot exhaust the call stack.
        std::vector<Frame> stack {{folder, node}};
        while (!stack.empty()) {
            Frame f = stack.back();
            stack.pop_back();
            // This ends loops and repeats. If a folder was chosen along with one of its ancestors,
            // whichever walk comes first takes its contents and the other passes over it.
            if (!expanded_.insert(f.folder).second)
                continue;
            // Files are added when the folder is popped, before its subfolders, which keeps the
            // plan depth first; FolderMaker relies on that order to reopen few folders. Two
            // folders with the same key look up the same files here, and the first one expanded
            // gets them.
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
                // Without this lookup, a parent made earlier for a chosen file would get a second
                // node, and its files would be split over two plan folders of the same name.
                const int child = placed != placed_.end() ? placed->second : AddNode(*c, f.node);
                stack.push_back({*c, child});
            }
        }
    }

    // Everything from the root; without system files, the NTFS metafiles are left out.
    void AddRoot(bool systemFiles)
    {
        // Files in the root belong to no folder entry, so they go straight to node 0. The system
        // test is made here and for the root's folders, the two places where metafiles can appear.
        if (const auto files = childFiles_.find(lists_.RootKey()); files != childFiles_.end())
            for (size_t file : files->second)
                if (systemFiles || !lists_.SystemFile(file))
                    AddOneFile(file, 0);
        const auto it = childFolders_.find(lists_.RootKey());
        if (it == childFolders_.end())
            return;
        for (size_t c : it->second)
            if (lists_.FolderKey(c) != lists_.RootKey() && (systemFiles || !lists_.SystemFolder(c)))
                AddSubtree(c);
    }

    // Adds one chosen file and makes nodes for its ancestors without taking their other contents.
    // The system file setting is not consulted, so a metafile that was picked is planned, but the
    // stream setting still applies.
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

    // Moves the plan out, so the builder is spent afterwards and must not be given more entries.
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
        if (!streams_ && lists_.FileIsStream(file))
            return;
        // One index gives one plan entry, whether it is reached by its own selection, through its
        // folder or through a repeated folder key. The first place it is met decides its node.
        if (!filesTaken_.insert(file).second)
            return;
        plan_.Files.push_back(RecoveryFileItem {node, lists_.FileSource(), file});
    }

    // The parent node must exist already, so a node's Parent is smaller than its own number. This
    // is what lets the loops that climb by Parent end at node 0 without a visited set.
    int AddNode(size_t folder, int parentNode)
    {
        RecoveryFolderNode n;
        n.Parent = parentNode;
        n.Name = lists_.FolderName(folder);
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
        // Climbs until it meets a placed folder or the root. No node is made during the climb, so
        // a failed one leaves nothing in the plan. With A placed as node 1 and the path A/B/C,
        // asking for C collects C and B and stops with base 1.
        for (;;) {
            const auto placed = placed_.find(cur);
            if (placed != placed_.end()) {
                base = placed->second;
                break;
            }
            // Meeting a folder twice in one climb means that the parent numbers form a loop that
            // does not touch the root.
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
        // The chain runs from child to parent, so it is walked backwards to make parents first. In
        // the A/B/C case B becomes node 2 under 1, C becomes node 3 under 2, and 3 is returned. An
        // empty chain returns the existing node.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            node = AddNode(*it, node);
        return node;
    }

    VolumeLists lists_;
    RecoveryPlan plan_;
    // Keyed by the parent's folder key, with list indexes as values; the root's children are found
    // here even when the root has no entry of its own.
    std::unordered_map<uint32_t, std::vector<size_t>> childFolders_;
    std::unordered_map<uint32_t, std::vector<size_t>> childFiles_;
    std::unordered_map<uint32_t, size_t> foldersByKey_; // first folder of each key
    // Maps a folder's list index to its plan node. Being placed says nothing about the contents: a
    // folder may be placed just as the ancestor of a chosen file.
    std::unordered_map<size_t, int> placed_;
    // Folders whose contents have been taken, which is a stronger state than being placed.
    std::unordered_set<size_t> expanded_;
    std::unordered_set<size_t> filesTaken_;
    bool streams_ = true;
};

} // namespace

// Joins the names as the volume gives them, without the changes made for the host, so the result
// is for display and not for opening files. Node 0 gives an empty string.
std::string FolderVolumePath(const RecoveryPlan& plan, int node)
{
    std::vector<int> chain;
    for (int n = node; n > 0; n = plan.Folders[static_cast<size_t>(n)].Parent)
        chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty())
            path += '/';
        path += plan.Folders[static_cast<size_t>(*it)].Name;
    }
    return path;
}

std::string RecoveredVolumePath(const RecoveryPlan& plan, const RecoveredFile& file)
{
    std::string path = FolderVolumePath(plan, file.Folder);
    if (!path.empty())
        path += '/';
    return path + file.Name;
}

RecoveryPlan PlanRecoverAll(const EngineSession& session)
{
    return PlanRecoverAll(session, session.Settings.SystemFiles);
}

RecoveryPlan PlanRecoverAll(const EngineSession& session, bool systemFiles)
{
    PlanBuilder b(session);
    b.AddRoot(systemFiles);
    return b.Take();
}

RecoveryPlan PlanRecoverSelection(const EngineSession& session, const RecoverySelection& selection)
{
    PlanBuilder b(session);
    // Chosen files come before folders, so they lead the plan, and a file that also lies in a
    // chosen folder is not repeated there.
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
    // Item 0 is left out because it marks a folder without a place in the tree; otherwise an entry
    // with Id 0 could match such a folder.
    for (size_t i = 0; i < lists.FolderCount(); ++i)
        if (lists.FolderItem(i) != 0)
            folderByItem.try_emplace(lists.FolderItem(i), i);
    // One ID can belong to several files, so all candidates are kept and the name decides between
    // them below.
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
        // Entries that no longer match anything are dropped silently, so the selection can be
        // shorter than the chosen list.
        if (it == filesById.end())
            continue;
        const std::string& name = entry.Name;
        // When no candidate has exactly the chosen name, the first one with the ID is taken rather
        // than none.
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

// An empty result accepts the folder; any other text is the reason for refusal. The comparison
// with the scanned drive is made just for a folder that passed the first check.
std::string CheckDestinationForSession(const DriveSession& session, const std::string& destination)
{
    std::string refusal = CheckDestinationUsable(destination);
    if (refusal.empty())
        refusal = CheckRecoveryDestination(DrivePath(session, session.DriveIndex), destination);
    return refusal;
}

namespace {

// Keeps the folder of the file being written open; reopens along the node chain when the
// folder changes, creating what is missing. A subfolder of the open folder is opened from it,
// so a depth-first plan opens each folder once however deep it lies. Host paths (for messages
// and labels) are made from the names kept per node when the folder changes.
class FolderMaker {
public:
    // The plan is kept by reference and must outlive this object. The root descriptor is borrowed:
    // its owner closes it, and here it is only duplicated.
    FolderMaker(const RecoveryPlan& plan, int rootFd, std::string rootPath)
        : plan_(plan), rootFd_(rootFd), rootPath_(std::move(rootPath)), hostNames_(plan.Folders.size()),
          made_(plan.Folders.size(), false)
    {
        // The root node is the destination itself, which exists. The plan therefore needs at least
        // that one node, or this index would be out of range.
        made_[0] = true;
    }
    ~FolderMaker() { Release(); }

    // The open folder of node, or -1; hostPath gets its host path either way.
    int Open(int node, std::string* hostPath)
    {
        if (node == current_) {
            *hostPath = currentPath_;
            return currentFd_;
        }
        // Taken when the next folder is a direct child of the open one. Going from a/b to its
        // sibling a/c fails this test and walks again from the root.
        if (node > 0 && current_ >= 0 && plan_.Folders[node].Parent == current_) {
            // The child is opened through the parent's descriptor, so this must come before
            // Release closes it.
            const int fd = Step(currentFd_, node);
            *hostPath = JoinHostPath(currentPath_, hostNames_[node]);
            Release();
            if (fd < 0)
                return -1;
            return Hold(node, fd, *hostPath);
        }
        Release();
        std::vector<int> chain;
        for (int n = node; n > 0; n = plan_.Folders[n].Parent)
            chain.push_back(n);
        // The walk closes each descriptor it leaves behind, so it starts from a duplicate. For
        // node 0 the loop does not run and the duplicate itself is held, which keeps rootFd_ open
        // after a later Release.
        int fd = ::dup(rootFd_);
        for (auto it = chain.rbegin(); it != chain.rend() && fd >= 0; ++it) {
            // The child is opened before its parent is closed, and a failure leaves fd at -1,
            // which ends the loop with nothing left open.
            const int next = Step(fd, *it);
            ::close(fd);
            fd = next;
        }
        *hostPath = HostPath(node);
        if (fd < 0)
            return -1;
        return Hold(node, fd, *hostPath);
    }

private:
    // Opens (making it when missing) node's folder inside its parent's open folder.
    int Step(int parentFd, int n)
    {
        std::string used;
        // After the first success the recorded name is used again, so that later files of the same
        // node land in the same host folder even if it had to get another name than the one
        // wanted.
        const std::string wanted = made_[n] ? hostNames_[n] : SafeHostName(plan_.Folders[n].Name);
        const int next = OpenOrMakeSubfolder(parentFd, wanted, &used);
        if (!made_[n]) {
            // On failure the wanted name is kept for messages, but made_ stays false, so the next
            // file of this folder tries again.
            hostNames_[n] = next >= 0 ? used : wanted;
            made_[n] = next >= 0;
        }
        return next;
    }
    std::string HostPath(int node) const
    {
        std::vector<int> chain;
        for (int n = node; n > 0; n = plan_.Folders[n].Parent)
            chain.push_back(n);
        std::string path = rootPath_;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const int n = *it;
            if (path.empty() || path.back() != '/')
                path += '/';
            // Nodes below a failed step have no recorded name yet; the name that would have been
            // tried stands in for it.
            path += hostNames_[n].empty() ? SafeHostName(plan_.Folders[n].Name) : hostNames_[n];
        }
        return path;
    }
    int Hold(int node, int fd, const std::string& path)
    {
        current_ = node;
        currentFd_ = fd;
        currentPath_ = path;
        return fd;
    }
    // Clears current_ together with the descriptor. If it stayed set, Open could take the closed
    // folder for the open one after a failed step.
    void Release()
    {
        if (currentFd_ >= 0)
            ::close(currentFd_);
        currentFd_ = -1;
        current_ = -1;
    }
    const RecoveryPlan& plan_;
    int rootFd_;
    std::string rootPath_;
    std::vector<std::string> hostNames_;
    std::vector<bool> made_;
    int current_ = -1;
    // Owned by this object, unlike rootFd_, and closed by Release on each change of folder and on
    // destruction.
    int currentFd_ = -1;
    std::string currentPath_;
};

// Passes the writers' updates on to the window's view, and keeps the run's overall counts
// with them: the current file's bytes join the totals as they go out.
class CountingView : public SavingView {
public:
    explicit CountingView(SavingView* view) : view_(view) {}
    void SetSavingText(SavingText which, const std::string& text) override
    {
        if (view_)
            view_->SetSavingText(which, text);
    }
    void SetSavingProgress(int position) override
    {
        if (view_)
            view_->SetSavingProgress(position);
    }
    void SetSavingFileBytes(uint64_t written, uint64_t size) override
    {
        if (!view_)
            return;
        view_->SetSavingFileBytes(written, size);
        // Only the current file's share is updated here. The finished totals are moved on by
        // RunRecovery after the writer returns.
        totals.CurrentWritten = written;
        view_->SetSavingTotals(totals);
    }
    void Show()
    {
        if (view_)
            view_->SetSavingTotals(totals);
    }
    // Open to RunRecovery, which changes the counts between files and then calls Show to send them
    // out.
    SavingTotals totals;

private:
    SavingView* view_;
};

} // namespace

// The size is the one recorded in the list, not the number of bytes that can be read. The index
// must come from the same list as the source names.
uint64_t RecoveryItemSize(const EngineSession& session, const RecoveryFileItem& item)
{
    switch (item.Source) {
    case RecoverySource::FatFile: return session.Fat.FatFileList[item.Index].Size;
    case RecoverySource::NtfsFile: return session.Ntfs.NtfsFileList[item.Index].Size;
    case RecoverySource::SweepFile: return session.Sweep.SweepFiles[item.Index].Size;
    }
    return 0;
}

RecoverySummary RunRecovery(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                            const std::string& destination, const RecoveryPlan& plan)
{
    RecoverySummary summary;
    RecoveryControl& control = session.Recovery;
    const VolumeLists lists(session);
    // Requests left from an earlier run are cleared, so a stop asked for before this point has no
    // effect on the new run.
    control.stopRequested = 0;
    control.skipRequested = 0;
    control.finished = 0;
    // Both writers then show the number of files already saved as Total Files.
    control.filesSaved = lists.Fat() ? 0 : 1;

    // Shared by the early return and the normal end, so that a refused destination also sets the
    // finished flag and tells the view.
    auto finish = [&]() {
        control.finished = 1;
        if (view)
            view->SavingFinished();
    };

    summary.Error = CheckDestinationForSession(session, destination);
    int rootFd = -1;
    if (summary.Error.empty()) {
        // The descriptor is held for the whole run, and subfolders are opened relative to it
        // rather than by path.
        rootFd = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (rootFd < 0)
            summary.Error = "Cannot open the destination folder " + destination + " : " + std::strerror(errno);
    }
    if (!summary.Error.empty()) {
        finish();
        return summary;
    }

    CountingView counting(view);
    counting.totals.PlannedFiles = plan.Files.size();
    for (const RecoveryFileItem& item : plan.Files)
        counting.totals.PlannedBytes += RecoveryItemSize(session, item);
    counting.Show();
    // The writers get a null view when the caller has none. The counts are still kept, because
    // RunRecovery updates the totals directly.
    SavingView* shown = view ? &counting : nullptr;

    {
        // Lives in a block of its own, so its held folder is closed before the root descriptor is.
        FolderMaker folders(plan, rootFd, destination);
        summary.Files.reserve(plan.Files.size());
        for (size_t k = 0; k < plan.Files.size(); ++k) {
            if (control.stopRequested.load() != 0) {
                summary.Stopped = true;
                // The file at k has not been started, so it counts too: with 10 files and a stop
                // seen at k = 4, files 4 to 9 give 6 not reached.
                summary.NotReached = static_cast<uint32_t>(plan.Files.size() - k);
                break;
            }
            const RecoveryFileItem& item = plan.Files[k];
            RecoveredFile rec;
            FileExtractRequest req;
            req.Mode = ExtractMode::Recover;
            if (item.Source == RecoverySource::FatFile) {
                const FatFileEntry& e = session.Fat.FatFileList[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.FirstCluster = e.FirstCluster;
                req.FatSize = e.Size;
                req.FileNumber = e.FileNumber;
                // FAT stores local times without a zone, so the session's zone is needed to get an
                // instant. NTFS times are in UTC and are converted without one.
                req.Modified = FatInstant(FatModified(e), session.FatTimeZone);
                req.Accessed = FatInstant(FatAccessed(e), session.FatTimeZone);
                rec.Size = e.Size;
            } else if (item.Source == RecoverySource::NtfsFile) {
                const NtfsFileEntry& e = session.Ntfs.NtfsFileList[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.RecordSector = e.DataRecordSector;
                req.NtfsSize = e.Size;
                req.NtfsStream = e.StreamName;
                req.Modified = FileTimeInstant(e.Modified);
                rec.Size = e.Size;
            } else {
                const SweepFileEntry& e = session.Sweep.SweepFiles[item.Index];
                req.FileName = e.Name;
                req.Deleted = e.Deleted;
                req.RecordSector = e.RecordSector;
                req.NtfsSize = e.Size;
                req.NtfsStream = e.StreamName;
                req.Modified = FileTimeInstant(e.Modified);
                rec.Size = e.Size;
            }
            rec.Folder = item.Folder;
            rec.Name = req.FileName;
            counting.totals.CurrentSize = rec.Size;
            counting.totals.CurrentWritten = 0;
            counting.Show();

            ExtractReport report;
            // Fills the folder path on failure too, which the error message below depends on.
            const int fd = folders.Open(item.Folder, &req.DestinationFolder);
            if (fd < 0) {
                // The folder cannot be made, so neither can the file: the same question.
                const std::string path = JoinHostPath(req.DestinationFolder, SafeHostName(req.FileName));
                report.Error = std::strerror(errno);
                if (!questions.Continue("Error creating file : " + path + ".  Continue Recovery ? "))
                    control.stopRequested = 1;
                report.Outcome = ExtractOutcome::Failed;
                report.OutputPath = path;
            } else {
                // The writer gets the open descriptor together with the path, so that it can
                // create the file in this very folder instead of looking the path up again.
                req.DestinationFd = fd;
                if (lists.Fat())
                    ExtractFatFile(session, questions, shown, req, &report);
                else
                    ExtractNtfsFile(session, questions, shown, req, &report);
            }

            rec.Outcome = report.Outcome;
            rec.BytesWritten = report.BytesWritten;
            rec.UnreadableSectors = report.UnreadableSectors;
            rec.CutShort = report.CutShort;
            rec.Reconstructed = report.Reconstructed;
            rec.PastVolume = report.PastVolume;
            rec.Error = report.Error;
            rec.Compressed = report.Compressed;
            rec.Encrypted = report.Encrypted;
            rec.Damaged = report.Damaged;
            rec.DamagedUnits = report.DamagedUnits;
            rec.Stream = report.Stream;
            rec.Short = report.Short;
            // An output path can be reported for a file that was not kept; Output stays empty
            // then, and RecoveryProblemList shows that as nothing kept.
            if (report.Kept)
                rec.Output = report.OutputPath;
            switch (report.Outcome) {
            case ExtractOutcome::Written: ++summary.Written; break;
            case ExtractOutcome::Refused: ++summary.Refused; break;
            case ExtractOutcome::Failed:
                ++summary.Failed;
                rec.Failed = true;
                break;
            case ExtractOutcome::Incomplete: break; // counted as cut short
            case ExtractOutcome::NotStarted:
                // An NTFS file of size 0 that was not started counts as empty. A larger one, or
                // any FAT file, counts as failed, unless a stop was requested, in which case it is
                // in neither count.
                if (rec.Size == 0 && !lists.Fat()) {
                    ++summary.Empty;
                } else if (control.stopRequested.load() == 0) {
                    ++summary.Failed; // no usable data in the record
                    rec.Failed = true;
                }
                break;
            }
            // These counts are independent of the outcome, so one file can appear in several of
            // them and they do not add up to the number of files.
            if (report.CutShort)
                ++summary.CutShort;
            if (report.UnreadableSectors > 0)
                ++summary.WithUnreadable;
            if (report.Reconstructed)
                ++summary.Reconstructed;
            if (report.PastVolume)
                ++summary.PastVolume;
            // The kinds below describe data that was written in full, so refused, failed and
            // incomplete files are not added to them.
            if (report.Outcome == ExtractOutcome::Written) {
                summary.Compressed += report.Compressed ? 1 : 0;
                summary.Encrypted += report.Encrypted ? 1 : 0;
                summary.Damaged += report.Damaged ? 1 : 0;
                summary.Streams += report.Stream ? 1 : 0;
            }
            if (report.Short)
                ++summary.Short;
            summary.BytesWritten += report.BytesWritten;
            SavingTotals& t = counting.totals;
            ++t.FilesDone;
            t.FilesWritten = summary.Written;
            // Adds the listed size whatever the outcome was, so that BytesDone reaches
            // PlannedBytes at the end of a full run. BytesWritten follows what was really written
            // and can stay lower.
            t.BytesDone += rec.Size;
            t.BytesWritten = summary.BytesWritten;
            // The file is now part of the done counts; leaving its current values in place would
            // show its bytes in both.
            t.CurrentSize = 0;
            t.CurrentWritten = 0;
            counting.Show();
            summary.Files.push_back(std::move(rec));
        }
    }
    // Covers a stop that came during the last file, after which the loop has no further check.
    // NotReached is then 0.
    if (control.stopRequested.load() != 0)
        summary.Stopped = true;
    ::close(rootFd);
    // The summary goes out before finish, so the view has it by the time it is told that the run
    // is over. A refused destination skips this call.
    if (view)
        view->SavingSummary(summary, plan);
    finish();
    return summary;
}

std::string RecoverySummaryText(const RecoverySummary& s, const RecoveryPlan& plan)
{
    // With an error no file was tried, so the counts would mean nothing and the reason stands
    // alone.
    if (!s.Error.empty())
        return s.Error;
    std::string text = s.Stopped ? "Recovery stopped." : "Recovery finished.";
    text += "\n\nFiles written: " + std::to_string(s.Written);
    text += "\nRefused by the filters or settings: " + std::to_string(s.Refused);
    text += "\nFailed: " + std::to_string(s.Failed);
    // The first few failures with their reasons; the rest are in the count.
    constexpr int kListed = 5;
    int listed = 0;
    for (const RecoveredFile& f : s.Files) {
        // Files counted as failed without this outcome or without a reason are in the number above
        // but not in the list.
        if (f.Outcome != ExtractOutcome::Failed || f.Error.empty())
            continue;
        // The sixth match writes the dots and stops: 7 failures with reasons give five lines and
        // "...", while exactly 5 give no dots.
        if (listed++ == kListed) {
            text += "\n  ...";
            break;
        }
        text += "\n  " + RecoveredVolumePath(plan, f) + ": " + f.Error;
    }
    if (s.CutShort > 0)
        text += "\nCut short by Skip or Stop (kept as .incomplete): " + std::to_string(s.CutShort);
    if (s.WithUnreadable > 0)
        text += "\nWritten with unreadable sectors (as zeros): " + std::to_string(s.WithUnreadable);
    if (s.Reconstructed > 0)
        text += "\nDeleted files rebuilt around clusters in use (a reconstruction): " + std::to_string(s.Reconstructed);
    if (s.PastVolume > 0)
        text += "\nCut at the end of the volume: " + std::to_string(s.PastVolume);
    if (s.Damaged > 0)
        text += "\nDamaged, written with zeros where the data could not be decoded: " + std::to_string(s.Damaged);
    if (s.Streams > 0)
        text += "\nAlternate data streams written (as name:stream): " + std::to_string(s.Streams);
    if (s.Compressed > 0)
        text += "\nCompressed on the disk, written expanded: " + std::to_string(s.Compressed);
    if (s.Encrypted > 0)
        text += "\nEncrypted on the disk, written as stored (cannot be read without the owner's key): " +
            std::to_string(s.Encrypted);
    if (s.Short > 0)
        text += "\nShorter than their size (their data is missing): " + std::to_string(s.Short);
    if (s.Empty > 0)
        text += "\nEmpty files not written: " + std::to_string(s.Empty);
    if (s.NotReached > 0)
        text += "\nNot reached: " + std::to_string(s.NotReached);
    return text;
}

// Lists every affected file, without the limit of the summary text. A file with several problems
// appears in each section it belongs to, and the result is empty when there are none.
std::string RecoveryProblemList(const RecoverySummary& s, const RecoveryPlan& plan)
{
    std::string failed, cut, unreadable;
    uint32_t failedCount = 0, cutCount = 0, unreadableCount = 0;
    for (const RecoveredFile& f : s.Files) {
        if (!f.Failed && !f.CutShort && f.UnreadableSectors == 0)
            continue; // the path is made only for the files listed
        const std::string path = NameAsUtf8(RecoveredVolumePath(plan, f));
        if (f.Failed) {
            ++failedCount;
            // The Failed flag also covers files whose record held no usable data; these can lack
            // an error text, so a fixed reason is given.
            failed += "\n  " + path + (f.Error.empty() ? std::string(": no readable data") : ": " + f.Error);
        }
        if (f.CutShort) {
            ++cutCount;
            cut += "\n  " + path +
                (f.Output.empty() ? std::string(" (nothing kept)") : ", kept as " + NameAsUtf8(f.Output));
        }
        if (f.UnreadableSectors > 0) {
            ++unreadableCount;
            unreadable += "\n  " + path + ": " + std::to_string(f.UnreadableSectors) + " sector" +
                (f.UnreadableSectors == 1 ? "" : "s");
        }
    }
    std::string text;
    auto section = [&text](const char* heading, uint32_t count, const std::string& lines) {
        // An empty section adds neither a heading nor a gap, so the blank line appears just
        // between sections that have content.
        if (count == 0)
            return;
        if (!text.empty())
            text += "\n\n";
        text += heading + std::string(" (") + std::to_string(count) + "):" + lines;
    };
    section("Failed", failedCount, failed);
    section("Cut short by Skip or Stop", cutCount, cut);
    section("Written with unreadable sectors as zeros", unreadableCount, unreadable);
    return text;
}

} // namespace vesker
