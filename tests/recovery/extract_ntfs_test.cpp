/*
 * Builds NTFS volumes in memory and checks what extracting one file writes, returns and reports. A
 * test makes a file record with RecordBuilder and wraps it in an NtfsImage, which fills in the
 * session and a source whose sectors can be made to fail. ExtractNtfsFile then gets a request for
 * that record, and the output is compared with bytes cut from the image or with the pattern stored
 * in the record. Header patches have to be made before String() hands out the record, and sectors
 * have to be failed before the extraction runs.
 */
#include "recovery/extract_ntfs.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "app/scan_session.h"
#include "app/surface_questions.h"
#include "ntfs/record_builder.h"
#include "saving_recorder.h"
#include "support/fault_source.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "temp_folder.h"

namespace vesker {
namespace {

// A record is 1024 bytes, so it takes this sector and the next. The cluster runs used by the tests
// stay clear of both.
constexpr uint32_t kRecordSector = 0x1080;

// A volume of numbered sectors (cluster = sector, base 0) with one file record at kRecordSector.
struct NtfsImage {
    ScanSession session;
    test::RecordingSurface surface;
    // Borrowed: session.DriveHandle owns the object. It lets a test fail sectors or look at the
    // reads after the session has taken the source over.
    test::FaultSource* source = nullptr;
    // What Sectors() cuts the expected bytes from. Failing a sector does not change it, so a test
    // that expects zeros has to put them into its own copy.
    std::string image;

    // placed: bytes put at a sector before the volume is opened.
    explicit NtfsImage(const std::string& record, uint32_t sectors = 0x1100,
                       const std::vector<std::pair<uint32_t, std::string>>& placed = {})
    {
        image.assign(static_cast<size_t>(sectors) * 512, '\0');
        // Each sector holds 128 copies of its own number, so a cluster read from the wrong place
        // cannot compare equal to the right one.
        for (uint32_t s = 0; s < sectors; ++s)
            for (uint32_t k = 0; k < 512; k += 4)
                std::memcpy(&image[static_cast<size_t>(s) * 512 + k], &s, 4);
        // The length replaced equals the length put in, so nothing behind it shifts. The placed
        // bytes go in afterwards and win where they overlap the record.
        image.replace(static_cast<size_t>(kRecordSector) * 512, record.size(), record);
        for (const auto& [sector, bytes] : placed)
            image.replace(static_cast<size_t>(sector) * 512, bytes.size(), bytes);
        auto src = std::make_unique<test::FaultSource>(image);
        // Taken before the move below, which leaves src empty.
        source = src.get();
        session.DriveHandle = std::move(src);
        session.Volume.FsType = 300;
        // One sector a cluster and base 0 make the cluster numbers in a run list equal to sector
        // numbers: a run at 0x1000 is compared with Sectors(0x1000, n).
        session.Volume.SectorsPerCluster = 1;
        session.Volume.ClusterBase = 0;
    }
    std::string Sectors(uint32_t first, uint32_t count) const
    {
        return image.substr(static_cast<size_t>(first) * 512, static_cast<size_t>(count) * 512);
    }
    // The size is the length the caller claims for the file. It is passed apart from the record so
    // that the two can disagree, as when 848 bytes are asked of a record that holds 847.
    FileExtractRequest Request(const std::string& folder, uint64_t size) const
    {
        FileExtractRequest r;
        r.DestinationFolder = folder;
        r.FileName = "file.bin";
        r.RecordSector = kRecordSector;
        r.NtfsSize = size;
        return r;
    }
};

// A record whose unnamed data attribute begins at 0x98: a 0x60-byte attribute sits before it.
std::string ResidentAt98(const std::vector<uint8_t>& value)
{
    test::RecordBuilder b;
    // A 0x18-byte header and a 0x48-byte value make 0x60, so from 0x38 the next attribute begins
    // at 0x98. The check below reports a builder that lays this out differently, since the
    // 847-byte limit depends on it.
    b.Resident(0x10, std::vector<uint8_t>(0x48, 0x11));
    EXPECT_EQ(b.NextAttribute(), 0x98u);
    b.Resident(0x80, value);
    // The end marker needs 8 bytes. An 847-byte value runs from byte 176 (0x98 + 0x18) through
    // 1022, which leaves no room, so that record ends without a marker.
    if (b.NextAttribute() + 8 <= 1024)
        b.End();
    return b.Protect().String();
}

// Letters A to W, repeated. The period of 23 does not divide 512, so data displaced by a sector
// shows: byte 512 is G, not A.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>('A' + i % 23);
    return v;
}

TEST(ExtractNtfsFile, ResidentDataUpToItsLimitAndNotOneByteMore)
{
    // The value starts at byte 176 of the 1024-byte record, so 847 bytes stop one short of the
    // record's end and 848 would reach it.
    const std::vector<uint8_t> value = Pattern(847);
    NtfsImage img(ResidentAt98(value));
    test::TempFolder dir;
    test::SavingRecorder view;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, &view, img.Request(dir.path(), 847), &report), 1);
    EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), std::string(value.begin(), value.end()))
        << "the sector tail at 1022 comes back through the fixups";
    EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
    EXPECT_EQ(view.texts[SavingText::Path].back(), dir / "file.bin") << "the NTFS writer shows the full path";
    EXPECT_EQ(img.session.Recovery.filesSaved.load(), 1u);

    // Removed so that the last check tells whether the refused request made a file of its own.
    std::filesystem::remove(dir / "file.bin");
    EXPECT_EQ(ExtractNtfsFile(img.session, questions, &view, img.Request(dir.path(), 848), &report), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "file.bin"));
}

