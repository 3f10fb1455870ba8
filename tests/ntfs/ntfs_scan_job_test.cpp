// The standard scan job on an NTFS partition, on the recording surface: parameters from the boot
// sector, the NTFS mount, the root folder listed, and Stop during the MFT walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/control_ids.h"
#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/quick_help.h"
#include "app/scan_session.h"
#include "disk/sector_source.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_manifest.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

const char kDone[] = "If you don't find your file(s) or folder(s) here, you can use \"Advance scan\"";

struct NtfsPartition {
    test::ImageGuard guard;
    test::NtfsManifest manifest;
    ScanSession session;

    explicit NtfsPartition(const std::string& name)
        : guard(test::FixturePath(name + ".img")),
          manifest(test::ReadNtfsManifest(test::FixturePath(name + ".manifest")))
    {
        session.DriveHandle = OpenFileSource(guard.path());
        EXPECT_TRUE(session.DriveHandle);
        session.Drives[0].path = guard.path();
        session.DriveCount = 1;
        session.ScanType = 1;
        session.WizardStep = 1;
        session.SelectedFsType = kFsNtfs;
        session.RangeStart = manifest.start;
        session.RangeLength = manifest.sectors;
        session.RangeEnd = manifest.start + manifest.sectors - 1;
    }

    void Scan(DialogSurface& surface)
    {
        JobRunner runner;
        StartStandardScan(session, surface, runner);
        runner.Wait();
    }
};

std::vector<std::string> FirstColumn(test::RecordingSurface& s)
{
    std::vector<std::string> names;
    for (const auto& r : s.Rows())
        names.push_back(r.texts.empty() ? "" : r.texts[0]);
    return names;
}

bool Has(const std::vector<std::string>& v, const std::string& s)
{
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(NtfsScanJob, MountsAndListsTheRoot)
{
    NtfsPartition p("ntfs_std");
    test::MountSurface s;
    p.Scan(s);
    EXPECT_EQ(p.session.WizardStep, 3);
    EXPECT_EQ(p.session.Volume.FsType, kFsNtfs);
    EXPECT_EQ(p.session.Volume.ClusterBase, p.manifest.start);
    ASSERT_FALSE(s.Messages().empty());
    EXPECT_EQ(s.Messages().back().text, kDone);
    EXPECT_EQ(s.ControlText(kIdQuickHelp), QuickHelpText(QuickHelp::ExplorerStep));
    // The status line stays empty for NTFS while the panel is set up ("Mounting volume" is FAT's).
    EXPECT_FALSE(Has(s.Texts(kIdStatusLine), "Mounting volume, please wait..."));
    EXPECT_TRUE(Has(s.Texts(kIdStatusLine), "Creating Directory Tree"));
    const auto tree = s.Tree(TreeRole::Folder);
    EXPECT_EQ(tree.items.front().text, "Root");
    EXPECT_TRUE(tree.visible);
    EXPECT_TRUE(tree.enabled);
    const auto names = FirstColumn(s);
    for (const char* n : {"Docs", "Empty", "links", "Trash", "Dir0", "big.bin", "reuse.txt", "gone.txt", "$MFT"})
        EXPECT_TRUE(Has(names, n)) << n;
    EXPECT_TRUE(Has(names, "posix_only.txt")); // a POSIX-only name is listed (it used to be left out)
    EXPECT_FALSE(Has(names, "readme.txt"));    // inside Docs
    EXPECT_EQ(p.session.StopRequested.load(), 0);
    EXPECT_FALSE(s.Control(kIdStop).visible);
    EXPECT_FALSE(s.Control(kIdProgress).visible);
}

// Stop answered Yes while the walk shows a file's name: what was read so far is kept, lost
// folders are still made and the job still ends in the explorer.
TEST(NtfsScanJob, StopDuringTheWalkEndsInTheExplorer)
{
    NtfsPartition whole("ntfs_std");
    test::MountSurface all;
    whole.Scan(all);

    NtfsPartition p("ntfs_std");
    test::MountSurface s;
    bool pressed = false;
    s.OnText([&](int id, const std::string& text) {
        if (id == kIdInfoValue4 && text == "orphan two.txt" && !pressed) {
            pressed = true;
            s.QueueAnswer(1);
            OnStop(p.session, s);
        }
    });
    p.Scan(s);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(p.session.WizardStep, 3);
    // The listing is shown, said to be cut short.
    EXPECT_EQ(s.Messages().back().text,
              std::string(kDone) + "\n\nThe scan was stopped before its end: the listing is incomplete.");
    EXPECT_TRUE(p.session.JobStopped.load());
    EXPECT_LT(p.session.Ntfs.NtfsFileList.size(), whole.session.Ntfs.NtfsFileList.size());
    EXPECT_EQ(p.session.Ntfs.NtfsFileList.back().Name, "orphan two.txt");
    // Old's record now holds reuse.txt, so the orphans still get their lost folder.
    EXPECT_EQ(p.session.Ntfs.NtfsFolderList.back().Name, "Dir0");
    EXPECT_EQ(p.session.StopRequested.load(), 0);
}

} // namespace
} // namespace vesker
