// Volume parameters from the boot sector of a FAT12, FAT16, FAT32 or NTFS volume.
//
// Structures read: the FAT boot sector (BPB: sectors per cluster at 13, reserved sectors at 14,
// root entries at 17, 16-bit FAT size at 22, 32-bit FAT size at 36, root cluster at 44), the
// first bytes of FAT copy 2 (media mark 0xF8), the NTFS boot sector (bytes per sector at 11,
// MFT and mirror clusters at 48 and 56, index-block size code at 68) and the "FILE" tag of an MFT record. A boot sector counts
// only with 0x55 0xAA at 510/511. Damaged input: a failed read leaves a zeroed buffer, so it
// fails every test; FAT32 falls back to its copy at +6, NTFS to the volume's last sector.
// Values read are not range-checked beyond that; sector numbers are 64-bit.
//
// The estimate reads the range sector by sector looking for two directory first sectors ("."
// then ".."); their first clusters and positions give the cluster size and data-area start.
#include "volume/volume_params.h"

#include <cstring>
#include <vector>

#include "disk/sector_reader.h"
#include "volume/boot_sector.h"
#include "volume/le_bytes.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

constexpr uint32_t kSectorBytes = 512;

using Sector = uint8_t[kSectorBytes];

int ReadOne(VolumeSession& session, uint64_t lba, uint8_t* buffer)
{
    if (ReadSectors(session, lba, 1, buffer) == 1)
        return 1;
    std::memset(buffer, 0, kSectorBytes);
    return 0;
}

bool HasFatMark(const uint8_t* s)
{
    return s[0] == 0xF8;
}

bool IsPowerOfTwoUpTo128(uint32_t v)
{
    return v == 1 || v == 2 || v == 4 || v == 8 || v == 16 || v == 32 || v == 64 || v == 128;
}

bool IsMftRecord(const uint8_t* s)
{
    return std::memcmp(s, "FILE", 4) == 0;
}

void FatTail(VolumeSession& session)
{
    VolumeParams& v = session.Volume;
    v.FirstFatStart = session.RangeStart + v.ReservedSectors;
    v.SecondFatStart = v.FirstFatStart + v.SectorsPerFat;
    v.ClusterBase =
        session.RangeStart + v.ReservedSectors + 2 * v.SectorsPerFat + v.RootDirSectors - 2 * v.SectorsPerCluster;
}

int ComputeFat32(VolumeSession& session)
{
    VolumeParams& v = session.Volume;
    const uint64_t start = session.RangeStart;
    Sector boot;
    // The backup lies 6 of the volume's own sectors on; a drive with larger sectors has volumes
    // with sectors as large.
    const uint64_t backup = start + 6 * uint64_t {session.SectorBytes > 512 ? session.SectorBytes / 512 : 1};
    ReadOne(session, start, boot);
    if (!HasBootSignature(boot)) {
        ReadOne(session, backup, boot);
        if (!HasBootSignature(boot))
            return 0;
    }
    uint32_t scale = BootSectorScale(boot);
    uint32_t reserved = Le16(boot, 14) * scale;
    uint32_t fatSize = Le32(boot, 36) * scale;
    uint32_t spc = boot[13] * scale;
    v.RootDirStart = Le32(boot, 44);

    Sector fat;
    ReadOne(session, start + reserved + fatSize, fat);
    if (!HasFatMark(fat)) {
        // The primary may carry a signature over wrong numbers: the copy decides, unchecked.
        ReadOne(session, backup, boot);
        scale = BootSectorScale(boot);
        reserved = Le16(boot, 14) * scale;
        fatSize = Le32(boot, 36) * scale;
        spc = boot[13] * scale;
        v.RootDirStart = Le32(boot, 44);
        ReadOne(session, start + reserved + fatSize, fat);
        if (!HasFatMark(fat))
            return 0;
    }
    v.SectorsPerFat = fatSize;
    v.SectorsPerCluster = spc;
    v.RootDirSectors = 0;
    v.ReservedSectors = reserved;
    FatTail(session);
    return 1;
}

// FAT16 and FAT12 keep a fixed root after their two FAT copies. FAT12's media byte is not always
// 0xF8 (0xF0 on a 1.44 MB floppy), so its FAT copy 2 must begin with the boot sector's own media
// byte and 0xFF 0xFF; FAT16's carries the usual mark.
int ComputeFixedRootFat(VolumeSession& session, bool fat12)
{
    VolumeParams& v = session.Volume;
    const uint64_t start = session.RangeStart;
    Sector boot;
    ReadOne(session, start, boot);
    if (!HasBootSignature(boot))
        return 0;
    const uint32_t scale = BootSectorScale(boot);
    const uint32_t reserved = Le16(boot, 14) * scale;
    const uint32_t fatSize = Le16(boot, 22) * scale;
    const uint32_t spc = boot[13] * scale;
    const uint32_t rootEntries = Le16(boot, 17);
    const uint8_t media = boot[21];
    Sector fat;
    ReadOne(session, start + reserved + fatSize, fat);
    const bool marked = fat12
        ? fatSize != 0 && fat[0] == media && (media == 0xF0 || media >= 0xF8) && fat[1] == 0xFF && fat[2] == 0xFF
        : HasFatMark(fat);
    if (!marked)
        return 0;
    v.SectorsPerFat = fatSize;
    v.SectorsPerCluster = spc;
    v.RootDirSectors = fat12 ? (rootEntries * 32 + kSectorBytes - 1) / kSectorBytes : rootEntries / 16;
    v.ReservedSectors = reserved;
    v.RootDirStart = start + reserved + 2 * fatSize;
    FatTail(session);
    return 1;
}

