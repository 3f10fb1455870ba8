// A snapshot of a real mount, loaded later over the drive that is current then: the entries
// come back as mounted, and what the loaded entries name is read from the current drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "app/scan_session.h"
#include "app/snapshot_commands.h"
#include "app/surface_questions.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "fat/fat_fixture.h"
#include "ntfs/boot_sector_volume.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_manifest.h"
#include "app/jobs_ntfs.h"
#include "ntfs/ntfs_mount.h"
#include "ntfs/ntfs_record.h"
#include "recovery/extract_ntfs.h"
#include "recovery/sha256.h"
#include "snapshot/snapshot_file.h"
#include "snapshot_test_data.h"
#include "support/fault_source.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// The standard NTFS mount of a fixture, saved as a snapshot.
struct SavedMount {
    // Members are destroyed in reverse order of declaration, so the session gives up its drive
    // handle before guard is destroyed. Keep guard first.
    test::ImageGuard guard;
    test::NtfsManifest manifest;
    ScanSession session;
    test::MountSurface surface;
    test::TempDir dir;
    std::string snapshot;
    std::vector<NtfsFileEntry> kept; // the files a snapshot keeps, in list order

    // Takes the volume's start and length from the manifest instead of a partition table, mounts
    // it and saves the result. A constructor cannot use the ASSERT macros, which return a
    // value-less return from the body, so the EXPECT checks record a failure and the later steps
    // still run.
    explicit SavedMount(const std::string& name)
        : guard(test::FixturePath(name + ".img")),
          manifest(test::ReadNtfsManifest(test::FixturePath(name + ".manifest")))
    {
        int err = 0;
        session.DriveHandle = OpenFileSource(guard.path(), &err);
        EXPECT_TRUE(session.DriveHandle) << guard.path() << " errno " << err;
        session.ScanType = 1;
        session.SelectedFsType = 300;
        session.RangeStart = manifest.start;
        session.RangeLength = manifest.sectors;
        EXPECT_TRUE(test::NtfsVolumeFromBootSector(session, manifest.start));
        test::MakeFolderTree(session, surface);
        EXPECT_EQ(MountNtfsStandard(session, surface), 1);
        // What the snapshot keeps: every file but the alternate data streams.
        for (const NtfsFileEntry& f : session.Ntfs.NtfsFileList)
            if (f.StreamName.empty())
                kept.push_back(f);
        // Checks the fixture itself: without any streams, kept would equal the full list, and the
        // tests could not tell whether a save leaves streams out.
        EXPECT_LT(kept.size(), session.Ntfs.NtfsFileList.size()) << "mkntfs makes streams of metafiles";
        // The save gets the name without an extension and appends ".QSVX" itself, so the path for
        // loading is spelled out here.
        snapshot = dir.File("mounted.QSVX");
        EXPECT_EQ(SaveSnapshot(session, surface, dir.File("mounted")), 1);
    }
};

// Loaded with another disk current, the window asks first: No keeps the window as it was, Yes
// loads the snapshot anyway.
TEST(SnapshotOfAMount, OnAnotherDriveTheWindowAsks)
{
    SavedMount m("ntfs_std");
    test::ImageGuard otherDisk(test::FixturePath("rec_fat16.img"));
    // 2 answers No and 1 answers Yes. Each round has its own session and surface, so nothing left
    // by the refused load can reach the accepted one.
    for (const int answer : {2, 1}) {
        SCOPED_TRACE(answer);
        ScanSession later;
        test::MountSurface surface;
        later.DriveHandle = OpenFileSource(otherDisk.path());
        ASSERT_TRUE(later.DriveHandle);
        later.WizardStep = 1;
        later.ScanType = 1;
        surface.CreateTree(TreeRole::Partition);
        // Queued beforehand, because the question is asked inside LoadSnapshot, which needs the
        // answer before it can return.
        surface.QueueAnswer(answer);
        EXPECT_EQ(LoadSnapshot(later, surface, m.snapshot), answer == 1 ? 1 : 0);
        ASSERT_FALSE(surface.Messages().empty());
        // rfind with position 0 returns 0 only if the text begins with the given prefix, so
        // whatever follows in the message is not checked.
        EXPECT_EQ(surface.Messages()[0].text.rfind(kSnapshotOtherDrive, 0), 0u) << surface.Messages()[0].text;
        EXPECT_EQ(later.Ntfs.NtfsFileCount, answer == 1 ? m.kept.size() : 0u);
        EXPECT_EQ(later.WizardStep, answer == 1 ? 3 : 1);
    }
}

