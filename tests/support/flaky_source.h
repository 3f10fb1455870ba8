// A sector source in front of another that fails chosen sectors, or any read at random with a
// seeded probability, and counts what was asked of it, so tests can bound the work an engine
// does on a damaged or failing drive.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "disk/sector_source.h"

namespace vesker::test {

class FlakySource : public SectorSource {
public:
    explicit FlakySource(std::unique_ptr<SectorSource> base) : base_(std::move(base)) {}

    void FailSector(uint64_t lba) { bad_.insert(lba); }
    // Each read fails with this probability, drawn from a generator seeded with seed, so a run
    // is the same every time the reads come in the same order.
    void FailAtRandom(double probability, uint32_t seed)
    {
        probability_ = probability;
        rng_.seed(seed);
    }

    // Reads that touch this sector never fail at random.
    void SpareSector(uint64_t lba) { spared_.insert(lba); }

    bool ReadAt(uint64_t offset, void* buffer, size_t len) override
    {
        ++reads_;
        sectorsAsked_ += (len + 511) / 512;
        const uint64_t first = offset / 512, last = (offset + len + 511) / 512;
        auto touches = [&](const std::set<uint64_t>& set) {
            auto it = set.lower_bound(first);
            return it != set.end() && *it < last;
        };
        if (touches(bad_))
            return false;
        if (probability_ > 0 && !touches(spared_)) {
            std::lock_guard<std::mutex> lock(mu_);
            if (std::uniform_real_distribution<double>(0, 1)(rng_) < probability_)
                return false;
        }
        return base_->ReadAt(offset, buffer, len);
    }
    uint64_t SizeBytes() const override { return base_->SizeBytes(); }

    uint64_t Reads() const { return reads_.load(); }
    uint64_t SectorsAsked() const { return sectorsAsked_.load(); }

private:
    std::unique_ptr<SectorSource> base_;
    std::set<uint64_t> bad_;
    std::set<uint64_t> spared_;
    double probability_ = 0;
    std::mt19937 rng_;
    std::mutex mu_;
    std::atomic<uint64_t> reads_ {0};
    std::atomic<uint64_t> sectorsAsked_ {0};
};

} // namespace vesker::test