int ComputeNtfs(VolumeSession& session)
{
    VolumeParams& v = session.Volume;
    const uint64_t start = session.RangeStart;
    uint64_t end = session.RangeEnd;

    // Two copies: the volume's first sector and its last one. "current" is the copy in use;
    // last holds the boot sector read most recently, whichever copy it was.
    bool currentIsStart = true;
    Sector last;
    ReadOne(session, start, last);
    if (!HasBootSignature(last)) {
        currentIsStart = false;
        ReadOne(session, end, last);
        if (!HasBootSignature(last)) {
            // A range as long as the boot sector's own total (a row of the lost-partition
            // search) ends just before the backup.
            ++end;
            ReadOne(session, end, last);
            if (!HasBootSignature(last))
                return 0;
        }
    }
    auto readCopy = [&](bool ofStart) { ReadOne(session, ofStart ? start : end, last); };

    // Cluster numbers count the volume's own sectors, which on a drive of 4,096-byte sectors
    // are 8 of the 512-byte units used here.
    if (!IsPowerOfTwoUpTo128(last[13])) {
        currentIsStart = !currentIsStart;
        readCopy(currentIsStart);
        if (!IsPowerOfTwoUpTo128(last[13]))
            return 0;
    }
    const uint32_t spc = last[13] * BootSectorScale(last);

    Sector record;
    uint64_t m = uint64_t {Le32(last, 48)} * spc + start;
    ReadOne(session, m, record);
    if (IsMftRecord(record)) {
        v.MftStart = static_cast<int64_t>(m);
    } else {
        currentIsStart = !currentIsStart;
        readCopy(currentIsStart);
        m = uint64_t {Le32(last, 48)} * spc + start;
        ReadOne(session, m, record);
        v.MftStart = IsMftRecord(record) ? static_cast<int64_t>(m) : 0;
    }

    uint64_t r = uint64_t {Le32(last, 56)} * spc + start;
    ReadOne(session, r, record);
    if (IsMftRecord(record)) {
        v.MftMirrorStart = static_cast<int64_t>(r);
    } else {
        readCopy(!currentIsStart);
        r = uint64_t {Le32(last, 56)} * spc + start;
        ReadOne(session, r, record);
        v.MftMirrorStart = IsMftRecord(record) ? static_cast<int64_t>(r) : 0;
    }

    if (v.MftStart == 0 && v.MftMirrorStart == 0)
        return 0;

    // The index block size at 0x44: clusters when positive, else 2^(-value) bytes.
    v.IndexBufferSectors = static_cast<int32_t>(NtfsSizeFromCode(last[68], uint64_t {spc} * 512) / 512);
    v.SectorsPerCluster = spc;
    v.ClusterBase = start;
    v.NtfsFlag = 2;
    return 1;
}

// "." in slot 0 and ".." in slot 1, each padded with spaces to eleven bytes.
bool IsDirectoryFirstSector(const uint8_t* s)
{
    if (s[0] != '.')
        return false;
    for (int i = 1; i <= 10; ++i)
        if (s[i] != ' ')
            return false;
    if (s[32] != '.' || s[33] != '.')
        return false;
    for (int i = 34; i <= 42; ++i)
        if (s[i] != ' ')
            return false;
    return true;
}

uint32_t DotCluster(const uint8_t* s, bool fat32)
{
    if (fat32)
        return (static_cast<uint32_t>(Le16(s, 20)) << 16) | Le16(s, 26);
    return Le16(s, 26);
}

// Reads the range in large transfers instead of one call per sector. The buffer is cleared
// before each transfer, so a sector that the reader could not recover reads as zeros (never as
// a directory); when the whole transfer fails its sectors are read one by one.
class RangeReader {
public:
    RangeReader(VolumeSession& session, uint64_t first, uint64_t count)
        : session_(session), first_(first), count_(count), buffer_(kChunk * kSectorBytes)
    {}

    // Sector first + k, or nullptr when it cannot be read.
    const uint8_t* Sector(uint64_t k)
    {
        if (!loaded_ || k < chunkStart_ || k - chunkStart_ >= chunkLen_)
            Load(k);
        const size_t i = static_cast<size_t>(k - chunkStart_);
        return ok_[i] ? buffer_.data() + static_cast<size_t>(i) * kSectorBytes : nullptr;
    }

private:
    static constexpr uint32_t kChunk = 256;