TEST(SnapshotOfAMount, LoadsOverTheSameDriveAsMountedAndReadsItAtTheStoredSectors)
{
    SavedMount m("ntfs_std");
    ASSERT_GT(m.session.Ntfs.NtfsFileCount, 0u);
    // Gives the later comparison of the runs its meaning, since two empty run lists would be equal
    // too.
    ASSERT_GT(m.session.MftRunList.RunCount(), 0u);

    // Days later: the program starts again, the same drive is selected, the snapshot loaded.
    ScanSession later;
    test::MountSurface surface;
    int err = 0;
    later.DriveHandle = OpenFileSource(m.guard.path(), &err);
    ASSERT_TRUE(later.DriveHandle);
    later.WizardStep = 1;
    later.ScanType = 1;
    surface.CreateTree(TreeRole::Partition);
    ASSERT_EQ(LoadSnapshot(later, surface, m.snapshot), 1);
    EXPECT_TRUE(surface.Messages().empty());

    // The MFT runs were rebuilt from the current drive.
    EXPECT_EQ(later.MftRunList.RunStart, m.session.MftRunList.RunStart);
    EXPECT_EQ(later.MftRunList.RunLength, m.session.MftRunList.RunLength);

    ASSERT_EQ(later.Ntfs.NtfsFolderCount, m.session.Ntfs.NtfsFolderCount);
    // Compared with kept and not with the mounted count, which includes the streams. The match
    // also makes it valid to index m.kept with the position in the loaded list.
    ASSERT_EQ(later.Ntfs.NtfsFileCount, m.kept.size());
    EXPECT_EQ(surface.TreeTexts(TreeRole::Folder), m.surface.TreeTexts(TreeRole::Folder));
    size_t checked = 0;
    for (size_t i = 0; i < later.Ntfs.NtfsFileList.size(); ++i) {
        const NtfsFileEntry& f = later.Ntfs.NtfsFileList[i];
        const NtfsFileEntry& g = m.kept[i];
        EXPECT_EQ(f.Name, g.Name);
        EXPECT_EQ(f.DataRecordSector, g.DataRecordSector);
        EXPECT_EQ(f.Size, g.Size);
        // A listed file's record, read from the current drive at the stored sector, still
        // gives the stored size: what recovery reads to find the data.
        const test::NtfsManifestEntry* e = nullptr;
        for (const auto& x : m.manifest.entries)
            if (x.kind == "file" && !x.deleted && x.record == f.RecordNumber)
                e = &x;
        // Files that have no live entry in the manifest are passed over. The counter checked after
        // the loop keeps the test from succeeding by skipping everything.
        if (!e)
            continue;
        // Room for one 1024-byte record, which is read as two sectors of 512 bytes.
        std::array<uint8_t, 1024> rec {};
        ASSERT_EQ(ReadSectors(later, f.DataRecordSector, 2, rec.data()), 1);
        // On disk, NTFS replaces the last two bytes of each sector of a record with a check value
        // and keeps the real bytes in the update sequence array. They must be put back before the
        // record is parsed, or attribute data at offsets 510 and 1022 would be wrong.
        ApplyFixups(rec.data(), rec.size());
        uint64_t size = 0;
        ASSERT_EQ(FindDataSize(rec, size), 1) << f.Name;
        EXPECT_EQ(size, f.Size) << f.Name;
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}

TEST(SnapshotOfAMount, RecoveryAfterALoadGivesTheFilesOfTheCurrentDrive)
{
    SavedMount m("ntfs_std");
    ScanSession later;
    test::MountSurface surface;
    int err = 0;
    later.DriveHandle = OpenFileSource(m.guard.path(), &err);
    ASSERT_TRUE(later.DriveHandle);
    later.WizardStep = 1;
    later.ScanType = 1;
    ASSERT_EQ(LoadSnapshot(later, surface, m.snapshot), 1);

    test::TempDir out;
    size_t recovered = 0;
    for (const NtfsFileEntry& f : later.Ntfs.NtfsFileList) {
        const test::NtfsManifestEntry* e = nullptr;
        for (const auto& x : m.manifest.entries)
            if (x.kind == "file" && !x.deleted && x.size > 0 && x.record == f.RecordNumber)
                e = &x;
        if (!e)
            continue;
        FileExtractRequest r;
        r.DestinationFolder = out.path();
        // Numbered names keep files with the same name in different folders from colliding in the
        // single output folder.
        r.FileName = "file" + std::to_string(recovered);
        // The record's sector, the size and the deleted mark come from the loaded snapshot, while
        // the content comes from the current drive. The manifest's SHA-256 judges the result
        // independently of both.
        r.RecordSector = f.DataRecordSector;
        r.NtfsSize = f.Size;
        r.Deleted = f.Deleted;
        SurfaceQuestions questions(later, surface);
        ASSERT_EQ(ExtractNtfsFile(later, questions, nullptr, r), 1) << e->path;
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(out.File(r.FileName))), e->sha256) << e->path;
        ++recovered;
    }
    EXPECT_GT(recovered, 2u);
}

