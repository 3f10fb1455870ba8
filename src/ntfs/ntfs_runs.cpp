// The MFT's run list comes from record 0: the run list of its first $DATA attribute, or, when
// record 0 has an attribute list, the $DATA run lists of the records that list names, in list
// order. A record that lacks "FILE" ends the build with what was decoded; a listed record that
// the runs decoded so far do not reach is skipped. A non-resident attribute list is read as one
// stream of entries across its runs, never more than an attribute list can hold.
#include "ntfs/ntfs_runs.h"

#include <array>
#include <cstring>

#include "disk/sector_reader.h"
#include "model/mount_session.h"
#include "ntfs/ntfs_record.h"
#include "volume/boot_sector.h"

namespace vesker {

namespace {

constexpr size_t kMaxListedDataRecords = 96;
constexpr size_t kMaxAttributeListRuns = 300;
// An attribute list never exceeds 256 KiB; a longer stream is damage.
constexpr size_t kMaxAttributeListBytes = 256 * 1024;
// Offset of the run list in an unnamed non-resident attribute.
constexpr size_t kUnnamedRunListOffset = 64;

uint64_t LowBytes(const uint8_t* p, size_t count)
{
    uint64_t v = 0;
    for (size_t i = 0; i < count && i < 8; ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return v;
}

// A signed little-endian field of 1 to 8 bytes, sign-extended and taken modulo 2^64.
uint64_t SignedLowBytes(const uint8_t* p, size_t count)
{
    uint64_t v = LowBytes(p, count);
    if (count < 8 && (p[count - 1] & 0x80))
        v |= ~uint64_t {0} << (8 * count);
    return v;
}

// Offset of the first attribute of the given type, if any.
std::optional<size_t> FirstAttribute(RecordBytes record, uint32_t type)
{
    std::optional<size_t> found;
    WalkAttributes(record, [&](size_t attr) {
        if (Le32(record.data() + attr) != type)
            return true;
        found = attr;
        return false;
    });
    return found;
}

// Appends the runs of the record's first $DATA attribute (run list at its offset 64).
void AppendDataRuns(RecordBytes record, uint64_t clusterBase, uint32_t sectorsPerCluster, RunList& out)
{
    if (auto data = FirstAttribute(record, kAttrData))
        ReadRunList(record, *data + kUnnamedRunListOffset, record.size(), clusterBase, sectorsPerCluster, out);
}

struct ListedRecords {
    std::array<uint32_t, kMaxListedDataRecords> Numbers {};
    size_t Count = 0;
};

// Entries of a resident attribute list: from 24 bytes into the attribute to its end or to an
// entry of length 0.
void CollectResidentDataRecords(RecordBytes record, size_t attr, ListedRecords& listed)
{
    const uint8_t* r = record.data();
    size_t end = attr + Le32(r + attr + 4);
    if (end > record.size())
        end = record.size();
    size_t pos = attr + 24;
    while (listed.Count < listed.Numbers.size() && Fits(end, pos, 6)) {
        const size_t length = Le16(r + pos + 4);
        if (length == 0 || !Fits(end, pos, 0x14))
            return;
        if (Le32(r + pos) == kAttrData)
            listed.Numbers[listed.Count++] = Le32(r + pos + 0x10);
        pos += length;
    }
}

// Entries of a non-resident attribute list: its sectors, in run order, as one stream.
void CollectStreamedDataRecords(DriveSession& session, RecordBytes record, size_t attr, uint64_t clusterBase,
                                uint32_t sectorsPerCluster, ListedRecords& listed)
{
    const uint8_t* r = record.data();
    if (!Fits(record.size(), attr, 0x22))
        return;
    RunList runs;
    const size_t attrEnd = attr + Le32(r + attr + 4);
    ReadRunList(record, attr + Le16(r + attr + 0x20), attrEnd, clusterBase, sectorsPerCluster, runs,
                kMaxAttributeListRuns);

    std::vector<uint8_t> stream;
    size_t run = 0;
    uint64_t inRun = 0;
    // Reads sectors until the stream holds `need` bytes; false at the end of the runs.
    auto fill = [&](size_t need) {
        while (stream.size() < need) {
            while (run < runs.RunCount() && inRun >= runs.RunLength[run]) {
                ++run;
                inRun = 0;
            }
            if (run >= runs.RunCount() || stream.size() >= kMaxAttributeListBytes)
                return false;
            const size_t at = stream.size();
            stream.resize(at + 512, 0);
            ReadSectors(session, runs.RunStart[run] + inRun, 1, stream.data() + at); // a failed read stays zero
            ++inRun;
        }
        return true;
    };
    size_t pos = 0;
    while (listed.Count < listed.Numbers.size() && fill(pos + 6)) {
        const size_t length = Le16(stream.data() + pos + 4);
        if (length == 0 || !fill(pos + 0x14))
            return;
        if (Le32(stream.data() + pos) == kAttrData)
            listed.Numbers[listed.Count++] = Le32(stream.data() + pos + 0x10);
        pos += length;
    }
}

} // namespace

size_t ReadRunList(std::span<const uint8_t> bytes, size_t position, size_t end, uint64_t clusterBase,
                   uint32_t sectorsPerCluster, RunList& target, size_t maxRuns)
{
    const size_t limit = end < bytes.size() ? end : bytes.size();
    const uint8_t* b = bytes.data();
    size_t pos = position;
    size_t added = 0;
    uint64_t current = 0;
    while (added < maxRuns && pos < limit) {
        const uint8_t header = b[pos];
        if (header == 0)
            break;
        const size_t lengthBytes = header & 0x0F;
        const size_t offsetBytes = header >> 4;
        if (lengthBytes > 8 || offsetBytes > 8 || !Fits(bytes.size(), pos + 1, lengthBytes + offsetBytes))
            break;
        const uint64_t length = LowBytes(b + pos + 1, lengthBytes) * sectorsPerCluster;
        if (offsetBytes == 0) {
            target.Append(0, length);
        } else {
            const uint8_t* field = b + pos + 1 + lengthBytes;
            if (added == 0)
                current = LowBytes(field, offsetBytes);
            else
                current += SignedLowBytes(field, offsetBytes);
            target.Append(clusterBase + sectorsPerCluster * current, length);
        }
        ++added;
        pos += 1 + lengthBytes + offsetBytes;
    }
    return added;
}

std::optional<uint64_t> MftRecordSector(const RunList& runs, uint32_t recordNumber, uint32_t recordSectors)
{
    const uint64_t target = uint64_t {recordSectors} * recordNumber;
    uint64_t before = 0;
    for (size_t i = 0; i < runs.RunCount(); ++i) {
        const uint64_t length = runs.RunLength[i];
        if (target < before + length)
            return runs.RunStart[i] + (target - before);
        before += length;
    }
    return std::nullopt;
}

int ReadMftRecord(DriveSession& session, uint64_t sector, uint8_t* record, uint32_t recordBytes)
{
    std::memset(record, 0, recordBytes);
    const int ok = ReadSectors(session, sector, recordBytes / 512, record);
    ApplyFixups(record, recordBytes);
    return ok;
}

int ReadMftRecordOfItsSize(DriveSession& session, uint64_t sector, uint8_t* record, uint32_t& recordBytes)
{
    std::memset(record, 0, kMaxMftRecordSize);
    int ok = ReadSectors(session, sector, kMftRecordSize / 512, record);
    recordBytes = RecordBytesFromHeader(record);
    if (recordBytes > kMftRecordSize)
        ok &= ReadSectors(session, sector + kMftRecordSize / 512, (recordBytes - kMftRecordSize) / 512,
                          record + kMftRecordSize);
    else
        recordBytes = kMftRecordSize;
    ApplyFixups(record, recordBytes);
    return ok;
}

uint32_t NtfsMftRecordBytes(DriveSession& session, uint64_t clusterBase, uint64_t mftStart, uint32_t sectorsPerCluster)
{
    std::array<uint8_t, 512> sector {};
    uint64_t fromBoot = 0;
    if (ReadSectors(session, clusterBase, 1, sector.data()) == 1 && HasBootSignature(sector.data()) &&
        std::memcmp(sector.data() + 3, "NTFS", 4) == 0) {
        fromBoot = NtfsSizeFromCode(sector[0x40], uint64_t {sectorsPerCluster} * 512);
        if (!UsableMftRecordBytes(fromBoot))
            fromBoot = 0;
    }
    sector.fill(0);
    ReadSectors(session, mftStart, 1, sector.data());
    const uint32_t fromRecord = RecordBytesFromHeader(sector.data());
    if (fromRecord != 0)
        return fromRecord;
    return fromBoot != 0 ? static_cast<uint32_t>(fromBoot) : static_cast<uint32_t>(kMftRecordSize);
}

void BuildMftRunList(MountSession& session, uint64_t clusterBase, int64_t mftStart, uint32_t sectorsPerCluster)
{
    MftBootstrap how;
    BuildMftRunList(session, clusterBase, mftStart, sectorsPerCluster, session.MftRunList,
                    session.Volume.MftMirrorStart, &how, &session.MftRecordBytes);
    session.Unreadable.MftRecord0FromMirror = how.fromMirror;
}

void BuildMftRunList(DriveSession& session, uint64_t clusterBase, int64_t mftStart, uint32_t sectorsPerCluster,
                     RunList& out, int64_t mirrorStart, MftBootstrap* how, uint32_t* recordBytes)
{
    out.Clear();
    if (how)
        *how = {};
    // A negative start is a sector number past 2^31 kept in a signed 32-bit field (snapshots).
    auto sectorOf = [](int64_t at) { return at < 0 ? uint64_t {static_cast<uint32_t>(at)} : static_cast<uint64_t>(at); };
    uint64_t mft = sectorOf(mftStart);
    const uint64_t mirror = sectorOf(mirrorStart);
    // Record 0's header sizes the records; with no MFT place known, its copy's header does.
    const uint32_t size = NtfsMftRecordBytes(session, clusterBase, mft != 0 ? mft : mirror, sectorsPerCluster);
    const uint32_t perRecord = size / 512;
    if (recordBytes)
        *recordBytes = size;
    std::array<uint8_t, kMaxMftRecordSize> buffer {};
    uint8_t* const record = buffer.data();
    const RecordBytes bytes(record, size);
    std::array<uint8_t, kMaxMftRecordSize> root {};
    const RecordBytes rootBytes(root.data(), size);
    // The root directory's record must be where the MFT is said to begin.
    auto rootVouches = [&](uint64_t at) {
        std::memset(root.data(), 0, size);
        ReadSectors(session, at + 5 * uint64_t {perRecord}, perRecord, root.data());
        return IsFileRecord(rootBytes);
    };

    bool fromMirror = false;
    if (mft != 0) {
        if (!rootVouches(mft))
            return;
        ReadMftRecord(session, mft, record, size);
    }
    if (!IsFileRecord(bytes)) {
        // Record 0 lost (a bad sector, a wiped signature): its copy in $MFTMirr holds the same
        // runs, which are absolute and so also tell where the MFT begins.
        if (mirror == 0)
            return;
        ReadMftRecord(session, mirror, record, size);
        if (!IsFileRecord(bytes))
            return;
        AppendDataRuns(bytes, clusterBase, sectorsPerCluster, out);
        if (out.RunCount() == 0 || (mft != 0 && out.RunStart[0] != mft) || !rootVouches(out.RunStart[0])) {
            out.Clear();
            return;
        }
        mft = out.RunStart[0];
        fromMirror = true;
    } else {
        AppendDataRuns(bytes, clusterBase, sectorsPerCluster, out);
    }
    if (how) {
        how->fromMirror = fromMirror;
        how->mftSector = mft;
        how->mirrorSector = fromMirror ? mirror : 0;
    }

    ListedRecords listed;
    if (auto list = FirstAttribute(bytes, kAttrAttributeList)) {
        if (Fits(bytes.size(), *list, 0x16) && Le16(record + *list + 0x14) == 24)
            CollectResidentDataRecords(bytes, *list, listed);
        else
            CollectStreamedDataRecords(session, bytes, *list, clusterBase, sectorsPerCluster, listed);
    }
    if (listed.Count == 0)
        return;

    // Each extent's run list starts afresh, so its first run is absolute. The first listed
    // record is expected in the MFT's first stretch; later ones are found through the runs
    // decoded so far.
    for (size_t i = 0; i < listed.Count; ++i) {
        uint64_t sector;
        if (i == 0) {
            sector = mft + perRecord * uint64_t {listed.Numbers[0]};
        } else {
            auto located = MftRecordSector(out, listed.Numbers[i], perRecord);
            if (!located)
                continue;
            sector = *located;
        }
        ReadMftRecord(session, sector, record, size);
        if (!IsFileRecord(bytes))
            return;
        if (i == 0)
            out.Clear();
        AppendDataRuns(bytes, clusterBase, sectorsPerCluster, out);
    }
}

} // namespace vesker
