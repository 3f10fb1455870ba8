// The walk over an index block's entries that gives swept directories their record numbers: the
// directory entries (flag 0x10000000) with their record number, parent, creation time and name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "model/name_text.h"
#include "volume/le_bytes.h"

namespace vesker {

// Calls found(record, parent, created, name) for each directory entry of the fixed-up block of
// size bytes, in order, from offset 0x18 + the first-entry offset stored at 0x18. The name is read
// as the records' names are (UTF-16 to UTF-8, its whole length), so that the two meet; the walk
// ends where a name would not fit, and each step moves forward inside the block.
template <typename Found>
void ForEachDirectoryEntry(const uint8_t* block, size_t size, std::string& name, Found&& found)
{
    constexpr uint32_t kDirectoryFlag = 0x10000000u;
    if (size < 0x1C)
        return;
    uint64_t pos = 0x18 + uint64_t {Le32(block + 0x18)};
    while (pos + 0x50 < size) {
        const uint8_t* e = block + pos;
        const size_t chars = e[0x50];
        if (chars == 0 || pos + 0x52 + 2 * chars > size)
            break;
        if (Le32(e + 0x48) & kDirectoryFlag) {
            name.clear();
            AppendUtf16LeAsUtf8(e + 0x52, chars, name);
            found(Le32(e), Le32(e + 0x10), Le64(e + 0x18), name);
        }
        const uint16_t length = Le16(e + 8);
        if (length == 0)
            break;
        pos += length;
    }
}

} // namespace vesker
