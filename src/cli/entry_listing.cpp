#include "cli/entry_listing.h"

#include <cstdio>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "tools/engine_session.h"
#include "tools/file_filters.h"
#include "cli/cli_common.h"
#include "model/entry_lists.h"
#include "model/entry_times.h"
#include "model/name_text.h"
#include "model/volume_window.h"
#include "views/explorer_list.h"
#include "volume/boot_sector.h"

namespace vesker::cli {
namespace {

// Fills e in place, so that a streaming caller reuses the strings' storage from row to row.
void Row(VolumeEntry& e, std::string_view rawName, bool folder, const std::string& parentPath)
{
    if (IsValidUtf8(rawName))
        e.name.assign(rawName);
    else
        e.name = NameAsUtf8(std::string(rawName));
    if (parentPath.empty()) {
        e.path = e.name;
    } else {
        e.path.assign(parentPath);
        e.path += '/';
        e.path += e.name;
    }
    e.folder = folder;
    e.compressed = false;
    e.encrypted = false;
    e.stream = false;
}

// The table shows the window's texts; JSON the ISO forms.
template <typename FatEntry>
void FatTimes(VolumeEntry& e, const FatEntry& f, const FatZone& zone)
{
    // FAT stores local times, so the ISO forms need the zone, while the table texts show the
    // stored time as it is.
    const std::optional<CivilTime> created = FatCreated(f);
    const std::optional<CivilTime> modified = FatModified(f);
    e.created = FatTimeText(created);
    e.modified = FatTimeText(modified);
    e.createdIso = FatTimeIso(created, zone);
    e.modifiedIso = FatTimeIso(modified, zone);
}

// NTFS times are kept in UTC, so unlike FatTimes this takes no zone.
void NtfsTimes(VolumeEntry& e, uint64_t created, uint64_t modified)
{
    e.created = FileTimeText(created);
    e.modified = FileTimeText(modified);
    e.createdIso = FileTimeIso(created);
    e.modifiedIso = FileTimeIso(modified);
}

// Walks folders depth first from the root key with an explicit stack; each folder entry is
// entered once, which also ends key chains that lead back to a folder already listed. One path
// buffer serves the whole walk (a folder's path begins with its parent's), so memory stays
// linear in the entries however deep the folders nest. emitFolder returns the folder's path.
// The indexes of a list grouped by a key, each group in list order, in one array: a key's
// members are order[start[g] .. start[g + 1]) for its group g. About 4 bytes an entry and a few
// dozen a key, where a vector per key would cost its own block and spare capacity.
class KeyGroups {
public:
    template <typename List, typename KeyOf>
    KeyGroups(const List& list, KeyOf keyOf)
    {
        std::vector<uint32_t> count;
        for (size_t i = 0; i < list.size(); ++i) {
            auto [it, added] = group_.try_emplace(keyOf(list[i]), static_cast<uint32_t>(count.size()));
            if (added)
                count.push_back(0);
            ++count[it->second];
        }
        start_.resize(count.size() + 1, 0);
        for (size_t g = 0; g < count.size(); ++g)
            start_[g + 1] = start_[g] + count[g];
        // count becomes each group's next free place.
        for (size_t g = 0; g < count.size(); ++g)
            count[g] = start_[g];
        order_.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            order_[count[group_.find(keyOf(list[i]))->second]++] = static_cast<uint32_t>(i);
    }

