// Names from a disk are data, not paths: each becomes exactly one component, and files are
// created with openat relative to a folder opened without following links, so neither a
// crafted name nor a link planted in the destination leads a write elsewhere. The device
// checks read sysfs and mountinfo only; a missing or odd entry there means "not on the source".
#include "recovery/safe_paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "model/utf8_text.h"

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
    std::string name = diskName;
    for (char& c : name)
        if (c == '/' || c == 0)
            c = '_';
    // Names are UTF-8; a byte that is not (an older snapshot's 8-bit name) is taken as Latin-1.
    std::string out;
    out.reserve(name.size() + 8);
    AppendUtf8OrLatin1(name, out);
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

bool LiesOn(dev_t device, dev_t source, const SystemPaths& paths, int depth)
{
    if (device == source)
        return true;
    if (depth > 16 || major(device) == 0)
        return false;
    const std::string devDir = paths.sysRoot + "/dev/block/" + DevKey(device);
    const std::string devReal = RealPath(devDir);
    const std::string srcReal = RealPath(paths.sysRoot + "/dev/block/" + DevKey(source));
    if (devReal.empty())
        return false;
    if (!srcReal.empty() && ParentOf(devReal) == srcReal)
        return true; // a partition of the source
    for (const std::string& slave : ListFolder(devReal + "/slaves")) {
        dev_t slaveDev = 0;
        if (ReadDevFile(devReal + "/slaves/" + slave + "/dev", &slaveDev) && LiesOn(slaveDev, source, paths, depth + 1))
            return true;
    }
    // A loop device writes into its backing file, wherever that lies.
    std::ifstream loop(devReal + "/loop/backing_file");
    std::string backing;
    struct stat st {};
    if (std::getline(loop, backing) && !backing.empty() && ::stat(backing.c_str(), &st) == 0 &&
        LiesOn(st.st_dev, source, paths, depth + 1))
        return true;
    return false;
}

} // namespace

bool DeviceLiesOn(dev_t device, dev_t source, const SystemPaths& paths)
{
    return LiesOn(device, source, paths, 0);
}

std::vector<dev_t> SourceBlockDevices(const std::string& sourcePath, const SystemPaths& paths)
{
    std::vector<dev_t> devices;
    struct stat st {};
    if (::stat(sourcePath.c_str(), &st) != 0)
        return devices;
    if (S_ISBLK(st.st_mode)) {
        devices.push_back(st.st_rdev);
        return devices;
    }
    const std::string image = RealPath(sourcePath);
    if (image.empty())
        return devices;
    const std::string blockDir = paths.sysRoot + "/block";
    for (const std::string& name : ListFolder(blockDir)) {
        std::ifstream in(blockDir + "/" + name + "/loop/backing_file");
        std::string backing;
        if (!std::getline(in, backing))
            continue;
        if (backing == image || RealPath(backing) == image) {
            dev_t dev = 0;
            if (ReadDevFile(blockDir + "/" + name + "/dev", &dev))
                devices.push_back(dev);
        }
    }
    return devices;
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

std::string CheckRecoveryDestination(const std::string& sourcePath, const std::string& destination,
                                     const SystemPaths& paths)
{
    const std::vector<dev_t> sources = SourceBlockDevices(sourcePath, paths);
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
        for (dev_t src : sources)
            if (DeviceLiesOn(dev, src, paths))
                return kDestinationOnSourceText;
    return {};
}

} // namespace vesker
