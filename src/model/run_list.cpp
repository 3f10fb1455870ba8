/*
 * Stores each run as two parallel vector entries and sums the lengths on request.
 */
#include "model/run_list.h"

namespace vesker {
namespace {

constexpr size_t kRunGrowth = 1024;

} // namespace

void RunList::Append(uint64_t start, uint64_t length)
{
    if (RunStart.size() == RunStart.capacity()) {
        RunStart.reserve(RunStart.capacity() + kRunGrowth);
        RunLength.reserve(RunLength.capacity() + kRunGrowth);
    }
    RunStart.push_back(start);
    RunLength.push_back(length);
}

uint64_t RunList::TotalSectors() const
{
    uint64_t total = 0;
    // Sparse runs count too, since a length is added whatever its start is.
    for (uint64_t length : RunLength)
        total += length;
    return total;
}

} // namespace vesker
