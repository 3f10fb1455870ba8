// The sectors a mounted volume may be read in, and the largest size a file of it can have.
// Sizes and cluster numbers come from damaged structures as often as not; a file that claims
// more than its whole volume is damaged, and no copy reads outside the volume (or the drive).
#pragma once
#include <cstdint>

namespace vesker {

struct MountSession;

struct SectorWindow {
    uint64_t First = 0; // first sector of the volume
    uint64_t End = 0;   // one past its last sector, never past the drive's end

    uint64_t Sectors() const { return End > First ? End - First : 0; }
    uint64_t Bytes() const { return Sectors() * 512; }
    bool Holds(uint64_t sector, uint64_t count) const { return sector >= First && sector + count <= End; }
};

// From the range and parameters of the mounted volume: its end is VolumeEnd, else the range's
// last sector, else the drive's end; its start the lower of the range's start and the one its
// parameters give.
SectorWindow MountedVolumeWindow(const MountSession& session);

// True when a file's size is more than its volume could hold: it is listed as damaged and
// written only up to the volume's size.
bool SizeBeyondVolume(const SectorWindow& window, uint64_t size);

} // namespace vesker
