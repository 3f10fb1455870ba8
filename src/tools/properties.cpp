#include "tools/properties.h"

#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

namespace {

uint64_t ParseNumber(const std::string& text)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : static_cast<uint64_t>(v);
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Sum {
    uint64_t files = 0;
    uint64_t bytes = 0;
};

// The folder key of each tree item (first entry wins) and the files under each key, built once
// per computation so that the walk costs the size of the lists.
struct FolderIndex {
    std::unordered_map<TreeItem, uint32_t> keyOfItem;
    std::unordered_map<uint32_t, Sum> filesOfKey;
};

FolderIndex BuildIndex(const ScanSession& session)
{
    FolderIndex ix;
    const VolumeParams& v = session.Volume;
    if (v.FsType == kFsNtfs) {
        for (const NtfsFolderEntry& f : session.Ntfs.NtfsFolderList)
            ix.keyOfItem.emplace(f.TreeItem, f.RecordNumber);
        if (session.ScanType == 2) {
            for (const SweepFileEntry& f : session.Sweep.SweepFiles)
                if (f.RecordSector > v.ClusterBase && f.RecordSector <= v.VolumeEnd) {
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
            ix.keyOfItem.emplace(f.TreeItem, f.FirstCluster);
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

PropertiesRow ReadPropertiesRow(DialogSurface& surface, int row)
{
    PropertiesRow r;
    r.Folder = EndsWith(surface.ListRowText(row, 1), "Folder");
    r.Number = ParseNumber(surface.ListRowText(row, 5));
    r.Name = surface.ListRowText(row, 0);
    r.Size = surface.ListRowText(row, 2);
    r.Created = surface.ListRowText(row, 3);
    r.Modified = surface.ListRowText(row, 4);
    return r;
}

FolderTotals ComputeFolderTotals(const ScanSession& session, DialogSurface& surface, TreeItem item)
{
    FolderTotals totals;
    if (item == 0)
        return totals;
    const FolderIndex ix = BuildIndex(session);
    std::vector<TreeItem> pending{item};
    std::unordered_set<TreeItem> visited;
    while (!pending.empty()) {
        const TreeItem t = pending.back();
        pending.pop_back();
        if (!visited.insert(t).second)
            continue;
        ++totals.Folders;
        if (auto k = ix.keyOfItem.find(t); k != ix.keyOfItem.end())
            if (auto s = ix.filesOfKey.find(k->second); s != ix.filesOfKey.end()) {
                totals.Files += s->second.files;
                totals.Bytes += s->second.bytes;
            }
        const std::vector<TreeItem> children = surface.TreeItemChildren(TreeRole::Folder, t);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return totals;
}

std::string FileSizeText(const std::string& sizeColumn)
{
    return std::to_string(ParseNumber(sizeColumn) / 1024 + 1) + " KB";
}

std::string ContainsText(const FolderTotals& totals)
{
    const uint64_t below = totals.Folders > 0 ? totals.Folders - 1 : 0;
    return std::to_string(totals.Files) + " File(s) and " + std::to_string(below) + " Folder(s)";
}

std::string FolderSizeText(const FolderTotals& totals)
{
    const uint64_t mb = totals.Bytes / 1024 / 1024;
    return (mb == 0 ? std::string("Less than 1") : std::to_string(mb)) + " MB";
}

PropertiesTexts ComputeProperties(const ScanSession& session, DialogSurface& surface, const PropertiesRow& row)
{
    PropertiesTexts t;
    t.Name = row.Name;
    t.Created = row.Created;
    t.Modified = row.Modified;
    if (row.Folder) {
        const FolderTotals totals =
            ComputeFolderTotals(session, surface, static_cast<TreeItem>(row.Number <= UINT32_MAX ? row.Number : 0));
        t.Size = FolderSizeText(totals);
        t.Contains = ContainsText(totals);
    } else {
        t.Size = FileSizeText(row.Size);
    }
    return t;
}

} // namespace vesker
