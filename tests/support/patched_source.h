// A sector source that shows another source (or zeros) with some sectors replaced or failing,
// so tests can damage a fixture image without touching its file.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "disk/sector_source.h"

namespace vesker::test {

// Answers reads in two layers: the bytes of base_ first, then the whole-sector copies held in
// patches_ laid over them. Patch and ZeroSector change only those copies, which SectorFor creates
// on first touch, so several edits to one sector add up and base_ is only ever read. Sectors
// listed in bad_ make any read that touches them fail, patched or not.
class PatchedSource : public SectorSource {
public:
    // base may be null: the source then reads as zeros over sizeBytes.
    PatchedSource(std::unique_ptr<SectorSource> base, uint64_t sizeBytes = 0)
        : base_(std::move(base)), size_(base_ && sizeBytes == 0 ? base_->SizeBytes() : sizeBytes)
    {}

    // Overwrites len bytes at a byte offset of the shown image.
    void Patch(uint64_t offset, const void* bytes, size_t len)
    {
        const auto* in = static_cast<const uint8_t*>(bytes);
        // Splits the write at sector borders. With offset 510 and len 4, two bytes go to the end
        // of sector 0 and two to the start of sector 1.
        while (len > 0) {
            const uint64_t lba = offset / 512;
            const size_t at = static_cast<size_t>(offset % 512);
            const size_t n = std::min(len, 512 - at);
            std::memcpy(SectorFor(lba).data() + at, in, n);
            in += n;
            offset += n;
            len -= n;
        }
    }
    void PatchByte(uint64_t offset, uint8_t value) { Patch(offset, &value, 1); }
    void ZeroSector(uint64_t lba) { SectorFor(lba).fill(0); }
    void FailSector(uint64_t lba) { bad_.insert(lba); }

    // The bytes of one sector as shown.
    std::array<uint8_t, 512> Sector(uint64_t lba)
    {
        std::array<uint8_t, 512> s {};
        // A sector marked as failing or outside the image comes back as zeros, since ReadAt
        // refuses it before it writes to s.
        ReadAt(lba * 512, s.data(), 512);
        return s;
    }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        // Compares by subtraction so that a huge offset or len cannot wrap past the check.
        if (offset > size_ || len > size_ - offset)
            return false;
        auto* out = static_cast<uint8_t*>(buffer);
        // last is exclusive and rounded up: offset 1000 with len 100 gives first 1 and last 3, so
        // sectors 1 and 2 are checked.
        const uint64_t first = offset / 512, last = (offset + len + 511) / 512;
        for (uint64_t s = first; s < last; ++s)
            if (bad_.count(s))
                return false;
        if (!ReadBase(offset, out, len))
            return false;
        for (auto it = patches_.lower_bound(first); it != patches_.end() && it->first < last; ++it) {
            const uint64_t secStart = it->first * 512;
            // Clips the patched sector to the range asked for, as a read may begin or end inside
            // it.
            const uint64_t from = std::max(secStart, offset);
            const uint64_t to = std::min(secStart + 512, offset + len);
            std::memcpy(out + (from - offset), it->second.data() + (from - secStart), to - from);
        }
        return true;
    }
    uint64_t SizeBytes() const override { return size_; }

private:
    bool ReadBase(uint64_t offset, uint8_t* out, size_t len)
    {
        std::memset(out, 0, len);
        if (!base_)
            return true;
        // The shown size may exceed the base's; bytes past its end stay zero from the memset.
        const uint64_t baseSize = base_->SizeBytes();
        if (offset >= baseSize)
            return true;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(len, baseSize - offset));
        return base_->ReadAt(offset, out, n);
    }

    std::array<uint8_t, 512>& SectorFor(uint64_t lba)
    {
        auto it = patches_.find(lba);
        if (it != patches_.end())
            return it->second;
        std::array<uint8_t, 512> s {};
        ReadBase(lba * 512, s.data(), 512);
        return patches_.emplace(lba, s).first->second;
    }

    std::unique_ptr<SectorSource> base_;
    uint64_t size_;
    std::map<uint64_t, std::array<uint8_t, 512>> patches_;
    std::set<uint64_t> bad_;
};

} // namespace vesker::test
