// File-system identification, NTFS branch.
//
// An NTFS file system is accepted when a directory's first index block (VCN 0, naming the
// directory as its owner) lies exactly at start + spc * IndexCluster for the candidate volume
// start and cluster size. Candidates come from NTFS boot sectors found by the sweep (read again;
// only a usable cluster size is required) or, without one, from two directories whose first
// index blocks and index clusters give spc and start. Record numbers of the swept directories
// come first from the directory entries of the swept index blocks, then from their distance to
// the previous directory in the MFT (two sectors per record).
//
// Written plainly, the matching walks are nested list scans; here they go through indexes with
// the same results: blocks by owning directory (consumed from the front as they are taken),
// (folder, block) pairs keyed by block sector - spc * IndexCluster per spc, and, for the
// directory pairs, the fact that a candidate volume depends only on the first directory and spc
// (so each candidate is tried once; a second try could only fail, since nothing ever becomes
// unsettled again).
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "disk/sector_reader.h"
#include "model/name_text.h"
#include "ntfs/ntfs_record.h"
#include "scan/identify.h"
#include "scan/identify_internal.h"
#include "scan/index_entries.h"
#include "scan/sweep_session.h"
#include "volume/boot_sector.h"

namespace vesker {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr std::array<uint32_t, 8> kSpcValues {1, 2, 4, 8, 16, 32, 64, 128};

size_t SlotOf(uint32_t spc)
{
    for (size_t i = 0; i < kSpcValues.size(); ++i)
        if (kSpcValues[i] == spc)
            return i;
    return kSpcValues.size();
}

uint64_t NameKeyHash(uint64_t created, uint32_t parent, std::string_view name)
{
    uint64_t h = std::hash<std::string_view> {}(name);
    h ^= created + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= parent + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// The folders still without a record number, by (creation time, parent, name).
class NameIndex {
public:
    explicit NameIndex(const std::vector<SweepFolderEntry>& folders) : folders_(folders)
    {
        for (uint32_t i = 0; i < folders.size(); ++i)
            if (folders[i].RecordNumber == 0)
                sorted_.emplace_back(NameKeyHash(folders[i].Created, folders[i].ParentNumber, folders[i].Name), i);
        std::sort(sorted_.begin(), sorted_.end());
    }

    // The first folder in list order with record number 0 and exactly these values; kNone if none.
    uint32_t Find(uint64_t created, uint32_t parent, std::string_view name) const
    {
        const uint64_t h = NameKeyHash(created, parent, name);
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), std::make_pair(h, uint32_t {0}));
        for (; it != sorted_.end() && it->first == h; ++it) {
            const SweepFolderEntry& f = folders_[it->second];
            if (f.RecordNumber == 0 && f.Created == created && f.ParentNumber == parent && f.Name == name)
                return it->second;
        }
        return kNone;
    }

private:
    const std::vector<SweepFolderEntry>& folders_;
    std::vector<std::pair<uint64_t, uint32_t>> sorted_;
};

// Lookups of the matching walks over the folders and index blocks.
class NtfsIndex {
public:
    explicit NtfsIndex(SweepResults& r) : folders_(r.SweepFolders), blocks_(r.IndexBlocks)
    {
        // First index blocks (VCN 0) by owning directory, in list order.
        std::vector<std::pair<uint32_t, uint32_t>> byDir;
        for (uint32_t b = 0; b < blocks_.size(); ++b)
            if (blocks_[b].Vcn == 0)
                byDir.emplace_back(blocks_[b].DirectoryNumber, b);
        std::sort(byDir.begin(), byDir.end());
        for (size_t k = 0; k < byDir.size(); ++k) {
            if (k == 0 || byDir[k].first != byDir[k - 1].first) {
                groups_.emplace(byDir[k].first, static_cast<uint32_t>(groupStart_.size()));
                groupStart_.push_back(static_cast<uint32_t>(k));
                heads_.push_back(static_cast<uint32_t>(k));
            }
            dirBlocks_.push_back(byDir[k].second);
        }
        groupStart_.push_back(static_cast<uint32_t>(dirBlocks_.size()));

        // (folder, block) pairs where the block could be the folder's first index block, keyed
        // per spc by the volume start they imply.
        for (uint32_t f = 0; f < folders_.size(); ++f) {
            const uint32_t ic = static_cast<uint32_t>(folders_[f].IndexCluster);
            if (ic == 0)
                continue;
            auto g = groups_.find(folders_[f].RecordNumber);
            if (g == groups_.end())
                continue;
            for (uint32_t k = groupStart_[g->second]; k < groupStart_[g->second + 1]; ++k) {
                const uint32_t b = dirBlocks_[k];
                for (size_t slot = 0; slot < kSpcValues.size(); ++slot)
                    pairs_[slot].push_back({blocks_[b].RecordSector - uint64_t {kSpcValues[slot]} * ic, f, b});
            }
        }
        for (auto& p : pairs_)
            std::sort(p.begin(), p.end(), [](const Pair& a, const Pair& b) {
                return a.start != b.start ? a.start < b.start : a.folder < b.folder;
            });
    }

