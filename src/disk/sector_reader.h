#pragma once
#include <cstdint>
#include <string>

namespace vesker {

struct DriveSession;

// Device path of a drive index; empty for indices 10 and above, which cannot be opened.
std::string DrivePath(const DriveSession& session, uint16_t index);

// The only way to read the disk: count sectors from the 64-bit LBA (lbaHigh:lbaLow) of the
// current drive. 1 on success, 0 on failure; drivePath names the drive and has no other effect.
int ReadSectors(DriveSession& session, const std::string& drivePath, uint32_t lbaLow, uint32_t lbaHigh, uint32_t count,
                void* buffer);

// Convenience for the engines: the current drive.
int ReadSectors(DriveSession& session, uint64_t lba, uint32_t count, void* buffer);

// The drive's own sector size: what a block device reports, else for an image a GPT header at
// byte 4096 (LBA 1 of 4096-byte sectors) or the bytes per sector of a boot sector in sector 0;
// 512 otherwise. One of 512, 1024, 2048, 4096.
uint32_t DetectSectorBytes(DriveSession& session);

// Opens DrivePath(DriveIndex) read-only into DriveHandle and sets SectorBytes. Returns the errno of a failed open
// (0 on success) so that callers who want to can name a permission problem; shows nothing.
int OpenCurrentDrive(DriveSession& session);

// For copying file data out, where a bad sector must not stop the copy:
// ReadSectorsOnce makes only the single transfer of ReadSectors (no per-sector pass); 1 when it
// succeeded. ReadSectorsZeroFill is ReadSectors whose sectors that stay unreadable after the
// per-sector pass are filled with zeros; it returns how many of the first `counted` sectors
// that was (0: all of them read).
int ReadSectorsOnce(DriveSession& session, uint64_t lba, uint32_t count, void* buffer);
uint32_t ReadSectorsZeroFill(DriveSession& session, uint64_t lba, uint32_t count, void* buffer,
                             uint32_t counted = UINT32_MAX);
void CloseCurrentDrive(DriveSession& session);
// Sectors of the open drive; 0 when no drive is open or its size is unknown. Walks over sector
// numbers taken from the disk stop at the drive's end, where no read can succeed.
uint64_t DriveSectors(const DriveSession& session);

} // namespace vesker
