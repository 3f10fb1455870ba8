// LZNT1, the compression of NTFS data: one compression unit's stored bytes in, its bytes out.
//
// A unit is a sequence of chunks, each 4096 bytes once expanded and introduced by a 16-bit
// header: the low 12 bits are the stored length minus 3 (header included), bits 12-14 always 3,
// bit 15 set when the chunk is compressed. A header of 0, or the end of the stored bytes, ends
// the unit. A compressed chunk is groups of one flag byte and eight items: a clear bit is a
// literal byte, a set bit a 16-bit back reference whose split between distance and length
// depends on how far into the chunk it stands. A chunk that expands to less than 4096 bytes is
// followed by zeros up to its end, as is the last chunk up to the end of the unit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vesker {

constexpr size_t kLznt1ChunkBytes = 4096;

// Expands one unit into out (resized to unitBytes, zeros where the unit stores nothing). False
// when the stored bytes break the format (a header without its signature, a chunk running past
// the stored bytes or past its 4096 bytes, a reference before the chunk's start, a unit that
// stores no chunk at all): out then holds zeros only.
bool Lznt1DecompressUnit(const uint8_t* in, size_t inBytes, size_t unitBytes, std::vector<uint8_t>& out);

} // namespace vesker