TEST(SnapshotOfAMount, LoadedWithAnotherDiskSelectedReadsThatDisk)
{
    SavedMount m("ntfs_std");
    const uint32_t mftStart = static_cast<uint32_t>(m.session.Volume.MftStart);

    // Another disk, blank, is the current drive: the load reads it where the snapshot says.
    ScanSession later;
    test::MountSurface surface;
    // The zero-filled disk reaches 64 sectors past the start of the MFT, so the reads expected
    // below fall inside it and return zeros instead of running off the end.
    auto other = std::make_unique<test::FaultSource>(std::string(size_t(mftStart + 64) * 512, '\0'));
    // Taken before ownership moves to the session. The pointer stays valid as long as later keeps
    // this drive.
    test::FaultSource* disk = other.get();
    later.DriveHandle = std::move(other);
    later.WizardStep = 1;
    later.ScanType = 1;
    ASSERT_EQ(LoadSnapshot(later, surface, m.snapshot), 1);
    ASSERT_FALSE(disk->Reads().empty());
    // The boot sector first (the records' size), then the MFT's start and the root's record.
    EXPECT_EQ(disk->Reads()[0].offset, m.session.Volume.ClusterBase * 512);
    std::vector<uint64_t> offsets;
    for (const auto& read : disk->Reads())
        offsets.push_back(read.offset);
    // Only the boot sector has a fixed place in the order of reads; the other two may come
    // anywhere. The sector is widened to 64 bits before the multiplication, because a 32-bit
    // product would wrap from sector 8388608 on, at 4 GiB.
    EXPECT_NE(std::find(offsets.begin(), offsets.end(), uint64_t(mftStart) * 512), offsets.end());
    // The root folder is record 5 of the MFT. At two sectors a record, it lies 10 sectors after
    // the start.
    EXPECT_NE(std::find(offsets.begin(), offsets.end(), uint64_t(mftStart + 10) * 512), offsets.end());
    EXPECT_EQ(later.MftRunList.RunCount(), 0u); // nothing there: no runs, the lists still load
    EXPECT_EQ(later.Ntfs.NtfsFileCount, m.kept.size());
}

class SnapshotOfAFatMount : public ::testing::TestWithParam<test::FatImage> {};

TEST_P(SnapshotOfAFatMount, LoadsAsMountedWithTheSameTree)
{
    test::FatVolume v(GetParam());
    ASSERT_TRUE(v.Mount());
    ASSERT_GT(v.session.Fat.FatFileCount, 0u);
    test::TempDir dir;
    ASSERT_EQ(SaveSnapshot(v.session, v.surface, dir.File("fat")), 1);

    // No drive is opened for this session: a FAT snapshot has to load from its file alone.
    ScanSession later;
    test::RecordingSurface surface;
    later.WizardStep = 1;
    later.ScanType = 1;
    ASSERT_EQ(LoadSnapshot(later, surface, dir.File("fat.QSVX")), 1);
    EXPECT_EQ(later.Volume.FsType, GetParam().fs);
    EXPECT_EQ(later.Volume.ClusterBase, v.session.Volume.ClusterBase);
    EXPECT_EQ(later.Volume.FirstFatStart, v.session.Volume.FirstFatStart);
    EXPECT_EQ(later.Fat.FatFolderCount, v.session.Fat.FatFolderCount);
    EXPECT_EQ(later.Fat.FatFileCount, v.session.Fat.FatFileCount);
    const auto before = test::Listing(v.session);
    const auto after = test::Listing(later);
    // Equal sizes, together with every earlier path being found below, mean that both listings
    // hold exactly the same paths.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, e] : before) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(after.count(path));
        EXPECT_EQ(after.at(path).kind, e.kind);
        EXPECT_EQ(after.at(path).size, e.size);
        EXPECT_EQ(after.at(path).deleted, e.deleted);
        EXPECT_EQ(after.at(path).firstCluster, e.firstCluster);
    }
    EXPECT_EQ(surface.TreeTexts(TreeRole::Folder), v.surface.TreeTexts(TreeRole::Folder));
}

INSTANTIATE_TEST_SUITE_P(Images, SnapshotOfAFatMount, ::testing::ValuesIn(test::kAllFatImages),
                         [](const ::testing::TestParamInfo<test::FatImage>& info) {
                             return test::ImageName(info.param);
                         });

} // namespace
} // namespace vesker
