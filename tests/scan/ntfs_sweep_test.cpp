#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "app/control_ids.h"
#include "app/jobs_sweep.h"
#include "scan/found_ntfs_mount.h"
#include "scan/identify.h"
#include "scan/scan_support.h"
#include "scan/sweep.h"
#include "support/recording_progress.h"

namespace vesker {
namespace {

using test::DiskSession;

// Gives the first match in sweep order, or null. The pointer leads into the session's own vector,
// so it holds only until that list changes.
const SweepFolderEntry* FolderNamed(const ScanSession& s, const std::string& name)
{
    for (const auto& f : s.Sweep.SweepFolders)
        if (f.Name == name)
            return &f;
    return nullptr;
}
const SweepFileEntry* FileNamed(const ScanSession& s, const std::string& name)
{
    for (const auto& f : s.Sweep.SweepFiles)
        if (f.Name == name)
            return &f;
    return nullptr;
}

// The NTFS volume whose boot sectors are zeroed: its directories, files and index blocks.
TEST(NtfsSweep, RecordsDirectoriesFilesAndIndexBlocks)
{
    test::ImageGuard guard(test::FixturePath("sweep_ntfs_noboot.img"));
    const uint32_t start = std::stoul(test::ReadManifest("sweep_ntfs_noboot.txt").at("start"));
    DiskSession d(guard.path());
    d.Range(kFsNtfs, 0, d.Sectors());
    SweepRange(d.session, d.ui);
    const ScanSession& s = d.session;

    EXPECT_EQ(s.Sweep.BootSectorCount, 0u);
    std::vector<std::string> names;
    for (const auto& f : s.Sweep.SweepFolders)
        names.push_back(f.Name);
    EXPECT_EQ(names, (std::vector<std::string> {".", "$Extend", "Reports", "Photos", "2020", "Trash"}));
    EXPECT_EQ(FolderNamed(s, ".")->RecordNumber, 5u);
    EXPECT_EQ(FolderNamed(s, "$Extend")->RecordNumber, 11u);
    EXPECT_EQ(FolderNamed(s, "Trash")->Deleted, 1u);
    EXPECT_EQ(FolderNamed(s, "Reports")->Deleted, 0u);
    EXPECT_EQ(FolderNamed(s, "Reports")->ParentNumber, 5u);
    EXPECT_EQ(s.Sweep.FolderFoundCount, s.Sweep.SweepFolders.size());

    // Every directory with an index cluster has its first block at start + 8 x cluster.
    for (const auto& f : s.Sweep.SweepFolders) {
        if (f.IndexCluster == 0)
            continue;
        const uint32_t at = start + 8 * static_cast<uint32_t>(f.IndexCluster);
        bool found = false;
        for (const auto& b : s.Sweep.IndexBlocks)
            if (b.RecordSector == at) {
                found = true;
                EXPECT_EQ(b.Vcn, 0u);
                EXPECT_EQ(b.SectorCount, 8);
                EXPECT_EQ(b.FsNumber, -1);
            }
        EXPECT_TRUE(found) << f.Name;
    }
    EXPECT_EQ(FolderNamed(s, "$Extend")->IndexCluster, 0);
    EXPECT_GE(s.Sweep.IndexBlocks.size(), 5u);
    EXPECT_EQ(s.Sweep.IndexBlockCount, s.Sweep.IndexBlocks.size());

    const SweepFileEntry* readme = FileNamed(s, "readme.txt");
    ASSERT_NE(readme, nullptr);
    EXPECT_EQ(readme->Size, 6u);
    EXPECT_EQ(readme->Deleted, 0u);
    EXPECT_EQ(readme->ParentNumber, 5u);
    // Its record's own number: its slot in the MFT, two sectors a record from record 0 ($MFT,
    // the first copy met; the mirror lies further on), as the standard scan numbers files.
    const SweepFileEntry* mft = FileNamed(s, "$MFT");
    ASSERT_NE(mft, nullptr);
    ASSERT_GT(readme->RecordSector, mft->RecordSector);
    EXPECT_EQ(readme->RecordNumber, (readme->RecordSector - mft->RecordSector) / 2);
    EXPECT_GT(readme->RecordNumber, 15u);
    size_t deleted = 0, documents = 0;
    for (const auto& f : s.Sweep.SweepFiles)
        if (f.Name.rfind("document_number_", 0) == 0) {
            ++documents;
            deleted += f.Deleted;
        }
    EXPECT_EQ(documents, 4u * 30u);
    EXPECT_EQ(deleted, 30u); // the files of the deleted folder
    EXPECT_EQ(s.Sweep.FileFoundCount, s.Sweep.SweepFiles.size());

    EXPECT_EQ(d.ui.Control(kIdInfoValue4).text, std::to_string(s.Sweep.FolderFoundCount));
    EXPECT_EQ(d.ui.Control(kIdInfoValue3).text, std::to_string(s.Sweep.FileFoundCount));
    EXPECT_EQ(d.ui.Control(kIdInfoValue2).text, std::to_string(s.Sweep.IndexBlockCount));
}

TEST(NtfsSweep, RecordsEveryNtfsBootSectorCopy)
{
    test::ImageGuard guard(test::FixturePath("sweep_lost_mbr.img"));
    DiskSession d(guard.path());
    d.Range(kFsNtfs, 0, d.Sectors());
    SweepRange(d.session, d.ui);
    // The volume's boot sector and its backup at the volume's last sector; no FAT boot sector.
    EXPECT_EQ(d.session.Sweep.BootSectorList, (std::vector<uint64_t> {16128, 16128 + 16001}));
    EXPECT_EQ(d.ui.Control(kIdInfoValue1).text, "2");
}

// Damage no tool makes, on an in-memory copy: a record whose flags read 9, an index block whose
// first entry names record 3, and "$Extend" spelt in other cases.
TEST(NtfsSweep, IgnoresOddRecordsAndSystemBlocks)
{
    const std::string path = test::FixturePath("sweep_ntfs_noboot.img");
    test::ImageGuard guard(path);
    // The undamaged sweep comes first: it gives the sectors to patch and the counts to compare
    // with.
    DiskSession clean(path);
    clean.Range(kFsNtfs, 0, clean.Sectors());
    SweepRange(clean.session, clean.ui);
    const SweepFolderEntry* photos = FolderNamed(clean.session, "Photos");
    const SweepFolderEntry* reports = FolderNamed(clean.session, "Reports");
    const SweepFolderEntry* extend = FolderNamed(clean.session, "$Extend");
    ASSERT_TRUE(photos && reports && extend);
    const uint32_t start = 2048;
    const uint32_t reportsBlock = start + 8 * static_cast<uint32_t>(reports->IndexCluster);

    std::string bytes = test::ReadWholeFile(path);
    // Byte 0x16 starts the record's flags, where 1 is in use and 2 is directory. A live folder
    // reads 3; 9 lacks the directory bit.
    bytes[static_cast<size_t>(photos->RecordSector) * 512 + 0x16] = 9;
    {
        const size_t block = static_cast<size_t>(reportsBlock) * 512;
        // The index header at 0x18 begins with the offset of the first entry, counted from the
        // header itself: an offset of 0x28 puts the entry at 0x40 of the block.
        const size_t entry = block + 0x18 + test::Get32(bytes, block + 0x18);
        // An entry's key starts at byte 16 with the parent directory's record number, low byte
        // first, which tells whose block this is.
        bytes[entry + 16] = 3;
        bytes[entry + 17] = bytes[entry + 18] = bytes[entry + 19] = 0;
    }
    {
        const size_t rec = static_cast<size_t>(extend->RecordSector) * 512;
        // The names are UTF-16, seven characters of two bytes. Without the length of 14 the string
        // would end at the first zero byte.
        const std::string from("$\0E\0x\0t\0e\0n\0d\0", 14), to("$\0e\0X\0T\0E\0N\0D\0", 14);
        const size_t at = bytes.find(from, rec);
        // A name that is not found gives npos and fails here as well; a hit past the 1024-byte
        // record would patch some other structure.
        ASSERT_LT(at, rec + 1024);
        bytes.replace(at, to.size(), to);
    }
    auto d = DiskSession::FromBytes(std::move(bytes));
    d->Range(kFsNtfs, 0, d->Sectors());
    SweepRange(d->session, d->ui);
    EXPECT_EQ(FolderNamed(d->session, "Photos"), nullptr);
    // Exactly one folder is lost, Photos; the respelt $Extend must still count.
    EXPECT_EQ(d->session.Sweep.FolderFoundCount + 1, clean.session.Sweep.FolderFoundCount);
    for (const auto& b : d->session.Sweep.IndexBlocks)
        EXPECT_NE(b.RecordSector, reportsBlock);
    EXPECT_EQ(d->session.Sweep.IndexBlockCount + 1, clean.session.Sweep.IndexBlockCount);
    ASSERT_NE(FolderNamed(d->session, "$eXTEND"), nullptr);
    EXPECT_EQ(FolderNamed(d->session, "$eXTEND")->RecordNumber, 11u);
}

// Records and blocks lying across the end of a chunk or of a window are not read again: the
// window is followed in memory by the head of the next one. Each sector is read once.
TEST(NtfsSweep, ReadsEachSectorOnceWhereverRecordsLie)
{
    const std::string path = test::FixturePath("sweep_ntfs_noboot.img");
    test::ImageGuard guard(path);
    DiskSession whole(path);
    whole.Range(kFsNtfs, 0, whole.Sectors());
    SweepRange(whole.session, whole.ui);

    auto d = DiskSession::FromBytes(test::ReadWholeFile(path));
    d->session.Settings.SectorsPerRead = 3; // odd, so that some records straddle chunks
    d->Range(kFsNtfs, 0, d->Sectors());
    test::RecordingProgress progress;
    // A window of one chunk: every chunk's end is a window's end.
    ASSERT_FALSE(SweepSectorRange(d->session, progress, StopToken(&d->session.StopRequested), 3 * 512));
    ASSERT_EQ(d->source->Reads().size(), (d->Sectors() + 2) / 3);
    for (size_t i = 0; i < d->source->Reads().size(); ++i) {
        EXPECT_EQ(d->source->Reads()[i].offset, i * 3 * 512);
        EXPECT_EQ(d->source->Reads()[i].len, 3u * 512u);
    }
    // The same results whatever the chunk size.
    ASSERT_EQ(d->session.Sweep.SweepFolders.size(), whole.session.Sweep.SweepFolders.size());
    ASSERT_EQ(d->session.Sweep.SweepFiles.size(), whole.session.Sweep.SweepFiles.size());
    ASSERT_EQ(d->session.Sweep.IndexBlocks.size(), whole.session.Sweep.IndexBlocks.size());
    for (size_t i = 0; i < whole.session.Sweep.SweepFiles.size(); ++i) {
        EXPECT_EQ(d->session.Sweep.SweepFiles[i].Name, whole.session.Sweep.SweepFiles[i].Name);
        EXPECT_EQ(d->session.Sweep.SweepFiles[i].Size, whole.session.Sweep.SweepFiles[i].Size);
    }
}

// A file spread over extension records (ntfs_attrlist.img: holes.bin's base record 64 holds a
// non-resident attribute list, records 65 to 68 its name and data): the sweep notes the base and
// each extension record with its base's number; the file itself has no name in its base record.
TEST(NtfsSweep, NotesTheRecordsOfASpreadFile)
{
    test::ImageGuard guard(test::FixturePath("ntfs_attrlist.img"));
    DiskSession d(guard.path());
    d.Range(kFsNtfs, 0, d.Sectors());
    SweepRange(d.session, d.ui);
    std::map<uint32_t, uint32_t> baseOf;
    for (const SpreadRecordEntry& e : d.session.Sweep.SpreadRecords)
        baseOf[e.RecordNumber] = e.BaseNumber;
    EXPECT_EQ(baseOf, (std::map<uint32_t, uint32_t> {{64, 0}, {65, 64}, {66, 64}, {67, 64}, {68, 64}}));
}

// Records are found by number among the noted ones: the base itself, or an extension record of
// that base; a record of the same number that belongs to another file (an older MFT's copy) is
// not taken.
TEST(NtfsSweep, SpreadRecordsAreFoundByNumberForTheirOwnBase)
{
    SweepResults r;
    r.SpreadRecords = {{100, 66, 90}, {200, 66, 64}, {300, 64, 0}, {400, 64, 12}, {500, 67, 64}};
    for (uint32_t i = 0; i < r.SpreadRecords.size(); ++i)
        r.SpreadByNumber.emplace_back(r.SpreadRecords[i].RecordNumber, i);
    std::sort(r.SpreadByNumber.begin(), r.SpreadByNumber.end());
    struct Case {
        uint32_t number, base;
        std::optional<uint64_t> sector;
    };
    const Case cases[] = {{66, 64, 200}, {66, 90, 100}, {64, 64, 300}, {67, 64, 500},
                          {67, 90, std::nullopt}, {65, 64, std::nullopt}, {12, 12, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(SweptRecordSector(r, c.number, c.base), c.sector) << c.number << " of " << c.base;
}

} // namespace
} // namespace vesker
