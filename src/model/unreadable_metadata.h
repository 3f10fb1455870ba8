// Metadata a mount could not read: each sector lost may have held entries, so a listing made
// without them is said to be incomplete rather than shown as the whole volume.
#pragma once
#include <cstdint>
#include <string>

namespace vesker {

struct UnreadableMetadata {
    uint32_t DirectorySectors = 0; // FAT directory sectors
    uint32_t MftRecords = 0;       // NTFS file records (the MFT's own record included)
    // The MFT's record 0 could not be read where the boot sector puts it, and its copy in
    // $MFTMirr gave the MFT's runs: nothing is lost by it, but it is said.
    bool MftRecord0FromMirror = false;

    bool Any() const { return DirectorySectors != 0 || MftRecords != 0; }
};

// "3 directory sectors and 1 MFT record could not be read: the listing may be incomplete";
// "" when everything was read.
std::string UnreadableMetadataText(const UnreadableMetadata& u);

// "$MFT record 0 could not be read; its copy in $MFTMirr was used" when it was; else "".
std::string MetadataFallbackText(const UnreadableMetadata& u);

} // namespace vesker
