// Entry times as the volumes hold them, and their texts. FAT stores the writer's local time with
// no zone (date and time fields, creation also in 10 ms units); NTFS stores UTC file times
// (100 ns intervals since 1601). A zero or impossible value is absent, never a made-up date.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "model/fat_entries.h"

namespace vesker {

struct CivilTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    bool HasTime = true; // false: a date alone (a snapshot keeps only the write date)
};

// The zone FAT times are taken in: unset (as stored, or the machine's zone where an instant is
// needed), or a fixed offset east of UTC.
struct FatZone {
    bool Set = false;
    int OffsetMinutes = 0;
};

// "+HH:MM", "-HH:MM", "+HHMM", "+HH", "Z" or "UTC". False for anything else.
bool ParseFatZone(const std::string& text, FatZone& zone);

// Date bits: day 0-4, month 5-8, years since 1980 9-15; time bits: seconds/2 0-4, minutes
// 5-10, hours 11-15. Absent for a zero date or a field out of range.
std::optional<CivilTime> FatCivil(uint16_t date, uint16_t time, bool hasTime, uint8_t tenMs = 0);
// UTC; absent for 0 and for a year past 9999.
std::optional<CivilTime> FileTimeCivil(uint64_t fileTime);

// The window's and the table's text: DD-MM-YYYY HH:MM:SS (DD-MM-YYYY for a date alone); "" when
// absent. NTFS times are turned into the machine's local time; FAT times are shown as stored.
std::string FatTimeText(const std::optional<CivilTime>& t);
std::string FileTimeText(uint64_t fileTime);

// ISO 8601: FAT without zone (or with the chosen offset; a date alone as YYYY-MM-DD), NTFS in
// UTC with "Z"; "" when absent.
std::string FatTimeIso(const std::optional<CivilTime>& t, const FatZone& zone);
std::string FileTimeIso(uint64_t fileTime);

// The instant for a host file's times: FAT local time in the chosen zone, else the machine's.
std::optional<timespec> FatInstant(const std::optional<CivilTime>& t, const FatZone& zone);
std::optional<timespec> FileTimeInstant(uint64_t fileTime);

// Creation and last write of a FAT entry. Entries read from the disk carry both with their
// times; entries loaded from a snapshot carry only the write and access dates, so creation is
// absent and the last write is a date alone.
template <typename FatEntry>
std::optional<CivilTime> FatCreated(const FatEntry& e)
{
    if (!e.TimesKnown)
        return std::nullopt;
    return FatCivil(e.CreateDate, e.CreateTime, true, e.CreateTenths);
}

template <typename FatEntry>
std::optional<CivilTime> FatModified(const FatEntry& e)
{
    return FatCivil(e.WriteDate, e.WriteTime, e.TimesKnown);
}

template <typename FatEntry>
std::optional<CivilTime> FatAccessed(const FatEntry& e)
{
    return FatCivil(e.AccessDate, 0, false);
}

} // namespace vesker
