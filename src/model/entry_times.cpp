/*
 * Turns FAT date and time fields and NTFS file times into calendar fields, display text, ISO text
 * and timespec instants. Both kinds meet in CivilTime: FatCivil unpacks and checks the FAT bits,
 * FileTimeCivil checks the range of a tick count and converts it through Unix seconds. File times
 * count in UTC and are shown in the machine's zone, while FAT times carry no zone and are shown as
 * stored. A FatZone matters only for FAT's ISO text and instants. A value that is unset or out of
 * range gives nullopt or empty text.
 */
#include "model/entry_times.h"

#include <cstdio>

namespace vesker {
namespace {

constexpr int64_t kFileTimeToUnixSeconds = 11644473600; // 1601-01-01 to 1970-01-01
// One tick is 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10000000;

// The month must be 1 to 12, since it indexes the table directly.
int DaysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    y -= m <= 2;
    // Division cuts towards zero; the shift by 399 makes it round down for negative years, which
    // keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // With March as month 0, (153 * m + 2) / 5 gives the days before a month: 0 for March, 31 for
    // April, 61 for May.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

CivilTime CivilFromUnix(int64_t seconds)
{
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Before 1970 the remainder is negative: second -1 becomes day -1 with 86,399 seconds left,
    // which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The era's last day, 146,096, becomes 146096
    // - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilTime t;
    t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2 ? 1 : 0));
    t.Hour = static_cast<int>(rest / 3600);
    t.Minute = static_cast<int>(rest / 60 % 60);
    t.Second = static_cast<int>(rest % 60);
    return t;
}

int64_t UnixFromCivil(const CivilTime& t)
{
    return DaysFromCivil(t.Year, static_cast<unsigned>(t.Month), static_cast<unsigned>(t.Day)) * 86400 +
           t.Hour * 3600 + t.Minute * 60 + t.Second;
}

std::optional<int64_t> FileTimeUnix(uint64_t fileTime, long* nanos)
{
    // Called for its range check alone, so that every file time function refuses the same values.
    const std::optional<CivilTime> c = FileTimeCivil(fileTime);
    if (!c)
        return std::nullopt;
    // The remainder is taken from the tick count itself, so it is never negative, even when the
    // seconds before 1970 are.
    if (nanos)
        *nanos = static_cast<long>(fileTime % kTicksPerSecond) * 100;
    return static_cast<int64_t>(fileTime / kTicksPerSecond) - kFileTimeToUnixSeconds;
}

// Writes v as exactly width digits; false when it does not fit.
bool PutDigits(char*& out, int v, int width)
{
    int limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    // Checked before anything is written, so out does not move on failure. For width 2 the limit
    // is 100.
    if (v < 0 || v >= limit)
        return false;
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out += width;
    return true;
}

std::string Text(const CivilTime& t)
{
    // Written digit by digit: a list of a folder of many thousands of entries shows two of these
    // per row, where the formatted print was the row's largest cost.
    char fast[20];
    char* p = fast;
    // The separators are written inside the condition; a nonzero character counts as true, so only
    // PutDigits can end the chain. The longest text takes 19 of the 20 bytes and needs no
    // terminator.
    bool fits = PutDigits(p, t.Day, 2) && (*p++ = '-') && PutDigits(p, t.Month, 2) && (*p++ = '-') &&
        PutDigits(p, t.Year, 4);
    if (fits && t.HasTime)
        fits = (*p++ = ' ') && PutDigits(p, t.Hour, 2) && (*p++ = ':') && PutDigits(p, t.Minute, 2) &&
            (*p++ = ':') && PutDigits(p, t.Second, 2);
    if (fits)
        return std::string(fast, p);
    // Reached when a field is too wide, as when the local zone carries the end of 9999 into the
    // year 10000.
    char buf[48];
    if (t.HasTime)
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d %02d:%02d:%02d", t.Day, t.Month, t.Year, t.Hour, t.Minute,
                      t.Second);
    else
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.Day, t.Month, t.Year);
    return buf;
}

std::string Iso(const CivilTime& t)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                  t.Second);
    return buf;
}

} // namespace

