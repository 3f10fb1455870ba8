// Reads go first as one transfer; only when that fails does the per-sector pass run, each
// sector tried BadSectorRetries times. The call's result is that of the last read made.
#include "disk/sector_reader.h"

#include <cerrno>

#include "disk/drive_session.h"

namespace vesker {

constexpr uint32_t kSectorSize = 512;

std::string DrivePath(const DriveSession& session, uint16_t index)
{
    if (index > 9 || index >= kMaxDrives)
        return {};
    return session.Drives[index].path;
}

int ReadSectors(DriveSession& session, const std::string& /*drivePath*/, uint32_t lbaLow, uint32_t lbaHigh,
                uint32_t count, void* buffer)
{
    SectorSource* src = session.DriveHandle.get();
    if (!src)
        return 0;
    const uint64_t lba = (static_cast<uint64_t>(lbaHigh) << 32) | lbaLow;
    if (count == 0)
        return 1;
    auto* out = static_cast<char*>(buffer);
    if (src->ReadAt(lba * kSectorSize, out, static_cast<size_t>(count) * kSectorSize))
        return 1;
    const uint16_t retries = session.Settings.BadSectorRetries;
    if (retries == 0)
        return 0;
    bool last = false;
    for (uint32_t i = 0; i < count; ++i) {
        last = false;
        for (uint16_t t = 0; t < retries && !last; ++t)
            last = src->ReadAt((lba + i) * kSectorSize, out + static_cast<size_t>(i) * kSectorSize, kSectorSize);
    }
    return last ? 1 : 0;
}

int ReadSectors(DriveSession& session, uint64_t lba, uint32_t count, void* buffer)
{
    return ReadSectors(session, DrivePath(session, session.DriveIndex), static_cast<uint32_t>(lba),
                       static_cast<uint32_t>(lba >> 32), count, buffer);
}

int OpenCurrentDrive(DriveSession& session)
{
    session.DriveHandle.reset();
    const std::string path = DrivePath(session, session.DriveIndex);
    if (path.empty())
        return ENODEV;
    int err = 0;
    session.DriveHandle = OpenFileSource(path, &err);
    return session.DriveHandle ? 0 : err;
}

uint64_t DriveSectors(const DriveSession& session)
{
    return session.DriveHandle ? session.DriveHandle->SizeBytes() / kSectorSize : 0;
}

void CloseCurrentDrive(DriveSession& session)
{
    session.DriveHandle.reset();
}

} // namespace vesker