    // The first VCN-0 block owned by directory number that is not yet settled; kNone if none.
    uint32_t FirstFreeBlock(uint32_t number)
    {
        auto g = groups_.find(number);
        if (g == groups_.end())
            return kNone;
        uint32_t& head = heads_[g->second];
        const uint32_t end = groupStart_[g->second + 1];
        while (head < end && blocks_[dirBlocks_[head]].FsNumber != -1)
            ++head;
        return head < end ? dirBlocks_[head] : kNone;
    }

    // MatchNtfsVolume's walk over the folders in (start, end].
    bool Match(uint64_t start, uint32_t spc, uint64_t end, int16_t number)
    {
        const size_t slot = SlotOf(spc);
        if (slot >= kSpcValues.size() || end <= start)
            return false;
        const std::vector<Pair>& pairs = pairs_[slot];
        const uint32_t firstFolder = static_cast<uint32_t>(
            std::upper_bound(folders_.begin(), folders_.end(), start,
                             [](uint64_t s, const SweepFolderEntry& f) { return s < f.RecordSector; }) -
            folders_.begin());
        auto it = std::lower_bound(
            pairs.begin(), pairs.end(), Pair {start, firstFolder, 0},
            [](const Pair& a, const Pair& b) { return a.start != b.start ? a.start < b.start : a.folder < b.folder; });
        bool matched = false;
        for (; it != pairs.end() && it->start == start; ++it) {
            SweepFolderEntry& f = folders_[it->folder];
            if (f.RecordSector > end)
                break;
            IndexBlockEntry& b = blocks_[it->block];
            if (f.FsNumber != 0 || b.FsNumber != -1)
                continue;
            f.FsNumber = number;
            b.FsNumber = number;
            matched = true;
        }
        return matched;
    }

private:
    struct Pair {
        uint64_t start;
        uint32_t folder;
        uint32_t block;
    };
    std::vector<SweepFolderEntry>& folders_;
    std::vector<IndexBlockEntry>& blocks_;
    std::unordered_map<uint32_t, uint32_t> groups_;
    std::vector<uint32_t> groupStart_;
    std::vector<uint32_t> heads_;
    std::vector<uint32_t> dirBlocks_;
    std::array<std::vector<Pair>, 8> pairs_;
};

int MatchAndMark(SweepSession& session, NtfsIndex& index, uint64_t start, uint32_t spc, uint64_t end)
{
    const int16_t number = static_cast<int16_t>(session.Sweep.FoundFsCount + 1);
    return index.Match(start, spc, end, number) ? 1 : 0;
}

