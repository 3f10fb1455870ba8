/*
 * Checks that the preview of a file equals the start of what a recovery would write, and that
 * reading it leaves no trace. The tests mount a FAT image, find the entry for a manifest file, and
 * pass its number to ReadFilePreview. The expected bytes come from a real extraction of the same
 * entry, or from the rule that unreadable sectors stand as zeros. A fault source records the
 * reads, to show how much of the disk was touched.
 */
#include "recovery/file_preview.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/surface_questions.h"
#include "rec_fat_fixture.h"
#include "recovery/extract_fat.h"
#include "support/fault_source.h"
#include "temp_folder.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Matches on first cluster, size and deleted state, not on the name, which the mount may show
// differently. The pointer goes into FatFileList and holds only as long as that list is not
// changed; null when nothing matches.
const FatFileEntry* EntryOf(const ScanSession& s, const test::RecFatFile& f)
{
    for (const FatFileEntry& e : s.Fat.FatFileList)
        if (e.FirstCluster == f.firstCluster && e.Size == f.size && (e.Deleted != 0) == f.deleted)
            return &e;
    return nullptr;
}

OpenFileTarget TargetOf(const FatFileEntry& e)
{
    OpenFileTarget t;
    t.Id = e.FileNumber;
    return t;
}

// Extracts the entry to the host and returns the whole file. It reads the path from the report,
// since the name written can differ from the entry's.
std::string Recovered(test::RecFatVolume& v, const FatFileEntry& e, const test::TempFolder& dir)
{
    FileExtractRequest r;
    r.DestinationFolder = dir.path();
    r.FileName = e.Name;
    r.Deleted = e.Deleted;
    r.FirstCluster = e.FirstCluster;
    r.FatSize = e.Size;
    SurfaceQuestions questions(v.session, v.surface);
    ExtractReport report;
    EXPECT_EQ(ExtractFatFile(v.session, questions, nullptr, r, &report), 1);
    return test::ReadWholeFile(report.OutputPath);
}

std::string AsString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Each file's preview is the start of what a recovery writes, fragmented, cut chain and deleted
// files included; it leaves nothing on the host and the recovery's state as it found it.
TEST(FilePreview, FirstBytesAreWhatTheRecoveryWritesAndNothingElseChanges)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    test::TempFolder dir; // where the recovery writes, for the comparison
    test::TempFolder tmp; // the temporary folder while previews are read
    const char* oldTmp = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate the text that getenv returned. Later oldTmp
    // serves only to tell a variable that was set from one that was not.
    const std::string kept = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    int checked = 0;
    for (const test::RecFatFile& f : v.Files()) {
        SCOPED_TRACE(f.path);
        const FatFileEntry* e = EntryOf(v.session, f);
        ASSERT_TRUE(e);
        // Both flags are up and the count is not zero before the preview, so it has to work in
        // spite of them and put all three back.
        v.session.Recovery.stopRequested = 1;
        v.session.Recovery.skipRequested = 1;
        v.session.Recovery.filesSaved = 7;
        const FilePreview p = ReadFilePreview(v.session, TargetOf(*e), 4096);
        EXPECT_EQ(v.session.Recovery.stopRequested.load(), 1);
        EXPECT_EQ(v.session.Recovery.skipRequested.load(), 1);
        EXPECT_EQ(v.session.Recovery.filesSaved.load(), 7u);
        EXPECT_TRUE(fs::is_empty(tmp.path())) << "no copy of the file is made";
        // Cleared because the real recovery below obeys these flags and would be cut short.
        v.session.Recovery.stopRequested = 0;
        v.session.Recovery.skipRequested = 0;
        ASSERT_TRUE(p.Found);
        EXPECT_TRUE(p.Read);
        EXPECT_EQ(p.Size, f.size);
        const std::string whole = Recovered(v, *e, dir);
        // For a file under 4096 bytes substr gives all of it, so the preview must then be the
        // complete file.
        EXPECT_EQ(AsString(p.Bytes), whole.substr(0, 4096));
        EXPECT_EQ(p.Report.Outcome, ExtractOutcome::Written);
        ++checked;
    }
    // Keeps the test from passing when the manifest yields few files or none.
    EXPECT_GE(checked, 5);
    if (oldTmp)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// A row that names no entry of the volume gives nothing.
TEST(FilePreview, UnknownEntryIsNotFound)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    v.Mount();
    OpenFileTarget t;
    t.Id = 0xFFFFFFF0u;
    const FilePreview p = ReadFilePreview(v.session, t, 4096);
    EXPECT_FALSE(p.Found);
    EXPECT_TRUE(p.Bytes.empty());
}

// Loads the image as the mounted volume would see it. An image that cannot be opened gives an
// empty source.
std::unique_ptr<test::FaultSource> ImageSource(const std::string& image)
{
    std::ifstream in(test::FixturePath(image), std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::make_unique<test::FaultSource>(std::move(data));
}

// Only what the preview asks for is read from a large file's data, and a sector that cannot be
// read is said and stands as zeros, as it would in the recovered file.
TEST(FilePreview, ReadsOnlyTheStartAndReportsUnreadableSectors)
{
    auto source = ImageSource("rec_fat16.img");
    // Taken before the source is moved into the volume, which owns it from then on.
    test::FaultSource* fault = source.get();
    test::RecFatVolume v("rec_fat16.img", 1, std::move(source));
    v.Mount();
    const test::RecFatFile& f = v.manifest.File("HUGE.BIN");
    ASSERT_GT(f.size, 1u << 20);
    const FatFileEntry* e = EntryOf(v.session, f);
    ASSERT_TRUE(e);
    const uint32_t spc = v.session.Volume.SectorsPerCluster;
    // ClusterBase is where cluster 0 would lie, so the cluster number is used without subtracting
    // the first two.
    const uint64_t dataStart = uint64_t {v.session.Volume.ClusterBase + f.firstCluster * spc} * 512;
    const uint64_t limit = 64 * 1024;

    fault->ClearReads();
    FilePreview p = ReadFilePreview(v.session, TargetOf(*e), limit);
    ASSERT_TRUE(p.Read);
    EXPECT_EQ(p.Bytes.size(), limit);
    // Reads before the file's first cluster, such as those of the FAT, are left out. The others
    // count with their full length, even where they go past the limit.
    uint64_t dataRead = 0;
    for (const auto& r : fault->Reads())
        if (r.offset >= dataStart)
            dataRead += r.len;
    EXPECT_GE(dataRead, limit);
    EXPECT_LE(dataRead, limit + uint64_t {spc} * 512) << "at most the cluster that holds the last byte";

    // The second sector of the file, bytes 512 to 1023. It is failed after the first preview,
    // which therefore read good data.
    fault->FailSector(static_cast<uint32_t>(dataStart / 512 + 1));
    p = ReadFilePreview(v.session, TargetOf(*e), limit);
    ASSERT_TRUE(p.Read);
    EXPECT_EQ(p.Report.UnreadableSectors, 1u);
    EXPECT_EQ(AsString(p.Bytes).substr(512, 512), std::string(512, '\0'));
    EXPECT_EQ(p.Bytes.size(), limit) << "the file keeps its layout";
}

} // namespace
} // namespace vesker
