// Turning names read from a disk into host paths, and the checks that keep every recovered
// byte inside the folder the user chose and off the drive being recovered.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace vesker {

// A disk name made harmless as one host path component: "/" and NUL become "_", an empty name
// becomes "_", "." and ".." become "_." and "_..", valid UTF-8 is kept, and a byte from 0x80
// that is not part of it is taken as Latin-1 and written as UTF-8. Every other byte is kept.
std::string SafeHostName(const std::string& diskName);

// folder + exactly one "/" + name.
std::string JoinHostPath(const std::string& folder, const std::string& name);

// Whether anything (a dangling link included) exists at name inside dirFd; dirFd < 0 means name
// is a full path.
bool HostEntryExists(int dirFd, const std::string& name);

// Creates or truncates a regular file for writing. A symbolic link at the place is never
// followed (the open fails). exclusive: fail when anything exists there. Returns the fd or -1
// with errno set. dirFd < 0 means name is a full path.
int CreateOutputFile(int dirFd, const std::string& name, bool exclusive);

// Opens (creating when missing) the subfolder name of parentFd without following a link.
// When something that is not a folder holds the name, "Copy (n ) of name" is tried for
// n = 1, 2, … . Returns the folder's fd (or -1 with errno set) and the name used.
int OpenOrMakeSubfolder(int parentFd, const std::string& name, std::string* usedName);

// Where the device checks look; tests point them at a made-up tree.
struct SystemPaths {
    std::string sysRoot = "/sys";
    std::string mountInfo = "/proc/self/mountinfo";
};

// The block devices whose writes would land on the source: the source itself when it is a
// block device, and every loop device backed by it when it is an image file.
std::vector<dev_t> SourceBlockDevices(const std::string& sourcePath, const SystemPaths& paths = {});

// The devices that hold the file system of path: its st_dev and the source device of the
// mount it lies in (these differ on some file systems).
std::vector<dev_t> PathBlockDevices(const std::string& path, const SystemPaths& paths = {});

// Whether device lies on source: it is source, a partition of it, or is built on top of one of
// those (device mapper, RAID), followed through sysfs "slaves" with a depth guard.
bool DeviceLiesOn(dev_t device, dev_t source, const SystemPaths& paths = {});

// Empty when destination may receive recovered files from sourcePath; otherwise the message to
// show. destination need not exist yet: its nearest existing ancestor is checked.
std::string CheckRecoveryDestination(const std::string& sourcePath, const std::string& destination,
                                     const SystemPaths& paths = {});

extern const char* const kDestinationOnSourceText;

} // namespace vesker