// Takes Z, UTC, or a sign with two hour digits and optional minutes, with or without a colon.
// "-03:30" gives -210 minutes. The zone is written only on success.
bool ParseFatZone(const std::string& text, FatZone& zone)
{
    if (text == "Z" || text == "UTC") {
        zone = {true, 0};
        return true;
    }
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-'))
        return false;
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    if (!digit(1) || !digit(2))
        return false;
    int hours = (text[1] - '0') * 10 + (text[2] - '0');
    int minutes = 0;
    size_t at = 3;
    if (at < text.size() && text[at] == ':')
        ++at;
    if (at < text.size()) {
        if (!digit(at) || !digit(at + 1) || at + 2 != text.size())
            return false;
        minutes = (text[at] - '0') * 10 + (text[at + 1] - '0');
    } else if (at != text.size()) {
        return false;
    }
    if (hours > 14 || minutes > 59)
        return false;
    zone.Set = true;
    zone.OffsetMinutes = (text[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

std::optional<CivilTime> FatCivil(uint16_t date, uint16_t time, bool hasTime, uint8_t tenMs)
{
    // A date field of 0 means that no date was stored.
    if (date == 0)
        return std::nullopt;
    CivilTime t;
    // Day in the low 5 bits, month in the next 4, years since 1980 in the top 7: 0x5921 is
    // 2024-09-01.
    t.Day = date & 0x1F;
    t.Month = (date >> 5) & 0x0F;
    t.Year = (date >> 9) + 1980;
    // The month is tested first, so DaysInMonth never sees one outside its table.
    if (t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month))
        return std::nullopt;
    t.HasTime = hasTime;
    if (hasTime) {
        t.Hour = time >> 11;
        t.Minute = (time >> 5) & 0x3F;
        t.Second = (time & 0x1F) * 2;
        // The 5 bits of seconds can hold 30 and 31, which double to 60 and 62 and are refused. As
        // this runs before the odd second is added, the sum is at most 59.
        if (t.Hour > 23 || t.Minute > 59 || t.Second > 59 || tenMs > 199)
            return std::nullopt;
        t.Second += tenMs / 100; // creation keeps the odd second in its 10 ms field
    }
    return t;
}

std::optional<CivilTime> FileTimeCivil(uint64_t fileTime)
{
    // 10000-01-01 in file time: past it no calendar text fits the formats.
    constexpr uint64_t kYear10000 = (253402300800ull + 11644473600ull) * 10000000ull;
    if (fileTime == 0 || fileTime >= kYear10000)
        return std::nullopt;
    return CivilFromUnix(static_cast<int64_t>(fileTime / kTicksPerSecond) - kFileTimeToUnixSeconds);
}

std::string FatTimeText(const std::optional<CivilTime>& t)
{
    return t ? Text(*t) : std::string();
}

std::string FileTimeText(uint64_t fileTime)
{
    const std::optional<int64_t> unix = FileTimeUnix(fileTime, nullptr);
    if (!unix)
        return {};
    const time_t seconds = static_cast<time_t>(*unix);
    std::tm local {};
    // Without a local time the text falls back to UTC; FileTimeCivil has a value here, because
    // FileTimeUnix already went through it.
    if (localtime_r(&seconds, &local) == nullptr)
        return Text(*FileTimeCivil(fileTime));
    CivilTime t;
    t.Year = local.tm_year + 1900;
    t.Month = local.tm_mon + 1;
    t.Day = local.tm_mday;
    t.Hour = local.tm_hour;
    t.Minute = local.tm_min;
    t.Second = local.tm_sec;
    return Text(t);
}

std::string FatTimeIso(const std::optional<CivilTime>& t, const FatZone& zone)
{
    if (!t)
        return {};
    if (!t->HasTime) {
        // A date alone (ISO's calendar date): no time of day to put a zone on.
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t->Year, t->Month, t->Day);
        return buf;
    }
    std::string out = Iso(*t);
    if (zone.Set) {
        // The sign is printed apart from the size, as -210 / 60 and -210 % 60 would both be
        // negative; this way it becomes "-03:30".
        const int m = zone.OffsetMinutes < 0 ? -zone.OffsetMinutes : zone.OffsetMinutes;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", zone.OffsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
        out += buf;
    }
    return out;
}

std::string FileTimeIso(uint64_t fileTime)
{
    const std::optional<CivilTime> t = FileTimeCivil(fileTime);
    // File times count in UTC, hence the Z; the fraction of a second is dropped.
    return t ? Iso(*t) + "Z" : std::string();
}

std::optional<timespec> FatInstant(const std::optional<CivilTime>& t, const FatZone& zone)
{
    if (!t)
        return std::nullopt;
    timespec ts {};
    if (zone.Set) {
        // The offset is how far local time is ahead of UTC, so it is subtracted: 12:00 at +120
        // minutes is 10:00 UTC.
        ts.tv_sec = static_cast<time_t>(UnixFromCivil(*t) - int64_t {zone.OffsetMinutes} * 60);
        return ts;
    }
    std::tm local {};
    local.tm_year = t->Year - 1900;
    local.tm_mon = t->Month - 1;
    local.tm_mday = t->Day;
    local.tm_hour = t->Hour;
    local.tm_min = t->Minute;
    local.tm_sec = t->Second;
    local.tm_isdst = -1; // the machine's rules decide summer time
    const time_t s = std::mktime(&local);
    // -1 is mktime's error value; dates from FatCivil start in 1980, so none of them can mean that
    // second.
    if (s == static_cast<time_t>(-1))
        return std::nullopt;
    ts.tv_sec = s;
    return ts;
}

std::optional<timespec> FileTimeInstant(uint64_t fileTime)
{
    long nanos = 0;
    const std::optional<int64_t> unix = FileTimeUnix(fileTime, &nanos);
    if (!unix)
        return std::nullopt;
    timespec ts {};
    ts.tv_sec = static_cast<time_t>(*unix);
    ts.tv_nsec = nanos;
    return ts;
}

} // namespace vesker
