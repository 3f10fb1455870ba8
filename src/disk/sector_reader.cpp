// Reads go first as one transfer; only when that fails does the per-sector pass run, each
// sector tried BadSectorRetries times. The call's result is that of the last read made.
#include "disk/sector_reader.h"

#include <cerrno>
#include <cstring>

#include "disk/drive_session.h"

namespace vesker {

// The unit of every LBA in this file, whatever SectorBytes says: sector 1 of a drive with
// 4096-byte sectors is LBA 8 here.
constexpr uint32_t kSectorSize = 512;

std::string DrivePath(const DriveSession& session, uint16_t index)
{
    // The second test keeps the array access in range should the limit of ten drives ever be
    // raised.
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
    // Widened before multiplying: 8388608 sectors are 2^32 bytes, which would wrap to 0 in 32
    // bits.
    if (src->ReadAt(lba * kSectorSize, out, static_cast<size_t>(count) * kSectorSize))
        return 1;
    const uint16_t retries = session.Settings.BadSectorRetries;
    if (retries == 0)
        return 0;
    bool last = false;
    for (uint32_t i = 0; i < count; ++i) {
        last = false;
        // Stops at the first successful try. A sector that stays unreadable does not end the pass,
        // so the ones after it are still fetched into their places in the buffer.
        for (uint16_t t = 0; t < retries && !last; ++t)
            last =
                src->ReadAtUncached((lba + i) * kSectorSize, out + static_cast<size_t>(i) * kSectorSize, kSectorSize);
    }
    return last ? 1 : 0;
}

int ReadSectors(DriveSession& session, uint64_t lba, uint32_t count, void* buffer)
{
    // Splits the LBA for the other overload, which joins it again: 0x100000002 goes as low 2, high
    // 1.
    return ReadSectors(session, DrivePath(session, session.DriveIndex), static_cast<uint32_t>(lba),
                       static_cast<uint32_t>(lba >> 32), count, buffer);
}

int OpenCurrentDrive(DriveSession& session)
{
    // The old drive is closed first, so a failed open leaves no drive open.
    session.DriveHandle.reset();
    session.OpenError.clear();
    const std::string path = DrivePath(session, session.DriveIndex);
    if (path.empty()) {
        session.OpenError = std::strerror(ENODEV);
        return ENODEV;
    }
    int err = 0;
    session.DriveHandle = OpenDriveSource(path, &err, &session.OpenError);
    // Runs after DriveHandle is set, because DetectSectorBytes reads through it.
    session.SectorBytes = session.DriveHandle ? DetectSectorBytes(session) : 512;
    return session.DriveHandle ? 0 : err;
}

namespace {

bool UsableSectorBytes(uint32_t bytes)
{
    return bytes == 512 || bytes == 1024 || bytes == 2048 || bytes == 4096;
}

} // namespace

uint32_t DetectSectorBytes(DriveSession& session)
{
    SectorSource* src = session.DriveHandle.get();
    if (!src)
        return 512;
    if (UsableSectorBytes(src->DeviceSectorBytes()))
        return src->DeviceSectorBytes();
    char head[8] = {};
    // A GPT at 512 decides for 512-byte sectors; one at 4096 only stands when none is at 512.
    if (src->ReadAt(512, head, 8) && std::memcmp(head, "EFI PART", 8) == 0)
        return 512;
    if (src->ReadAt(4096, head, 8) && std::memcmp(head, "EFI PART", 8) == 0)
        return 4096;
    unsigned char boot[512] = {};
    // An MBR ends in 55 AA too, so a jump opcode in byte 0 is also required.
    if (src->ReadAt(0, boot, sizeof boot) && boot[510] == 0x55 && boot[511] == 0xAA &&
        (boot[0] == 0xEB || boot[0] == 0xE9)) {
        // Little-endian: bytes 00 10 give 0x1000, which is 4096. Unusable values fall through to
        // 512.
        const uint32_t bytes = static_cast<uint32_t>(boot[11] | (boot[12] << 8));
        if (UsableSectorBytes(bytes))
            return bytes;
    }
    return 512;
}

uint64_t DriveSectors(const DriveSession& session)
{
    // A partial last sector is not counted: 1000000 bytes give 1953.
    return session.DriveHandle ? session.DriveHandle->SizeBytes() / kSectorSize : 0;
}

void CloseCurrentDrive(DriveSession& session)
{
    // Harmless when nothing is open; OpenError and SectorBytes keep their values.
    session.DriveHandle.reset();
}

} // namespace vesker