TEST(ExtractNtfsFile, NamedStreamBeforeTheUnnamedOneIsPassedOver)
{
    test::RecordBuilder b;
    // Both attributes have type 0x80 and only the name tells them apart. Taking the wrong one
    // would show as a run of N in the output.
    b.Resident(0x80, std::vector<uint8_t>(40, 'N'), "Zone");
    b.Resident(0x80, Pattern(100));
    NtfsImage img(b.End().Protect().String());
    test::TempFolder dir;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 100)), 1);
    const std::vector<uint8_t> want = Pattern(100);
    EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), std::string(want.begin(), want.end()));
}

TEST(ExtractNtfsFile, EmptyFileAndMissingDataMakeNoFile)
{
    test::RecordBuilder b;
    b.FileName(5, 1, "x");
    NtfsImage img(b.End().Protect().String());
    test::TempFolder dir;
    SurfaceQuestions questions(img.session, img.surface);
    // Both sizes are asked of a record that has a file name but no 0x80 attribute. The result 0
    // means that nothing was written, and the folder check covers both calls, so an empty file
    // left behind would fail it too.
    EXPECT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 0)), 0);
    EXPECT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 10)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExtractNtfsFile, TwoRunsTheSecondBeforeTheFirst)
{
    test::RecordBuilder b;
    // In a run header the low digit is the size of the count field and the high digit the size of
    // the offset field. 21 04 00 10 is 4 clusters at 0x1000; 11 02 FE is 2 clusters at -2 from
    // there, 0xFFE. Reading the offset as unsigned would give 0x10FE.
    b.NonResidentData(6 * 512, {0x21, 0x04, 0x00, 0x10, 0x11, 0x02, 0xFE});
    NtfsImage img(b.End().Protect().String());
    test::TempFolder dir;
    test::SavingRecorder view;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, &view, img.Request(dir.path() + "/", 6 * 512), &report), 1);
    EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), img.Sectors(0x1000, 4) + img.Sectors(0xFFE, 2));
    EXPECT_EQ(report.BytesWritten, 6u * 512);
    EXPECT_EQ(report.OutputPath, dir / "file.bin") << "one separator between folder and name";
}

