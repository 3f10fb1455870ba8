// Recovery runs over a mounted NTFS fixture (mkntfs + ntfs-3g): resident, non-resident and
// fragmented files, folders recreated, every byte compared with the manifest.
#include "recovery/recovery_run.h"

#include <array>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/surface_questions.h"
#include "disk/sector_reader.h"
#include "ntfs/boot_sector_volume.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_manifest.h"
#include "app/jobs_ntfs.h"
#include "ntfs/ntfs_mount.h"
#include "ntfs/ntfs_record.h"
#include "saving_recorder.h"
#include "sha256.h"
#include "support/fixtures.h"
#include "temp_folder.h"

namespace vesker {
namespace {

// Opens an image and mounts it. The steps build on each other: the source is opened, the volume is
// set up from the boot sector at the manifest's start, the folder tree is made, and then the mount
// runs. guard comes first among the members, so it is destroyed last, after the session that uses
// its path.
struct MountedNtfs {
    test::ImageGuard guard;
    test::NtfsManifest manifest;
    ScanSession session;
    test::MountSurface surface;

    explicit MountedNtfs(const std::string& name)
        : guard(test::FixturePath(name + ".img")),
          manifest(test::ReadNtfsManifest(test::FixturePath(name + ".manifest")))
    {
        session.DriveHandle = OpenFileSource(guard.path());
        session.Drives[0].path = guard.path();
        session.DriveCount = 1;
        // EXPECT, because a fatal ASSERT cannot be used in a constructor. A failed step is
        // recorded and the test still goes on.
        EXPECT_TRUE(test::NtfsVolumeFromBootSector(session, manifest.start));
        surface.KeepHistory(false);
        test::MakeFolderTree(session, surface);
        EXPECT_EQ(MountNtfsStandard(session, surface), 1);
    }
};

class RecoveryRunNtfs : public ::testing::TestWithParam<const char*> {};

TEST_P(RecoveryRunNtfs, RecoverAllWritesEveryLiveFileByteForByte)
{
    MountedNtfs m(GetParam());
    test::TempFolder dir;
    test::SavingRecorder view;
    SurfaceQuestions questions(m.session, m.surface);
    const RecoverySummary s = RunRecovery(m.session, questions, &view, dir.path(), PlanRecoverAll(m.session));
    EXPECT_EQ(s.Failed, 0u) << RecoverySummaryText(s, {});
    size_t checked = 0;
    for (const auto& e : m.manifest.entries) {
        if (e.kind != "file" || e.deleted)
            continue;
        SCOPED_TRACE(e.path);
        // Manifest paths are relative to the root of the volume, so finding the file here also
        // proves that its folders were recreated.
        const std::string out = dir / e.path;
        if (e.size == 0) {
            EXPECT_FALSE(std::filesystem::exists(out)) << "an empty NTFS file makes no output";
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(out));
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(out)), e.sha256);
        ++checked;
    }
    // Keeps the loop from passing on a manifest with few or no live files.
    EXPECT_GT(checked, 5u);
    // Checked by name as well, for images whose manifest names a fragmented file.
    if (!m.manifest.fragmentedFile.empty()) {
        EXPECT_EQ(test::Sha256Hex(test::ReadWholeFile(dir / m.manifest.fragmentedFile)),
                  m.manifest.Find(m.manifest.fragmentedFile)->sha256);
    }
    // The NTFS writer shows the full output path and, from a start of 1, the files saved so far.
    ASSERT_FALSE(view.texts[SavingText::Total].empty());
    EXPECT_EQ(view.texts[SavingText::Total].front(), "0");
    // rfind with position 0 looks only at the start of the string, so this asks whether the path
    // begins with the destination.
    EXPECT_EQ(view.texts[SavingText::Path].front().rfind(dir.path(), 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Images, RecoveryRunNtfs, ::testing::Values("ntfs_std", "ntfs_spc1"));

} // namespace
} // namespace vesker
