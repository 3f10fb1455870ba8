/*
 * Writes the volume's entries, folders as well as files, as one timeline line each, either in body
 * layout or as CSV. ForEachEntry supplies the entries, the scope drops those outside it, and names
 * are cleaned before they go into a line. Body times pass through IsoToUnix, which rests on the
 * day count of DaysFromCivil; CSV keeps the ISO text as it came.
 */
#include "cli/timeline.h"

#include <cstdio>
#include <ctime>

namespace vesker::cli {

namespace {

// Days from 1970-01-01 of a civil date (Howard Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is made to start in March, so a leap day falls at its end. For 2021-03-01, era is
    // 5, yoe 21 and doy 0, so doe is 7670 and the result 730485 + 7670 - 719468 = 18687.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = m > 2 ? m - 3 : m + 9; // months from March
    const unsigned doy = (153 * mp + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A name as one field of a line: no line breaks nor separators from a damaged disk.
std::string Field(const std::string& s, char separator)
{
    std::string out = s;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == separator)
            c = '?';
    return out;
}

std::string CsvField(const std::string& s)
{
    // The '\0' separator adds nothing to the control bytes Field already replaces, so commas
    // survive inside the quotes.
    std::string out = "\"";
    for (const char c : Field(s, '\0'))
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

int64_t IsoToUnix(const std::string& iso)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n stores how many characters were read and is not counted in the 6. A date without a time
    // falls short and gives 0.
    if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d:%d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6)
        return 0;
    int64_t t = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
    size_t at = static_cast<size_t>(used);
    // Skips the fraction, leaving at on the zone mark if there is one.
    if (at < iso.size() && iso[at] == '.')
        while (++at < iso.size() && iso[at] >= '0' && iso[at] <= '9') {}
    // Local time minus its offset is UTC: 12:17:42+02:00 becomes 10:17:42. An offset without a
    // colon is not applied.
    if (at < iso.size() && (iso[at] == '+' || iso[at] == '-')) {
        int oh = 0, om = 0;
        if (std::sscanf(iso.c_str() + at + 1, "%d:%d", &oh, &om) == 2)
            t -= (iso[at] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    }
    return t;
}

void WriteTimeline(std::FILE* out, const EngineSession& session, const EntryScope& scope, TimelineFormat format)
{
    if (format == TimelineFormat::Csv)
        std::fputs("md5,name,id,mode,uid,gid,size,accessed,modified,changed,created,deleted\n", out);
    ForEachEntry(session, [&](const VolumeEntry& e) {
        if (!scope.Contains(e.path))
            return;
        // The modes are fixed texts that tell folder from file, not rights read from the volume.
        const char* mode = e.folder ? "d/drwxrwxrwx" : "r/rrwxrwxrwx";
        if (format == TimelineFormat::Body) {
            const std::string name = "/" + Field(e.path, '|') + (e.deleted ? " (deleted)" : "");
            std::fprintf(out, "0|%s|%llu|%s|0|0|%llu|0|%lld|0|%lld\n", name.c_str(),
                         static_cast<unsigned long long>(e.id), mode, static_cast<unsigned long long>(e.size),
                         static_cast<long long>(IsoToUnix(e.modifiedIso)),
                         static_cast<long long>(IsoToUnix(e.createdIso)));
        } else {
            // The empty cells are the accessed and changed times, which body lines give as 0.
            std::fprintf(out, "0,%s,%llu,%s,0,0,%llu,,%s,,%s,%s\n", CsvField("/" + e.path).c_str(),
                         static_cast<unsigned long long>(e.id), mode, static_cast<unsigned long long>(e.size),
                         e.modifiedIso.c_str(), e.createdIso.c_str(), e.deleted ? "true" : "false");
        }
    });
}

} // namespace vesker::cli
