// The standard NTFS mount of the demo disk's NTFS volume (a logical partition) against the
// demo disk's manifest.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <map>

#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "disk/sector_source.h"
#include "ntfs/boot_sector_volume.h"
#include "ntfs/mount_surface.h"
#include "app/jobs_ntfs.h"
#include "ntfs/ntfs_mount.h"
#include "ntfs/ntfs_record.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

// Path of a folder from the volume's root, by parent numbers; "" for the root.
std::string FolderPath(const NtfsLists& lists, uint32_t record, int depth = 0)
{
    // The depth limit ends the recursion when damaged parent numbers form a loop. Such a chain
    // then reads as if it had reached the root.
    if (record == 5 || depth > 64)
        return "";
    auto it = lists.FolderByRecord.find(record);
    // An unknown parent gives "?", so a path below it cannot pass for one that starts at the root.
    if (it == lists.FolderByRecord.end())
        return "?";
    // A record number can map to several list positions, and the first one supplies the name and
    // the parent.
    const NtfsFolderEntry& f = lists.NtfsFolderList[it->second.front()];
    const std::string parent = FolderPath(lists, f.ParentNumber, depth + 1);
    return parent.empty() ? f.Name.str() : parent + "/" + f.Name;
}

TEST(NtfsDemoDisk, MountListsEveryFolderAndFileOfTheManifest)
{
    test::ImageGuard guard(test::FixturePath("demo-disk.img"));
    std::ifstream in(std::string(VESKER_SOURCE_DIR) + "/demo/demo-disk.manifest.json");
    const auto manifest = nlohmann::json::parse(in);
    nlohmann::json volume;
    for (const auto& p : manifest["partitions"])
        if (p["fs"] == "NTFS")
            volume = p;
    // Without an NTFS partition in the manifest there is nothing to compare, so the test stops
    // here.
    ASSERT_FALSE(volume.is_null());

    ScanSession session;
    session.DriveHandle = OpenFileSource(guard.path());
    ASSERT_TRUE(session.DriveHandle);
    test::MountSurface surface;
    test::MakeFolderTree(session, surface);
    const uint32_t start = volume["start"];
    // The volume's geometry must be in the session before the mount, which takes no start sector
    // itself.
    ASSERT_TRUE(test::NtfsVolumeFromBootSector(session, start));
    EXPECT_EQ(session.Volume.SectorsPerCluster, volume["sectors_per_cluster"].get<uint32_t>());
    ASSERT_EQ(MountNtfsStandard(session, surface), 1);

    const NtfsLists& lists = session.Ntfs;
    // The maps point into the session's lists, which must stay unchanged while they are used. If
    // two entries had the same path, the later one would replace the earlier.
    std::map<std::string, const NtfsFolderEntry*> folders;
    for (const auto& f : lists.NtfsFolderList)
        folders[FolderPath(lists, f.RecordNumber)] = &f;
    std::map<std::string, const NtfsFileEntry*> files;
    for (const auto& f : lists.NtfsFileList) {
        const std::string dir = FolderPath(lists, f.ParentNumber);
        files[dir.empty() ? f.Name.str() : dir + "/" + f.Name] = &f;
    }
    // The check runs from the manifest to the mount, so entries the mount lists beyond the
    // manifest do not fail it.
    for (const auto& e : volume["entries"]) {
        const std::string path = e["path"];
        SCOPED_TRACE(path);
        const uint32_t deleted = e["deleted"].get<bool>() ? 1 : 0;
        if (e["kind"] == "folder") {
            // This has to be a fatal assertion: operator[] below would insert a null pointer for a
            // missing path and then dereference it.
            ASSERT_TRUE(folders.count(path));
            EXPECT_EQ(folders[path]->Deleted, deleted);
            // A nonzero item shows that the folder also reached the tree, not just the list.
            EXPECT_NE(folders[path]->TreeItem, 0u);
        } else {
            ASSERT_TRUE(files.count(path));
            EXPECT_EQ(files[path]->Deleted, deleted);
            EXPECT_EQ(files[path]->Size, e["size"].get<uint64_t>());
        }
    }
    EXPECT_TRUE(surface.Messages().empty());
}

} // namespace
} // namespace vesker
