// The copy-out variants of ReadSectors. They keep its order of work (one transfer, then each
// sector tried BadSectorRetries times) so results match, and add what a copy needs: knowing
// which sectors failed and never passing on stale buffer bytes for them.
#include <cstring>

#include "disk/drive_session.h"
#include "disk/sector_reader.h"

namespace vesker {

namespace {
constexpr uint64_t kSectorBytes = 512;
}

int ReadSectorsOnce(DriveSession& session, uint64_t lba, uint32_t count, void* buffer)
{
    SectorSource* src = session.DriveHandle.get();
    if (!src)
        return 0;
    if (count == 0)
        return 1;
    return src->ReadAt(lba * kSectorBytes, buffer, static_cast<size_t>(count) * kSectorBytes) ? 1 : 0;
}

uint32_t ReadSectorsZeroFill(DriveSession& session, uint64_t lba, uint32_t count, void* buffer, uint32_t counted)
{
    if (count == 0)
        return 0;
    auto* out = static_cast<char*>(buffer);
    SectorSource* src = session.DriveHandle.get();
    if (!src) {
        std::memset(out, 0, static_cast<size_t>(count) * kSectorBytes);
        return count < counted ? count : counted;
    }
    const uint64_t first = lba;
    if (src->ReadAt(first * kSectorBytes, out, static_cast<size_t>(count) * kSectorBytes))
        return 0;
    const uint16_t retries = session.Settings.BadSectorRetries;
    uint32_t bad = 0;
    for (uint32_t i = 0; i < count; ++i) {
        char* sector = out + static_cast<size_t>(i) * kSectorBytes;
        bool ok = false;
        for (uint16_t t = 0; t < retries && !ok; ++t)
            ok = src->ReadAtUncached((first + i) * kSectorBytes, sector, kSectorBytes);
        if (!ok) {
            std::memset(sector, 0, kSectorBytes);
            if (i < counted)
                ++bad;
        }
    }
    return bad;
}

} // namespace vesker