// Directory pairs without a boot sector.
void MatchDirectoryPairs(SweepSession& session, NtfsIndex& index)
{
    auto& folders = session.Sweep.SweepFolders;
    // The folders that can take part at all (an index cluster), and a skip list over those that
    // can no longer (settled, or without a free first block): both only ever stop being able.
    std::vector<uint32_t> candidates;
    for (uint32_t i = 0; i < folders.size(); ++i)
        if (folders[i].IndexCluster != 0)
            candidates.push_back(i);
    std::vector<uint32_t> skip(candidates.size() + 1);
    for (uint32_t k = 0; k <= candidates.size(); ++k)
        skip[k] = k;
    auto alive = [&](uint32_t k) {
        const SweepFolderEntry& q = folders[candidates[k]];
        return q.FsNumber == 0 && index.FirstFreeBlock(q.RecordNumber) != kNone;
    };
    auto nextAlive = [&](uint32_t k) {
        uint32_t root = k;
        while (root < candidates.size()) {
            if (skip[root] != root) {
                root = skip[root];
                continue;
            }
            if (alive(root))
                break;
            skip[root] = root + 1;
            root = root + 1;
        }
        while (skip[k] != k && k < candidates.size()) {
            const uint32_t after = skip[k];
            skip[k] = root;
            k = after;
        }
        return root;
    };

    std::unordered_set<uint64_t> tried;
    size_t position = 0; // in candidates, the first one after p
    for (uint32_t p = 0; p < folders.size(); ++p) {
        while (position < candidates.size() && candidates[position] <= p)
            ++position;
        if (folders[p].FsNumber != 0)
            continue;
        if (!FoundFsRoomLeft(session))
            break;
        const uint32_t c = static_cast<uint32_t>(folders[p].IndexCluster);
        if (c == 0) {
            folders[p].FsNumber = -1;
            continue;
        }
        const uint32_t pb = index.FirstFreeBlock(folders[p].RecordNumber);
        if (pb == kNone || session.Sweep.IndexBlocks[pb].RecordSector == 0) {
            folders[p].FsNumber = -1;
            continue;
        }
        const uint64_t d = session.Sweep.IndexBlocks[pb].RecordSector;

        // The volume a pair would give depends on spc alone: d - spc * c. Those not tried yet.
        // Sector numbers stay far below 2^61, so the start and the slot share one key.
        auto key = [&](uint32_t spc) { return ((d - uint64_t {spc} * c) << 3) | SlotOf(spc); };
        uint32_t pending = 0;
        for (size_t slot = 0; slot < kSpcValues.size(); ++slot) {
            const uint32_t spc = kSpcValues[slot];
            if (d >= uint64_t {spc} * c && !tried.count(key(spc)))
                pending |= 1u << slot;
        }
        for (uint32_t k = nextAlive(static_cast<uint32_t>(position)); pending != 0 && k < candidates.size();
             k = nextAlive(k + 1)) {
            const SweepFolderEntry& q = folders[candidates[k]];
            const uint32_t e = static_cast<uint32_t>(q.IndexCluster);
            const uint64_t f = session.Sweep.IndexBlocks[index.FirstFreeBlock(q.RecordNumber)].RecordSector;
            if (f == 0 || f == d || e == c)
                continue;
            const uint64_t quotient = e < c ? (d - f) / (c - e) : (f - d) / (e - c);
            const uint32_t spc = quotient <= 128 ? static_cast<uint32_t>(quotient) : 0;
            const size_t slot = SlotOf(spc);
            if (slot >= kSpcValues.size() || !(pending & (1u << slot)))
                continue;
            const uint64_t start = d - uint64_t {spc} * c;
            pending &= ~(1u << slot);
            tried.insert(key(spc));
            if (!FoundFsRoomLeft(session))
                break;
            if (MatchAndMark(session, index, start, spc, session.RangeEnd)) {
                VolumeParams v;
                v.FsType = kFsNtfs;
                v.SectorsPerCluster = spc;
                v.ClusterBase = start;
                v.IndexBufferSectors = 8;
                v.VolumeEnd = session.RangeEnd;
                AddFoundFileSystem(session, v);
            }
        }
    }
}

} // namespace

