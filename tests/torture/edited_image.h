// Fixture disks with a few sectors rewritten by a test (the file itself is never touched), and
// a session over such a disk after the standard scan of one partition.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/memory_surface.h"
#include "app/scan_session.h"
#include "app/selection.h"
#include "cli/cli_common.h"
#include "disk/drive_enum.h"
#include "support/fixtures.h"
#include "torture/torture.h"

namespace vesker::test::torture {

using Sector = std::array<uint8_t, 512>;

inline uint32_t Get32(const uint8_t* p)
{
    // Low byte first: 00 08 00 00 gives 2048. The top byte is cast before its shift because 0x80
    // or more moved up 24 bits would not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// A fixture with some of its sectors rewritten; the file itself is never touched.
class EditedImage {
public:
    explicit EditedImage(const std::string& fixture) : path_(FixturePath(fixture)) {}

    // The first call for a sector reads it from the fixture; later calls return the same stored
    // copy, so edits add up. The reference stays valid while other sectors are fetched, since map
    // entries do not move. A sector that is only looked at is stored too and goes into Plan() with
    // its bytes unchanged.
    Sector& At(uint32_t lba)
    {
        auto it = sectors_.find(lba);
        if (it != sectors_.end())
            return it->second;
        Sector s {};
        DiskPlan plain;
        plain.image = path_;
        auto src = plain.Open();
        // The sector number is widened before the multiplication, so offsets past 4 GiB do not
        // wrap.
        EXPECT_TRUE(src->ReadAt(uint64_t {lba} * 512, s.data(), 512)) << lba;
        return sectors_.emplace(lba, s).first->second;
    }
    // Holds the sectors fetched so far, in rising order; one first fetched after this call is not
    // in the returned plan.
    DiskPlan Plan() const
    {
        DiskPlan p;
        p.image = path_;
        for (const auto& [lba, bytes] : sectors_)
            p.damage.push_back({lba, bytes});
        return p;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::map<uint32_t, Sector> sectors_;
};

// A session over the plan's disk after the standard scan of one listed row.
struct Scanned {
    ScanSession session;
    MemorySurface surface;
    int rows = 0;
    bool mounted = false;

    // Listing has to come before selection, because the row is an index into the listed
    // partitions. A row past the end leaves mounted false and starts no scan.
    Scanned(const DiskPlan& plan, int row)
    {
        session.Drives[0].path = plan.image;
        session.DriveCount = 1;
        session.DriveHandle = plan.Open();
        Sector s0 {};
        session.DriveHandle->ReadAt(0, s0.data(), 512);
        ImageGeometry(s0.data(), session.DriveHandle->SizeBytes() / 512, &session.Drives[0]);
        {
            // The inner block ends this Watchdog before the scan creates its own, so the two steps
            // are timed apart.
            Watchdog dog("partition list", std::chrono::seconds(60));
            rows = cli::ListPartitions(session, surface, false);
        }
        if (row >= rows)
            return;
        session.ScanType = 1;
        SelectPartition(session, surface, row);
        Watchdog dog("standard scan", std::chrono::seconds(60));
        JobRunner runner;
        StartStandardScan(session, surface, runner);
        // The job must have ended before WizardStep is read; step 3 is taken as a mounted volume.
        runner.Wait();
        mounted = session.WizardStep == 3;
    }

    // Gives the first entry with exactly this name, or null. The pointer leads into the session's
    // list, so it must not outlive a change to that list.
    const FatFolderEntry* FatFolder(const std::string& name) const
    {
        for (const auto& f : session.Fat.FatFolderList)
            if (f.Name == name)
                return &f;
        return nullptr;
    }
    const FatFileEntry* FatFile(const std::string& name) const
    {
        for (const auto& f : session.Fat.FatFileList)
            if (f.Name == name)
                return &f;
        return nullptr;
    }
    // How many times each folder tree text appears.
    std::map<std::string, int> TreeCounts()
    {
        std::map<std::string, int> counts;
        for (const auto& item : surface.Tree(TreeRole::Folder).items)
            ++counts[item.text];
        return counts;
    }
};

// The layout the boot sector of the first partition gives.
struct FatLayout {
    uint32_t start = 0, spc = 0, firstFat = 0, spf = 0, fats = 0, clusterBase = 0;
    bool fat32 = false;

    explicit FatLayout(EditedImage& img)
    {
        // The first MBR partition entry begins at byte 446 and keeps its start sector 8 bytes in.
        start = Get32(&img.At(0)[446 + 8]);
        const Sector& b = img.At(start);
        spc = b[13];
        const uint32_t reserved = Get16(&b[14]);
        fats = b[16];
        // Root entries take 32 bytes each, rounded up to whole sectors: 512 entries give 32
        // sectors, and the 0 of a FAT32 volume gives 0.
        const uint32_t rootSectors = (Get16(&b[17]) * 32u + 511) / 512;
        spf = Get16(&b[22]);
        // A zero 16-bit FAT size marks FAT32, whose size is in the 32-bit field at 36.
        fat32 = spf == 0;
        if (fat32)
            spf = Get32(&b[36]);
        firstFat = start + reserved;
        // Data clusters are numbered from 2, so two clusters are taken off here. With firstFat
        // 2049, two FATs of 32 sectors, 32 root sectors and spc 4, the base is 2137 and cluster 2
        // starts at 2137 + 8 = 2145, right behind the root.
        clusterBase = firstFat + fats * spf + rootSectors - 2 * spc;
    }
    void SetEntry(EditedImage& img, uint32_t cluster, uint32_t value) const
    {
        const uint32_t width = fat32 ? 4 : 2;
        // Each FAT copy gets the same value, so the copies do not come to differ through this
        // edit.
        for (uint32_t copy = 0; copy < fats; ++copy) {
            // An entry never crosses a sector, as 2 and 4 both divide 512. For FAT16 cluster 300,
            // byte 600 falls in the FAT's second sector at offset 88.
            Sector& s = img.At(firstFat + copy * spf + cluster * width / 512);
            uint8_t* at = &s[cluster * width % 512];
            if (fat32)
                Put32(at, value);
            else
                Put16(at, static_cast<uint16_t>(value));
        }
    }
    uint32_t FirstSector(uint32_t cluster) const { return clusterBase + cluster * spc; }
};

} // namespace vesker::test::torture
