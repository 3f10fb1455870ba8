// Timelines of a volume: a body file in the layout The Sleuth Kit's mactime reads
// (MD5|name|inode|mode|UID|GID|size|atime|mtime|ctime|crtime, times in seconds since 1970 UTC,
// 0 when unknown) and a CSV with the same fields, times as ISO 8601.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/entry_listing.h"

namespace vesker::cli {

enum class TimelineFormat { Body, Csv };

void WriteTimeline(std::FILE* out, const EngineSession& session, const EntryScope& scope, TimelineFormat format);

// Seconds since 1970 UTC of an ISO 8601 time as the listings give it ("2021-03-01T12:17:42Z",
// with a fraction or an offset, or without a zone: then taken as UTC). 0 when empty or unreadable.
int64_t IsoToUnix(const std::string& iso);

} // namespace vesker::cli
