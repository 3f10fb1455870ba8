// Entry times on volumes made by the real tools (make_dates.sh): FAT creation and last write,
// NTFS $STANDARD_INFORMATION times, under the right column, in JSON and on recovered files.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "recovery/temp_folder.h"
#include "support/cli_run.h"
#include "support/fixtures.h"
#include "support/zone_scope.h"

namespace vesker {
namespace {

using test::RunCli;

// The times stay text because the JSON test compares them letter for letter; UtcSeconds and Shown
// turn them into the other forms. An accessedDate of "-" means that no access date is expected.
struct DatedFile {
    std::string path, created, modified, accessedDate;
};

// Finds the manifest from the image's name by dropping its last four characters: "dates_fat16.img"
// gives "dates_fat16.manifest". Failures are reported with EXPECT, because ASSERT cannot be used
// in a function that returns a value.
std::vector<DatedFile> ReadDates(const std::string& image)
{
    const std::string name = image.substr(0, image.size() - 4) + ".manifest";
    std::ifstream in(test::FixturePath(name));
    EXPECT_TRUE(in.good()) << "missing fixture " << name;
    std::vector<DatedFile> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string kind;
        DatedFile f;
        // The columns are split at tabs, so a path may contain spaces, and they must be read in
        // this order. A row with fewer columns leaves the later fields empty.
        std::getline(row, kind, '\t');
        std::getline(row, f.path, '\t');
        std::getline(row, f.created, '\t');
        std::getline(row, f.modified, '\t');
        std::getline(row, f.accessedDate, '\t');
        if (kind == "file")
            out.push_back(f);
    }
    // The tests loop over this list; an empty one would let them pass with nothing compared.
    EXPECT_FALSE(out.empty()) << name;
    return out;
}

using test::ZoneScope;

// Indexes the listing for lookup by path. If two entries have the same path, the later one
// replaces the earlier.
std::map<std::string, nlohmann::json> ByPath(const nlohmann::json& doc)
{
    std::map<std::string, nlohmann::json> out;
    for (const auto& e : doc["entries"])
        out[e["path"].get<std::string>()] = e;
    return out;
}

// "2023-01-15T08:45:30" (optionally ending in Z) -> seconds since 1970 read as UTC.
time_t UtcSeconds(const std::string& iso)
{
    // Zeroed first, since get_time sets only the fields its format names. The format stops at the
    // seconds, so a trailing Z is left unread and does no harm.
    std::tm t {};
    std::istringstream in(iso);
    in >> std::get_time(&t, "%Y-%m-%dT%H:%M:%S");
    EXPECT_FALSE(in.fail()) << iso;
    // timegm takes the fields as UTC whatever the machine's zone, so a zone set by a test does not
    // shift the expected value.
    return ::timegm(&t);
}

// "2023-01-15T08:45:30" -> "15-01-2023 08:45:30", the window's and the table's form.
std::string Shown(const std::string& iso)
{
    // Cut by position: day at 8, month at 5, year at 0, time at 11. Only 8 characters of the time
    // are taken, so a trailing Z falls away.
    return iso.substr(8, 2) + "-" + iso.substr(5, 2) + "-" + iso.substr(0, 4) + " " + iso.substr(11, 8);
}

// Each image needs a manifest of the same name beside it, which ReadDates opens.
const char* const kImages[] = {"dates_fat16.img", "dates_ntfs.img"};

TEST(CliDates, JsonGivesCreationAndModificationInIso)
{
    for (const char* image : kImages) {
        SCOPED_TRACE(image);
        test::ImageGuard guard(test::FixturePath(image));
        const auto r = RunCli("--json scan " + guard.path() + " --partition 1");
        ASSERT_EQ(r.status, 0) << r.out;
        const auto entries = ByPath(nlohmann::json::parse(r.out));
        for (const DatedFile& f : ReadDates(image)) {
            SCOPED_TRACE(f.path);
            auto it = entries.find(f.path);
            // Stops at a file that is not listed, since the iterator is dereferenced right below.
            ASSERT_NE(it, entries.end());
            EXPECT_EQ(it->second["created"], f.created);
            EXPECT_EQ(it->second["modified"], f.modified);
        }
    }
}

TEST(CliDates, FatTimezoneOptionAddsTheOffsetToFatTimesOnly)
{
    test::ImageGuard fat(test::FixturePath("dates_fat16.img"));
    auto r = RunCli("--json --fat-timezone +01:00 scan " + fat.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    auto entries = ByPath(nlohmann::json::parse(r.out));
    // The expected text carries the chosen zone as a suffix, in the creation and the modification
    // field alike.
    EXPECT_EQ(entries["OLD.TXT"]["created"], "2004-01-01T14:00:00+01:00");
    EXPECT_EQ(entries["NEW.TXT"]["modified"], "2023-01-15T08:45:30+01:00");

    test::ImageGuard ntfs(test::FixturePath("dates_ntfs.img"));
    r = RunCli("--json --fat-timezone=-05:30 scan " + ntfs.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    entries = ByPath(nlohmann::json::parse(r.out));
    // The NTFS time keeps its Z and its hour although the run was given -05:30.
    EXPECT_EQ(entries["report.txt"]["modified"], "2023-01-15T08:45:00Z");

    // A zone name, an offset out of range, and a number without sign or minutes: each must end
    // with status 2, as a wrong option, rather than scan with some other zone.
    for (const char* bad : {"Europe/Paris", "+25:00", "1"})
        EXPECT_EQ(RunCli(std::string("--fat-timezone ") + bad + " scan " + fat.path() + " --partition 1").status, 2)
            << bad;
}

TEST(CliDates, TableShowsCreatedThenModifiedInLocalTime)
{
    // Set before both runs, so that the two images show the difference: the same zone leaves the
    // FAT times alone and moves the NTFS ones by nine hours.
    ZoneScope zone("Asia/Tokyo"); // +09:00 all year
    test::ImageGuard fat(test::FixturePath("dates_fat16.img"));
    // Searching for both times joined by two spaces checks the column order too: creation and
    // modification swapped would not match.
    auto r = RunCli("scan " + fat.path() + " --partition 1");
    ASSERT_EQ(r.status, 0);
    // FAT times have no zone: shown as stored.
    for (const DatedFile& f : ReadDates("dates_fat16.img"))
        EXPECT_NE(r.out.find(Shown(f.created) + "  " + Shown(f.modified)), std::string::npos) << f.path << r.out;

    test::ImageGuard ntfs(test::FixturePath("dates_ntfs.img"));
    r = RunCli("scan " + ntfs.path() + " --partition 1");
    // 08:45:00Z, the time the JSON gives for report.txt, is 17:45:00 at +09:00.
    ASSERT_EQ(r.status, 0);
    // NTFS times are UTC: shown in the machine's zone.
    EXPECT_NE(r.out.find("01-03-2020 19:00:00  15-01-2023 17:45:00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("05-05-2010 14:05:05  11-11-2011 20:11:11"), std::string::npos) << r.out;
}

TEST(CliDates, RecoveredFilesGetTheVolumesTimes)
{
    // The zone option is either empty or ends in a space, because it is put directly before the
    // command word.
    struct Case {
        const char* image;
        const char* zoneOption;
        // A stored 08:45:30 at +01:00 is the instant 07:45:30 UTC, so 3600 seconds are taken off.
        long offsetSeconds; // the instant is the stored time minus this
    } cases[] = {{"dates_ntfs.img", "", 0}, {"dates_fat16.img", "", 0}, {"dates_fat16.img", "--fat-timezone +01:00 ", 3600}};
    ZoneScope zone("UTC"); // the machine's zone for FAT times when none is chosen
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.zoneOption);
        test::ImageGuard guard(test::FixturePath(c.image));
        test::TempFolder dir;
        const auto r = RunCli(std::string(c.zoneOption) + "recover " + guard.path() + " --partition 1 --to " +
                              dir.path() + " --all");
        ASSERT_EQ(r.status, 0) << r.out;
        for (const DatedFile& f : ReadDates(c.image)) {
            SCOPED_TRACE(f.path);
            struct stat st {};
            // stat reads the times without opening the file, so the check does not itself change
            // the access time.
            ASSERT_EQ(::stat((dir / f.path).c_str(), &st), 0);
            EXPECT_EQ(st.st_mtim.tv_sec, UtcSeconds(f.modified) - c.offsetSeconds);
            // An access date has no time of day, so midnight is expected, moved by the same offset
            // as the modification time. Without a date the access time must equal the modification
            // time.
            if (f.accessedDate != "-")
                EXPECT_EQ(st.st_atim.tv_sec, UtcSeconds(f.accessedDate + "T00:00:00") - c.offsetSeconds);
            else
                EXPECT_EQ(st.st_atim.tv_sec, st.st_mtim.tv_sec);
        }
    }
}

TEST(CliDates, SnapshotKeepsWhatItsFormatHolds)
{
    test::ImageGuard guard(test::FixturePath("dates_fat16.img"));
    test::TempFolder dir;
    const std::string snap = dir / "dates.QSVX";
    ASSERT_EQ(RunCli("scan " + guard.path() + " --partition 1 --save-snapshot " + snap).status, 0);
    const auto r = RunCli("--json scan " + guard.path() + " --snapshot " + snap);
    ASSERT_EQ(r.status, 0) << r.out;
    auto entries = ByPath(nlohmann::json::parse(r.out));
    // The format has no creation time and no time of day: creation is absent, the last write a date.
    EXPECT_TRUE(entries["NEW.TXT"]["created"].is_null());
    // This line also proves that the entry is there: looking up a missing path with [] would make
    // an empty value, whose creation time is null as well.
    EXPECT_EQ(entries["NEW.TXT"]["modified"], "2023-01-15");
    const auto table = RunCli("scan " + guard.path() + " --snapshot " + snap);
    EXPECT_NE(table.out.find("15-01-2023 "), std::string::npos) << table.out;
}

} // namespace
} // namespace vesker