void AssignMftNumbers(SweepSession& session, ProgressSink& sink)
{
    SweepResults& r = session.Sweep;
    NameIndex names(r.SweepFolders);
    auto number = [&](uint32_t record, uint32_t parent, uint64_t created, std::string_view name) {
        const uint32_t found = names.Find(created, parent, name);
        if (found != kNone)
            r.SweepFolders[found].RecordNumber = record;
    };
    // The sweep kept the blocks' directory entries: nothing to read again.
    const bool kept = r.IndexDirFirst.size() == r.IndexBlocks.size() + 1;
    std::vector<uint8_t> block;
    std::string name;
    int shown = -1;
    for (uint32_t k = 0; k < r.IndexBlocks.size(); ++k) {
        const IndexBlockEntry& ib = r.IndexBlocks[k];
        sink.Status("Assign MFT numbers " + std::to_string(k + 1) + " \\ " + std::to_string(r.IndexBlockCount));
        ShowPercent(sink, k + 1, r.IndexBlockCount, shown, 100);
        if (kept) {
            for (uint64_t i = r.IndexDirFirst[k]; i < r.IndexDirFirst[k + 1]; ++i) {
                const IndexDirEntry& e = r.IndexDirEntries[i];
                number(e.RecordNumber, e.ParentNumber, e.Created,
                       std::string_view(r.IndexDirNames).substr(e.NameStart, e.NameBytes));
            }
            continue;
        }
        const size_t size = static_cast<size_t>(ib.SectorCount) * 512;
        block.assign(size, 0);
        if (size > 0)
            ReadSectors(session, ib.RecordSector, ib.SectorCount, block.data());
        if (size < 0x1C || std::memcmp(block.data(), "INDX", 4) != 0)
            continue;
        ApplyFixups(block.data(), size);
        ForEachDirectoryEntry(block.data(), size, name, number);
    }
    // Needed no longer; a sweep of a large disk can have kept many.
    r.IndexDirEntries = {};
    r.IndexDirFirst = {};
    r.IndexDirNames = {};

    uint64_t previousSector = 0;
    uint32_t previousNumber = 1;
    bool havePrevious = false;
    shown = -1;
    for (uint32_t i = 0; i < r.SweepFolders.size(); ++i) {
        ShowPercent(sink, i, r.FolderFoundCount, shown, 100);
        SweepFolderEntry& f = r.SweepFolders[i];
        if (f.RecordNumber == 0) {
            const uint64_t gap = f.RecordSector - previousSector;
            f.RecordNumber =
                (havePrevious && gap % 2 == 0) ? previousNumber + static_cast<uint32_t>(gap / 2) : previousNumber + 1;
        }
        previousSector = f.RecordSector;
        previousNumber = f.RecordNumber;
        havePrevious = true;
    }
}

int MatchNtfsVolume(SweepSession& session, uint64_t start, uint32_t sectorsPerCluster, uint64_t end)
{
    NtfsIndex index(session.Sweep);
    return MatchAndMark(session, index, start, sectorsPerCluster, end);
}

void IdentifyNtfs(SweepSession& session, ProgressSink& sink)
{
    AssignMftNumbers(session, sink);
    sink.Status("Identify the file system(s)");
    SweepResults& r = session.Sweep;
    NtfsIndex index(r);

    std::array<uint8_t, 512> bs {};
    for (const uint64_t start : r.BootSectorList) {
        if (!FoundFsRoomLeft(session))
            break;
        bs.fill(0);
        ReadSectors(session, start, 1, bs.data());
        // The boot sector counts its volume's own sectors: 8 of these units each where they
        // are 4,096 bytes.
        const uint32_t scale = BootSectorScale(bs.data());
        if (!UsableSectorsPerCluster(bs[13]))
            continue;
        const uint32_t spc = bs[13] * scale;
        VolumeParams v;
        v.FsType = kFsNtfs;
        v.SectorsPerCluster = spc;
        v.ClusterBase = start;
        v.VolumeEnd = start + BootSectorSectors(bs.data(), kFsNtfs);
        v.MftStart = static_cast<int64_t>(start + uint64_t {spc} * Le32(bs.data() + 48));
        v.MftMirrorStart = static_cast<int64_t>(start + uint64_t {spc} * Le32(bs.data() + 56));
        v.IndexBufferSectors = static_cast<int32_t>(NtfsSizeFromCode(bs[68], uint64_t {spc} * 512) / 512);
        if (MatchAndMark(session, index, start, spc, v.VolumeEnd))
            AddFoundFileSystem(session, v);
    }

    MatchDirectoryPairs(session, index);

    // An undecided folder belongs to the file system of the folder met just before it.
    int16_t running = 1;
    for (SweepFolderEntry& f : r.SweepFolders) {
        if (f.FsNumber == -1)
            f.FsNumber = running;
        running = f.FsNumber;
    }
}

} // namespace vesker
