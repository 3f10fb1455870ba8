// File-system identification, FAT branch, and what both branches share.
//
// A FAT file system is accepted when its geometry (cluster-0 sector ClusterBase and sectors per
// cluster spc) puts some directory found by the sweep exactly on the sector that holds its "."
// entry: ClusterBase + spc * Cluster == RecordSector. The geometry comes from a boot sector
// found by the sweep, or, without one, from two directories whose sector and cluster distances
// give a usable spc. Boot sectors are read again and only their layout fields are used; a
// cluster size that is not a power of two up to 128, or a ClusterBase below 63, rejects one.
//
// Written plainly, the matching walks are nested list scans; here they go through indexes with
// the same results and orders: for each spc, records grouped by RecordSector - spc * Cluster taken mod
// 2^64 (the fit test of a geometry) and taken exactly (the partner test of two directories).
// Records only ever move from "not settled" to settled, so every group is consumed from the
// front and skipped records are never looked at twice.
#include "scan/identify.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "disk/sector_reader.h"
#include "scan/identify_internal.h"
#include "scan/sweep_session.h"
#include "volume/boot_sector.h"
#include "volume/le_bytes.h"

namespace vesker {

std::string FoundFsLabel(const VolumeParams& p)
{
    const char* name = p.FsType == kFsNtfs ? "NTFS @" : p.FsType == kFsFat32 ? "FAT32 @" : "FAT16 @";
    return name + std::to_string(p.ClusterBase);
}

void AddFoundFileSystem(SweepSession& session, const VolumeParams& params)
{
    FoundFileSystem fs;
    fs.Params = params;
    session.Sweep.FoundFsList.push_back(fs);
    ++session.Sweep.FoundFsCount;
}

bool FoundFsRoomLeft(const SweepSession& session)
{
    // FsNumber is a signed 16-bit value; a further file system could not be told apart.
    return session.Sweep.FoundFsCount < std::numeric_limits<int16_t>::max();
}

void ShowPercent(ProgressSink& sink, uint64_t done, uint64_t total, int& shown, int limit)
{
    if (total == 0)
        return;
    const int percent = static_cast<int>(std::min<uint64_t>(done * 100 / total, static_cast<uint64_t>(limit)));
    if (percent != shown) {
        sink.Percent(percent);
        shown = percent;
    }
}

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr std::array<uint32_t, 8> kSpcValues {1, 2, 4, 8, 16, 32, 64, 128};

int SpcSlot(uint32_t spc)
{
    for (size_t i = 0; i < kSpcValues.size(); ++i)
        if (kSpcValues[i] == spc)
            return static_cast<int>(i);
    return -1;
}

// Records by RecordSector - spc * Cluster (mod 2^64), for each spc as it is first needed. A
// group's members are in list order, which is sector order; a head per group marks how far it
// has been consumed.
class FitIndex {
public:
    explicit FitIndex(const std::vector<FatDirRecord>& records) : records_(records) {}

    // Calls take(i) for every record of group (spc, base), from the group's head on, while its
    // RecordSector is at most end; those records are settled afterwards, so the head moves past.
    template <typename Take>
    void Consume(uint32_t spc, uint64_t base, uint64_t end, Take&& take)
    {
        const size_t slot = static_cast<size_t>(SpcSlot(spc));
        const std::vector<Keyed>& sorted = Sorted(slot);
        std::unordered_map<uint64_t, size_t>& heads = heads_[slot];
        auto found = heads.find(base);
        if (found == heads.end()) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), Keyed {base, 0});
            found = heads.emplace(base, static_cast<size_t>(at - sorted.begin())).first;
        }
        size_t pos = found->second;
        while (pos < sorted.size() && sorted[pos].first == base) {
            const uint32_t i = sorted[pos].second;
            if (records_[i].RecordSector > end)
                break;
            take(i);
            ++pos;
        }
        found->second = pos;
    }

private:
    using Keyed = std::pair<uint64_t, uint32_t>; // (key, record index)

    const std::vector<Keyed>& Sorted(size_t slot)
    {
        std::vector<Keyed>& v = sorted_[slot];
        if (!built_[slot]) {
            built_[slot] = true;
            const uint64_t spc = kSpcValues[slot];
            v.resize(records_.size());
            for (size_t i = 0; i < records_.size(); ++i)
                v[i] = {records_[i].RecordSector - spc * records_[i].Cluster, static_cast<uint32_t>(i)};
            std::sort(v.begin(), v.end());
        }
        return v;
    }

    const std::vector<FatDirRecord>& records_;
    std::array<std::vector<Keyed>, 8> sorted_;
    std::array<bool, 8> built_ {};
    std::array<std::unordered_map<uint64_t, size_t>, 8> heads_;
};

