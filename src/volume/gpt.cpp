// GPT reader. The header (LBA 1, little-endian): "EFI PART" at 0, header size at 12, header
// CRC32 at 16 (computed with that field zeroed over the header size), own LBA at 24, alternate
// LBA at 32, entry array LBA at 72, entry count at 80, entry size at 84, array CRC32 at 88.
// An entry: type GUID at 0, first LBA at 32, last LBA at 40 (inclusive).
// Damaged input: every field is checked before use; a header or array that fails a check is
// dropped whole and the backup pair at the disk's last LBA is tried; an array is read only
// when it lies inside the disk and within kMaxGptEntriesBytes; cleared buffers stand for
// failed reads, so a read error fails the signature or the CRC.
#include "volume/gpt.h"

#include <array>
#include <cstring>

#include "disk/drive_session.h"
#include "disk/sector_reader.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> t {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

int Read64(DriveSession& session, uint64_t lba, uint32_t count, void* buffer)
{
    return ReadSectors(session, DrivePath(session, session.DriveIndex), static_cast<uint32_t>(lba),
                       static_cast<uint32_t>(lba >> 32), count, buffer);
}

// One header and its array; false when either fails its checks. LBAs count the drive's own
// sectors (scale 512-byte units each); the reads and the rows are in 512-byte units.
bool ReadPair(DriveSession& session, uint64_t headerLba, uint64_t diskSectors, uint64_t scale,
              std::vector<GptPartition>* out)
{
    std::array<uint8_t, 512> sector {};
    Read64(session, headerLba * scale, 1, sector.data());
    GptHeader h;
    if (!ParseGptHeader(sector.data(), headerLba, &h))
        return false;
    const uint64_t sectors = h.EntriesSectors(); // 512-byte units
    if (diskSectors != 0 && (h.entriesLba >= diskSectors || (sectors + scale - 1) / scale > diskSectors - h.entriesLba))
        return false;
    std::vector<uint8_t> entries(static_cast<size_t>(sectors) * 512, 0);
    Read64(session, h.entriesLba * scale, static_cast<uint32_t>(sectors), entries.data());
    if (!ParseGptEntries(h, entries.data(), entries.size(), out))
        return false;
    for (GptPartition& p : *out) {
        p.firstLba *= scale;
        p.lastLba = p.lastLba * scale + scale - 1;
    }
    return true;
}

} // namespace

uint32_t Crc32(const uint8_t* data, size_t len)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < len; ++i)
        c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool HasProtectiveEntry(const uint8_t* mbr)
{
    for (int k = 0; k < 4; ++k)
        if (mbr[446 + 16 * k + 4] == 0xEE)
            return true;
    return false;
}

bool ParseGptHeader(const uint8_t* s, uint64_t lba, GptHeader* out)
{
    if (std::memcmp(s, "EFI PART", 8) != 0)
        return false;
    const uint32_t headerSize = Le32(s + 12);
    if (headerSize < 92 || headerSize > 512)
        return false;
    std::array<uint8_t, 512> copy {};
    std::memcpy(copy.data(), s, headerSize);
    std::memset(copy.data() + 16, 0, 4);
    if (Crc32(copy.data(), headerSize) != Le32(s + 16))
        return false;
    GptHeader h;
    h.myLba = Le64(s + 24);
    h.alternateLba = Le64(s + 32);
    h.entriesLba = Le64(s + 72);
    h.entryCount = Le32(s + 80);
    h.entrySize = Le32(s + 84);
    h.entriesCrc = Le32(s + 88);
    if (h.myLba != lba)
        return false;
    if (h.entrySize < 128 || h.entrySize % 128 != 0 || ((h.entrySize / 128) & (h.entrySize / 128 - 1)) != 0)
        return false;
    if (h.EntriesBytes() > kMaxGptEntriesBytes)
        return false;
    *out = h;
    return true;
}

bool ParseGptEntries(const GptHeader& h, const uint8_t* entries, size_t len, std::vector<GptPartition>* out)
{
    const uint64_t bytes = h.EntriesBytes();
    if (bytes > len || Crc32(entries, static_cast<size_t>(bytes)) != h.entriesCrc)
        return false;
    out->clear();
    static constexpr uint8_t kUnused[16] = {};
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        const uint8_t* e = entries + static_cast<size_t>(i) * h.entrySize;
        if (std::memcmp(e, kUnused, 16) == 0)
            continue;
        const uint64_t first = Le64(e + 32);
        const uint64_t last = Le64(e + 40);
        if (last < first)
            continue;
        out->push_back({i, first, last});
    }
    return true;
}

bool ReadGptTable(DriveSession& session, GptTable* out)
{
    if (!session.DriveHandle)
        return false;
    const uint32_t sectorBytes = session.SectorBytes >= 512 ? session.SectorBytes : 512;
    const uint64_t scale = sectorBytes / 512;
    const uint64_t diskSectors = session.DriveHandle->SizeBytes() / sectorBytes;
    out->partitions.clear();
    out->fromBackup = false;
    if (ReadPair(session, 1, diskSectors, scale, &out->partitions))
        return true;
    if (diskSectors < 2)
        return false;
    out->fromBackup = true;
    return ReadPair(session, diskSectors - 1, diskSectors, scale, &out->partitions);
}

} // namespace vesker
