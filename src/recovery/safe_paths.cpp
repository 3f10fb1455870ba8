// Names from a disk are data, not paths: each becomes exactly one component, and files are
// created with openat relative to a folder opened without following links, so neither a
// crafted name nor a link planted in the destination leads a write elsewhere. The device
// checks read sysfs and mountinfo only; a missing or odd entry there means "not on the source".
#include "recovery/safe_paths.h"

#include "model/name_text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vesker {

const char* const kDestinationOnSourceText =
    "The destination folder is on the drive being recovered. Writing there could overwrite the "
    "deleted data you want to get back. Please choose a folder on another drive.";

std::string SafeHostName(const std::string& diskName)
{
    if (diskName.empty())
        return "_";
    if (diskName == "." || diskName == "..")
        return "_" + diskName;
    std::string out;
    out.reserve(diskName.size() + 8);
    // Names are UTF-8 inside; one that is not (8-bit bytes from an older path) is Latin-1.
    const bool utf8 = IsValidUtf8(diskName);
    for (unsigned char c : diskName) {
        if (c == '/' || c == 0) {
            out.push_back('_');
        } else if (c < 0x80 || utf8) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string JoinHostPath(const std::string& folder, const std::string& name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

bool HostEntryExists(int dirFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(dirFd < 0 ? AT_FDCWD : dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int CreateOutputFile(int dirFd, const std::string& name, bool exclusive)
{
    const int at = dirFd < 0 ? AT_FDCWD : dirFd;
    // Most outputs are new: a file made here by O_EXCL is a regular file, so the check below
    // is needed only when the name was taken already.
    int fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
        return fd;
    if (exclusive || errno != EEXIST)
        return -1;
    fd = ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    // A FIFO or device planted under the name would block or misdirect the copy.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

namespace {

int OpenFolderNoFollow(int parentFd, const std::string& name)
{
    return ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

int OpenOrMakeSubfolder(int parentFd, const std::string& name, std::string* usedName)
{
    constexpr int kMaxAlternatives = 10000;
    for (int n = 0; n <= kMaxAlternatives; ++n) {
        const std::string candidate = n == 0 ? name : "Copy (" + std::to_string(n) + " ) of " + name;
        int fd = OpenFolderNoFollow(parentFd, candidate);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(parentFd, candidate.c_str(), 0777) != 0 && errno != EEXIST)
                return -1;
            fd = OpenFolderNoFollow(parentFd, candidate);
        }
        if (fd >= 0) {
            if (usedName)
                *usedName = candidate;
            return fd;
        }
        // Only a name held by something that is not a folder (a file, a link) moves on.
        if (errno != ENOTDIR && errno != ELOOP)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

namespace {

std::string DevKey(dev_t dev)
{
    return std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
}

std::string RealPath(const std::string& path)
{
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf) == nullptr)
        return {};
    return buf;
}

std::string ParentOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool ReadDevFile(const std::string& path, dev_t* out)
{
    std::ifstream in(path);
    unsigned maj = 0, min = 0;
    char colon = 0;
    if (!(in >> maj >> colon >> min) || colon != ':')
        return false;
    *out = makedev(maj, min);
    return true;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..")
            names.push_back(n);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// mountinfo escapes space, tab, newline and backslash as octal.
std::string UnescapeMountField(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            int v = 0;
            bool ok = true;
            for (size_t k = 1; k <= 3; ++k) {
                if (s[i + k] < '0' || s[i + k] > '7') {
                    ok = false;
                    break;
                }
                v = v * 8 + (s[i + k] - '0');
            }
            if (ok) {
                out.push_back(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

bool ReadNumberFile(const std::string& path, uint64_t* out)
{
    std::ifstream in(path);
    unsigned long long v = 0;
    if (!(in >> v))
        return false;
    *out = v;
    return true;
}

constexpr uint64_t kWhole = UINT64_MAX;

// Bytes [begin, end) of a block device or of a regular file (file: dev and ino of the file).
struct StorageExtent {
    bool file = false;
    dev_t dev = 0;
    ino_t ino = 0;
    uint64_t begin = 0;
    uint64_t end = kWhole;
};

uint64_t AddClamped(uint64_t a, uint64_t b)
{
    return a > kWhole - b ? kWhole : a + b;
}

// Everything bytes [begin, end) of device are stored on: the device, the disk of a partition
// (at the partition's place), the slaves of a mapped device (wholly: the mapping is not read),
// and the backing file of a loop device (at its offset, within its size limit). throughFiles:
// also the device that holds a backing file, which a write through the loop device reaches.
void ExpandDevice(dev_t device, uint64_t begin, uint64_t end, bool throughFiles, const SystemPaths& paths, int depth,
                  std::vector<StorageExtent>& out)
{
    out.push_back({false, device, 0, begin, end});
    if (depth > 16)
        return;
    const std::string devReal = RealPath(paths.sysRoot + "/dev/block/" + DevKey(device));
    if (devReal.empty())
        return;
    dev_t parent = 0;
    struct stat probe {};
    if (::stat((devReal + "/partition").c_str(), &probe) == 0 && ReadDevFile(ParentOf(devReal) + "/dev", &parent)) {
        uint64_t start = 0, size = 0;
        if (ReadNumberFile(devReal + "/start", &start) && ReadNumberFile(devReal + "/size", &size)) {
            const uint64_t limit = size * 512;
            ExpandDevice(parent, AddClamped(start * 512, std::min(begin, limit)),
                         AddClamped(start * 512, std::min(end, limit)), throughFiles, paths, depth + 1, out);
        } else {
            ExpandDevice(parent, 0, kWhole, throughFiles, paths, depth + 1, out);
        }
    }
    for (const std::string& slave : ListFolder(devReal + "/slaves")) {
        dev_t slaveDev = 0;
        if (ReadDevFile(devReal + "/slaves/" + slave + "/dev", &slaveDev))
            ExpandDevice(slaveDev, 0, kWhole, throughFiles, paths, depth + 1, out);
    }
    std::ifstream loop(devReal + "/loop/backing_file");
    std::string backing;
    struct stat st {};
    if (std::getline(loop, backing) && !backing.empty() && ::stat(backing.c_str(), &st) == 0) {
        uint64_t offset = 0, sizeLimit = 0;
        ReadNumberFile(devReal + "/loop/offset", &offset);
        ReadNumberFile(devReal + "/loop/sizelimit", &sizeLimit);
        const uint64_t limit = sizeLimit == 0 ? kWhole : sizeLimit;
        out.push_back({true, st.st_dev, st.st_ino, AddClamped(offset, std::min(begin, limit)),
                       AddClamped(offset, std::min(end, limit))});
        if (throughFiles)
            ExpandDevice(st.st_dev, 0, kWhole, throughFiles, paths, depth + 1, out);
    }
}

// Where the source's bytes are kept: the image file itself, or the storage under the device.
std::vector<StorageExtent> SourceExtents(const std::string& sourcePath, const SystemPaths& paths)
{
    std::vector<StorageExtent> extents;
    struct stat st {};
    if (::stat(sourcePath.c_str(), &st) != 0)
        return extents;
    if (S_ISBLK(st.st_mode))
        ExpandDevice(st.st_rdev, 0, kWhole, false, paths, 0, extents);
    else if (S_ISREG(st.st_mode))
        extents.push_back({true, st.st_dev, st.st_ino, 0, kWhole});
    return extents;
}

bool Overlap(const std::vector<StorageExtent>& a, const std::vector<StorageExtent>& b)
{
    for (const StorageExtent& x : a)
        for (const StorageExtent& y : b)
            if (x.file == y.file && x.dev == y.dev && (!x.file || x.ino == y.ino) && x.begin < y.end && y.begin < x.end)
                return true;
    return false;
}

std::vector<StorageExtent> DestinationExtents(dev_t device, const SystemPaths& paths)
{
    std::vector<StorageExtent> extents;
    ExpandDevice(device, 0, kWhole, true, paths, 0, extents);
    return extents;
}

} // namespace

bool DeviceLiesOn(dev_t device, dev_t source, const SystemPaths& paths)
{
    std::vector<StorageExtent> sources;
    ExpandDevice(source, 0, kWhole, false, paths, 0, sources);
    return Overlap(DestinationExtents(device, paths), sources);
}

std::vector<dev_t> PathBlockDevices(const std::string& path, const SystemPaths& paths)
{
    std::vector<dev_t> devices;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return devices;
    devices.push_back(st.st_dev);
    const std::string real = RealPath(path);
    std::ifstream in(paths.mountInfo);
    std::string line, bestSource;
    size_t bestLength = 0;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devField, root, mountPoint;
        if (!(fields >> id >> parent >> devField >> root >> mountPoint))
            continue;
        mountPoint = UnescapeMountField(mountPoint);
        const bool covers = real == mountPoint || mountPoint == "/" ||
            (real.size() > mountPoint.size() && real.compare(0, mountPoint.size(), mountPoint) == 0 &&
             real[mountPoint.size()] == '/');
        if (!covers || mountPoint.size() < bestLength)
            continue;
        std::string token, fsType, source;
        while (fields >> token && token != "-") {}
        if (!(fields >> fsType >> source))
            continue;
        // The last matching line wins among equal lengths: later mounts hide earlier ones.
        bestLength = mountPoint.size();
        bestSource = UnescapeMountField(source);
        found = true;
    }
    if (found && !bestSource.empty() && bestSource[0] == '/') {
        struct stat src {};
        if (::stat(bestSource.c_str(), &src) == 0 && S_ISBLK(src.st_mode) &&
            std::find(devices.begin(), devices.end(), src.st_rdev) == devices.end())
            devices.push_back(src.st_rdev);
    }
    return devices;
}

std::string CheckDestinationUsable(const std::string& destination)
{
    const std::string target = destination.empty() ? "." : destination;
    std::string probe = target;
    struct stat st {};
    int guard = 0;
    while (::stat(probe.c_str(), &st) != 0) {
        if (errno == ENOTDIR)
            return "The destination " + destination + " cannot be made: a part of its path is not a folder.";
        if (errno != ENOENT || ++guard > 4096)
            return "The destination " + destination + " cannot be used: " + std::strerror(errno) + ".";
        const std::string parent = probe.find('/') == std::string::npos ? "." : ParentOf(probe);
        if (parent == probe)
            return "The destination " + destination + " cannot be used: " + std::strerror(ENOENT) + ".";
        probe = parent;
    }
    if (!S_ISDIR(st.st_mode))
        return probe == target ? "The destination " + destination + " is not a folder."
                               : "The destination " + destination + " cannot be made: " + probe + " is not a folder.";
    if (::faccessat(AT_FDCWD, probe.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return probe == target
            ? "The destination folder " + destination + " cannot be written: " + std::strerror(errno) + "."
            : "The destination folder " + destination + " cannot be made in " + probe + ": " + std::strerror(errno) +
                ".";
    return {};
}

std::string CheckRecoveryDestination(const std::string& sourcePath, const std::string& destination,
                                     const SystemPaths& paths)
{
    const std::vector<StorageExtent> sources = SourceExtents(sourcePath, paths);
    if (sources.empty())
        return {};
    std::string probe = destination.empty() ? "." : destination;
    struct stat st {};
    for (int guard = 0; guard < 4096 && ::stat(probe.c_str(), &st) != 0; ++guard) {
        if (probe == "/" || probe == ".")
            break;
        std::string parent = probe.find('/') == std::string::npos ? "." : ParentOf(probe);
        if (parent == probe)
            break;
        probe = parent;
    }
    for (dev_t dev : PathBlockDevices(probe, paths))
        if (Overlap(DestinationExtents(dev, paths), sources))
            return kDestinationOnSourceText;
    return {};
}

} // namespace vesker
