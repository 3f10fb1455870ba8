// The standard NTFS mount over disks made by mkntfs and filled through ntfs-3g.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "ntfs/mount_surface.h"
#include "ntfs/ntfs_manifest.h"
#include "app/jobs_ntfs.h"
#include "ntfs/ntfs_mount.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/boot_sector_volume.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// Opens one fixture disk and mounts its NTFS volume in the constructor, so a test starts with the
// finished lists, the recorded surface and the manifest to compare them with. The guard and
// manifest are set up before the constructor's body, which needs the image path and the volume's
// start sector.
struct MountedImage {
    test::ImageGuard guard;
    test::NtfsManifest manifest;
    ScanSession session;
    test::MountSurface surface;
    TreeItem root = 0;
    int result = -1;

    explicit MountedImage(const std::string& name)
        : guard(test::FixturePath(name + ".img")),
          manifest(test::ReadNtfsManifest(test::FixturePath(name + ".manifest")))
    {
        // The checks in this constructor are EXPECTs because googletest's ASSERTs cannot be used
        // in one. A failure here therefore does not stop the test, which has to look at result
        // itself.
        int err = 0;
        session.DriveHandle = OpenFileSource(guard.path(), &err);
        EXPECT_TRUE(session.DriveHandle) << guard.path() << " errno " << err;
        root = test::MakeFolderTree(session, surface);
        // Fills in the volume's cluster size and MFT position, which the mount needs; the sector
        // read goes through the session, so the drive is opened first.
        EXPECT_TRUE(test::NtfsVolumeFromBootSector(session, manifest.start));
        result = MountNtfsStandard(session, surface);
    }

    // A record can have several entries, as each hard link is listed on its own, so all matches
    // are returned. The pointers lead into this object's session and must not outlive it.
    std::vector<const NtfsFileEntry*> FilesWithRecord(uint32_t record) const
    {
        std::vector<const NtfsFileEntry*> out;
        for (const auto& f : session.Ntfs.NtfsFileList)
            if (f.RecordNumber == record)
                out.push_back(&f);
        return out;
    }
    std::vector<const NtfsFolderEntry*> FoldersWithRecord(uint32_t record) const
    {
        std::vector<const NtfsFolderEntry*> out;
        for (const auto& f : session.Ntfs.NtfsFolderList)
            if (f.RecordNumber == record)
                out.push_back(&f);
        return out;
    }
};

class NtfsFixtureMount : public ::testing::TestWithParam<const char*> {};

TEST_P(NtfsFixtureMount, ListsEveryNamedRecordWithItsParentSizeAndState)
{
    MountedImage m(GetParam());
    ASSERT_EQ(m.result, 1);
    ASSERT_FALSE(m.manifest.entries.empty());
    // The manifest still lists the deleted folder Old, but its record has since been given to a
    // file.
    const uint32_t reused = m.manifest.Find("Old")->record;
    for (const auto& e : m.manifest.entries) {
        SCOPED_TRACE(e.path);
        // A file whose only name is POSIX ("posix") is listed like any other (it used to be left
        // out).
        if (e.kind == "folder") {
            auto folders = m.FoldersWithRecord(e.record);
            if (e.record == reused) {
                // The record now holds a file, so Old's children hang from a made-up folder.
                ASSERT_EQ(folders.size(), 1u);
                EXPECT_EQ(folders[0]->Name, "Dir0");
                EXPECT_EQ(folders[0]->ParentNumber, 5u);
                continue;
            }
            ASSERT_EQ(folders.size(), 1u);
            EXPECT_EQ(folders[0]->Name, e.Name());
            EXPECT_EQ(folders[0]->ParentNumber, e.parent);
            EXPECT_EQ(folders[0]->Deleted, e.deleted ? 1u : 0u);
            EXPECT_NE(folders[0]->Created, 0u);
            EXPECT_NE(folders[0]->TreeItem, 0u);
            continue;
        }
        // A Win32 name with its DOS name is listed once; further hard links of the record (in
        // the same folder too) are entries of their own.
        auto files = m.FilesWithRecord(e.record);
        // Keeps only the link the manifest line describes; what is left must be one entry, neither
        // missing nor doubled.
        std::erase_if(files, [&](const auto* f) { return f->Name != e.Name() || f->ParentNumber != e.parent; });
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0]->Name, e.Name());
        EXPECT_EQ(files[0]->ParentNumber, e.parent);
        EXPECT_EQ(files[0]->Size, e.size);
        EXPECT_EQ(files[0]->Deleted, e.deleted ? 1u : 0u);
        EXPECT_NE(files[0]->Modified, 0u);
        // The record at DataRecordSector is the file's own.
        std::array<uint8_t, 1024> rec {};
        // An MFT record here is 1024 bytes, or two sectors.
        ASSERT_EQ(ReadSectors(m.session, files[0]->DataRecordSector, 2, rec.data()), 1);
        // NTFS replaces the last two bytes of every sector in a record with a check value. The
        // real bytes must be put back before the attributes are read.
        ApplyFixups(rec.data(), rec.size());
        uint64_t size = 0;
        // Takes the size from the record on disk, which shows that DataRecordSector leads to the
        // right record and not merely that the listed size is right.
        ASSERT_EQ(FindDataSize(rec, size), 1);
        EXPECT_EQ(size, e.size);
    }
}

