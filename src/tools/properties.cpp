#include "tools/properties.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/engine_session.h"

namespace vesker {

namespace {

// Text that does not start with a number gives 0; a number too large for 64 bits gives the largest
// value.
uint64_t ParseNumber(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<uint64_t>(v);
}

struct Sum {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The folder key of each tree item (first entry wins) and the files under each key, built once
// per computation so that the walk costs the size of the lists.
struct FolderIndex {
    // The lookup takes two steps, item to key and key to files, because file entries name their
    // parent by key and not by tree item.
    std::unordered_map<TreeItem, uint32_t> keyOfItem;
    std::unordered_map<uint32_t, Sum> filesOfKey;
};

FolderIndex BuildIndex(const EngineSession& session)
{
    FolderIndex ix;
    const VolumeParams& v = session.Volume;
    if (v.FsType == kFsNtfs) {
        for (const NtfsFolderEntry& f : session.Ntfs.NtfsFolderList)
            ix.keyOfItem.emplace(f.TreeItem, f.RecordNumber);
        if (session.ScanType == 2) {
            for (const SweepFileEntry& f : session.Sweep.SweepFiles)
                if (f.RecordSector > v.ClusterBase && f.RecordSector <= v.VolumeEnd && !f.MirrorCopy) {
                    // A record at ClusterBase itself is left out and one at VolumeEnd is counted.
                    // A key met for the first time starts at zero.
                    Sum& s = ix.filesOfKey[f.ParentNumber];
                    ++s.files;
                    s.bytes += f.Size;
                }
        } else {
            for (const NtfsFileEntry& f : session.Ntfs.NtfsFileList) {
                Sum& s = ix.filesOfKey[f.ParentNumber];
                ++s.files;
                s.bytes += f.Size;
            }
        }
    } else {
        for (const FatFolderEntry& f : session.Fat.FatFolderList)
            ix.keyOfItem.emplace(f.TreeItem, FatFolderKey(f));
        for (const FatFileEntry& f : session.Fat.FatFileList) {
            Sum& s = ix.filesOfKey[f.ParentCluster];
            ++s.files;
            s.bytes += f.Size;
        }
    }
    ix.keyOfItem.erase(0);
    return ix;
}

} // namespace

FolderTotals ComputeFolderTotals(const EngineSession& session, const std::vector<TreeItem>& folderItems)
{
    FolderTotals totals;
    if (folderItems.empty())
        return totals;
    const FolderIndex ix = BuildIndex(session);
    // An item given twice still counts once.
    std::unordered_set<TreeItem> counted;
    for (const TreeItem t : folderItems) {
        if (t == 0 || !counted.insert(t).second)
            continue;
        // Counted even when the item has no folder entry or no files.
        ++totals.Folders;
        if (auto k = ix.keyOfItem.find(t); k != ix.keyOfItem.end())
            if (auto s = ix.filesOfKey.find(k->second); s != ix.filesOfKey.end()) {
                totals.Files += s->second.files;
                totals.Bytes += s->second.bytes;
            }
    }
    return totals;
}

std::string FileSizeText(const std::string& sizeColumn)
{
    // 2048 gives 3 KB and 1048576 gives 1025 KB; 0 or unreadable text gives 1 KB.
    return std::to_string(ParseNumber(sizeColumn) / 1024 + 1) + " KB";
}

std::string ContainsText(const FolderTotals& totals)
{
    // An empty total stays 0 here instead of wrapping to a huge unsigned number.
    const uint64_t below = totals.Folders > 0 ? totals.Folders - 1 : 0;
    return std::to_string(totals.Files) + " File(s) and " + std::to_string(below) + " Folder(s)";
}

std::string FolderSizeText(const FolderTotals& totals)
{
    // Rounded down: 5767168 bytes (5.5 MB) give 5, and 1048575 bytes give 0, shown as "Less than
    // 1".
    const uint64_t mb = totals.Bytes / 1024 / 1024;
    return (mb == 0 ? std::string("Less than 1") : std::to_string(mb)) + " MB";
}

PropertiesTexts ComputeProperties(const EngineSession& session, const PropertiesRow& row,
                                  const std::vector<TreeItem>& folderItems)
{
    PropertiesTexts t;
    t.Name = row.Name;
    t.Created = row.Created;
    t.Modified = row.Modified;
    t.State = row.Deleted ? "Deleted" : "Present";
    if (row.Deleted && row.Reconstructed)
        t.State = "Deleted (reconstructed: its data is gathered around clusters now in use)";
    if (row.Folder) {
        const FolderTotals totals = ComputeFolderTotals(session, folderItems);
        t.Size = FolderSizeText(totals);
        t.Contains = ContainsText(totals);
    } else {
        t.Size = FileSizeText(row.Size);
    }
    return t;
}

} // namespace vesker
