// MBR/EBR reader. Reads the MBR's four entries, then the chain of EBRs of the last extended
// entry (data entries in slots 0-1 relative to the EBR; the link, relative to the extended base,
// in whichever slot holds the first extended-type entry).
// Every candidate's first sector is classified by the file-system strings of its boot sector,
// which win over the type byte. Damaged input: the signature test accepts either byte; a
// failed read leaves a cleared buffer; EBR sectors already visited, and the table's own sector,
// end the chain, so a table that links back on itself or to the MBR cannot loop or list the
// primaries again as logical partitions. A sector 0 that is itself a boot sector (an image of
// one volume) is listed as that one volume instead of being read as a table. A sector 0 with
// a protective entry (type 0xEE) leads to the GUID partition table; when that has no usable
// header, sector 0 is read as an MBR after all.
#include "volume/partition_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>

#include "disk/sector_reader.h"
#include "volume/boot_sector.h"
#include "volume/gpt.h"
#include "volume/le_bytes.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

using Sector = std::array<uint8_t, 512>;

bool IsExtendedType(uint8_t type)
{
    return type == 0x05 || type == 0x0F || type == 0x85;
}

struct TableReader {
    VolumeSession& session;
    uint64_t scale = 1; // 512-byte units in one of the drive's sectors, in which the tables count

    // Returns false when the table is full and reading must stop.
    bool AddRow(uint64_t start, uint64_t count, FsTypeCode fs)
    {
        PartitionEntry& row = session.Partitions[static_cast<size_t>(session.PartitionCount)];
        row = PartitionEntry {};
        row.start = start;
        row.sectorCount = count;
        row.fsType = fs;
        ++session.PartitionCount;
        return session.PartitionCount < kMaxPartitions;
    }

    void ReadBoot(uint64_t lba, Sector& boot)
    {
        boot.fill(0);
        ReadSectors(session, lba, 1, boot.data());
    }

    // GPT candidates named by their boot-sector strings, in array order.
    void AddGptRows(const GptTable& gpt)
    {
        Sector boot {};
        for (const GptPartition& p : gpt.partitions) {
            ReadBoot(p.firstLba, boot);
            const FsTypeCode fs = FsTypeFromBootStrings(boot.data());
            if (fs == 0)
                continue;
            if (!AddRow(p.firstLba, p.lastLba - p.firstLba + 1, fs))
                return;
        }
    }
};

int ReadTable(VolumeSession& session, uint64_t tableSector, bool* gptFromBackup)
{
    session.PartitionCount = 0;
    session.PartitionTableKind = kPartitionTableMbr;
    TableReader r {session, session.SectorBytes > 512 ? session.SectorBytes / 512 : 1};
    Sector table {};
    ReadSectors(session, tableSector, 1, table.data());
    if (table[510] != 0x55 && table[511] != 0xAA)
        return 0;

    if (tableSector == 0) {
        FsTypeCode fs = 0;
        uint64_t sectors = 0;
        if (IsWholeVolumeBootSector(table.data(), &fs, &sectors)) {
            r.AddRow(0, sectors, fs);
            return session.PartitionCount;
        }
        if (HasProtectiveEntry(table.data())) {
            GptTable gpt;
            if (ReadGptTable(session, &gpt)) {
                session.PartitionTableKind = kPartitionTableGpt;
                *gptFromBackup = gpt.fromBackup;
                r.AddGptRows(gpt);
                return session.PartitionCount;
            }
        }
    }

    Sector boot {};
    bool haveExtended = false;
    uint64_t extendedBase = 0;
    for (int k = 0; k < 4; ++k) {
        const uint8_t* e = table.data() + 446 + 16 * k;
        const uint8_t type = e[4];
        if (type == 0)
            continue;
        const uint64_t start = Le32(e + 8) * r.scale;
        r.ReadBoot(start, boot);
        const FsTypeCode fs = ClassifyPartition(type, boot.data(), false);
        if (fs != 0) {
            if (!r.AddRow(start, Le32(e + 12) * r.scale, fs))
                return session.PartitionCount;
        } else if (IsExtendedType(type)) {
            haveExtended = true;
            extendedBase = start;
        }
    }
    if (!haveExtended)
        return session.PartitionCount;

    std::unordered_set<uint64_t> visited {tableSector};
    uint64_t offset = 0;
    bool next = true;
    while (next) {
        next = false;
        const uint64_t ebrLba = extendedBase + offset * r.scale;
        if (!visited.insert(ebrLba).second)
            break; // the chain links back to an EBR already read
        Sector ebr {};
        ReadSectors(session, ebrLba, 1, ebr.data());
        // Data entries stand in slots 0-1; the link to the next EBR is the first extended-type
        // entry of any of the four slots, as some tools write it after empty ones.
        for (int k = 0; k < 4; ++k) {
            const uint8_t* e = ebr.data() + 446 + 16 * k;
            const uint8_t type = e[4];
            if (type == 0)
                continue;
            const uint64_t rel = Le32(e + 8);
            const uint64_t relUnits = rel * r.scale;
            if (IsExtendedType(type)) {
                if (!next) {
                    next = true;
                    offset = rel;
                }
                continue;
            }
            if (k >= 2)
                continue;
            boot.fill(0);
            ReadSectors(session, ebrLba + relUnits, 1, boot.data());
            const FsTypeCode fs = ClassifyPartition(type, boot.data(), true);
            if (fs != 0 && !r.AddRow(ebrLba + relUnits, Le32(e + 12) * r.scale, fs))
                return session.PartitionCount;
        }
    }
    return session.PartitionCount;
}

} // namespace

EngineError ReadTableRows(VolumeSession& session, uint64_t tableSector)
{
    bool fromBackup = false;
    ReadTable(session, tableSector, &fromBackup);
    session.PartitionTableFromBackup = fromBackup;
    return {};
}

EngineError ReadPartitionRows(VolumeSession& session)
{
    // A GPT that lists nothing is read twice at sector 0; its notice is given once.
    static constexpr uint32_t kTableSectors[] = {0, 0, 61, 62};
    // A GPT disk stays one when nothing is listed and the later sectors are read as MBRs.
    bool sawGpt = false;
    bool fromBackup = false;
    for (uint32_t sector : kTableSectors) {
        bool backup = false;
        ReadTable(session, sector, &backup);
        fromBackup = fromBackup || backup;
        sawGpt = sawGpt || session.PartitionTableKind == kPartitionTableGpt;
        if (session.PartitionCount > 0)
            break;
    }
    if (session.PartitionCount == 0 && sawGpt)
        session.PartitionTableKind = kPartitionTableGpt;
    session.PartitionTableFromBackup = fromBackup && session.PartitionTableKind == kPartitionTableGpt;
    return {};
}

} // namespace vesker
