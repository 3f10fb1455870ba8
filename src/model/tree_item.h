#pragma once
#include <cstdint>

namespace vesker {

// Handle of an item in one of the wizard's trees; 0 means none. Handles are unique
// across all trees for the life of the process.
using TreeItem = uint32_t;

enum class TreeRole { Device = 0, Partition = 1, FoundFs = 2, Folder = 3 };

} // namespace vesker