    // The members of key's group as [first, last) into one array; empty when none.
    std::pair<const uint32_t*, const uint32_t*> Members(uint32_t key) const
    {
        auto it = group_.find(key);
        if (it == group_.end())
            return {nullptr, nullptr};
        const uint32_t* base = order_.data();
        return {base + start_[it->second], base + start_[it->second + 1]};
    }

private:
    std::unordered_map<uint32_t, uint32_t> group_;
    std::vector<uint32_t> start_;
    std::vector<uint32_t> order_;
};

template <typename EmitFolder, typename EmitFiles>
void Walk(const std::vector<uint32_t>& folderKey, const std::vector<uint32_t>& folderParent, uint32_t rootKey,
          EmitFolder emitFolder, EmitFiles emitFiles)
{
    const KeyGroups children(folderParent, [](uint32_t parent) { return parent; });
    std::vector<bool> entered(folderKey.size(), false);
    struct Frame {
        uint32_t key;
        size_t pathLength;
        const uint32_t* next;
        const uint32_t* last;
    };
    std::vector<Frame> stack;
    std::string path;
    auto push = [&](uint32_t key) {
        const auto [first, last] = children.Members(key);
        stack.push_back({key, path.size(), first, last});
    };
    push(rootKey);
    while (!stack.empty()) {
        Frame& top = stack.back();
        path.resize(top.pathLength);
        if (top.next == top.last) {
            emitFiles(top.key, path);
            stack.pop_back();
            continue;
        }
        const size_t f = *top.next++;
        if (entered[f])
            continue;
        entered[f] = true;
        path = emitFolder(f, path);
        push(folderKey[f]);
    }
}

template <typename Sink>
void ListFat(const EngineSession& s, Sink&& sink)
{
    const FatLists& fat = s.Fat;
    std::vector<uint32_t> key, parent;
    key.reserve(fat.FatFolderList.size());
    parent.reserve(fat.FatFolderList.size());
    for (const auto& f : fat.FatFolderList) {
        key.push_back(FatFolderKey(f));
        parent.push_back(f.ParentCluster);
    }
    const KeyGroups files(fat.FatFileList, [](const FatFileEntry& f) { return f.ParentCluster; });
    std::vector<bool> fileListed(fat.FatFileList.size(), false);
    const SectorWindow window = MountedVolumeWindow(s);
    VolumeEntry e;
    Walk(
        key, parent, kFatRootKey,
        [&](size_t i, const std::string& parentPath) {
            const FatFolderEntry& f = fat.FatFolderList[i];
            Row(e, f.Name, true, parentPath);
            e.size = 0;
            e.deleted = f.Deleted != 0;
            e.damaged = false;
            FatTimes(e, f, s.FatTimeZone);
            // The folder's first cluster: the same whichever road mounted the volume.
            e.id = f.FirstCluster;
            e.index = i;
            sink(e);
            return std::string_view(e.path);
        },
        [&](uint32_t k, const std::string& path) {
            const auto [first, last] = files.Members(k);
            for (const uint32_t* at = first; at != last; ++at) {
                const size_t i = *at;
                const FatFileEntry& f = fat.FatFileList[i];
                if (fileListed[i] || !PassesFileFilters(s.FileFilterList, f.Name))
                    continue;
                fileListed[i] = true;
                Row(e, f.Name, false, path);
                e.size = f.Size;
                e.deleted = f.Deleted != 0;
                e.damaged = SizeBeyondVolume(window, f.Size);
                FatTimes(e, f, s.FatTimeZone);
                e.id = f.FileNumber;
                e.index = i;
                sink(e);
            }
        });
}

// The file rows of an NTFS folder, from the standard scan's file list or the sweep's files.
template <typename List, typename Sink>
void NtfsFiles(const EngineSession& s, const SectorWindow& window, const List& list, VolumeEntry& e, Sink& sink,
               const KeyGroups& byParent, std::vector<bool>& listed, uint32_t key, const std::string& path)
{
    using File = std::decay_t<decltype(list[0])>;
    const auto [first, last] = byParent.Members(key);
    for (const uint32_t* at = first; at != last; ++at) {
        const size_t i = *at;
        const File& f = list[i];
        if (listed[i] || !PassesFileFilters(s.FileFilterList, f.Name))
            continue;
        if constexpr (std::is_same_v<File, SweepFileEntry>) {
            if (!(s.Volume.ClusterBase < f.RecordSector && f.RecordSector <= s.Volume.VolumeEnd) || f.MirrorCopy)
                continue;
        }
        listed[i] = true;
        Row(e, f.Name, false, path);
        e.size = f.Size;
        e.deleted = f.Deleted != 0;
        e.damaged = SizeBeyondVolume(window, f.Size);
        NtfsTimes(e, f.Created, f.Modified);
        // An encrypted attribute is written as stored, so it is never also called compressed.
        e.encrypted = (f.DataFlags & kNtfsDataEncrypted) != 0;
        e.compressed = !e.encrypted && (f.DataFlags & kNtfsDataCompressed) != 0;
        e.stream = !f.StreamName.empty();
        // The MFT record number, as other NTFS tools name a file.
        e.id = f.RecordNumber;
        e.index = i;
        sink(e);
    }
}

template <typename Sink>
void ListNtfs(const EngineSession& s, Sink&& sink)
{
    const NtfsLists& ntfs = s.Ntfs;
    const bool sweep = s.ScanType == 2;
    std::vector<uint32_t> key, parent;
    key.reserve(ntfs.NtfsFolderList.size());
    parent.reserve(ntfs.NtfsFolderList.size());
    for (const auto& f : ntfs.NtfsFolderList) {
        key.push_back(f.RecordNumber);
        parent.push_back(f.ParentNumber);
    }
    auto parentOf = [](const auto& f) { return f.ParentNumber; };
    const KeyGroups files = sweep ? KeyGroups(s.Sweep.SweepFiles, parentOf) : KeyGroups(ntfs.NtfsFileList, parentOf);
    const size_t fileCount = sweep ? s.Sweep.SweepFiles.size() : ntfs.NtfsFileList.size();
    std::vector<bool> fileListed(fileCount, false);
    const SectorWindow window = MountedVolumeWindow(s);
    VolumeEntry e;
    Walk(
        key, parent, kNtfsRootKey,
        [&](size_t i, const std::string& parentPath) {
            const NtfsFolderEntry& f = ntfs.NtfsFolderList[i];
            Row(e, f.Name, true, parentPath);
            e.size = 0;
            e.deleted = f.Deleted != 0;
            e.damaged = false;
            NtfsTimes(e, f.Created, f.Modified);
            e.id = f.RecordNumber;
            e.index = i;
            sink(e);
            return std::string_view(e.path);
        },
        [&](uint32_t k, const std::string& path) {
            if (sweep)
                NtfsFiles(s, window, s.Sweep.SweepFiles, e, sink, files, fileListed, k, path);
            else
                NtfsFiles(s, window, ntfs.NtfsFileList, e, sink, files, fileListed, k, path);
        });
}

// The single choice between the FAT and NTFS walks. For any other file system the sink is not
// called, so listings come out without rows.
template <typename Sink>
void ForEachVolumeEntry(const EngineSession& session, Sink&& sink)
{
    const FsTypeCode fs = session.Volume.FsType;
    if (IsFatFamily(fs))
        ListFat(session, sink);
    else if (fs == kFsNtfs)
        ListNtfs(session, sink);
}

// A JSON string as the library's dump() writes it without ensure_ascii: quotes, backslashes and
// control characters escaped, every other byte as it is (the names are valid UTF-8 already).
void AppendJsonString(std::string& out, const std::string& s)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    // Read as unsigned, so that the bytes of a UTF-8 sequence, 0x80 and above, are not negative
    // and do not pass for control characters.
    for (const unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// An empty text means there is no time and becomes null. JsonTime does the same for the library's
// values, and the two have to agree.
void AppendJsonTime(std::string& out, const std::string& iso)
{
    if (iso.empty())
        out += "null";
    else
        AppendJsonString(out, iso);
}

nlohmann::json JsonTime(const std::string& iso)
{
    return iso.empty() ? nlohmann::json(nullptr) : nlohmann::json(iso);
}

void AppendNumber(std::string& out, uint64_t v)
{
    // The largest 64-bit number has 20 digits, so it fits with its closing zero.
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v));
    out.append(buf, static_cast<size_t>(n));
}

// Files of the mounted volume: an advanced NTFS mount keeps them in the sweep's list, where
// those whose record lies inside the chosen file system are its files.
uint32_t VolumeFileCount(const EngineSession& s)
{
    // The counts cover the whole volume. Neither the name filters nor a scope is applied, so they
    // can exceed the rows listed.
    if (s.Volume.FsType != kFsNtfs)
        return s.Fat.FatFileCount;
    if (s.ScanType != 2)
        return s.Ntfs.NtfsFileCount;
    uint32_t n = 0;
    for (const SweepFileEntry& f : s.Sweep.SweepFiles)
        if (s.Volume.ClusterBase < f.RecordSector && f.RecordSector <= s.Volume.VolumeEnd && !f.MirrorCopy)
            ++n;
    return n;
}

} // namespace

