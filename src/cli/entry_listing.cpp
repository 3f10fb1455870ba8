#include "cli/entry_listing.h"

#include <type_traits>
#include <unordered_map>

#include "app/scan_session.h"
#include "cli/cli_common.h"
#include "model/tree_building.h"
#include "views/explorer_list.h"
#include "volume/boot_sector.h"

namespace vesker::cli {
namespace {

VolumeEntry Row(const std::string& rawName, bool folder, const std::string& parentPath)
{
    VolumeEntry e;
    e.name = Latin1ToUtf8(rawName);
    e.path = parentPath.empty() ? e.name : parentPath + "/" + e.name;
    e.folder = folder;
    return e;
}

// Walks folders depth first from the root key with an explicit stack; each folder entry is
// entered once, which also ends key chains that lead back to a folder already listed.
template <typename EmitFolder, typename EmitFiles>
void Walk(const std::vector<uint32_t>& folderKey, const std::vector<uint32_t>& folderParent, uint32_t rootKey,
          EmitFolder emitFolder, EmitFiles emitFiles)
{
    std::unordered_map<uint32_t, std::vector<size_t>> children;
    for (size_t i = 0; i < folderParent.size(); ++i)
        children[folderParent[i]].push_back(i);
    std::vector<bool> entered(folderKey.size(), false);
    struct Frame {
        uint32_t key;
        std::string path;
        const std::vector<size_t>* kids;
        size_t next;
    };
    std::vector<Frame> stack;
    auto push = [&](uint32_t key, std::string path) {
        auto it = children.find(key);
        stack.push_back({key, std::move(path), it == children.end() ? nullptr : &it->second, 0});
    };
    push(rootKey, "");
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.kids || top.next >= top.kids->size()) {
            emitFiles(top.key, top.path);
            stack.pop_back();
            continue;
        }
        const size_t f = (*top.kids)[top.next++];
        if (entered[f])
            continue;
        entered[f] = true;
        std::string path = emitFolder(f, top.path);
        push(folderKey[f], std::move(path));
    }
}

std::vector<VolumeEntry> ListFat(const ScanSession& s)
{
    const FatLists& fat = s.Fat;
    std::vector<uint32_t> key, parent;
    for (const auto& f : fat.FatFolderList) {
        key.push_back(f.FirstCluster);
        parent.push_back(f.ParentCluster);
    }
    std::unordered_map<uint32_t, std::vector<size_t>> files;
    for (size_t i = 0; i < fat.FatFileList.size(); ++i)
        files[fat.FatFileList[i].ParentCluster].push_back(i);
    std::vector<bool> fileListed(fat.FatFileList.size(), false);
    std::vector<VolumeEntry> out;
    Walk(
        key, parent, kFatRootKey,
        [&](size_t i, const std::string& parentPath) {
            const FatFolderEntry& f = fat.FatFolderList[i];
            VolumeEntry e = Row(f.Name, true, parentPath);
            e.deleted = f.Deleted != 0;
            e.created = FormatFatDate(f.WriteDate);
            e.modified = FormatFatDate(f.AccessDate);
            e.id = f.TreeItem;
            out.push_back(e);
            return e.path;
        },
        [&](uint32_t k, const std::string& path) {
            auto it = files.find(k);
            if (it == files.end())
                return;
            for (size_t i : it->second) {
                const FatFileEntry& f = fat.FatFileList[i];
                if (fileListed[i] || !PassesFileFilters(s, f.Name))
                    continue;
                fileListed[i] = true;
                VolumeEntry e = Row(f.Name, false, path);
                e.size = f.Size;
                e.deleted = f.Deleted != 0;
                e.created = FormatFatDate(f.WriteDate);
                e.modified = FormatFatDate(f.AccessDate);
                e.id = f.FileNumber;
                out.push_back(e);
            }
        });
    return out;
}

// The file rows of an NTFS folder, from the standard scan's file list or the sweep's files.
template <typename File>
void NtfsFiles(const ScanSession& s, const std::vector<File>& list, std::vector<VolumeEntry>& out,
               std::unordered_map<uint32_t, std::vector<size_t>>& byParent, std::vector<bool>& listed, uint32_t key,
               const std::string& path)
{
    auto it = byParent.find(key);
    if (it == byParent.end())
        return;
    for (size_t i : it->second) {
        const File& f = list[i];
        if (listed[i] || !PassesFileFilters(s, f.Name))
            continue;
        if constexpr (std::is_same_v<File, SweepFileEntry>) {
            if (!(s.Volume.ClusterBase < f.RecordSector && f.RecordSector <= s.Volume.VolumeEnd))
                continue;
        }
        listed[i] = true;
        VolumeEntry e = Row(f.Name, false, path);
        e.size = f.Size;
        e.deleted = f.Deleted != 0;
        e.created = FormatFileTime(f.Created);
        e.modified = FormatFileTime(f.Modified);
        if constexpr (std::is_same_v<File, SweepFileEntry>)
            e.id = f.RecordSector;
        else
            e.id = f.DataRecordSector;
        out.push_back(e);
    }
}