TEST(ExtractNtfsFile, UnreadableSectorsBecomeZerosAndAreCounted)
{
    test::RecordBuilder b;
    b.NonResidentData(4 * 512 - 100, {0x21, 0x04, 0x00, 0x10});
    NtfsImage img(b.End().Protect().String());
    // Third cluster of the file, so bytes 1024 to 1535. The record's own sectors stay readable.
    img.source->FailSector(0x1002);
    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 4 * 512 - 100), &report), 1);
    // The file ends 100 bytes before its last cluster does, so 412 bytes of the fourth sector
    // belong to it and the rest must not be written.
    std::string want = img.Sectors(0x1000, 4).substr(0, 4 * 512 - 100);
    std::memset(&want[2 * 512], 0, 512);
    EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), want);
    EXPECT_EQ(report.UnreadableSectors, 1u);
}

TEST(ExtractNtfsFile, CreationFailureAsksAndNoStopsTheRun)
{
    test::RecordBuilder b;
    b.NonResidentData(512, {0x11, 0x01, 0x20});
    NtfsImage img(b.End().Protect().String());
    // Queued before the call, because the question is put and answered inside it.
    img.surface.QueueAnswer(2); // No
    const std::string missing = "/nonexistent-vesker-folder";
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    // The result is 1 although no file could be created: the failure is told by the outcome in the
    // report, and the answer No by the stop flag. A caller that looks at the result alone would
    // miss both.
    EXPECT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(missing, 512), &report), 1);
    EXPECT_EQ(report.Outcome, ExtractOutcome::Failed);
    ASSERT_FALSE(img.surface.Messages().empty());
    EXPECT_EQ(img.surface.Messages().back().text,
              "Error creating file : /nonexistent-vesker-folder/file.bin.  Continue Recovery ? ");
    EXPECT_EQ(img.surface.Messages().back().kind, kMessageError);
    EXPECT_EQ(img.session.Recovery.stopRequested.load(), 1);
}

// A compressed attribute (unit 2^4 clusters; here a cluster is a sector): a unit wholly on disk,
// a compressed one, a sparse one and the last, partial unit compressed. The runs and sizes of the
// plain and resident paths are as before.
struct CompressedCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    std::string lastUnit; // what the last unit's one sector holds
    // True when the last unit cannot be expanded: its 100 bytes are then expected as zeros and one
    // damaged unit is counted.
    bool damaged;
};

class ExtractCompressed : public ::testing::TestWithParam<CompressedCase> {};

// "abc" then a reference 3 back, 9 long: 12 bytes; the zero header after it ends the unit.
const std::string kAbcChunk("\x05\xB0\x08"
                            "abc"
                            "\x06\x20\0\0",
                            10);

TEST_P(ExtractCompressed, UnitsAsTheyAreStored)
{
    const CompressedCase& c = GetParam();
    constexpr uint64_t kUnit = 16 * 512;
    // Four units, the last with 100 bytes of data: 3 * 8192 + 100 = 24676. All four are still
    // stored by whole units, 64 clusters in the run list.
    const uint64_t size = 3 * kUnit + 100;
    test::RecordBuilder b;
    // Taken before the attribute is added, because NextAttribute() then moves past it and the
    // header patches below need its start.
    const size_t attr = b.NextAttribute();
    // 16 at 0x100; 1 at 0x20 and 15 sparse; 16 sparse; 1 at 0x21 and 15 sparse.
    b.NonResidentData(
        size, {0x21, 0x10, 0x00, 0x01, 0x21, 0x01, 0x20, 0xFF, 0x01, 0x0F, 0x01, 0x10, 0x11, 0x01, 0x01, 0x01, 0x0F});
    b.Put16(attr + 0x0C, 0x0001); // compressed
    b.Put16(attr + 0x22, 4);      // 16 clusters a unit
    // The second run's offset, 20 FF, is -0xE0, and 0x100 - 0xE0 gives sector 0x20. Sparse runs do
    // not move the position, so the last offset of 1 leads to 0x21. Those two sectors hold the
    // compressed units.
    NtfsImage img(b.End().Protect().String(), 0x1100, {{0x20, kAbcChunk}, {0x21, c.lastUnit}});
    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), size), &report), 1);
    // The chunk header 0xB005 gives 5 + 3 = 8 bytes in all. In the flag byte 0x08 the fourth bit
    // is set, so three literals are followed by a reference, 0x2006: 2 + 1 back and 6 + 3 long.
    // That makes 12 bytes, and the rest of the unit is zeros.
    std::string abc = "abcabcabcabc" + std::string(kUnit - 12, '\0');
    std::string want = img.Sectors(0x100, 16) + abc + std::string(kUnit, '\0');
    // A unit that cannot be expanded still takes up its place in the file, so the length is the
    // same in every case.
    want += c.damaged ? std::string(100, '\0') : abc.substr(0, 100);
    EXPECT_TRUE(test::ReadWholeFile(dir / "file.bin") == want);
    // Damage does not change the outcome or the byte count; it is told apart by the two fields
    // checked last.
    EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
    EXPECT_EQ(report.BytesWritten, size);
    EXPECT_TRUE(report.Compressed);
    EXPECT_EQ(report.Damaged, c.damaged);
    EXPECT_EQ(report.DamagedUnits, c.damaged ? 1u : 0u);
}