std::vector<VolumeEntry> ListVolumeEntries(const EngineSession& session, const EntryScope& scope)
{
    std::vector<VolumeEntry> out;
    // The push_back copies the entry, which is needed because the walk writes the next row into
    // the same object.
    ForEachVolumeEntry(session, [&](const VolumeEntry& e) {
        if (scope.Contains(e.path))
            out.push_back(e);
    });
    return out;
}

// True for what lies strictly below the folder and within depth levels of it. With folder "Docs",
// the path "Docs/a" passes, while "Docs" itself and "Docs2/a" do not.
bool EntryScope::Contains(const std::string& path) const
{
    size_t from = 0;
    if (!folder.empty()) {
        // The length test comes first, so that the character after the folder's name exists when
        // it is read and something follows the slash.
        if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
            path[folder.size()] != '/')
            return false;
        from = folder.size() + 1;
    }
    if (depth <= 0)
        return true;
    // Levels count from the folder: under "Docs" with depth 1, "Docs/a" is level 1 and passes, and
    // the second slash of "Docs/a/b" makes it 2 and ends the search.
    int level = 1;
    for (size_t i = from; i < path.size(); ++i)
        if (path[i] == '/' && ++level > depth)
            return false;
    return true;
}

// The entry given to the sink is valid only during the call, as the next row overwrites it.
void ForEachEntry(const EngineSession& session, const std::function<void(const VolumeEntry&)>& sink)
{
    ForEachVolumeEntry(session, sink);
}

