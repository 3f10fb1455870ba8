// The input is a GPT header sector followed by its entry array. When the first byte is odd the
// target seals both with correct CRC32s first, so that the checks behind the CRCs are reached.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "volume/gpt.h"

namespace {

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20) + 513)
        return 0;
    const bool seal = data[0] & 1;
    std::vector<uint8_t> header(512, 0);
    std::memcpy(header.data(), data + 1, std::min<size_t>(512, size - 1));
    std::vector<uint8_t> entries;
    if (size > 513)
        entries.assign(data + 513, data + size);
    if (seal) {
        const uint32_t count = GetLe32(&header[80]), entrySize = GetLe32(&header[84]);
        const uint64_t bytes = static_cast<uint64_t>(count) * entrySize;
        if (bytes <= entries.size())
            PutLe32(&header[88], vesker::Crc32(entries.data(), static_cast<size_t>(bytes)));
        uint32_t headerSize = GetLe32(&header[12]);
        if (headerSize >= 92 && headerSize <= 512) {
            PutLe32(&header[16], 0);
            PutLe32(&header[16], vesker::Crc32(header.data(), headerSize));
        }
    }
    uint64_t lba = 0; // the header's own position, as it claims it
    for (int i = 0; i < 8; ++i)
        lba |= static_cast<uint64_t>(header[24 + i]) << (8 * i);
    vesker::GptHeader parsed;
    if (!vesker::ParseGptHeader(header.data(), lba, &parsed))
        return 0;
    if (parsed.EntriesBytes() > vesker::kMaxGptEntriesBytes)
        __builtin_trap();
    std::vector<vesker::GptPartition> parts;
    if (vesker::ParseGptEntries(parsed, entries.data(), entries.size(), &parts)) {
        for (const auto& p : parts)
            if (p.lastLba < p.firstLba || p.index >= parsed.entryCount)
                __builtin_trap();
    }
    return 0;
}
