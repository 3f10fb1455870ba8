/*
 * Extracts files from prepared FAT disk images with ExtractFatFile and compares them with the
 * sizes and SHA-256 sums in each image's manifest. A RecFatVolume opens one partition, RequestFor
 * turns a manifest entry into a request, and the tests judge the return value, the ExtractReport,
 * the file on disk and the labels a SavingRecorder caught. The session carries state from one call
 * to the next: the stop and skip flags, the saved-file count and the cluster chain, which is why
 * several tests set or reset them. The chunk tests read through a source whose sectors can fail
 * and examine its log of reads.
 */
#include "recovery/extract_fat.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/surface_questions.h"
#include "rec_fat_fixture.h"
#include "recovery/recovery_policies.h"
#include "saving_recorder.h"
#include "sha256.h"
#include "support/fault_source.h"
#include "temp_folder.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;

// Name() drops the folder part of the manifest path, so a file from a subfolder lands directly in
// the destination folder, where the tests look for it.
FileExtractRequest RequestFor(const test::RecFatFile& f, const std::string& folder)
{
    FileExtractRequest r;
    r.DestinationFolder = folder;
    r.FileName = f.Name();
    r.Mode = ExtractMode::Recover;
    r.Deleted = f.deleted ? 1 : 0;
    r.FirstCluster = f.firstCluster;
    r.FatSize = f.size;
    return r;
}

struct VolumeCase {
    const char* image;
    int part;
    // Expected sectors per cluster. It is asserted before the first extraction, so opening the
    // wrong partition fails at once instead of as a series of wrong hashes.
    uint32_t spc;
};

class ExtractFatVolume : public ::testing::TestWithParam<VolumeCase> {};

// Every file the fixture script put on the volume comes back byte for byte: empty, one cluster,
// 10,000 bytes, large, fragmented, a chain cut in the first FAT copy, a deleted file.
TEST_P(ExtractFatVolume, EveryFileComesBackByteForByte)
{
    const VolumeCase& c = GetParam();
    test::RecFatVolume v(c.image, c.part);
    ASSERT_EQ(v.session.Volume.SectorsPerCluster, c.spc);
    test::TempFolder dir;
    test::SavingRecorder view;
    // One recorder serves the whole loop, but the report is new for each file, so a value left
    // over from the previous file cannot pass for a result.
    for (const test::RecFatFile& f : v.Files()) {
        SCOPED_TRACE(f.path);
        ExtractReport report;
        SurfaceQuestions questions(v.session, v.surface);
        ASSERT_EQ(ExtractFatFile(v.session, questions, &view, RequestFor(f, dir.path()), &report), 1);
        EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
        EXPECT_EQ(report.BytesWritten, f.size);
        EXPECT_EQ(report.UnreadableSectors, 0u);
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / f.Name())), f.sha256);
    }
    // The highest progress value allowed is 99, even though each file here is written to its end.
    for (int p : view.progress)
        EXPECT_LE(p, 99);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ExtractFatVolume,
                         ::testing::Values(VolumeCase {"rec_fat16.img", 1, 8}, VolumeCase {"rec_fat16.img", 2, 4},
                                           VolumeCase {"rec_fat64.img", 1, 64}, VolumeCase {"rec_fat32.img", 1, 1}));

// A source over the start of an image whose reads can be made to fail.
std::unique_ptr<test::FaultSource> PrefixSource(const std::string& image, uint64_t bytes)
{
    std::ifstream in(test::FixturePath(image), std::ios::binary);
    std::string data(static_cast<size_t>(bytes), '\0');
    in.read(data.data(), static_cast<std::streamsize>(bytes));
    // An image shorter than the requested length gives a shorter source; without the resize the
    // missing part would read as sectors full of zeros.
    data.resize(static_cast<size_t>(in.gcount()));
    return std::make_unique<test::FaultSource>(std::move(data));
}