// For each spc, links every record to the next record after it whose RecordSector - spc *
// Cluster is exactly the same (no wrap): two such records are a pair whose sector distance is
// spc times their cluster distance. Only records that pass the per-record tests for that spc are
// linked. Dead links (records settled since) are skipped and short-cut.
class PartnerIndex {
public:
    explicit PartnerIndex(const std::vector<FatDirRecord>& records) : records_(records)
    {
        const size_t n = records.size();
        std::vector<std::pair<int64_t, uint32_t>> keyed;
        keyed.reserve(n);
        for (size_t slot = 0; slot < kSpcValues.size(); ++slot) {
            const uint32_t spc = kSpcValues[slot];
            keyed.clear();
            for (size_t i = 0; i < n; ++i)
                if (Eligible(records[i], spc))
                    keyed.emplace_back(static_cast<int64_t>(records[i].RecordSector) -
                                           static_cast<int64_t>(spc) * records[i].Cluster,
                                       static_cast<uint32_t>(i));
            std::sort(keyed.begin(), keyed.end());
            std::vector<uint32_t>& next = next_[slot];
            next.assign(n, kNone);
            for (size_t k = 0; k + 1 < keyed.size(); ++k)
                if (keyed[k].first == keyed[k + 1].first)
                    next[keyed[k].second] = keyed[k + 1].second;
            linked_[slot].assign(n, 0);
            for (const auto& kv : keyed)
                linked_[slot][kv.second] = 1;
        }
    }

    // The per-record tests of a pair for one spc: the cluster lies below its sector, and the
    // sector lies above spc * cluster.
    static bool Eligible(const FatDirRecord& r, uint32_t spc)
    {
        return r.Cluster < r.RecordSector && r.RecordSector > uint64_t {spc} * r.Cluster;
    }

    // The first record after p with the same exact key for spc that is still unsettled; kNone
    // when there is none. p must be linked for that spc.
    uint32_t NextPartner(size_t slot, uint32_t p)
    {
        std::vector<uint32_t>& next = next_[slot];
        uint32_t cur = next[p];
        while (cur != kNone && records_[cur].FsNumber != 0)
            cur = next[cur];
        // Short-cut the settled records passed over, for p and every node on the way.
        uint32_t walk = next[p];
        next[p] = cur;
        while (walk != cur) {
            const uint32_t after = next[walk];
            next[walk] = cur;
            walk = after;
        }
        return cur;
    }

    bool Linked(size_t slot, uint32_t i) const { return linked_[slot][i] != 0; }

private:
    const std::vector<FatDirRecord>& records_;
    std::array<std::vector<uint32_t>, 8> next_;
    std::array<std::vector<uint8_t>, 8> linked_;
};

struct FatProgress {
    ProgressSink& sink;
    SweepResults& r;
    int shown = -1;
    void Settle() { ++r.AssignedCount; }
    void SettleShown()
    {
        ++r.AssignedCount;
        ShowPercent(sink, r.AssignedCount, r.FolderFoundCount, shown, 99);
    }
};

// The layout fields of a boot sector must tell the same family as its mark: a FAT16 keeps a
// fixed root and a 16-bit FAT size, a FAT32 neither, and the FAT must hold every cluster the
// volume counts. A sector whose fields disagree names no volume: trusting its mark would read a
// FAT16 volume's file data as a FAT32 root.
bool FatLayoutAgrees(const uint8_t* bs, bool fat32)
{
    const uint32_t clusters = FatClusterCount(bs);
    if (clusters == 0)
        return false;
    const uint32_t rootEntries = Le16(bs + 17);
    const uint32_t fat16Size = Le16(bs + 22);
    // FAT sizes count the volume's own sectors (512 to 4096 bytes).
    const uint32_t bytesPerSector = Le16(bs + 11);
    const uint64_t sectorBytes =
        bytesPerSector >= 512 && bytesPerSector <= 4096 && (bytesPerSector & (bytesPerSector - 1)) == 0 ? bytesPerSector
                                                                                                        : 512;
    if (fat32) {
        const uint64_t fatSize = Le32(bs + 36);
        return rootEntries == 0 && fat16Size == 0 && fatSize != 0 &&
            fatSize * (sectorBytes / 4) >= uint64_t {clusters} + 2;
    }
    return rootEntries != 0 && fat16Size != 0 && clusters <= 65524 &&
        uint64_t {fat16Size} * (sectorBytes / 2) >= uint64_t {clusters} + 2;
}

// The sectors a FAT16-marked boot sector claims, kept even when its fields disagree: a volume
// found there from its directories alone is that FAT16 volume, not a FAT32 one.
struct Fat16Claim {
    uint64_t start;
    uint64_t end;
};

bool InsideFat16Claim(const std::vector<Fat16Claim>& claims, uint64_t sector)
{
    for (const Fat16Claim& c : claims)
        if (sector > c.start && sector < c.end)
            return true;
    return false;
}

