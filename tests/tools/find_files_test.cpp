// Find Files over real mounts and over large synthetic lists: which entries are searched after
// an advanced NTFS scan, the upper-cased names and paths, and the pause and stop between entries.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/control_ids.h"
#include "app/scan_session.h"
#include "support/fixtures.h"
#include "support/recording_surface.h"
#include "app/tool_rows.h"
#include "tools/find_files.h"
#include "../app/command_host_fake.h"
#include "../app/wizard_harness.h"
#include "app/menu_state.h"

namespace vesker {
namespace {

std::vector<FindHit> Search(test::WizardHarness& h, const std::string& pattern)
{
    std::vector<FindHit> hits;
    SearchFiles(h.session, ReadFolderPaths(h.session, h.surface), pattern, nullptr,
                [&](const FindHit& hit) { hits.push_back(hit); });
    return hits;
}

// The advanced scan of the whole disk for NTFS, then the mount of the found file system
// labelled label.
void AdvancedNtfsMount(test::WizardHarness& h, const std::string& label)
{
    h.dlg->OnCommand(kIdAdvanceScanRadio);
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.Click(TreeRole::Partition, "Storage Device 1");
    h.surface.SetComboSelection(kIdFsCombo, 2);
    h.Next();
    h.dlg->Runner().Wait();
    ASSERT_EQ(h.session.WizardStep, 2);
    h.Click(TreeRole::FoundFs, label);
    h.Next();
    h.dlg->Runner().Wait();
    ASSERT_EQ(h.session.WizardStep, 3);
}

TEST(FindFiles, AfterAnAdvancedNtfsScanOnlyTheChosenFileSystemIsSearched)
{
    test::ImageGuard guard(test::FixturePath("tools_two_ntfs.img"));
    const struct {
        const char* label;
        const char* own;
        const char* other;
        const char* folder;
    } cases[] = {{"NTFS @2048", "ALPHA_", "BETA_", "\\First"}, {"NTFS @20480", "BETA_", "ALPHA_", "\\Second"}};
    for (const auto& c : cases) {
        test::WizardHarness h({guard.path()});
        AdvancedNtfsMount(h, c.label);
        // The sweep found the files of both volumes.
        size_t both = 0;
        for (const SweepFileEntry& f : h.session.Sweep.SweepFiles)
            both += f.Name.rfind("alpha_", 0) == 0 || f.Name.rfind("beta_", 0) == 0;
        EXPECT_EQ(both, 10u);

        const auto hits = Search(h, "*");
        size_t own = 0;
        size_t shared = 0;
        for (const FindHit& hit : hits) {
            EXPECT_NE(hit.Name.rfind(c.other, 0), 0u) << c.label << ": " << hit.Name;
            if (hit.Name.rfind(c.own, 0) == 0) {
                ++own;
                EXPECT_EQ(hit.Path, c.folder) << hit.Name;
            }
            if (hit.Name == "SHARED.TXT") {
                ++shared;
                EXPECT_EQ(hit.Path, "\\");
            }
        }
        EXPECT_EQ(own, 5u) << c.label;
        EXPECT_EQ(shared, 1u) << c.label;
    }
}

// Properties and Drive Information after an advanced NTFS scan count the sweep's files of the
// chosen file system.
TEST(FindFiles, AdvancedNtfsPropertiesAndDriveInformationCountTheChosenFileSystem)
{
    test::ImageGuard guard(test::FixturePath("tools_two_ntfs.img"));
    test::WizardHarness h({guard.path()});
    test::FakeCommandHost host;
    h.dlg->SetCommandHost(&host);
    AdvancedNtfsMount(h, "NTFS @20480");
    int row = -1;
    const auto rows = h.surface.Rows();
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].texts.at(0) == "Second")
            row = static_cast<int>(r);
    ASSERT_GE(row, 0);
    h.surface.SelectListRows({row}, row);
    h.dlg->OnCommand(kCtxProperties);
    EXPECT_EQ(host.properties.Contains, "5 File(s) and 0 Folder(s)");
    EXPECT_EQ(host.properties.Size, "Less than 1 MB");
    h.dlg->OnCommand(kCmdDriveInformation);
    EXPECT_EQ(host.drive.FileSystem, "NTFS");
    EXPECT_EQ(host.drive.StartSector, "20480");
    EXPECT_EQ(host.drive.FirstFat, "N/A");
    // The first four metafiles, met in the MFT and in its mirror, count once.
    size_t inside = 0, mirrored = 0;
    for (const SweepFileEntry& f : h.session.Sweep.SweepFiles) {
        const bool in = f.RecordSector >= 20480 && f.RecordSector <= h.session.Volume.VolumeEnd;
        inside += in && !f.MirrorCopy;
        mirrored += in && f.MirrorCopy;
    }
    EXPECT_EQ(mirrored, 4u);
    EXPECT_EQ(host.drive.Files, std::to_string(inside));
    EXPECT_LT(inside, h.session.Sweep.SweepFiles.size());