struct ChunkCase {
    const char* image;
    int part;
    const char* path;
    // Length of one read once the whole-span request has failed.
    uint32_t chunkBytes;
};

class ExtractFatChunks : public ::testing::TestWithParam<ChunkCase> {};

// When a span cannot be read in one request, the clusters are read again a chunk at a time (1,
// 8 or 16 sectors by the cluster size); the sector that stays unreadable is written as zeros.
TEST_P(ExtractFatChunks, BadSectorFallsBackToTheChunkRule)
{
    const ChunkCase& c = GetParam();
    auto source = PrefixSource(c.image, 24u << 20);
    // Kept as a plain pointer because the volume takes ownership in the next statement; it stays
    // valid while v lives.
    test::FaultSource* fault = source.get();
    test::RecFatVolume v(c.image, c.part, std::move(source));
    const test::RecFatFile& f = v.manifest.File(c.path, c.part);
    const uint32_t spc = v.session.Volume.SectorsPerCluster;
    // Counts on the file's clusters lying in one run. The minus one keeps a size that is an exact
    // multiple inside the file: 10,000 bytes at 8 sectors give 9999 / 4096 = 2, the third cluster,
    // and 8,192 bytes would give 1.
    const uint32_t lastCluster = f.firstCluster + (f.size - 1) / (spc * 512);
    // ClusterBase is offset so that a cluster number can be multiplied as it is, without first
    // taking 2 off.
    const uint32_t bad = v.session.Volume.ClusterBase + lastCluster * spc; // first sector of the last cluster
    fault->FailSector(bad);
    // Opening the volume has already read the boot sector through this source; clearing the log
    // leaves just what the extraction reads.
    fault->ClearReads();

    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(v.session, v.surface);
    ASSERT_EQ(ExtractFatFile(v.session, questions, nullptr, RequestFor(f, dir.path()), &report), 1);
    const std::string got = test::ReadWholeFile(dir / f.Name());
    ASSERT_EQ(got.size(), f.size) << "the file keeps its length";
    EXPECT_EQ(report.UnreadableSectors, 1u);
    // Offset in the output, not on the disk: for TENK.BIN (2 * 8) * 512 = 8192. The min below
    // matters for a last cluster that holds fewer than 512 bytes of the file.
    const size_t zeroAt = static_cast<size_t>(lastCluster - f.firstCluster) * spc * 512;
    EXPECT_EQ(got.substr(zeroAt, std::min<size_t>(512, f.size - zeroAt)),
              std::string(std::min<size_t>(512, f.size - zeroAt), '\0'));

    // Data reads after the failed span: whole chunks, and single sectors inside the chunk that
    // failed, the bad one tried three times after the chunk's own try.
    const uint64_t dataStart = uint64_t {v.session.Volume.ClusterBase + f.firstCluster * spc} * 512;
    // Reads in front of the file's first cluster, such as those of the FAT, follow other rules and
    // are left out.
    std::vector<test::FaultSource::Read> data;
    for (const auto& r : fault->Reads())
        if (r.offset >= dataStart)
            data.push_back(r);
    ASSERT_GE(data.size(), 3u);
    EXPECT_GT(data[0].len, c.chunkBytes) << "one request for the whole span first";
    const uint64_t badChunk = uint64_t {bad} * 512; // the bad sector starts a cluster, so a chunk
    // Counting starts at read 1 because read 0 is the span request. With 512-byte chunks the chunk
    // and the single sector are the same read, so both conditions below hold, and the total is
    // still 1 + 3 = 4.
    size_t badTries = 0;
    for (size_t i = 1; i < data.size(); ++i) {
        if (data[i].offset == badChunk)
            ++badTries;
        const bool wholeChunk = data[i].len == c.chunkBytes;
        const bool inFailedChunk =
            data[i].len == 512 && data[i].offset >= badChunk && data[i].offset < badChunk + c.chunkBytes;
        EXPECT_TRUE(wholeChunk || inFailedChunk) << "read " << i << " at " << data[i].offset << " of " << data[i].len;
    }
    EXPECT_EQ(badTries, 4u) << "the chunk once, then the sector three times";
}

