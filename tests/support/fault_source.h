// A sector source over bytes in memory that fails chosen sectors and counts every read, so
// tests can see bulk transfers, retries and that nothing ever asked to write.
#pragma once
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "disk/sector_source.h"

namespace vesker::test {

class FaultSource : public SectorSource {
public:
    explicit FaultSource(std::string bytes) : bytes_(std::move(bytes)) {}

    void FailSector(uint64_t lba) { bad_.insert(lba); }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        reads_.push_back({offset, len});
        if (offset > bytes_.size() || len > bytes_.size() - offset)
            return false;
        uint64_t first = offset / 512, last = (offset + len + 511) / 512;
        for (uint64_t s = first; s < last; ++s)
            if (bad_.count(s))
                return false;
        std::memcpy(buffer, bytes_.data() + offset, len);
        return true;
    }
    uint64_t SizeBytes() const override { return bytes_.size(); }

    struct Read {
        uint64_t offset;
        size_t len;
    };
    const std::vector<Read>& Reads() const { return reads_; }
    void ClearReads() { reads_.clear(); }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
    std::set<uint64_t> bad_;
    std::vector<Read> reads_;
};

} // namespace vesker::test
