/*
 * Empties one family's folder and file lists in a mount session together with the indexes and
 * counts kept beside them, or rebuilds the key index from the list as it stands. That index holds
 * list positions, so it goes stale when a list is edited in bulk.
 */
#include "model/entry_lists.h"

#include "model/mount_session.h"

namespace vesker {

void EmptyFatLists(MountSession& session)
{
    FatLists& f = session.Fat;
    f.FatFolderList.clear();
    f.FatFolderList.shrink_to_fit();
    f.FatFileList.clear();
    f.FatFileList.shrink_to_fit();
    f.FolderByCluster.clear();
    f.FolderIndexed = 0;
    f.FolderParents.Clear();
    f.FileParents.Clear();
    f.FolderItems.Clear();
    f.FatFolderCount = 0;
    f.FatFileCount = 0;
    f.EntryProgress = 0;
    // Both families share this record, so emptying either one resets it.
    session.Unreadable = {};
}

void EmptyNtfsLists(MountSession& session)
{
    NtfsLists& n = session.Ntfs;
    n.NtfsFolderList.clear();
    n.NtfsFolderList.shrink_to_fit();
    n.NtfsFileList.clear();
    n.NtfsFileList.shrink_to_fit();
    n.FolderByRecord.clear();
    n.FolderParents.Clear();
    n.FileParents.Clear();
    n.FolderItems.Clear();
    n.NtfsFolderCount = 0;
    n.NtfsFileCount = 0;
    session.Unreadable = {};
}

void IndexFatFolders(MountSession& session)
{
    FatLists& f = session.Fat;
    f.FolderByCluster.clear();
    f.FolderByCluster.reserve(f.FatFolderList.size());
    for (size_t i = 0; i < f.FatFolderList.size(); ++i)
        if (!IsOverwritten(f.FatFolderList[i]))
            f.FolderByCluster.emplace(f.FatFolderList[i].FirstCluster, i); // first one wins
    // Overwritten folders count here too: this is how far the list was scanned, not the size of
    // the map.
    f.FolderIndexed = f.FatFolderList.size();
}

void IndexNtfsFolders(MountSession& session)
{
    NtfsLists& n = session.Ntfs;
    n.FolderByRecord.clear();
    n.FolderByRecord.reserve(n.NtfsFolderList.size());
    // Records may repeat: positions 2 and 9 with the same number give {2, 9}, in list order.
    for (size_t i = 0; i < n.NtfsFolderList.size(); ++i)
        n.FolderByRecord[n.NtfsFolderList[i].RecordNumber].push_back(i);
}

} // namespace vesker
