// Runs of a non-resident attribute as absolute sectors, shared by the NTFS mounts, the sweep
// and recovery.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesker {

// Runs in file order as absolute sectors: RunStart is 0 for a sparse run; RunLength is
// clusters x sectors per cluster.
struct RunList {
    std::vector<uint64_t> RunStart;
    std::vector<uint64_t> RunLength;

    size_t RunCount() const { return RunStart.size(); }
    void Clear()
    {
        RunStart.clear();
        RunLength.clear();
    }
    // Grows in steps of 1,024 runs so that a heavily fragmented MFT needs few reallocations.
    void Append(uint64_t start, uint64_t length);
    uint64_t TotalSectors() const;
};

} // namespace vesker
