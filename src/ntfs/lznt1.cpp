#include "ntfs/lznt1.h"

#include <algorithm>
#include <cstring>

namespace vesker {

namespace {

// One compressed chunk's items into dst (at most 4096 bytes). False on a broken item.
bool ExpandChunk(const uint8_t* p, const uint8_t* end, uint8_t* dst, size_t room)
{
    size_t pos = 0;
    while (p < end) {
        const uint8_t flags = *p++;
        for (int bit = 0; bit < 8 && p < end; ++bit) {
            if ((flags & (1u << bit)) == 0) {
                if (pos >= room)
                    return false;
                dst[pos++] = *p++;
                continue;
            }
            if (end - p < 2 || pos == 0)
                return false;
            const uint16_t token = static_cast<uint16_t>(p[0] | (p[1] << 8));
            p += 2;
            // The further into the chunk, the more bits the distance takes.
            unsigned lengthBits = 12;
            for (size_t i = pos - 1; i >= 0x10; i >>= 1)
                --lengthBits;
            const size_t distance = (token >> lengthBits) + 1u;
            const size_t length = (token & ((1u << lengthBits) - 1u)) + 3u;
            if (distance > pos || length > room - pos)
                return false;
            // Byte by byte: a reference may overlap what it produces.
            for (size_t k = 0; k < length; ++k, ++pos)
                dst[pos] = dst[pos - distance];
        }
    }
    return true;
}

} // namespace

bool Lznt1DecompressUnit(const uint8_t* in, size_t inBytes, size_t unitBytes, std::vector<uint8_t>& out)
{
    out.assign(unitBytes, 0);
    size_t at = 0;
    size_t outAt = 0;
    bool any = false;
    while (at + 2 <= inBytes && outAt < unitBytes) {
        const uint16_t header = static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
        if (header == 0)
            break;
        const size_t stored = (header & 0x0FFFu) + 1u; // bytes after the header
        if ((header & 0x7000u) != 0x3000u || at + 2 + stored > inBytes) {
            std::fill(out.begin(), out.end(), 0);
            return false;
        }
        const uint8_t* data = in + at + 2;
        const size_t room = std::min(kLznt1ChunkBytes, unitBytes - outAt);
        if (header & 0x8000u) {
            if (!ExpandChunk(data, data + stored, out.data() + outAt, room)) {
                std::fill(out.begin(), out.end(), 0);
                return false;
            }
        } else {
            if (stored > room) {
                std::fill(out.begin(), out.end(), 0);
                return false;
            }
            std::memcpy(out.data() + outAt, data, stored);
        }
        any = true;
        at += 2 + stored;
        outAt += kLznt1ChunkBytes;
    }
    // A unit is stored compressed only when it holds data: one without any chunk is damage.
    return any;
}

} // namespace vesker
