// ISO 8601 times of the listings as the seconds a body file gives mactime.
#include <gtest/gtest.h>

#include "cli/timeline.h"

namespace vesker {
namespace {

struct IsoCase {
    const char* iso;
    int64_t seconds;
};

TEST(CliTimeline, IsoTimesToSecondsSince1970)
{
    const IsoCase cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"2021-03-01T12:17:42Z", 1614601062},
        {"2021-03-01T12:17:42.1234567Z", 1614601062},
        {"2021-03-01T12:17:42", 1614601062},       // FAT without a zone: taken as UTC
        {"2021-03-01T13:17:42+01:00", 1614601062}, // the zone --fat-timezone gave
        {"2021-03-01T06:47:42-05:30", 1614601062},
        {"2000-02-29T23:59:59Z", 951868799},
        {"1601-01-01T00:00:00Z", -11644473600}, // NTFS's first day
        {"", 0},
        {"yesterday", 0},
    };
    for (const IsoCase& c : cases)
        EXPECT_EQ(cli::IsoToUnix(c.iso), c.seconds) << c.iso;
}

} // namespace
} // namespace vesker