void IdentifyFat(SweepSession& session, ProgressSink& sink)
{
    SweepResults& r = session.Sweep;
    sink.Status("Analysing data found........");
    r.AssignedCount = 0;
    std::vector<FatDirRecord>& recs = r.FatDirRecords;
    FatProgress progress {sink, r};
    FitIndex fits(recs);

    // Boot sectors, each read once, in the order found.
    std::array<uint8_t, 512> bs {};
    std::vector<Fat16Claim> fat16Claims;
    for (const uint64_t start : r.BootSectorList) {
        if (!FoundFsRoomLeft(session))
            break;
        bs.fill(0);
        ReadSectors(session, start, 1, bs.data());
        const bool fat32 = bs[85] == '3' && bs[86] == '2';
        if (!fat32 && !(bs[57] == '1' && bs[58] == '6'))
            continue;
        if (!fat32 && Le16(bs.data() + 22) != 0)
            fat16Claims.push_back({start, start + BootSectorSectors(bs.data(), kFsFat16)});
        // Counts in the volume's own sectors, taken to 512-byte units.
        const uint32_t scale = BootSectorScale(bs.data());
        const uint32_t spc = bs[13] * scale;
        if (!UsableSectorsPerCluster(spc) || !FatLayoutAgrees(bs.data(), fat32))
            continue;
        VolumeParams v;
        v.FsType = fat32 ? kFsFat32 : kFsFat16;
        v.SectorsPerCluster = spc;
        v.ReservedSectors = Le16(bs.data() + 14) * scale;
        // A small FAT16 volume counts its sectors in the 16-bit field.
        v.VolumeEnd = start + BootSectorSectors(bs.data(), v.FsType);
        v.FirstFatStart = start + v.ReservedSectors;
        if (fat32) {
            v.SectorsPerFat = Le32(bs.data() + 36) * scale;
            v.ClusterBase = start + v.ReservedSectors + 2 * uint64_t {v.SectorsPerFat} - 2 * spc;
            v.RootDirStart = Le32(bs.data() + 44);
            v.RootDirSectors = 0;
        } else {
            v.SectorsPerFat = Le16(bs.data() + 22) * scale;
            v.RootDirStart = start + v.ReservedSectors + 2 * uint64_t {v.SectorsPerFat};
            v.RootDirSectors = Le16(bs.data() + 17) / 16u;
            v.ClusterBase = v.RootDirStart + v.RootDirSectors - 2 * spc;
        }
        v.SecondFatStart = v.FirstFatStart + v.SectorsPerFat;
        if (v.ClusterBase < 63 || v.ClusterBase == std::numeric_limits<uint64_t>::max())
            continue;

        const int16_t number = static_cast<int16_t>(r.FoundFsCount + 1);
        bool fitted = false;
        fits.Consume(spc, v.ClusterBase, v.VolumeEnd, [&](uint32_t i) {
            if (recs[i].FsNumber != 0)
                return;
            recs[i].FsNumber = number;
            fitted = true;
            progress.SettleShown();
        });
        if (fitted)
            AddFoundFileSystem(session, v);
    }

    // Directories without a boot sector: the first later partner of each unsettled record.
    PartnerIndex partners(recs);
    for (uint32_t p = 0; p < recs.size(); ++p) {
        if (recs[p].FsNumber != 0)
            continue;
        if (!FoundFsRoomLeft(session))
            break;
        uint32_t best = kNone;
        uint32_t bestSpc = 0;
        for (size_t slot = 0; slot < kSpcValues.size(); ++slot) {
            if (!partners.Linked(slot, p))
                continue;
            const uint32_t q = partners.NextPartner(slot, p);
            if (q < best) {
                best = q;
                bestSpc = kSpcValues[slot];
            }
        }
        if (best == kNone) {
            recs[p].FsNumber = -1;
            progress.Settle();
            continue;
        }
        VolumeParams v;
        v.SectorsPerCluster = bestSpc;
        v.ClusterBase = recs[p].RecordSector - uint64_t {bestSpc} * recs[p].Cluster;
        const int16_t number = static_cast<int16_t>(r.FoundFsCount + 1);
        uint32_t highest = 0;
        fits.Consume(bestSpc, v.ClusterBase, std::numeric_limits<uint64_t>::max(), [&](uint32_t i) {
            if (recs[i].FsNumber != 0)
                return;
            recs[i].FsNumber = number;
            highest = std::max(highest, recs[i].Cluster);
            progress.SettleShown();
        });
        const bool fat32 =
            highest > 65535 || (session.SelectedFsType == kFsFat32 && !InsideFat16Claim(fat16Claims, v.ClusterBase));
        v.FsType = fat32 ? kFsFat32 : kFsFat16;
        v.RootDirStart = v.FsType == kFsFat32 ? 2 : 0;
        AddFoundFileSystem(session, v);
    }
}

} // namespace

void IdentifyFoundFileSystems(SweepSession& session, ProgressSink& sink)
{
    switch (session.SelectedFsType) {
    case kFsFat16:
    case kFsFat32: IdentifyFat(session, sink); break;
    case kFsNtfs: IdentifyNtfs(session, sink); break;
    default: break;
    }
}

} // namespace vesker