// A sector of 0xFF does not expand. A sector of zeros starts with the end mark and so yields no
// data at all, which counts as damage here, because the run list says that a cluster was stored
// for the unit.
INSTANTIATE_TEST_SUITE_P(Units, ExtractCompressed,
                         ::testing::Values(CompressedCase {"whole", kAbcChunk, false},
                                           CompressedCase {"last_unit_overwritten", std::string(512, '\xFF'), true},
                                           CompressedCase {"last_unit_zeroed", std::string(512, '\0'), true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A compression unit larger than any volume uses cannot be undone here: the clusters go out as
// they lie and the file is reported damaged, not as cleanly written.
TEST(ExtractNtfsFile, CompressionUnitBeyondReachIsWrittenAsStoredAndDamaged)
{
    test::RecordBuilder b;
    const size_t attr = b.NextAttribute();
    b.NonResidentData(4 * 512, {0x21, 0x04, 0x00, 0x10});
    b.Put16(attr + 0x0C, 0x0001);
    // The field is a power of two: 12 means 4096 clusters a unit, against 16 for the value 4 used
    // above.
    b.Put16(attr + 0x22, 12);
    NtfsImage img(b.End().Protect().String());
    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 4 * 512), &report), 1);
    EXPECT_TRUE(test::ReadWholeFile(dir / "file.bin") == img.Sectors(0x1000, 4));
    EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
    EXPECT_TRUE(report.Damaged);
    // Stays false although the attribute carries the flag, since nothing was expanded. Damaged is
    // what tells the caller that the bytes are not the file's real contents.
    EXPECT_FALSE(report.Compressed);
}

// A file whose data is split over extension records named by its base record's attribute list:
// every extent in file order; an extent whose record is gone leaves zeros and a damaged file.
struct ListedCase {
    const char* name;
    // Moves the second extent from cluster 4 to cluster 6 and makes the file 8 clusters long
    // instead of 6.
    bool middleGone; // the list names a third extent, between the two, in a record that is empty
};

class ExtractListed : public ::testing::TestWithParam<ListedCase> {};

// One attribute list entry for an unnamed 0x80 attribute: the file cluster its extent starts at,
// and the record that holds it. The name length at offset 6 stays 0.
std::vector<uint8_t> ListEntry(uint64_t vcn, uint32_t record)
{
    std::vector<uint8_t> e(0x20, 0);
    e[0] = 0x80;
    e[4] = 0x20;
    e[7] = 0x1A;
    for (int k = 0; k < 8; ++k)
        e[8 + k] = static_cast<uint8_t>(vcn >> (8 * k));
    // Only the low four bytes of the record reference are set; the others, with the sequence
    // number, stay zero.
    for (int k = 0; k < 4; ++k)
        e[0x10 + k] = static_cast<uint8_t>(record >> (8 * k));
    return e;
}

