// Metadata a mount could not read: each sector lost may have held entries, so a listing made
// without them is said to be incomplete rather than shown as the whole volume.
#pragma once
#include <cstdint>
#include <string>

namespace vesker {

struct UnreadableMetadata {
    uint32_t DirectorySectors = 0; // FAT directory sectors
    uint32_t MftRecords = 0;       // NTFS file records (the MFT's own record included)

    bool Any() const { return DirectorySectors != 0 || MftRecords != 0; }
};

// "3 directory sectors and 1 MFT record could not be read: the listing may be incomplete";
// "" when everything was read.
std::string UnreadableMetadataText(const UnreadableMetadata& u);

} // namespace vesker