TEST_P(NtfsFixtureMount, SystemFilesAndTheRoot)
{
    MountedImage m(GetParam());
    auto mft = m.FilesWithRecord(0);
    ASSERT_EQ(mft.size(), 1u);
    EXPECT_EQ(mft[0]->Name, "$MFT");
    EXPECT_EQ(mft[0]->ParentNumber, 5u);
    // Record 0 is the MFT's own, so it lies at the very start of the MFT.
    EXPECT_EQ(mft[0]->DataRecordSector, static_cast<uint32_t>(m.session.Volume.MftStart));
    EXPECT_TRUE(m.FoldersWithRecord(5).empty()); // the root is never an entry
    auto extend = m.FoldersWithRecord(11);
    ASSERT_EQ(extend.size(), 1u);
    EXPECT_EQ(extend[0]->Name, "$Extend");
    // Record n lies at MftStart + 2n in an unfragmented MFT.
    const auto& target = *m.manifest.Find(m.manifest.attrListFile);
    // Every link the base record names is listed, in its folder, with the base record's data.
    auto files = m.FilesWithRecord(target.record);
    ASSERT_GE(files.size(), 2u);
    for (const auto* f : files)
        EXPECT_EQ(f->ParentNumber, files[0]->ParentNumber) << f->Name;
    // With MftStart at 2080, for example, record 64 would lie at 2080 + 2 * 64 = 2208.
    EXPECT_EQ(files[0]->DataRecordSector, static_cast<uint32_t>(m.session.Volume.MftStart) + 2 * target.record);
    EXPECT_EQ(m.session.Ntfs.NtfsFileCount, m.session.Ntfs.NtfsFileList.size());
    EXPECT_EQ(m.session.Ntfs.NtfsFolderCount, m.session.Ntfs.NtfsFolderList.size());
}

TEST_P(NtfsFixtureMount, TreeHoldsTheFoldersUnderRootWithOneLostFolder)
{
    MountedImage m(GetParam());
    auto tree = m.surface.Tree(TreeRole::Folder);
    // The map points into the local tree above, so it is valid only as long as that variable.
    std::map<TreeItem, const RecordedItem*> byHandle;
    for (const auto& it : tree.items)
        byHandle[it.handle] = &it;
    // Collects the texts of the root's direct children in the order the surface holds them.
    std::vector<std::string> top;
    for (const auto& it : tree.items)
        if (it.parent == m.root)
            top.push_back(it.text);
    for (const char* name : {"Docs", "Empty", "links", "Trash", "$Extend", "Dir0"})
        EXPECT_NE(std::find(top.begin(), top.end(), name), top.end()) << name;
    EXPECT_EQ(top.back(), "Dir0"); // lost folders come after the folders read from the MFT
    EXPECT_EQ(std::count(top.begin(), top.end(), std::string("Dir0")), 1);
    // Counts over the whole tree, not just the top level: a second lost folder, such as Dir1,
    // would fail here wherever it hung.
    EXPECT_EQ(std::count_if(tree.items.begin(), tree.items.end(),
                            [](const RecordedItem& it) { return it.text.rfind("Dir", 0) == 0; }),
              1);
    // Sub sits below Docs; only the root is expanded.
    const NtfsFolderEntry* sub = m.FoldersWithRecord(m.manifest.Find("Docs/Sub")->record)[0];
    const NtfsFolderEntry* docs = m.FoldersWithRecord(m.manifest.Find("Docs")->record)[0];
    // Checked before the lookup, since operator[] would add a null pointer for an unknown handle.
    ASSERT_TRUE(byHandle.count(sub->TreeItem));
    EXPECT_EQ(byHandle[sub->TreeItem]->parent, docs->TreeItem);
    EXPECT_TRUE(byHandle[m.root]->expanded);
    EXPECT_FALSE(byHandle[docs->TreeItem]->expanded);
    // Both orphans name the lost folder's record as their parent.
    const uint32_t lost = m.manifest.Find("Old")->record;
    for (const char* p : {"Old/orphan one.txt", "Old/orphan two.txt"}) {
        auto f = m.FilesWithRecord(m.manifest.Find(p)->record);
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->ParentNumber, lost);
        EXPECT_EQ(f[0]->Deleted, 1u);
    }
}