// An extension record with one part of the data. The size given to the builder is the same for
// each extent, so the length of the output has to come from elsewhere: with the middle extent
// gone, 8 * 512 bytes are expected, not 6 * 512.
std::string Extent(uint64_t vcn, uint64_t allocated, const std::vector<uint8_t>& runs)
{
    test::RecordBuilder b;
    const size_t attr = b.NextAttribute();
    b.NonResidentData(6 * 512, runs);
    // The first file cluster this extent covers. Its run list starts afresh from cluster 0, so the
    // second extent's 10 10 is sector 0x1010 itself and not an offset from the first extent.
    b.Put64(attr + 0x10, vcn);
    b.Put64(attr + 0x28, allocated);
    b.Put32(0x20, 40); // its base record
    return b.End().Protect().String();
}

TEST_P(ExtractListed, ExtentsInFileOrder)
{
    const ListedCase& c = GetParam();
    const uint64_t size = (c.middleGone ? 8 : 6) * 512;
    // The request points at record 41, an extension record. The extraction has to go from there to
    // the base record 40, and from its list to the other extents.
    std::vector<uint8_t> list = ListEntry(0, 41);
    const std::vector<uint8_t> second = ListEntry(c.middleGone ? 6 : 4, 42);
    if (c.middleGone) {
        const std::vector<uint8_t> gone = ListEntry(4, 43);
        list.insert(list.end(), gone.begin(), gone.end());
    }
    // Added last so that the entries stay in order of file cluster: 0, 4, 6 with the missing
    // extent and 0, 4 without it.
    list.insert(list.end(), second.begin(), second.end());
    test::RecordBuilder base;
    base.Resident(0x20, list);
    // Records r lie at 0x102E + 2r: 40 (the base) at 0x107E, 41 at the request's sector.
    NtfsImage img(Extent(0, size, {0x21, 0x04, 0x00, 0x10}), 0x1100,
                  {{0x107E, base.End().Protect().String()},
                   {0x1082, Extent(c.middleGone ? 6 : 4, 0, {0x21, 0x02, 0x10, 0x10})},
                   {0x1084, std::string(1024, '\0')}});
    // Places the record table: record 41 is at 0x102E + 82 = 0x1080, the request's sector. Without
    // these runs a record number from the list could not be turned into a sector.
    img.session.MftRunList.RunStart = {0x102E};
    img.session.MftRunList.RunLength = {0x100};
    img.session.ScanType = 1;
    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(img.session, img.surface);
    ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), size), &report), 1);
    std::string want = img.Sectors(0x1000, 4);
    if (c.middleGone)
        want += std::string(1024, '\0');
    want += img.Sectors(0x1010, 2);
    EXPECT_TRUE(test::ReadWholeFile(dir / "file.bin") == want);
    EXPECT_EQ(report.BytesWritten, size);
    EXPECT_EQ(report.Damaged, c.middleGone);
}

INSTANTIATE_TEST_SUITE_P(Lists, ExtractListed,
                         ::testing::Values(ListedCase {"two_extents", false}, ListedCase {"middle_extent_gone", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The compression flag means nothing to data kept in the record, and a plain attribute's sparse
// run is still zeros between clusters read as they lie.
TEST(ExtractNtfsFile, ResidentAndPlainSparseDataKeepTheirBytes)
{
    {
        // The compressed flag is set on a resident attribute. The 300 bytes must come out as
        // stored, and the report must not call them compressed.
        test::RecordBuilder b;
        const size_t attr = b.NextAttribute();
        b.Resident(0x80, Pattern(300));
        b.Put16(attr + 0x0C, 0x0001);
        NtfsImage img(b.End().Protect().String());
        test::TempFolder dir;
        ExtractReport report;
        SurfaceQuestions questions(img.session, img.surface);
        ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 300), &report), 1);
        const std::vector<uint8_t> p = Pattern(300);
        EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), std::string(p.begin(), p.end()));
        EXPECT_FALSE(report.Compressed);
    }
    {
        test::RecordBuilder b;
        // 2 clusters at 0x1000, 2 sparse ones, then 1 at 0x1000 + 0x10 = 0x1010, as the sparse run
        // leaves the position where it was.
        b.NonResidentData(5 * 512 - 7, {0x21, 0x02, 0x00, 0x10, 0x01, 0x02, 0x11, 0x01, 0x10});
        NtfsImage img(b.End().Protect().String());
        test::TempFolder dir;
        ExtractReport report;
        SurfaceQuestions questions(img.session, img.surface);
        ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, img.Request(dir.path(), 5 * 512 - 7), &report), 1);
        const std::string want = img.Sectors(0x1000, 2) + std::string(1024, '\0') + img.Sectors(0x1010, 1);
        EXPECT_EQ(test::ReadWholeFile(dir / "file.bin"), want.substr(0, 5 * 512 - 7));
        EXPECT_FALSE(report.Compressed);
        EXPECT_FALSE(report.Damaged);
    }
}

