// The standard NTFS mount over a volume whose names are as ntfs-3g writes them: POSIX only,
// in several scripts, one file hard-linked from two folders, one deleted.
#include <gtest/gtest.h>

#include "app/jobs_ntfs.h"
#include "app/scan_session.h"
#include "disk/sector_source.h"
#include "ntfs/boot_sector_volume.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_manifest.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

TEST(NtfsNamesFixture, EveryPosixNameIsListedInUtf8UnderEachOfItsFolders)
{
    test::ImageGuard guard(test::FixturePath("ntfs_names.img"));
    const auto manifest = test::ReadNtfsManifest(test::FixturePath("ntfs_names.manifest"));
    ASSERT_GE(manifest.entries.size(), 30u);
    ScanSession session;
    test::MountSurface surface;
    int err = 0;
    session.DriveHandle = OpenFileSource(guard.path(), &err);
    ASSERT_TRUE(session.DriveHandle) << err;
    test::MakeFolderTree(session, surface);
    ASSERT_TRUE(test::NtfsVolumeFromBootSector(session, manifest.start));
    ASSERT_EQ(MountNtfsStandard(session, surface), 1);

    for (const auto& m : manifest.entries) {
        SCOPED_TRACE(m.path);
        size_t matches = 0;
        if (m.kind == "folder") {
            for (const auto& f : session.Ntfs.NtfsFolderList)
                if (f.RecordNumber == m.record) {
                    ++matches;
                    EXPECT_EQ(f.Name, m.Name());
                    EXPECT_EQ(f.ParentNumber, m.parent);
                }
        } else {
            // One entry per link: the one in this entry's folder carries this name.
            for (const auto& f : session.Ntfs.NtfsFileList)
                if (f.RecordNumber == m.record && f.ParentNumber == m.parent && f.Name == m.Name()) {
                    ++matches;
                    EXPECT_EQ(f.Name, m.Name());
                    EXPECT_EQ(f.Size, m.size);
                    EXPECT_EQ(f.Deleted, m.deleted ? 1u : 0u);
                }
        }
        EXPECT_EQ(matches, 1u);
    }
    // The linked file's three entries (two of them in one folder) read the same data record.
    const auto* a = manifest.Find("Music/shared ♫ song.bin");
    ASSERT_NE(a, nullptr);
    std::vector<uint32_t> sectors;
    for (const auto& f : session.Ntfs.NtfsFileList)
        if (f.RecordNumber == a->record)
            sectors.push_back(f.DataRecordSector);
    ASSERT_EQ(sectors.size(), 3u);
    EXPECT_EQ(sectors[0], sectors[1]);
    EXPECT_EQ(sectors[0], sectors[2]);
}

} // namespace
} // namespace vesker