std::vector<VolumeEntry> ListNtfs(const ScanSession& s)
{
    const NtfsLists& ntfs = s.Ntfs;
    const bool sweep = s.ScanType == 2;
    std::vector<uint32_t> key, parent;
    for (const auto& f : ntfs.NtfsFolderList) {
        key.push_back(f.RecordNumber);
        parent.push_back(f.ParentNumber);
    }
    std::unordered_map<uint32_t, std::vector<size_t>> files;
    size_t fileCount = 0;
    if (sweep) {
        fileCount = s.Sweep.SweepFiles.size();
        for (size_t i = 0; i < fileCount; ++i)
            files[s.Sweep.SweepFiles[i].ParentNumber].push_back(i);
    } else {
        fileCount = ntfs.NtfsFileList.size();
        for (size_t i = 0; i < fileCount; ++i)
            files[ntfs.NtfsFileList[i].ParentNumber].push_back(i);
    }
    std::vector<bool> fileListed(fileCount, false);
    std::vector<VolumeEntry> out;
    Walk(
        key, parent, kNtfsRootKey,
        [&](size_t i, const std::string& parentPath) {
            const NtfsFolderEntry& f = ntfs.NtfsFolderList[i];
            VolumeEntry e = Row(f.Name, true, parentPath);
            e.deleted = f.Deleted != 0;
            e.created = FormatFileTime(f.Created);
            e.modified = FormatFileTime(f.Modified);
            e.id = f.TreeItem;
            out.push_back(e);
            return e.path;
        },
        [&](uint32_t k, const std::string& path) {
            if (sweep)
                NtfsFiles(s, s.Sweep.SweepFiles, out, files, fileListed, k, path);
            else
                NtfsFiles(s, ntfs.NtfsFileList, out, files, fileListed, k, path);
        });
    return out;
}

// Files of the mounted volume: an advanced NTFS mount keeps them in the sweep's list, where
// those whose record lies inside the chosen file system are its files.
uint32_t VolumeFileCount(const ScanSession& s)
{
    if (s.Volume.FsType != kFsNtfs)
        return s.Fat.FatFileCount;
    if (s.ScanType != 2)
        return s.Ntfs.NtfsFileCount;
    uint32_t n = 0;
    for (const SweepFileEntry& f : s.Sweep.SweepFiles)
        if (s.Volume.ClusterBase < f.RecordSector && f.RecordSector <= s.Volume.VolumeEnd)
            ++n;
    return n;
}

} // namespace

std::vector<VolumeEntry> ListVolumeEntries(const ScanSession& session)
{
    const FsTypeCode fs = session.Volume.FsType;
    if (fs == kFsFat16 || fs == kFsFat32)
        return ListFat(session);
    if (fs == kFsNtfs)
        return ListNtfs(session);
    return {};
}

nlohmann::json VolumeJson(const ScanSession& session, const std::vector<VolumeEntry>& entries)
{
    const VolumeParams& v = session.Volume;
    const bool ntfs = v.FsType == kFsNtfs;
    nlohmann::json volume = {{"fs", FsTypeName(v.FsType)},
                             {"cluster_base", v.ClusterBase},
                             {"sectors_per_cluster", v.SectorsPerCluster}};
    if (ntfs) {
        volume["mft_start"] = v.MftStart;
        volume["mft_mirror_start"] = v.MftMirrorStart;
        volume["index_buffer_sectors"] = v.IndexBufferSectors;
    } else {
        volume["sectors_per_fat"] = v.SectorsPerFat;
        volume["reserved_sectors"] = v.ReservedSectors;
        volume["root_dir_start"] = v.RootDirStart;
        volume["root_dir_sectors"] = v.RootDirSectors;
        volume["first_fat_start"] = v.FirstFatStart;
        volume["second_fat_start"] = v.SecondFatStart;
    }
    volume["volume_end"] = v.VolumeEnd;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries)
        list.push_back({{"path", e.path},
                        {"name", e.name},
                        {"kind", e.folder ? "folder" : "file"},
                        {"size", e.size},
                        {"deleted", e.deleted},
                        {"created", e.created},
                        {"modified", e.modified},
                        {"id", e.id}});
    return {{"volume", volume},
            {"folders", ntfs ? session.Ntfs.NtfsFolderCount : session.Fat.FatFolderCount},
            {"files", VolumeFileCount(session)},
            {"entries", list}};
}

void PrintVolumeTable(std::FILE* out, const ScanSession& session, const std::vector<VolumeEntry>& entries)
{
    const VolumeParams& v = session.Volume;
    const bool ntfs = v.FsType == kFsNtfs;
    std::fprintf(out, "%s volume: cluster base %u, %u sector(s) per cluster, %u folder(s), %u file(s)\n",
                 FsTypeName(v.FsType), v.ClusterBase, v.SectorsPerCluster,
                 ntfs ? session.Ntfs.NtfsFolderCount : session.Fat.FatFolderCount, VolumeFileCount(session));
    std::fprintf(out, "%-6s %-7s %12s %-20s %-20s %10s  %s\n", "KIND", "DELETED", "SIZE", "CREATED", "MODIFIED", "ID",
                 "PATH");
    for (const auto& e : entries)
        std::fprintf(out, "%-6s %-7s %12llu %-20s %-20s %10llu  %s\n", e.folder ? "folder" : "file",
                     e.deleted ? "yes" : "", static_cast<unsigned long long>(e.size), e.created.c_str(),
                     e.modified.c_str(), static_cast<unsigned long long>(e.id), e.path.c_str());
}

} // namespace vesker::cli