// Compares whole paths byte by byte, so the path has to be in the normal form first. Deleted
// folders count as present. The walk runs to its end even after a match.
bool HasFolder(const EngineSession& session, const std::string& path)
{
    if (path.empty())
        return true;
    bool found = false;
    ForEachVolumeEntry(session, [&](const VolumeEntry& e) { found = found || (e.folder && e.path == path); });
    return found;
}

nlohmann::json EntryJson(const VolumeEntry& e)
{
    nlohmann::json j = {{"path", e.path},
                        {"name", e.name},
                        {"kind", e.folder ? "folder" : "file"},
                        {"size", e.size},
                        {"deleted", e.deleted},
                        {"created", JsonTime(e.createdIso)},
                        {"modified", JsonTime(e.modifiedIso)},
                        {"id", e.id}};
    if (e.damaged)
        j["size_beyond_volume"] = true;
    if (e.compressed)
        j["compressed"] = true;
    if (e.encrypted)
        j["encrypted"] = true;
    if (e.stream)
        j["stream"] = true;
    return j;
}

void WriteVolumeJson(std::FILE* out, const EngineSession& session, const EntryScope& scope, bool lines)
{
    // The keys in the order the library writes them (sorted), so that both ways give one text.
    auto append = [](std::string& chunk, const VolumeEntry& e, bool pretty) {
        const char* sep = pretty ? ",\n      \"" : ",\"";
        // The flags of NTFS data, like the damage below, appear only where they hold.
        chunk += pretty ? "{\n      \"" : "{\"";
        if (e.compressed) {
            chunk += pretty ? "compressed\": true" : "compressed\":true";
            chunk += sep;
        }
        chunk += pretty ? "created\": " : "created\":";
        AppendJsonTime(chunk, e.createdIso);
        chunk += sep;
        chunk += e.deleted ? (pretty ? "deleted\": true" : "deleted\":true")
                           : (pretty ? "deleted\": false" : "deleted\":false");
        chunk += sep;
        if (e.encrypted) {
            chunk += pretty ? "encrypted\": true" : "encrypted\":true";
            chunk += sep;
        }
        chunk += pretty ? "id\": " : "id\":";
        AppendNumber(chunk, e.id);
        chunk += sep;
        chunk += e.folder ? (pretty ? "kind\": \"folder\"" : "kind\":\"folder\"")
                          : (pretty ? "kind\": \"file\"" : "kind\":\"file\"");
        chunk += sep;
        chunk += pretty ? "modified\": " : "modified\":";
        AppendJsonTime(chunk, e.modifiedIso);
        chunk += sep;
        chunk += pretty ? "name\": " : "name\":";
        AppendJsonString(chunk, e.name);
        chunk += sep;
        chunk += pretty ? "path\": " : "path\":";
        AppendJsonString(chunk, e.path);
        chunk += sep;
        chunk += pretty ? "size\": " : "size\":";
        AppendNumber(chunk, e.size);
        // Only a damaged entry has the key, so the documents of sound volumes keep their form.
        if (e.damaged) {
            chunk += sep;
            chunk += pretty ? "size_beyond_volume\": true" : "size_beyond_volume\":true";
        }
        if (e.stream) {
            chunk += sep;
            chunk += pretty ? "stream\": true" : "stream\":true";
        }
        chunk += pretty ? "\n    }" : "}";
    };
    nlohmann::json frameDoc = VolumeJson(session, {});
    if (!scope.folder.empty() || scope.depth > 0) {
        frameDoc["folder"] = scope.folder;
        frameDoc["depth"] = scope.depth;
    }
    std::string chunk;
    chunk.reserve(1 << 16);
    auto flush = [&](bool always) {
        if (always || chunk.size() >= (1 << 16) - 1024) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    };
    if (lines) {
        frameDoc.erase("entries");
        frameDoc["jsonl"] = "entries";
        chunk = frameDoc.dump();
        chunk += '\n';
        ForEachVolumeEntry(session, [&](const VolumeEntry& e) {
            if (!scope.Contains(e.path))
                return;
            append(chunk, e, false);
            chunk += '\n';
            flush(false);
        });
        flush(true);
        return;
    }
    // The document around the entries comes from the library, so that its keys and layout are
    // those of VolumeJson; the entries are written into its empty array one by one.
    const std::string frame = frameDoc.dump(2);
    const std::string marker = "\"entries\": []";
    const size_t at = frame.find(marker);
    if (at == std::string::npos) { // cannot happen: "entries" is always there
        std::fwrite(frame.data(), 1, frame.size(), out);
        std::fputc('\n', out);
        return;
    }
    const size_t close = at + marker.size() - 1; // the ']' of the empty array
    std::fwrite(frame.data(), 1, close, out);
    bool first = true;
    ForEachVolumeEntry(session, [&](const VolumeEntry& e) {
        if (!scope.Contains(e.path))
            return;
        chunk += first ? "\n    " : ",\n    ";
        first = false;
        append(chunk, e, true);
        flush(false);
    });
    if (!first)
        chunk += "\n  ";
    flush(true);
    std::fwrite(frame.data() + close, 1, frame.size() - close, out);
    std::fputc('\n', out);
}