    // A file renamed in the folder is found under its new name: the sweep's entry changed.
    h.dlg->OnListDoubleClick();
    int beta = -1;
    const auto inFolder = h.surface.Rows();
    for (size_t r = 0; r < inFolder.size(); ++r)
        if (inFolder[r].texts.at(0) == "beta_1.txt")
            beta = static_cast<int>(r);
    ASSERT_GE(beta, 0);
    h.surface.SelectListRows({beta}, beta);
    h.dlg->OnListClick();
    h.dlg->OnCommand(kCtxRename);
    h.dlg->Commands().OnEndLabelEdit(beta, "gamma.txt", false);
    const auto hits = Search(h, "gamma");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].Path, "\\Second");
    EXPECT_TRUE(Search(h, "beta_1").empty());
}

TEST(FindFiles, PatternsAreUpperCasedAndAnEmptyPatternFindsNothing)
{
    test::ImageGuard guard(test::FixturePath("tools_fat16.img"));
    test::WizardHarness h({guard.path()});
    h.Click(TreeRole::Device, "Storage Device 1");
    h.Next();
    h.Click(TreeRole::Partition, "Partition 1 - FAT16");
    h.Next();
    h.dlg->Runner().Wait();
    const auto hits = Search(h, "report");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Name, "REPORT.DOC");
    EXPECT_EQ(Search(h, "*.TXT").size(), 5u); // ONE, TWO, THREE, a.txt, Old report.txt
    const auto deep = Search(h, "PART2.BIN");
    ASSERT_EQ(deep.size(), 1u);
    EXPECT_EQ(deep[0].Path, "\\Media\\Sub1\\Deep");
    EXPECT_EQ(deep[0].Size, "2097152");
    EXPECT_TRUE(Search(h, "").empty());
}

// The sweep's file records of two NTFS file systems side by side; the chosen one runs from its
// cluster base to its end sector, both included.
TEST(FindFiles, TheSweepsFilesOfTheChosenFileSystemOnly)
{
    ScanSession session;
    session.ScanType = 2;
    session.Volume.FsType = kFsNtfs;
    session.Volume.ClusterBase = 1000;
    session.Volume.VolumeEnd = 2000;
    NtfsFolderEntry docs;
    docs.Name = "Docs";
    docs.RecordNumber = 64;
    docs.TreeItem = 77;
    session.Ntfs.NtfsFolderList.push_back(docs);
    const struct {
        const char* name;
        uint32_t sector;
        uint32_t parent;
    } records[] = {{"before.txt", 999, 5},
                   {"first.txt", 1000, 64},
                   {"inside.txt", 1500, 5},
                   {"last.txt", 2000, 64},
                   {"after.txt", 2001, 64}};
    for (const auto& r : records) {
        SweepFileEntry f;
        f.Name = r.name;
        f.RecordSector = r.sector;
        f.ParentNumber = r.parent;
        f.Size = 1ull << 33;
        session.Sweep.SweepFiles.push_back(f);
    }
    std::vector<FindHit> hits;
    SearchFiles(session, FolderPaths {{77, "Docs"}}, "*.txt", nullptr, [&](const FindHit& h) { hits.push_back(h); });
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].Name, "FIRST.TXT");
    EXPECT_EQ(hits[0].Path, "\\Docs");
    EXPECT_EQ(hits[0].Size, "8589934592");
    EXPECT_EQ(hits[1].Name, "INSIDE.TXT");
    EXPECT_EQ(hits[1].Path, "\\");
    EXPECT_EQ(hits[2].Name, "LAST.TXT");
}

// A FAT volume of many files in the root, made in memory.
void ManyFiles(ScanSession& session, size_t count)
{
    session.Volume.FsType = kFsFat32;
    auto& files = session.Fat.FatFileList;
    files.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        FatFileEntry f;
        f.Name = "file" + std::to_string(i) + ".dat";
        f.Size = static_cast<uint32_t>(i);
        f.FileNumber = static_cast<uint32_t>(i);
        files.push_back(std::move(f));
    }
    session.Fat.FatFileCount = static_cast<uint32_t>(count);
}

TEST(FindFiles, PauseHoldsTheSearchBetweenEntriesAndEndStopsIt)
{
    ScanSession session;
    ManyFiles(session, 400000);
    FindFilesSearch search;
    // Paused before it starts, the search waits at its first entry.
    search.Pause();
    search.Start(session, {}, "*");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(search.Running());
    EXPECT_EQ(search.HitCount(), 0u);
    // Let it run a little, then pause it between two entries.
    search.Resume();
    while (search.HitCount() == 0)
        std::this_thread::yield();
    search.Pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const size_t held = search.HitCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(search.Running());
    EXPECT_EQ(search.HitCount(), held);
    EXPECT_LT(held, 400000u);
    search.End();
    EXPECT_FALSE(search.Running());
    EXPECT_EQ(search.HitCount(), held);

    // Paused and resumed, the search goes to the last entry.
    search.Start(session, {}, "FILE1*");
    search.Pause();
    search.Resume();
    while (search.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto hits = search.TakeHits();
    // file1, file10..19, file100..199, ... file100000..199999
    EXPECT_EQ(hits.size(), 1u + 10 + 100 + 1000 + 10000 + 100000);
    EXPECT_EQ(hits.front().Name, "FILE1.DAT");
    EXPECT_EQ(hits.front().Path, "\\");
    EXPECT_EQ(hits.front().Size, "1");
}

} // namespace
} // namespace vesker