// The three cluster sizes give the three chunk sizes: 8 sectors per cluster read 4096 bytes, 4
// read one sector, and 64 read 16 sectors.
INSTANTIATE_TEST_SUITE_P(Fixtures, ExtractFatChunks,
                         ::testing::Values(ChunkCase {"rec_fat16.img", 1, "TENK.BIN", 4096},
                                           ChunkCase {"rec_fat16.img", 2, "FOUR.BIN", 512},
                                           ChunkCase {"rec_fat64.img", 1, "WIDE.BIN", 8192}));

// 10,000 = 2 * 4096 + 1808, so the third cluster is only partly used and the rest of it must stay
// out of the file.
TEST(ExtractFatFile, TenThousandBytesInThreeClustersOfEightSectors)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    const test::RecFatFile& f = v.manifest.File("TENK.BIN");
    test::TempFolder dir;
    SurfaceQuestions questions(v.session, v.surface);
    // Both the view and the report may be left out; the file is written all the same.
    ExtractFatFile(v.session, questions, nullptr, RequestFor(f, dir.path()));
    ASSERT_EQ(v.session.Fat.ClusterChain.size(), 0u) << "the chain is discarded after use";
    const std::string got = test::ReadWholeFile(dir / "TENK.BIN");
    ASSERT_EQ(got.size(), 10000u);
    // The last 1,808 bytes are the start of the third cluster, nothing after it.
    std::string third(4096, '\0');
    ASSERT_TRUE(v.session.DriveHandle->ReadAt(uint64_t {v.session.Volume.ClusterBase + (f.firstCluster + 2) * 8} * 512,
                                              third.data(), third.size()));
    // substr(8192) runs to the end of the output, so surplus bytes would fail here as well as
    // wrong ones.
    EXPECT_EQ(got.substr(8192), third.substr(0, 1808));
}

TEST(ExtractFatFile, LabelsAndCountsOfTheSavingDialog)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    test::TempFolder dir;
    test::SavingRecorder view;
    v.session.Recovery.filesSaved = 0;
    SurfaceQuestions questions(v.session, v.surface);
    ExtractFatFile(v.session, questions, &view, RequestFor(v.manifest.File("ONE.TXT"), dir.path()));
    ExtractFatFile(v.session, questions, &view, RequestFor(v.manifest.File("BIG.BIN"), dir.path()));
    EXPECT_EQ(view.texts[SavingText::Path], (std::vector<std::string> {dir.path(), dir.path()}));
    EXPECT_EQ(view.texts[SavingText::Name], (std::vector<std::string> {"ONE.TXT", "BIG.BIN"}));
    // The total shown is the count before the current file is added: 0 for the first and 1 for the
    // second, while the counter ends at 2.
    EXPECT_EQ(view.texts[SavingText::Total], (std::vector<std::string> {"0", "1"}));
    EXPECT_EQ(v.session.Recovery.filesSaved.load(), 2u);
    ASSERT_FALSE(view.progress.empty());
    EXPECT_EQ(view.progress.front(), 0);
}

// The two flags differ in how long they last. A stop holds until someone resets it, so the test
// does that by hand; a skip left from an earlier file is dropped when the next extraction begins.
TEST(ExtractFatFile, StopAlreadySetMakesNothingAndSkipIsClearedForTheNextFile)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    test::TempFolder dir;
    v.session.Recovery.stopRequested = 1;
    SurfaceQuestions questions(v.session, v.surface);
    EXPECT_EQ(ExtractFatFile(v.session, questions, nullptr, RequestFor(v.manifest.File("ONE.TXT"), dir.path())), 0);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    v.session.Recovery.stopRequested = 0;
    v.session.Recovery.skipRequested = 1;
    EXPECT_EQ(ExtractFatFile(v.session, questions, nullptr, RequestFor(v.manifest.File("ONE.TXT"), dir.path())), 1);
    EXPECT_EQ(fs::file_size(dir / "ONE.TXT"), 3000u);
}