nlohmann::json VolumeJson(const EngineSession& session, const std::vector<VolumeEntry>& entries)
{
    const VolumeParams& v = session.Volume;
    const bool ntfs = v.FsType == kFsNtfs;
    nlohmann::json volume = {
        {"fs", FsTypeName(v.FsType)}, {"cluster_base", v.ClusterBase}, {"sectors_per_cluster", v.SectorsPerCluster}};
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
    // A standard mount leaves the end unset: the partition's row gives it.
    volume["volume_end"] =
        v.VolumeEnd != 0 || session.ScanType == 2 ? v.VolumeEnd : session.RangeStart + session.RangeLength;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries)
        list.push_back(EntryJson(e));
    nlohmann::json doc = {
        {"format", kJsonFormat},
        {"volume", volume},
        {"unreadable",
         {{"directory_sectors", session.Unreadable.DirectorySectors}, {"mft_records", session.Unreadable.MftRecords}}},
        {"folders", ntfs ? session.Ntfs.NtfsFolderCount : session.Fat.FatFolderCount},
        {"files", VolumeFileCount(session)},
        {"entries", list}};
    if (session.Unreadable.MftRecord0FromMirror)
        doc["unreadable"]["mft_record0_from_mirror"] = true;
    // Only a listing cut short by Stop (or a signal) has the key, so complete ones keep their form.
    if (session.JobStopped.load())
        doc["stopped"] = true;
    return doc;
}

