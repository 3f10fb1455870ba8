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

inline uint64_t Le64(const uint8_t* p, size_t off)
{
    return static_cast<uint64_t>(Le32(p, off)) | (static_cast<uint64_t>(Le32(p, off + 4)) << 32);
}

// The same at the pointer itself.
inline uint16_t Le16(const uint8_t* p)
{
    return Le16(p, 0);
}
inline uint32_t Le32(const uint8_t* p)
{
    return Le32(p, 0);
}
inline uint64_t Le64(const uint8_t* p)
{
    return Le64(p, 0);
}

} // namespace vesker
