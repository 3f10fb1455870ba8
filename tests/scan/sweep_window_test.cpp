// The sweep's read windows change how the range is read, never what it finds: boot sectors, MFT
// records, index blocks and directory starts lying across a window's end are found exactly as
// when the whole range sits in one window, progress and stop keep to chunks, and no sector is
// read twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>

#include "scan/scan_support.h"
#include "scan/sweep.h"
#include "scan/sweep_reader.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::DiskSession;

// Larger than any fixture: the whole range in one window, so nothing lies across an end.
constexpr size_t kWholeRange = size_t {1} << 30;

// Everything the sweep records, one line per entry.
std::vector<std::string> Describe(const SweepResults& r)
{
    std::vector<std::string> out;
    auto line = [&out](const auto&... v) {
        std::ostringstream o;
        ((o << v << ' '), ...);
        out.push_back(o.str());
    };
    line("counts", r.BootSectorCount, r.FolderFoundCount, r.FileFoundCount, r.IndexBlockCount);
    for (uint64_t b : r.BootSectorList)
        line("boot", b);
    for (const auto& f : r.FatDirRecords)
        line("dir", f.RecordSector, f.Cluster, f.ParentCluster, f.DotWriteDate, f.DotAccessDate, f.FsNumber);
    for (const auto& f : r.SweepFolders)
        line("folder", f.Name, f.RecordSector, f.ParentNumber, f.RecordNumber, f.FsNumber, f.Created, f.Modified,
             f.IndexCluster, f.Deleted);
    for (const auto& f : r.SweepFiles)
        line("file", f.Name, f.RecordSector, f.ParentNumber, f.RecordNumber, f.Created, f.Modified, f.Size,
             f.FsNumber, f.Deleted, f.DataFlags, f.StreamName);
    for (const auto& b : r.IndexBlocks)
        line("block", b.RecordSector, b.DirectoryNumber, b.Vcn, b.FsNumber, static_cast<int>(b.SectorCount));
    return out;
}

// Stops the sweep when a counter has been shown a chosen number of times.
class StoppingProgress : public test::RecordingProgress {
public:
    std::atomic<int>* stop = nullptr;
    ProgressField on = ProgressField::Value3;
    int after = -1;
    void Field(ProgressField field, const std::string& text) override
    {
        RecordingProgress::Field(field, text);
        if (field == on && stop && --after == 0)
            *stop = 1;
    }
};

// The sectors of everything recorded, in ascending order.
std::vector<uint64_t> SectorsFound(const SweepResults& r)
{
    std::vector<uint64_t> out(r.BootSectorList.begin(), r.BootSectorList.end());
    for (const auto& f : r.FatDirRecords)
        out.push_back(f.RecordSector);
    for (const auto& f : r.SweepFolders)
        out.push_back(f.RecordSector);
    for (const auto& f : r.SweepFiles)
        out.push_back(f.RecordSector);
    for (const auto& b : r.IndexBlocks)
        out.push_back(b.RecordSector);
    std::sort(out.begin(), out.end());
    return out;
}

struct Outcome {
    std::vector<std::string> found;
    std::vector<uint64_t> sectors;
    std::vector<int> percents;
    std::vector<std::string> statuses;
    std::map<ProgressField, std::string> fields;
    std::vector<test::FaultSource::Read> reads;
};

struct Sweep {
    const std::string* bytes = nullptr;
    FsTypeCode fs = kFsNtfs;
    uint32_t perRead = 1;
    uint32_t start = 0;
    uint32_t end = 0; // 0: the image's end
    int stopAfter = -1;

    // parallel: the drive is a source that two threads may read at once, as an image file is.
    Outcome Run(size_t window, bool parallel = false) const
    {
        auto d = DiskSession::FromBytes(*bytes);
        if (parallel) {
            d->session.DriveHandle = std::make_unique<MemorySectorSource>(*bytes);
            d->source = nullptr;
        }
        d->session.Settings.SectorsPerRead = perRead;
        d->Range(fs, start, end ? end : d->Sectors());
        StoppingProgress progress;
        progress.stop = &d->session.StopRequested;
        progress.on = fs == kFsNtfs ? ProgressField::Value5 : ProgressField::Value3;
        progress.after = stopAfter;
        EXPECT_FALSE(SweepSectorRange(d->session, progress, StopToken(&d->session.StopRequested), window));
        return {Describe(d->session.Sweep), SectorsFound(d->session.Sweep), progress.percents, progress.statuses,
                progress.fields, d->source ? d->source->Reads() : std::vector<test::FaultSource::Read> {}};
    }
};