    void Load(uint64_t k)
    {
        loaded_ = true;
        chunkStart_ = k;
        chunkLen_ = count_ - k < kChunk ? static_cast<uint32_t>(count_ - k) : kChunk;
        const uint64_t lba = first_ + k;
        std::memset(buffer_.data(), 0, static_cast<size_t>(chunkLen_) * kSectorBytes);
        if (ReadSectors(session_, lba, chunkLen_, buffer_.data()) == 1) {
            ok_.assign(chunkLen_, true);
            return;
        }
        ok_.assign(chunkLen_, false);
        for (uint32_t i = 0; i < chunkLen_; ++i)
            ok_[i] = ReadOne(session_, lba + i, buffer_.data() + static_cast<size_t>(i) * kSectorBytes) == 1;
    }

    VolumeSession& session_;
    uint64_t first_;
    uint64_t count_;
    std::vector<uint8_t> buffer_;
    std::vector<bool> ok_;
    uint64_t chunkStart_ = 0;
    uint32_t chunkLen_ = 0;
    bool loaded_ = false;
};

} // namespace

int ComputeVolumeParams(VolumeSession& session)
{
    session.Volume.FsType = session.SelectedFsType;
    switch (session.SelectedFsType) {
    case kFsFat32: return ComputeFat32(session);
    case kFsFat16: return ComputeFixedRootFat(session, false);
    case kFsFat12: return ComputeFixedRootFat(session, true);
    case kFsNtfs: return ComputeNtfs(session);
    default: return 1;
    }
}

int EstimateFatGeometry(VolumeSession& session, ProgressSink& progress, StopToken stop)
{
    const FsTypeCode fs = session.SelectedFsType;
    if (fs != kFsFat16 && fs != kFsFat32)
        return 0;
    const bool fat32 = fs == kFsFat32;
    VolumeParams& v = session.Volume;
    const uint64_t start = session.RangeStart;
    const uint64_t length = session.RangeLength;

    // Reserved sectors: the FAT begins with F8 FF.
    const uint32_t probeFirst = fat32 ? 30 : 0;
    const uint32_t probeLast = fat32 ? 59 : 9;
    uint32_t reserved = 0;
    Sector probe;
    for (uint32_t d = probeFirst; d <= probeLast; ++d) {
        ReadOne(session, start + d, probe);
        if (probe[0] == 0xF8 && probe[1] == 0xFF) {
            reserved = d;
            break;
        }
    }
    if (reserved == 0)
        reserved = fat32 ? 32 : 1;
    v.ReservedSectors = reserved;
    if (fat32) {
        v.RootDirStart = 2;
        v.RootDirSectors = 0;
    } else {
        v.RootDirSectors = 32;
    }

    const uint32_t endMark = fat32 ? 0xFFFFFFFFu : 0xFFFFu;
    bool haveFirst = false;
    uint64_t firstSector = 0;
    uint32_t c1 = 0;
    uint32_t counter = 0;
    RangeReader reader(session, start, length);
    const uint64_t driveSectors = DriveSectors(session);
    for (uint64_t k = 0; k < length; ++k) {
        if (stop.Requested())
            break;
        const uint64_t s = start + k;
        // Past the drive's end no sector can be read, so none can match: a partition entry
        // claiming terabytes must not keep the scan reading nothing for hours.
        if (driveSectors != 0 && s >= driveSectors)
            break;
        const uint8_t* sector = reader.Sector(k);
        bool counted = true;
        if (sector && IsDirectoryFirstSector(sector)) {
            const uint32_t c = DotCluster(sector, fat32);
            if (!haveFirst) {
                firstSector = s;
                c1 = c;
                haveFirst = c >= 2 && c < endMark;
            } else {
                const uint32_t c2 = c;
                const uint32_t step = c2 - c1;
                const uint64_t d = s - firstSector;
                bool fits = c2 != c1 && c2 != endMark && d % step == 0 && c2 < s && c2 < firstSector;
                const uint64_t quotient = fits ? d / step : 0;
                const uint32_t spc = quotient <= 128 ? static_cast<uint32_t>(quotient) : 0;
                fits = fits && IsPowerOfTwoUpTo128(spc) && firstSector - uint64_t {spc} * c1 == s - uint64_t {spc} * c2;
                if (fits) {
                    v.ClusterBase = firstSector - uint64_t {spc} * c1;
                    v.SectorsPerCluster = spc;
                    const uint64_t dataStart = firstSector - uint64_t {spc} * (c1 - 2);
                    if (fat32) {
                        v.SectorsPerFat = static_cast<uint32_t>((dataStart - start - reserved) / 2);
                    } else {
                        v.SectorsPerFat = static_cast<uint32_t>((dataStart - start - reserved - 32) / 2);
                        v.RootDirStart = start + reserved + 2 * v.SectorsPerFat;
                    }
                    v.FirstFatStart = start + reserved;
                    v.SecondFatStart = v.FirstFatStart + v.SectorsPerFat;
                    return 1;
                }
                counted = false;
            }
        }
        if (counted && ++counter == 500) {
            counter = 0;
            progress.Percent(CappedPercent(k, length));
        }
    }
    return 0;
}

} // namespace vesker