// A volume mounted from a boot sector that gives 0 sectors per cluster: a file with data has
// nowhere to be read from. No file is made and the run counts it as failed, instead of an
// empty file counted as written; an empty file is still written empty.
TEST(ExtractFatFile, ClusterSizeZeroMakesNoFileForData)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    // Changed after the volume was opened, so the drive and the manifest are still good and the
    // cluster size is the sole cause of the result.
    v.session.Volume.SectorsPerCluster = 0;
    test::TempFolder dir;
    ExtractReport report;
    SurfaceQuestions questions(v.session, v.surface);
    EXPECT_EQ(
        ExtractFatFile(v.session, questions, nullptr, RequestFor(v.manifest.File("ONE.TXT"), dir.path()), &report), 0);
    EXPECT_EQ(report.Outcome, ExtractOutcome::NotStarted);
    EXPECT_TRUE(fs::is_empty(dir.path()));
    FileExtractRequest empty = RequestFor(v.manifest.File("ONE.TXT"), dir.path());
    // Only the size changes; the first cluster is still set. That shows it is the size that
    // decides whether clusters are needed.
    empty.FatSize = 0;
    EXPECT_EQ(ExtractFatFile(v.session, questions, nullptr, empty, &report), 1);
    EXPECT_EQ(report.Outcome, ExtractOutcome::Written);
    EXPECT_EQ(fs::file_size(dir / "ONE.TXT"), 0u);
}

TEST(ExtractFatFile, CreationErrorQuestionYesGoesOnNoStops)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    const std::string missing = "/nonexistent-vesker-folder/";
    // 1 answers Yes and 2 answers No. The file fails and the call returns 0 either way; the answer
    // decides only whether stopRequested is set.
    for (int answer : {1, 2}) {
        v.session.Recovery.stopRequested = 0;
        v.surface.QueueAnswer(answer);
        ExtractReport report;
        SurfaceQuestions questions(v.session, v.surface);
        EXPECT_EQ(
            ExtractFatFile(v.session, questions, nullptr, RequestFor(v.manifest.File("ONE.TXT"), missing), &report), 0);
        EXPECT_EQ(report.Outcome, ExtractOutcome::Failed);
        // The folder already ends in a slash, and the message shows that no second one is added.
        EXPECT_EQ(v.surface.Messages().back().text,
                  "Error creating file : /nonexistent-vesker-folder/ONE.TXT.  Continue Recovery ? ");
        EXPECT_EQ(v.session.Recovery.stopRequested.load(), answer == 2 ? 1 : 0);
    }
}

TEST(ExtractFatFile, OpenTempModeSkipsThePoliciesAndTheLabels)
{
    test::RecFatVolume v("rec_fat16.img", 1);
    test::TempFolder dir;
    {
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the extraction opens it.
        std::ofstream(dir / "ONE.TXT") << "old copy";
    }
    // The file already exists and its name matches no pattern in the filter list, so either
    // setting would show if this mode obeyed it.
    v.session.Settings.DuplicatePolicy = kDuplicateSkip;
    v.session.FileFilterList = {"*.NONE"};
    test::SavingRecorder view;
    FileExtractRequest r = RequestFor(v.manifest.File("ONE.TXT"), dir.path());
    r.Mode = ExtractMode::OpenTemp;
    SurfaceQuestions questions(v.session, v.surface);
    EXPECT_EQ(ExtractFatFile(v.session, questions, &view, r), 1);
    EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / "ONE.TXT")), v.manifest.File("ONE.TXT").sha256)
        << "an existing copy is overwritten";
    EXPECT_TRUE(view.texts.empty());
    EXPECT_TRUE(view.progress.empty());
}

} // namespace
} // namespace vesker
