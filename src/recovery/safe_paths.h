// Turning names read from a disk into host paths, and the checks that keep every recovered
// byte inside the folder the user chose and off the drive being recovered.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

namespace vesker {

// A disk name made harmless as one host path component: "/" and NUL become "_", an empty name
// becomes "_", "." and ".." become "_." and "_..". A name that is valid UTF-8 keeps its other
// bytes; in one that is not, bytes 0x80 and above are taken as Latin-1 and written as UTF-8.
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

// The devices that hold the file system of path: its st_dev and the source device of the
// mount it lies in (these differ on some file systems).
std::vector<dev_t> PathBlockDevices(const std::string& path, const SystemPaths& paths = {});

// Whether a write through device can land on source's bytes. Both are followed down to where
// their bytes are kept: a partition to its disk (at its start and size), a mapped device (device
// mapper, RAID) to its sysfs "slaves", a loop device to its backing file (at its offset and size
// limit) and, for device only, the backing file to the device that holds it; depth-guarded.
bool DeviceLiesOn(dev_t device, dev_t source, const SystemPaths& paths = {});

// Empty when destination may receive recovered files from sourcePath (an image file or a block
// device, followed as DeviceLiesOn does; an image is the source wherever a loop device serves
// it); otherwise the message to show. destination need not exist yet: its nearest existing
// ancestor is checked.
std::string CheckRecoveryDestination(const std::string& sourcePath, const std::string& destination,
                                     const SystemPaths& paths = {});

// Empty when files can be written into destination: it is a folder the process may write, or
// it is missing and its nearest existing ancestor is such a folder (it can be made). Otherwise
// the message to show, with the reason.
std::string CheckDestinationUsable(const std::string& destination);

extern const char* const kDestinationOnSourceText;

} // namespace vesker
