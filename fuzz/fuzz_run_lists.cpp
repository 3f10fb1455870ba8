// Both run-list decoders over the same attribute. The first six bytes choose the cluster base,
// the sectors per cluster and the attribute's offset in the rest, which is the record holding
// it; the list starts where the attribute's run-list offset (at 0x20) points.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ntfs/ntfs_runs.h"
#include "recovery/data_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6 || size > 6 + 4096)
        return 0;
    const uint32_t clusterBase = data[0] | data[1] << 8 | data[2] << 16;
    const uint32_t sectorsPerCluster = 1u << (data[3] & 7);
    const size_t position = (data[4] | data[5] << 8) % (size - 5);
    std::vector<uint8_t> bytes(data + 6, data + size);

    vesker::RunList runs;
    size_t runsAt = position;
    if (position + 0x22 <= bytes.size())
        runsAt = position + (bytes[position + 0x20] | bytes[position + 0x21] << 8);
    const size_t added = vesker::ReadRunList(bytes, runsAt, bytes.size(), clusterBase, sectorsPerCluster, runs);
    if (added != runs.RunCount() || added > bytes.size())
        __builtin_trap();
    vesker::RunList capped;
    if (vesker::ReadRunList(bytes, runsAt, bytes.size(), clusterBase, sectorsPerCluster, capped, 3) > 3)
        __builtin_trap();
    for (uint32_t n : {0u, 1u, 5u, 24u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        vesker::MftRecordSector(runs, n);

    // The file writer reads the run list of the attribute at attributeOffset in a record.
    std::vector<uint8_t> record(bytes);
    record.resize(std::max<size_t>(record.size(), 1));
    std::vector<vesker::ClusterRun> clusterRuns;
    const uint32_t attributeOffset = static_cast<uint32_t>(position);
    vesker::DecodeRunList(static_cast<uint32_t>(record.size()), record.data(), attributeOffset, clusterRuns);
    if (clusterRuns.size() > record.size())
        __builtin_trap();
    return 0;
}
