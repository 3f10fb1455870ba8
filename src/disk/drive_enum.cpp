// Drives on Linux: whole disks from sysfs (partitions live below their disk there and are not
// listed; loop, RAM, network-block and device-mapper nodes are skipped), then image files.
// Geometry comes from HDIO_GETGEO when the device answers, else 255 heads and 63 sectors per
// track; capacity is the geometry's C*H*S as the rest of the program uses it.
#include "disk/drive_enum.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "disk/drive_session.h"
#include "disk/sector_source.h"

namespace vesker {
namespace {

constexpr char kMediaMissing[] = "Media missing or not inserted";

bool StartsWith(const std::string& s, const char* prefix)
{
    // Searching backwards from position 0 tests the start alone, without scanning the rest.
    return s.rfind(prefix, 0) == 0;
}

// Tests prefixes, so "sr" covers sr0 and sr1. Besides the kinds named at the top, this drops
// optical, floppy and software RAID nodes.
bool IsSkippedDevice(const std::string& name)
{
    for (const char* p : {"loop", "ram", "zram", "nbd", "dm-", "sr", "fd", "md"})
        if (StartsWith(name, p))
            return true;
    return false;
}

// Gives "" when the file cannot be read, which the callers see as size 0 or as an unknown model.
std::string ReadLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// sda < sdb < sdaa, nvme0n1 < nvme1n1: shorter names first, then by name.
bool DeviceOrder(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// heads and spt must not be 0, since they divide; both callers see to that. A last partial
// cylinder is dropped: 1953525168 sectors at 255 by 63 make 121601 cylinders, so totalSectors is
// 1953520065.
void SetGeometry(DriveInfo& d, uint32_t heads, uint32_t spt, uint64_t sectors)
{
    d.heads = heads;
    d.sectorsPerTrack = spt;
    d.cylinders = static_cast<uint32_t>(sectors / (static_cast<uint64_t>(heads) * spt));
    d.totalSectors = d.cylinders * d.heads * d.sectorsPerTrack; // 32-bit, as the program uses it
}

// Appends to session.Drives and stops at kMaxDrives. A folder that cannot be opened adds nothing,
// so image files can still be listed.
void AddBlockDevices(DriveSession& session, const std::string& sysBlockDir, const std::string& devDir)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(sysBlockDir.c_str())) {
        while (dirent* e = ::readdir(dir)) {
            std::string name = e->d_name;
            if (name.empty() || name[0] == '.' || IsSkippedDevice(name))
                continue;
            names.push_back(name);
        }
        ::closedir(dir);
    }
    // readdir gives no useful order; sorting keeps the numbering steady and decides which disks
    // stay when the limit is reached.
    std::sort(names.begin(), names.end(), DeviceOrder);
    for (const std::string& name : names) {
        if (session.DriveCount >= kMaxDrives)
            return;
        const std::string sys = sysBlockDir + "/" + name;
        DriveInfo d;
        d.path = devDir + "/" + name;
        const uint64_t sectors = std::strtoull(ReadLine(sys + "/size").c_str(), nullptr, 10);
        char resolved[PATH_MAX];
        // Entries of /sys/block are links into the device tree, and the resolved path of a USB
        // disk runs through a usb node.
        const bool usb = ::realpath(sys.c_str(), resolved) && std::string(resolved).find("/usb") != std::string::npos;
        // A drive without media still takes a row, with no geometry set.
        if (sectors == 0) {
            d.model = kMediaMissing;
        } else {
            d.model = usb ? "USB Device" : ReadLine(sys + "/device/model");
            if (d.model.empty())
                d.model = "Unknown";
            // These stay in force when the device cannot be opened or reports a zero, so listing
            // needs no read access.
            uint32_t heads = 255, spt = 63;
            int fd = ::open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                hd_geometry g {};
                // The cylinder count reported here is left unused; SetGeometry derives it from the
                // sysfs size.
                if (::ioctl(fd, HDIO_GETGEO, &g) == 0 && g.heads != 0 && g.sectors != 0) {
                    heads = g.heads;
                    spt = g.sectors;
                }
                ::close(fd);
            }
            SetGeometry(d, heads, spt, sectors);
            d.sizeBytes = sectors * 512; // sysfs counts 512-byte units
        }
        session.Drives[session.DriveCount++] = d;
    }
}

std::string BaseName(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Guesses the geometry from the end addresses in the boot sector's partition table. s must hold
// 512 bytes. All used entries have to agree, otherwise 255 heads and 63 sectors are taken.
void ImageGeometry(const uint8_t* s, uint64_t imageSectors, DriveInfo* out)
{
    uint32_t heads = 0, spt = 0;
    bool agree = true, any = false;
    if (s[510] == 0x55 && s[511] == 0xAA) {
        for (int k = 0; k < 4; ++k) {
            const uint8_t* e = s + 446 + 16 * k;
            // Type 0 marks an unused entry, which has no say.
            if (e[4] == 0)
                continue;
            // Heads count from 0 and sectors from 1, and the top two bits of the sector byte
            // belong to the cylinder. Bytes 0xFE and 0xFF thus give 255 heads and 63 sectors.
            const uint32_t h = static_cast<uint32_t>(e[5]) + 1;
            const uint32_t sec = e[6] & 0x3F;
            // Sector 0 does not exist in such an address, so one entry like this rejects the whole
            // table.
            if (sec == 0) {
                agree = false;
                continue;
            }
            if (any && (h != heads || sec != spt))
                agree = false;
            heads = h;
            spt = sec;
            any = true;
        }
    }
    if (!any || !agree) {
        heads = 255;
        spt = 63;
    }
    SetGeometry(*out, heads, spt, imageSectors);
}

// Rebuilds the list from the start. Disks come first and share the kMaxDrives limit with the
// images, so images at the end are the first to be left out. The two folders are parameters, and
// ListDrives passes the system's own.
void ListDrivesFrom(DriveSession& session, const std::vector<std::string>& imagePaths, const std::string& sysBlockDir,
                    const std::string& devDir)
{
    session.DriveCount = 0;
    AddBlockDevices(session, sysBlockDir, devDir);
    for (const std::string& image : imagePaths) {
        if (session.DriveCount >= kMaxDrives)
            break;
        DriveInfo d;
        d.path = image;
        uint64_t sectors = 0;
        uint8_t sector0[512] = {};
        if (auto src = OpenDriveSource(image, nullptr, nullptr)) {
            d.sizeBytes = src->SizeBytes();
            // Counts whole sectors: an image of 1000 bytes has 1, and one under 512 bytes is
            // listed as having no media.
            sectors = d.sizeBytes / 512;
            // A failed read may leave part of the buffer filled; zeros carry no boot signature, so
            // the default geometry follows.
            if (!src->ReadAt(0, sector0, sizeof sector0))
                std::fill(std::begin(sector0), std::end(sector0), 0);
        }
        if (sectors == 0) {
            d.model = kMediaMissing;
        } else {
            d.model = "Image " + BaseName(image);
            ImageGeometry(sector0, sectors, &d);
        }
        session.Drives[session.DriveCount++] = d;
    }
}

void ListDrives(DriveSession& session, const std::vector<std::string>& imagePaths)
{
    ListDrivesFrom(session, imagePaths, "/sys/block", "/dev");
}

} // namespace vesker
