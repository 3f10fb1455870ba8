// The explorer list. A fill reaches the folder's entries through the lists' parent-key indexes,
// so it costs the size of the folder, not of the volume; rows keep list order, folders first.
#include "views/explorer_list.h"

#include <cstdio>
#include <cstdlib>

#include "app/scan_session.h"
#include "model/entry_lists.h"
#include "model/entry_times.h"
#include "model/volume_window.h"
#include "recovery/extract_fat.h"

namespace vesker {
namespace {

// Any nonzero value counts as deleted for a folder, whereas FileType asks for exactly 1.
std::string FolderType(uint32_t deleted)
{
    return deleted != 0 ? "Deleted Folder" : "Folder";
}

// A file whose size is more than its volume holds is damaged: the type says so beside the size
// it claims (a recovery writes it only up to the volume's size).
// A deleted FAT file whose data a recovery gathers past clusters now in use is a reconstruction:
// its type says so, as the recovery's report does.
std::string FileType(DialogSurface& surface, const std::string& name, uint32_t deleted, bool damaged = false,
                     bool reconstructed = false)
{
    std::string type = surface.FileTypeName(name);
    if (damaged)
        type += " (damaged: larger than its volume)";
    if (reconstructed)
        type += " (reconstructed)";
    return deleted == 1 ? "Deleted " + type : type;
}

// NTFS data that cannot be read as it lies says so in its type: encrypted (written as stored)
// or compressed (written expanded).
std::string NtfsFileType(DialogSurface& surface, const std::string& name, uint32_t deleted, uint16_t dataFlags,
                         bool damaged)
{
    std::string type = FileType(surface, name, deleted, damaged);
    // Encrypted is tested first, so data with both flags shows only "(Encrypted)".
    if (dataFlags & kNtfsDataEncrypted)
        type += " (Encrypted)";
    else if (dataFlags & kNtfsDataCompressed)
        type += " (Compressed)";
    return type;
}

// Builds the six columns in a fixed order: name, type, size, two times, ID. OpenSelectedEntry
// reads the type at index 1 and the ID at index 5, so moving a column means changing it too.
ListRow Row(RowIcon icon, bool deleted, const std::string& name, std::string type, std::string size, std::string first,
            std::string second, std::string id)
{
    ListRow row;
    row.icon = icon;
    row.deleted = deleted;
    row.texts.reserve(6);
    row.texts.push_back(name);
    row.texts.push_back(std::move(type));
    row.texts.push_back(std::move(size));
    row.texts.push_back(std::move(first));
    row.texts.push_back(std::move(second));
    row.texts.push_back(std::move(id));
    return row;
}

bool EndsWithFolder(const std::string& type)
{
    static const std::string kFolder = "Folder";
    // The size test keeps the subtraction from wrapping on a shorter text.
    return type.size() >= kFolder.size() && type.compare(type.size() - kFolder.size(), kFolder.size(), kFolder) == 0;
}

// The ID column read as a decimal number, as the list shows it; 0 when it is not one.
TreeItem ParseItem(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // A value above 4294967295 gives 0, and so does one too long for strtoull, which then returns
    // its maximum.
    if (end == text.c_str() || v > 0xFFFFFFFFull)
        return 0;
    return static_cast<TreeItem>(v);
}

bool IsNtfs(const ScanSession& session)
{
    return session.Volume.FsType == kFsNtfs;
}

} // namespace

void FillFatList(ScanSession& session, DialogSurface& surface, uint32_t key)
{
    session.ListStale = 0;
    surface.ClearList();
    FatLists& f = session.Fat;
    const SectorWindow window = MountedVolumeWindow(session);
    const auto& folders =
        f.FolderParents.Children(f.FatFolderList, key, [](const FatFolderEntry& e) { return e.ParentCluster; });
    for (uint32_t i : folders) {
        const FatFolderEntry& e = f.FatFolderList[i];
        const std::string type = IsOverwritten(e) ? FolderType(e.Deleted) + " (overwritten)" : FolderType(e.Deleted);
        surface.AppendListRow(Row(RowIcon::Folder, e.Deleted != 0, e.Name, type, "0", FatTimeText(FatCreated(e)),
                                  FatTimeText(FatModified(e)), std::to_string(e.TreeItem)));
    }
    const auto& files =
        f.FileParents.Children(f.FatFileList, key, [](const FatFileEntry& e) { return e.ParentCluster; });
    for (uint32_t i : files) {
        const FatFileEntry& e = f.FatFileList[i];
        if (!PassesFileFilters(session, e.Name))
            continue;
        const bool rebuilt = e.Deleted == 1 && FatFileIsReconstruction(session, e.FirstCluster, e.Size, true);
        surface.AppendListRow(Row(RowIcon::File, e.Deleted == 1, e.Name,
                                  FileType(surface, e.Name, e.Deleted, SizeBeyondVolume(window, e.Size), rebuilt),
                                  std::to_string(e.Size), FatTimeText(FatCreated(e)), FatTimeText(FatModified(e)),
                                  std::to_string(e.FileNumber)));
    }
}

// Works as FillFatList does, with the parent's record number as key. Folders come from
// NtfsFolderList for every scan type; only the source of the files changes.
void FillNtfsList(ScanSession& session, DialogSurface& surface, uint32_t key)
{
    session.ListStale = 0;
    surface.ClearList();
    NtfsLists& n = session.Ntfs;
    const SectorWindow window = MountedVolumeWindow(session);
    const auto& folders =
        n.FolderParents.Children(n.NtfsFolderList, key, [](const NtfsFolderEntry& e) { return e.ParentNumber; });
    for (uint32_t i : folders) {
        const NtfsFolderEntry& e = n.NtfsFolderList[i];
        surface.AppendListRow(Row(RowIcon::Folder, e.Deleted != 0, e.Name, FolderType(e.Deleted), "0",
                                  FileTimeText(e.Created), FileTimeText(e.Modified), std::to_string(e.TreeItem)));
    }
    if (session.ScanType == 2) {
        SweepResults& sw = session.Sweep;
        const uint64_t low = session.Volume.ClusterBase;
        const uint64_t high = session.Volume.VolumeEnd;
        const auto& files =
            sw.SweepFileParents.Children(sw.SweepFiles, key, [](const SweepFileEntry& e) { return e.ParentNumber; });
        for (uint32_t i : files) {
            const SweepFileEntry& e = sw.SweepFiles[i];
            // The range excludes ClusterBase and includes VolumeEnd: with 100 and 200, sectors 101
            // to 200 pass. Mirror copies are dropped.
            if (!(low < e.RecordSector && e.RecordSector <= high) || e.MirrorCopy)
                continue;
            if (!PassesFileFilters(session, e.Name))
                continue;
            surface.AppendListRow(
                Row(RowIcon::File, e.Deleted == 1, e.Name,
                    NtfsFileType(surface, e.Name, e.Deleted, e.DataFlags, SizeBeyondVolume(window, e.Size)),
                    std::to_string(e.Size), FileTimeText(e.Created), FileTimeText(e.Modified),
                    std::to_string(e.RecordSector)));
        }
        // Without this return the entries of NtfsFileList would be appended after the sweep's.
        return;
    }
    const auto& files =
        n.FileParents.Children(n.NtfsFileList, key, [](const NtfsFileEntry& e) { return e.ParentNumber; });
    for (uint32_t i : files) {
        const NtfsFileEntry& e = n.NtfsFileList[i];
        if (!PassesFileFilters(session, e.Name))
            continue;
        surface.AppendListRow(
            Row(RowIcon::File, e.Deleted == 1, e.Name,
                NtfsFileType(surface, e.Name, e.Deleted, e.DataFlags, SizeBeyondVolume(window, e.Size)),
                std::to_string(e.Size), FileTimeText(e.Created), FileTimeText(e.Modified),
                std::to_string(e.DataRecordSector)));
    }
}

// Opens what is selected in the tree or the list. A file row goes to OpenFileRow and ends there; a
// folder refills the list by its key, then the tree is brought to the same folder. With nothing
// selected only the two request flags change.
void OpenSelectedEntry(ScanSession& session, DialogSurface& surface)
{
    session.Recovery.stopRequested = 0;
    session.Recovery.skipRequested = 0;
    TreeItem item = 0;
    // With the tree focused the item comes straight from it; otherwise it is read back from the
    // texts of the selected row.
    if (session.TreeHasFocus == 1) {
        item = surface.SelectedTreeItem(TreeRole::Folder);
        if (item == 0)
            return;
    } else {
        const int row = surface.ListSelectionMark();
        if (row < 0)
            return;
        // The type text decides between folder and file: "Folder" and "Deleted Folder" both end in
        // the word looked for.
        if (!EndsWithFolder(surface.ListRowText(row, 1))) {
            OpenFileRow(session, surface, row);
            return;
        }
        item = ParseItem(surface.ListRowText(row, 5));
    }

    const TreeItem root = session.TreeRootItems[static_cast<size_t>(TreeRole::Folder)];
    if (IsNtfs(session)) {
        NtfsLists& n = session.Ntfs;
        // A negative index means no folder entry was found for the item, and the root's key is
        // used instead.
        const long i = n.FolderItems.Find(n.NtfsFolderList, item, root);
        FillNtfsList(session, surface, i < 0 ? kNtfsRootKey : n.NtfsFolderList[static_cast<size_t>(i)].RecordNumber);
    } else {
        FatLists& f = session.Fat;
        const long i = f.FolderItems.Find(f.FatFolderList, item, root);
        FillFatList(session, surface, i < 0 ? kFatRootKey : FatFolderKey(f.FatFolderList[static_cast<size_t>(i)]));
    }

    // The list is filled before the tree moves. With TreeHasFocus set to 1, the next open takes
    // its item from the tree.
    surface.FocusTree(TreeRole::Folder);
    surface.SelectTreeItem(TreeRole::Folder, item);
    session.TreeHasFocus = 1;
    // Open every ancestor up to the root item; the walk also ends at an item without a parent.
    TreeItem cur = item;
    // For C in B under the root, B is expanded, then the root, and the walk stops. C itself is not
    // expanded, and item 0 skips the loop.
    while (cur != root && cur != 0) {
        const TreeItem parent = surface.TreeItemParent(TreeRole::Folder, cur);
        if (parent == 0)
            break;
        surface.ExpandTreeItem(TreeRole::Folder, parent);
        cur = parent;
    }
}

} // namespace vesker