struct WindowCase {
    uint32_t perRead;
    size_t windowBytes;
};

// One-sector windows (everything longer than a sector lies across an end), windows of an odd
// number of sectors (records at every position against the end), a window of one index block,
// windows of several chunks, and the default.
const WindowCase kWindows[] = {{1, 512}, {1, 7 * 512}, {3, 3 * 512}, {8, 4096}, {60, 2 * 60 * 512},
                               {100, kSweepWindowBytes}};

struct FixtureCase {
    const char* name;
    const char* fixture;
    FsTypeCode fs;
    // The slice of the image swept, in 512-byte sectors (0, 0: all of it).
    uint64_t firstSector = 0, sectorCount = 0;
};

std::string FixtureSlice(const FixtureCase& c)
{
    std::string bytes = test::ReadWholeFile(test::FixturePath(c.fixture));
    if (c.sectorCount != 0)
        bytes = bytes.substr(c.firstSector * 512, c.sectorCount * 512);
    return bytes;
}

class SweepWindows : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(SweepWindows, FindTheSameAsTheWholeRangeInOneWindow)
{
    const FixtureCase& c = GetParam();
    const std::string bytes = FixtureSlice(c);
    const uint64_t sectors = bytes.size() / 512;
    for (const WindowCase& w : kWindows) {
        SCOPED_TRACE("sectors per read " + std::to_string(w.perRead) + ", window " + std::to_string(w.windowBytes));
        // Whole chunks: a last chunk reaching past the image's end would be read again sector by
        // sector, as any read that fails.
        const uint64_t chunks = sectors / w.perRead;
        Sweep sweep {&bytes, c.fs, w.perRead, 0, static_cast<uint32_t>(chunks * w.perRead)};
        const Outcome whole = sweep.Run(kWholeRange);
        const Outcome got = sweep.Run(w.windowBytes);
        ASSERT_GT(whole.found.size(), 1u); // something was found
        EXPECT_EQ(got.found, whole.found);
        EXPECT_EQ(got.percents, whole.percents);
        EXPECT_EQ(got.statuses, whole.statuses);
        EXPECT_EQ(got.fields, whole.fields);
        // Each sector read once, window after window: what lies across an end comes from the
        // next window's head, not from a read of its own.
        const uint64_t perWindow = std::max<uint64_t>(w.windowBytes / (w.perRead * 512u), 1);
        ASSERT_EQ(got.reads.size(), (chunks + perWindow - 1) / perWindow);
        uint64_t at = 0;
        for (const auto& r : got.reads) {
            EXPECT_EQ(r.offset, at);
            at += r.len;
        }
        EXPECT_EQ(at, chunks * w.perRead * 512u);
        // Read by two threads, windows arriving in any order: handed over in order all the same.
        const Outcome two = sweep.Run(w.windowBytes, true);
        EXPECT_EQ(two.found, whole.found);
        EXPECT_EQ(two.fields, whole.fields);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SweepWindows,
                         ::testing::Values(FixtureCase {"ntfs_noboot", "sweep_ntfs_noboot.img", kFsNtfs},
                                           FixtureCase {"ntfs_lost_mbr", "sweep_lost_mbr.img", kFsNtfs},
                                           FixtureCase {"fat16_lost_mbr", "sweep_lost_mbr.img", kFsFat16},
                                           FixtureCase {"fat32_noboot", "sweep_fat32_noboot.img", kFsFat32},
                                           // Records and index blocks of 4,096 bytes.
                                           FixtureCase {"ntfs_4k", "gpt_4k.img", kFsNtfs, 559104, 32768}),
                         [](const auto& info) { return std::string(info.param.name); });

// A range that ends inside an MFT record: its second sector lies past the range and past the
// last window, and is read from the drive as it always was.
TEST(SweepWindows, ARecordAcrossTheRangesEndIsReadWhole)
{
    const std::string bytes = test::ReadWholeFile(test::FixturePath("sweep_ntfs_noboot.img"));
    auto d = DiskSession::FromBytes(bytes);
    d->Range(kFsNtfs, 0, d->Sectors());
    test::RecordingProgress progress;
    ASSERT_FALSE(SweepSectorRange(d->session, progress, StopToken(&d->session.StopRequested), kWholeRange));
    const auto& folders = d->session.Sweep.SweepFolders;
    auto reports = std::find_if(folders.begin(), folders.end(), [](const auto& f) { return f.Name == "Reports"; });
    ASSERT_NE(reports, folders.end());
    const uint64_t record = reports->RecordSector;

    Sweep sweep {&bytes, kFsNtfs, 1, 0, static_cast<uint32_t>(record + 1)};
    const Outcome whole = sweep.Run(kWholeRange);
    ASSERT_FALSE(whole.found.empty());
    // The record is the last folder found, whole: the same line as in the sweep of the disk.
    const std::vector<std::string> all = Describe(d->session.Sweep);
    const auto line = std::find_if(all.begin(), all.end(), [](const std::string& l) {
        return l.rfind("folder Reports ", 0) == 0;
    });
    ASSERT_NE(line, all.end());
    EXPECT_NE(std::find(whole.found.begin(), whole.found.end(), *line), whole.found.end());
    for (size_t window : {size_t {512}, size_t {7 * 512}}) {
        const Outcome got = sweep.Run(window);
        EXPECT_EQ(got.found, whole.found) << window;
        ASSERT_FALSE(got.reads.empty());
        EXPECT_EQ(got.reads.back().offset, record * 512);
        EXPECT_EQ(got.reads.back().len, 1024u);
    }
}

struct StopCase {
    const char* name;
    const char* fixture;
    FsTypeCode fs;
    uint32_t perRead;
};

class SweepWindowStop : public ::testing::TestWithParam<StopCase> {};

// Stop is looked at once per chunk whatever the window: the sweep ends after the same chunk,
// keeps what it had found, and reads no further than its read-ahead.
TEST_P(SweepWindowStop, EndsAfterTheSameChunk)
{
    const StopCase& c = GetParam();
    const std::string bytes = test::ReadWholeFile(test::FixturePath(c.fixture));
    Sweep sweep {&bytes, c.fs, c.perRead};
    const Outcome full = sweep.Run(kWholeRange);
    ASSERT_GE(full.sectors.size(), 3u);
    // Stopped after the chunk of the middle structure found.
    const uint64_t stopChunk = full.sectors[full.sectors.size() / 2] / c.perRead;
    sweep.stopAfter = static_cast<int>(stopChunk + 1);
    const Outcome whole = sweep.Run(kWholeRange);
    EXPECT_LT(whole.found.size(), full.found.size());
    EXPECT_GT(whole.found.size(), 1u);
    const size_t chunkBytes = c.perRead * 512u;
    for (size_t windowChunks : {size_t {1}, size_t {3}, kSweepWindowBytes / chunkBytes}) {
        SCOPED_TRACE("window of " + std::to_string(windowChunks) + " chunks");
        const Outcome got = sweep.Run(windowChunks * chunkBytes);
        EXPECT_EQ(got.found, whole.found);
        EXPECT_EQ(got.fields, whole.fields);
        EXPECT_EQ(got.percents, whole.percents);
        uint64_t read = 0;
        for (const auto& r : got.reads)
            read += r.len;
        const uint64_t examined = (stopChunk + 1) * chunkBytes;
        EXPECT_GE(read, examined - chunkBytes);
        EXPECT_LE(read, examined + (SweepReader::SlotsFor(windowChunks * chunkBytes) + 1) * windowChunks * chunkBytes);
        EXPECT_EQ(sweep.Run(windowChunks * chunkBytes, true).found, whole.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepWindowStop,
                         ::testing::Values(StopCase {"fat16", "sweep_fat16_noboot.img", kFsFat16, 4},
                                           StopCase {"ntfs", "sweep_ntfs_noboot.img", kFsNtfs, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
