// FAT and NTFS times as the volumes hold them: their ranges, texts and instants.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "model/entry_times.h"
#include "support/zone_scope.h"

namespace vesker {
namespace {

// Turns Unix seconds into NTFS time, which counts units of 100 ns from 1601. The constant is the
// number of seconds from 1601 to 1970, so FileTime(0) is 116444736000000000. Seconds before 1601
// would wrap round in the unsigned result.
constexpr uint64_t FileTime(int64_t unix)
{
    return static_cast<uint64_t>(unix + 11644473600) * 10000000ull;
}

// Packs a FAT date: years since 1980 from bit 9, the month from bit 5, the day in the low five
// bits. 2004-01-01 gives 24 * 512 + 32 + 1 = 12321. Nothing is checked, which lets the tests build
// month 13 or day 0.
uint16_t Date(int y, int m, int d)
{
    return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}

// Packs a FAT time, with seconds stored in steps of two, so an odd second is lost: 57 is stored as
// 28 and reads back as 56. Hour 24 and minute 60 still fit their bits and serve as invalid input.
uint16_t Time(int h, int m, int s)
{
    return static_cast<uint16_t>((h << 11) | (m << 5) | (s / 2));
}

using test::ZoneScope;

TEST(FatCivil, TextsAndAbsentValues)
{
    // tenMs counts hundredths from 0 to 199 and restores the lost second: 56 s with 100 gives 57,
    // and 58 s with 199 gives 59.99, shown as 59. An invalid part makes the whole value absent,
    // not just that part.
    struct Case {
        uint16_t date, time;
        bool hasTime;
        uint8_t tenMs;
        const char* text; // "" = absent
        const char* iso;
    } cases[] = {
        {Date(2004, 1, 1), Time(14, 0, 0), true, 0, "01-01-2004 14:00:00", "2004-01-01T14:00:00"},
        {Date(2023, 1, 15), Time(8, 45, 30), true, 0, "15-01-2023 08:45:30", "2023-01-15T08:45:30"},
        {Date(2019, 6, 30), Time(12, 34, 56), true, 100, "30-06-2019 12:34:57", "2019-06-30T12:34:57"},
        {Date(2024, 2, 29), Time(23, 59, 58), true, 199, "29-02-2024 23:59:59", "2024-02-29T23:59:59"},
        {Date(2004, 1, 1), 0, false, 0, "01-01-2004", "2004-01-01"},          // a date alone
        {0, Time(1, 2, 4), true, 0, "", ""},                                  // no date written
        {Date(2023, 2, 29), 0, true, 0, "", ""},                              // not a leap year
        {Date(2004, 13, 1), 0, true, 0, "", ""},                              // month 13
        {Date(2004, 0, 1), 0, true, 0, "", ""},                               // month 0
        {Date(2004, 1, 0), 0, true, 0, "", ""},                               // day 0
        {Date(2004, 1, 1), Time(24, 0, 0), true, 0, "", ""},                  // hour 24
        {Date(2004, 1, 1), Time(1, 60, 0), true, 0, "", ""},                  // minute 60
        {Date(2004, 1, 1), Time(1, 0, 0), true, 200, "", ""},                 // 10 ms field past 199
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto t = FatCivil(c.date, c.time, c.hasTime, c.tenMs);
        EXPECT_EQ(FatTimeText(t), c.text);
        // A default FatZone is not set, so the ISO text carries no offset.
        EXPECT_EQ(FatTimeIso(t, FatZone {}), c.iso);
    }
}

TEST(FatZone, ParsedOffsets)
{
    // The sign covers hours and minutes alike: -05:30 is -(5 * 60 + 30) = -330. For refused texts
    // the minutes column is a filler and is not compared.
    struct Case {
        const char* text;
        bool ok;
        int minutes;
    } cases[] = {{"+01:00", true, 60}, {"-05:30", true, -330}, {"+0930", true, 570}, {"+02", true, 120},
                 {"UTC", true, 0},     {"Z", true, 0},         {"01:00", false, 0},  {"+1:00", false, 0},
                 {"+15:00", false, 0}, {"+01:60", false, 0},   {"+01:00x", false, 0}, {"Europe/Paris", false, 0},
                 {"", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FatZone z;
        EXPECT_EQ(ParseFatZone(c.text, z), c.ok);
        if (c.ok) {
            EXPECT_TRUE(z.Set);
            EXPECT_EQ(z.OffsetMinutes, c.minutes);
        }
    }
    FatZone plus;
    ASSERT_TRUE(ParseFatZone("+01:00", plus));
    FatZone minus;
    ASSERT_TRUE(ParseFatZone("-05:30", minus));
    const auto t = FatCivil(Date(2004, 1, 1), Time(14, 0, 0), true);
    // The offset is appended and the clock time stays as stored; the zone says how to read the
    // time and does not convert it.
    EXPECT_EQ(FatTimeIso(t, plus), "2004-01-01T14:00:00+01:00");
    EXPECT_EQ(FatTimeIso(t, minus), "2004-01-01T14:00:00-05:30");
}

TEST(FatInstant, ChosenZoneOrTheMachines)
{
    const auto t = FatCivil(Date(2004, 1, 1), Time(14, 0, 0), true);
    FatZone plus;
    ASSERT_TRUE(ParseFatZone("+01:00", plus));
    // 14:00 at +01:00 is 13:00 UTC, so the offset is subtracted. 1072965600 is 14:00 UTC on that
    // day.
    EXPECT_EQ(FatInstant(t, plus)->tv_sec, 1072965600 - 3600);
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(FatInstant(t, FatZone {})->tv_sec, 1072965600);
    }
    {
        ZoneScope zone("Asia/Tokyo"); // +09:00, no summer time
        // With no zone chosen the machine's applies: 14:00 in Tokyo is 05:00 UTC, nine hours
        // earlier.
        EXPECT_EQ(FatInstant(t, FatZone {})->tv_sec, 1072965600 - 9 * 3600);
    }
    // An absent time stays absent even when a zone is given.
    EXPECT_FALSE(FatInstant(std::nullopt, plus));
}

TEST(FileTime, UtcIsoLocalTextAndInstant)
{
    // The added 1234567 units are a fraction of a second. The texts drop it, while the instant
    // keeps it as 123456700 ns.
    const uint64_t ft = FileTime(1673772300) + 1234567; // 2023-01-15 08:45:00.1234567 UTC
    EXPECT_EQ(FileTimeIso(ft), "2023-01-15T08:45:00Z");
    {
        ZoneScope zone("UTC");
        EXPECT_EQ(FileTimeText(ft), "15-01-2023 08:45:00");
        // The smallest time that counts as written, since 0 means absent; the fraction is cut off.
        EXPECT_EQ(FileTimeText(1), "01-01-1601 00:00:00");
        // The last second of the year 9999 is still shown; one second more is among the absent
        // values below.
        EXPECT_EQ(FileTimeText(FileTime(253402300799)), "31-12-9999 23:59:59");
    }
    {
        ZoneScope zone("Asia/Tokyo");
        // The text follows the local zone, here nine hours ahead, whereas the ISO form is in UTC
        // and ends in Z.
        EXPECT_EQ(FileTimeText(ft), "15-01-2023 17:45:00");
    }
    const auto instant = FileTimeInstant(ft);
    ASSERT_TRUE(instant);
    EXPECT_EQ(instant->tv_sec, 1673772300);
    EXPECT_EQ(instant->tv_nsec, 123456700);
    // 2000 is a leap year although it is a century year, because it divides by 400.
    EXPECT_EQ(FileTimeIso(FileTime(951868799)), "2000-02-29T23:59:59Z");
    EXPECT_EQ(FileTimeIso(1), "1601-01-01T00:00:00Z");
    // Absent: nothing written, or past the year 9999.
    for (uint64_t absent : {uint64_t {0}, FileTime(253402300800), ~uint64_t {0}}) {
        EXPECT_EQ(FileTimeIso(absent), "");
        EXPECT_EQ(FileTimeText(absent), "");
        EXPECT_FALSE(FileTimeInstant(absent));
    }
}

TEST(FatEntryTimes, SnapshotEntriesKeepOnlyTheirDates)
{
    FatFileEntry read;
    read.CreateDate = Date(2019, 6, 30);
    read.CreateTime = Time(12, 34, 56);
    read.WriteDate = Date(2023, 1, 15);
    read.WriteTime = Time(8, 45, 30);
    read.AccessDate = Date(2023, 2, 1);
    read.TimesKnown = true;
    EXPECT_EQ(FatTimeText(FatCreated(read)), "30-06-2019 12:34:56");
    EXPECT_EQ(FatTimeText(FatModified(read)), "15-01-2023 08:45:30");
    // The access field has a date and no time, so no clock is shown even though TimesKnown is
    // true.
    EXPECT_EQ(FatTimeText(FatAccessed(read)), "01-02-2023");
    FatFileEntry loaded = read;
    // The raw fields still hold their values; the flag alone makes the creation time absent and
    // reduces the modification time to its date.
    loaded.TimesKnown = false; // what a snapshot gives back
    EXPECT_FALSE(FatCreated(loaded));
    EXPECT_EQ(FatTimeText(FatModified(loaded)), "15-01-2023");
}

} // namespace
} // namespace vesker