// In Preview mode the writer gives the first bytes in memory: resident data cut at the limit,
// runs read only as far as the limit (an unreadable sector there said and zeroed), missing data
// nothing; no file is made and no file is counted as saved.
TEST(ExtractNtfsFile, PreviewGivesTheFirstBytesInMemoryOnly)
{
    struct Case {
        const char* what;
        std::string record;
        uint64_t size;
        // For the runs, 4 * 512 + 7 takes the whole first run and 7 bytes of sector 0xFFE.
        uint64_t limit;
        int result;
        uint32_t failSector; // 0: none
    };
    test::RecordBuilder runs;
    runs.NonResidentData(6 * 512, {0x21, 0x04, 0x00, 0x10, 0x11, 0x02, 0xFE});
    test::RecordBuilder none;
    none.FileName(5, 1, "x");
    // The rows are evaluated in order, so End() has already run on the builder in the second row
    // when the third row uses it again without End().
    const Case cases[] = {
        {"resident", ResidentAt98(Pattern(847)), 847, 100, 1, 0},
        {"runs", runs.End().Protect().String(), 6 * 512, 4 * 512 + 7, 1, 0},
        {"bad sector", runs.Protect().String(), 6 * 512, 4 * 512 + 7, 1, 0x1001},
        {"no data", none.End().Protect().String(), 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NtfsImage img(c.record);
        if (c.failSector)
            img.source->FailSector(c.failSector);
        test::TempFolder dir;
        // Starts with bytes that belong to no file, so the comparison fails if the preview appends
        // to the sink instead of replacing its contents.
        std::vector<uint8_t> sink {1, 2, 3};
        FileExtractRequest r = img.Request(dir.path(), c.size);
        r.Mode = ExtractMode::Preview;
        r.PreviewSink = &sink;
        r.PreviewLimit = c.limit;
        // Leaves in the list only the reads made by the extraction itself.
        img.source->ClearReads();
        ExtractReport report;
        SurfaceQuestions questions(img.session, img.surface);
        ASSERT_EQ(ExtractNtfsFile(img.session, questions, nullptr, r, &report), c.result);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
        // Without data there is nothing to compare; the result and the empty folder were checked
        // above.
        if (c.result == 0)
            continue;
        const std::string got(sink.begin(), sink.end());
        std::string want;
        if (std::string(c.what) == "resident") {
            const std::vector<uint8_t> value = Pattern(847);
            want.assign(value.begin(), value.begin() + 100);
        } else {
            want = (img.Sectors(0x1000, 4) + img.Sectors(0xFFE, 2)).substr(0, c.limit);
            // Sector 0x1001 is the second of the file, so bytes 512 to 1023 are expected as zeros.
            if (c.failSector)
                std::memset(&want[(c.failSector - 0x1000) * 512], 0, 512);
            // The limit ends in the first sector of the second run: its second one is never read.
            for (const auto& read : img.source->Reads())
                EXPECT_FALSE(read.offset <= 0xFFFu * 512 && read.offset + read.len > 0xFFFu * 512)
                    << "read at " << read.offset << " of " << read.len;
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
        EXPECT_EQ(report.UnreadableSectors, c.failSector ? 1u : 0u);
    }
}

} // namespace
} // namespace vesker
