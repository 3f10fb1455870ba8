// What the whole-disk fuzz targets share: a disk given as a sparse sector map, and a session
// with that disk open as drive 0.
//
// Input format (little-endian): a 32-bit disk size in sectors (taken modulo kMaxSectors, at
// least 1), then records. A record is a 32-bit tag; with bit 31 set the sector (tag & 0x7FFFFFFF,
// modulo the size) fails every read and nothing follows, otherwise 512 bytes follow that are the
// contents of sector tag (modulo the size). A short last record is padded with zeros. Sectors not
// named read as zeros. fuzz/make_seeds.py writes this format from fixture images.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "disk/drive_enum.h"
#include "disk/sector_source.h"
#include "scan/standard_scan.h"
#include "tools/engine_session.h"
#include "volume/volume_range.h"

namespace vesker::fuzz {

// Big enough for the small fixture volumes, small enough that a sweep of the whole disk stays
// well inside the per-input time limit.
constexpr uint32_t kMaxSectors = 1u << 16;

class SparseDisk : public SectorSource {
public:
    SparseDisk(const uint8_t* data, size_t size)
    {
        auto u32 = [&](size_t at) {
            uint32_t v = 0;
            for (size_t i = 0; i < 4 && at + i < size; ++i)
                v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
            return v;
        };
        sectors_ = std::max<uint32_t>(1, u32(0) % kMaxSectors);
        // Looked up for every sector the engines read, so a flat index rather than a map.
        slot_.assign(sectors_, kZero);
        size_t at = 4;
        while (at < size) {
            const uint32_t tag = u32(at);
            at += 4;
            const uint32_t lba = (tag & 0x7FFFFFFFu) % sectors_;
            last_ = std::max(last_, lba);
            if (tag & 0x80000000u) {
                slot_[lba] = kBad;
                continue;
            }
            if (slot_[lba] < 0) {
                slot_[lba] = static_cast<int32_t>(store_.size());
                store_.emplace_back();
            }
            std::array<uint8_t, 512>& s = store_[static_cast<size_t>(slot_[lba])];
            s.fill(0);
            if (at < size)
                std::memcpy(s.data(), data + at, std::min<size_t>(512, size - at));
            at += 512;
        }
    }

    // Not instrumented for coverage: the sweep calls it for every sector of the disk, and its
    // branches say nothing about the engines.
    __attribute__((no_sanitize("coverage"))) bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        const uint64_t total = SizeBytes();
        if (offset > total || len > total - offset)
            return false;
        auto* out = static_cast<uint8_t*>(buffer);
        while (len > 0) {
            const uint32_t lba = static_cast<uint32_t>(offset / 512);
            const size_t at = static_cast<size_t>(offset % 512);
            const size_t n = std::min(len, 512 - at);
            const int32_t slot = slot_[lba];
            if (slot == kBad)
                return false;
            if (slot == kZero)
                std::memset(out, 0, n);
            else
                std::memcpy(out, store_[static_cast<size_t>(slot)].data() + at, n);
            out += n;
            offset += n;
            len -= n;
        }
        return true;
    }
    uint64_t SizeBytes() const override { return uint64_t {sectors_} * 512; }
    // The highest sector the input names (0 when none): past it the disk holds only zeros.
    uint32_t LastNamedSector() const { return last_; }
    // Calls visit(lba, bytes) for every sector the input gives contents for.
    template <typename Visit>
    void ForEachNamedSector(Visit&& visit) const
    {
        for (uint32_t lba = 0; lba <= last_ && lba < sectors_; ++lba)
            if (slot_[lba] >= 0)
                visit(lba, store_[static_cast<size_t>(slot_[lba])]);
    }

private:
    static constexpr int32_t kZero = -1;
    static constexpr int32_t kBad = -2;
    uint32_t sectors_ = 1;
    uint32_t last_ = 0;
    std::vector<int32_t> slot_;
    std::vector<std::array<uint8_t, 512>> store_;
};

// A session over the disk as a drive chosen from the list: drive 0 open, its geometry taken from
// the MBR as for an image file, one retry per bad sector.
inline void OpenFuzzDisk(EngineSession& session, const uint8_t* data, size_t size)
{
    auto disk = std::make_unique<SparseDisk>(data, size);
    uint8_t sector0[512] = {};
    disk->ReadAt(0, sector0, sizeof sector0);
    session.Drives[0].path = "fuzz-disk";
    ImageGeometry(sector0, disk->SizeBytes() / 512, &session.Drives[0]);
    session.DriveCount = 1;
    session.DriveIndex = 0;
    session.DriveHandle = std::move(disk);
    session.Settings.BadSectorRetries = 1;
}

// The partition rows: the tables, and the lost-partition search when they list nothing.
// Returns PartitionCount.
inline int ListFuzzPartitions(EngineSession& session, bool searchWhenEmpty)
{
    ListPartitionRows(session, searchWhenEmpty, NoProgress(), StopToken());
    if (session.PartitionCount < 0 || session.PartitionCount > kMaxPartitions)
        __builtin_trap();
    return session.PartitionCount;
}

// The standard scan of one listed row. True when the volume was mounted.
inline bool StandardScanRow(EngineSession& session, int row)
{
    session.ScanType = 1;
    if (!SelectPartitionRange(session, row))
        return false;
    return !ScanSelectedVolume(session, NoProgress(), StopToken());
}

} // namespace vesker::fuzz
