// Little-endian field reads from on-disk buffers. Callers pass offsets that lie inside the
// buffer; the helpers exist so that no code casts a disk buffer to a wider type.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vesker {

inline uint16_t Le16(const uint8_t* p, size_t off)
{
    return static_cast<uint16_t>(p[off] | (p[off + 1] << 8));
}

inline uint32_t Le32(const uint8_t* p, size_t off)
{
    return static_cast<uint32_t>(p[off]) | (static_cast<uint32_t>(p[off + 1]) << 8) |
           (static_cast<uint32_t>(p[off + 2]) << 16) | (static_cast<uint32_t>(p[off + 3]) << 24);
}

} // namespace vesker