int ReportUnreadableMetadata(const EngineSession& session)
{
    if (const std::string fallback = MetadataFallbackText(session.Unreadable); !fallback.empty()) {
        std::fflush(stdout);
        Error(fallback);
    }
    const std::string text = UnreadableMetadataText(session.Unreadable);
    if (text.empty())
        return 0;
    std::fflush(stdout);
    Error(text);
    return 1;
}

namespace {

// Prints the volume's totals, which stay the same when a scope narrows the rows below.
void PrintTableHeader(std::FILE* out, const EngineSession& session)
{
    const VolumeParams& v = session.Volume;
    const bool ntfs = v.FsType == kFsNtfs;
    std::fprintf(out, "%s volume: cluster base %llu, %u sector(s) per cluster, %u folder(s), %u file(s)\n",
                 FsTypeName(v.FsType), static_cast<unsigned long long>(v.ClusterBase), v.SectorsPerCluster,
                 ntfs ? session.Ntfs.NtfsFolderCount : session.Fat.FatFolderCount, VolumeFileCount(session));
}

// PATH has to stay the last column: the other cells come from LeadingCells in this order, and the
// path is added behind them.
TextTable VolumeTable()
{
    return TextTable({"KIND", "DELETED", "SIZE", "CREATED", "MODIFIED", "ID", "PATH"},
                     {false, false, true, false, false, true, false});
}

// All columns but the path.
std::vector<std::string> LeadingCells(const VolumeEntry& e, bool exactSizes)
{
    // A folder's size cell stays blank, as the 0 stored for it is not a measured size.
    return {e.folder ? "folder" : "file",
            e.deleted ? "yes" : "",
            e.folder ? "" : SizeText(e.size, exactSizes),
            e.created,
            e.modified,
            std::to_string(e.id)};
}

// Starts with two spaces because it is put straight behind the path.
constexpr char kDamagedNote[] = "  (damaged: its size is more than the volume holds)";

std::vector<std::string> TableCells(const VolumeEntry& e, bool exactSizes)
{
    std::vector<std::string> cells = LeadingCells(e, exactSizes);
    cells.push_back(e.damaged ? e.path + kDamagedNote : e.path);
    return cells;
}

} // namespace

// For entries already collected: the whole table is held until it is printed. WriteVolumeTable
// gives the same columns straight from the session.
void PrintVolumeTable(std::FILE* out, const EngineSession& session, const std::vector<VolumeEntry>& entries,
                      bool exactSizes)
{
    PrintTableHeader(out, session);
    TextTable table = VolumeTable();
    for (const auto& e : entries)
        table.Add(TableCells(e, exactSizes));
    table.Print(out);
}

void WriteVolumeTable(std::FILE* out, const EngineSession& session, const EntryScope& scope, bool exactSizes)
{
    PrintTableHeader(out, session);
    // Two passes over the entries, measuring and then printing, so that the columns fit without
    // the whole table in memory; the path, the last column, is never copied (deep folders make
    // long paths).
    TextTable table = VolumeTable();
    // Both passes must use the same scope and cells, or the widths would be measured on rows other
    // than those printed.
    ForEachVolumeEntry(session, [&](const VolumeEntry& e) {
        if (scope.Contains(e.path))
            table.Measure(LeadingCells(e, exactSizes));
    });
    table.PrintHeader(out);
    std::string line;
    ForEachVolumeEntry(session, [&](const VolumeEntry& e) {
        if (!scope.Contains(e.path))
            return;
        // Path and note are passed separately, so they need not be joined into a new string for
        // each damaged row.
        table.PrintRow(out, LeadingCells(e, exactSizes), e.path, e.damaged ? kDamagedNote : "", line);
    });
}

} // namespace vesker::cli