TEST_P(NtfsFixtureMount, StatusProgressAndControls)
{
    MountedImage m(GetParam());
    // Control 1020 gets the status texts. The last two are fixed, so the third from the end is the
    // final "Reading Sector" text, and the part from " Of " on must give the MFT's full sector
    // count.
    const auto status = m.surface.NonEmptyTexts(1020);
    ASSERT_GE(status.size(), 3u);
    EXPECT_EQ(status[status.size() - 2], "Searching For Lost Data");
    EXPECT_EQ(status.back(), "Creating Directory Tree");
    // The sum of the MFT's runs in sectors. At two sectors per record, a total of 512 would mean
    // 256 current-sector texts.
    const uint64_t total = m.session.MftRunList.TotalSectors();
    EXPECT_EQ(status.front().rfind("Reading Sector ", 0), 0u);
    EXPECT_EQ(status[status.size() - 3].substr(status[status.size() - 3].rfind(" Of ")),
              " Of " + std::to_string(total));
    // One current-sector text per MFT slot.
    EXPECT_EQ(m.surface.NonEmptyTexts(1061).size(), total / 2);
    EXPECT_EQ(m.surface.NonEmptyTexts(1061).front(), std::to_string(m.session.Volume.MftStart));
    EXPECT_EQ(m.surface.NonEmptyTexts(1019).back(), std::to_string(m.session.Ntfs.NtfsFolderCount - 1)); // before Dir0
    EXPECT_EQ(m.surface.NonEmptyTexts(1059).back(), std::to_string(m.session.Ntfs.NtfsFileCount));
    // Progress never reaches 100 during the mount, and it is set back to 0 at the end.
    for (int p : m.surface.ProgressHistory())
        EXPECT_LE(p, 99);
    EXPECT_EQ(m.surface.ProgressHistory().back(), 0);
    EXPECT_FALSE(m.surface.Control(1008).visible);
    EXPECT_FALSE(m.surface.Control(1017).visible);
    EXPECT_FALSE(m.surface.Control(1017).enabled);
    EXPECT_TRUE(m.surface.Tree(TreeRole::Folder).visible);
    EXPECT_TRUE(m.surface.Tree(TreeRole::Folder).enabled);
    EXPECT_TRUE(m.surface.Messages().empty());
    // A mount that runs to its end leaves the stop flag unset.
    EXPECT_EQ(m.session.StopRequested.load(), 0);
}

// Every TEST_P above runs once for each of these two images, and each run mounts its image afresh.
INSTANTIATE_TEST_SUITE_P(Images, NtfsFixtureMount, ::testing::Values("ntfs_std", "ntfs_spc1"));

TEST(NtfsFixtureMount, FragmentedFileKeepsItsRuns)
{
    MountedImage m("ntfs_std");
    // Makes sure the image really holds a fragmented file, as a file with a single run would prove
    // nothing.
    ASSERT_GE(m.manifest.fragmentedRuns, 4);
    const auto* frag = m.manifest.Find(m.manifest.fragmentedFile);
    auto files = m.FilesWithRecord(frag->record);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0]->Size, frag->size);
    // The record at DataRecordSector carries the run list with that many runs.
    std::array<uint8_t, 1024> rec {};
    ASSERT_EQ(ReadSectors(m.session, files[0]->DataRecordSector, 2, rec.data()), 1);
    ApplyFixups(rec.data(), rec.size());
    size_t runs = 0;
    // Returning true moves on to the next attribute and false ends the walk. Byte 9 is the length
    // of the attribute's name, so named data streams are passed over and the file's main data is
    // used.
    WalkAttributes(rec, [&](size_t attr) {
        if (Le32(rec.data() + attr) != kAttrData || rec[attr + 9] != 0)
            return true;
        RunList list;
        // The 16-bit value at 0x20 is the run list's offset within the attribute, and the 32-bit
        // length at 4 marks where the attribute ends, so reading is bounded by it.
        runs = ReadRunList(rec, attr + Le16(rec.data() + attr + 0x20), attr + Le32(rec.data() + attr + 4),
                           m.session.Volume.ClusterBase, m.session.Volume.SectorsPerCluster, list);
        return false;
    });
    // The count stays 0 if no unnamed data attribute was found, which fails here because at least
    // four runs are expected.
    EXPECT_EQ(runs, static_cast<size_t>(m.manifest.fragmentedRuns));
}

} // namespace
} // namespace vesker
