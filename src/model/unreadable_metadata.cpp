/*
 * Words a mount's unreadable-metadata record as two independent texts, each empty when it has
 * nothing to say; use of the mirror copy does not count as a loss in Any(), so only the second
 * text tells of it.
 */
#include "model/unreadable_metadata.h"

namespace vesker {

namespace {

std::string Count(uint32_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string UnreadableMetadataText(const UnreadableMetadata& u)
{
    // Guarantees at least one non-zero count below, so the sentence never starts at " could not be
    // read".
    if (!u.Any())
        return "";
    std::string parts;
    if (u.DirectorySectors != 0)
        parts = Count(u.DirectorySectors, "directory sector", "directory sectors");
    if (u.MftRecords != 0) {
        // Joins only after a directory part: counts 0 and 2 give "2 MFT records could not be
        // read...".
        if (!parts.empty())
            parts += " and ";
        parts += Count(u.MftRecords, "MFT record", "MFT records");
    }
    return parts + " could not be read: the listing may be incomplete";
}

std::string MetadataFallbackText(const UnreadableMetadata& u)
{
    return u.MftRecord0FromMirror ? "$MFT record 0 could not be read; its copy in $MFTMirr was used" : "";
}

} // namespace vesker
