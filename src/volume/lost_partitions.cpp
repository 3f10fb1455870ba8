// Lost-partition search over boot sectors.
//
// Partitions are put at the start of a cylinder's second track (one track gap), at the start of
// a cylinder, or, as every partitioning tool has done since about 2008, on 1 MiB boundaries
// (2,048 sectors of 512 bytes). The cylinder grid reads base + 63, and base only when base + 63
// carries no 0x55 0xAA signature; the 1 MiB grid reads every boundary up to the drive's end.
// A candidate is classified by a few bytes only (FsTypeFromShortMarks); its sector count is the
// one its boot sector gives (BootSectorSectors); an unreadable sector counts as one without the
// signature.
//
// Volumes whose first boot sector is gone are found by their copies: a FAT32 boot sector keeps
// its backup 6 sectors on, and an NTFS volume its own in its last sector, which on a disk of
// adjacent partitions is the sector before a boundary (or the disk's last sector, or the one
// before a GPT's backup array). Each position is read with its neighbours in one transfer.
#include "volume/lost_partitions.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <vector>

#include "disk/sector_reader.h"
#include "volume/boot_sector.h"
#include "volume/le_bytes.h"
#include "volume/volume_session.h"

namespace vesker {
namespace {

constexpr uint32_t kGridSectorsPerTrack = 63;
constexpr uint32_t kGridHeads = 255;
constexpr uint64_t kMiBSectors = 2048;
constexpr uint64_t kSectorBytes = 512;
constexpr uint64_t kFat32BackupOffset = 6;
constexpr uint64_t kGptArrayBytes = 16384;

// Sectors [first, first + count) read in one transfer. When that fails, only the sectors asked
// for are read, one by one as the reader retries them; one that stays unreadable reads as zeros.
class Window {
public:
    explicit Window(VolumeSession& session) : session_(session) {}

    void Load(uint64_t first, uint64_t count)
    {
        first_ = first;
        count_ = count;
        bytes_.assign(static_cast<size_t>(count * kSectorBytes), 0);
        whole_ = ReadSectorsOnce(session_, first, static_cast<uint32_t>(count), bytes_.data()) == 1;
        tried_.assign(whole_ ? 0 : static_cast<size_t>(count), false);
    }
    // Sector lba of the window, or null when it lies outside.
    const uint8_t* Sector(uint64_t lba)
    {
        if (lba < first_ || lba - first_ >= count_)
            return nullptr;
        const size_t i = static_cast<size_t>(lba - first_);
        uint8_t* s = bytes_.data() + i * kSectorBytes;
        if (!whole_ && !tried_[i]) {
            tried_[i] = true;
            if (ReadSectors(session_, lba, 1, s) != 1)
                std::fill_n(s, kSectorBytes, 0);
        }
        return s;
    }

private:
    VolumeSession& session_;
    uint64_t first_ = 0;
    uint64_t count_ = 0;
    bool whole_ = false;
    std::vector<uint8_t> bytes_;
    std::vector<bool> tried_;
};

bool Signed(const uint8_t* s)
{
    return s && HasBootSignature(s);
}

bool IsFat32Boot(const uint8_t* s)
{
    return Signed(s) && FsTypeFromShortMarks(s) == kFsFat32;
}

// The positions looked at, in disk order: the cylinder grid (base as the fallback of base + 63,
// tagged) merged with the 1 MiB grid, made as they are needed (a disk of terabytes has millions).
struct Position {
    uint64_t lba;
    bool cylinderStart; // base of a cylinder: looked at only when base + 63 is unsigned
};

class Positions {
public:
    Positions(const VolumeSession& session, uint64_t driveSectors) : driveSectors_(driveSectors)
    {
        const DriveInfo& drive = session.Drives[session.DriveIndex < kMaxDrives ? session.DriveIndex : 0];
        cylinders_ = drive.cylinders;
        uint64_t heads = drive.heads;
        if (drive.sectorsPerTrack != kGridSectorsPerTrack) {
            // Drives that report another track size are searched on the usual 255 x 63 grid.
            cylinders_ = (uint64_t {drive.sectorsPerTrack} * drive.heads * drive.cylinders) /
                (kGridHeads * kGridSectorsPerTrack);
            heads = kGridHeads;
        }
        cylinderSectors_ = heads * kGridSectorsPerTrack;
        last_ = std::max(driveSectors, cylinders_ * cylinderSectors_);
    }

    // Position k from the front (0 = the next one), or null past the last.
    const Position* Peek(size_t k)
    {
        while (ahead_.size() <= k) {
            Position p {};
            if (!Make(&p))
                return nullptr;
            if (made_ && lastMade_ == p.lba) {
                // The two grids meet: one look is enough, and the 1 MiB grid's is unconditional.
                if (!ahead_.empty() && ahead_.back().lba == p.lba)
                    ahead_.back().cylinderStart = ahead_.back().cylinderStart && p.cylinderStart;
                continue;
            }
            made_ = true;
            lastMade_ = p.lba;
            ahead_.push_back(p);
        }
        return &ahead_[k];
    }
    void Pop() { ahead_.pop_front(); }
    uint64_t Last() const { return last_; }

private:
    bool Make(Position* out)
    {
        const bool haveCylinder = cylinder_ < cylinders_;
        const uint64_t base = cylinder_ * cylinderSectors_;
        const uint64_t cylinderLba = secondTrack_ ? base + kGridSectorsPerTrack : base;
        const bool haveMiB = mib_ < driveSectors_;
        if (!haveCylinder && !haveMiB)
            return false;
        if (haveCylinder && (!haveMiB || cylinderLba <= mib_)) {
            *out = {cylinderLba, !secondTrack_};
            if (secondTrack_)
                ++cylinder_;
            secondTrack_ = !secondTrack_;
            return true;
        }
        *out = {mib_, false};
        mib_ += kMiBSectors;
        return true;
    }

    uint64_t driveSectors_;
    uint64_t cylinders_ = 0;
    uint64_t cylinderSectors_ = 0;
    uint64_t last_ = 0;
    uint64_t cylinder_ = 0;
    bool secondTrack_ = false;
    uint64_t mib_ = kMiBSectors;
    bool made_ = false;
    uint64_t lastMade_ = 0;
    std::deque<Position> ahead_;
};

struct Search {
    VolumeSession& session;
    const std::function<void(int row)>& onRow;
    std::unordered_set<uint64_t> listed;

    // False when the table is full.
    bool Add(uint64_t start, uint64_t sectors, FsTypeCode fs)
    {
        if (!listed.insert(start).second)
            return true;
        const int index = session.PartitionCount;
        PartitionEntry& row = session.Partitions[static_cast<size_t>(index)];
        row = PartitionEntry {};
        row.start = start;
        row.sectorCount = sectors;
        row.fsType = fs;
        ++session.PartitionCount;
        if (onRow)
            onRow(index);
        return session.PartitionCount < kMaxPartitions;
    }

    // An NTFS volume ending at lba, found by the backup boot sector there.
    bool NtfsBackup(const uint8_t* s, uint64_t lba)
    {
        if (!Signed(s) || FsTypeFromShortMarks(s) != kFsNtfs)
            return true;
        const uint64_t total = BootSectorSectors(s, kFsNtfs);
        if (total == 0 || total > lba)
            return true;
        return Add(lba - total, total, kFsNtfs);
    }
};

} // namespace

EngineError FindLostPartitions(VolumeSession& session, bool advanceScan, ProgressSink& progress, StopToken stop,
                               const std::function<void(int row)>& onRow)
{
    session.PartitionCount = 0;
    const uint64_t driveSectors = DriveSectors(session);
    Positions positions(session, driveSectors);
    Search search {session, onRow, {}};
    // The sectors around a position that the search looks at, in the drive's own sectors: the
    // one before (an NTFS backup), the position, the FAT32 backup 6 on and the sector 6 further
    // (where a primary met at +6 would keep its own backup).
    const uint64_t unit = session.SectorBytes > 512 ? session.SectorBytes / 512 : 1;
    const uint64_t before = unit;
    const uint64_t backupOffset = kFat32BackupOffset * unit;
    const uint64_t after = 2 * backupOffset + unit;

    Window window(session);
    uint64_t loadedStart = 0;
    uint64_t loadedEnd = 0;
    bool loaded = false;
    int shown = -1;
    bool full = false;
    for (; !full && positions.Peek(0); positions.Pop()) {
        if (stop.Requested())
            break;
        const Position at = *positions.Peek(0);
        const uint64_t p = at.lba;
        const int percent = CappedPercent(p, positions.Last());
        if (percent != shown) {
            progress.Percent(percent);
            shown = percent;
        }
        // A cylinder's base is looked at only when its second track has no signature.
        const uint64_t need = at.cylinderStart ? p + kGridSectorsPerTrack + 1 : p + after;
        if (!loaded || need > loadedEnd || p < loadedStart) {
            // One transfer for this position and those close after it (a cylinder's base and
            // second track), never past the drive's end.
            const uint64_t first = p >= before ? p - before : 0;
            uint64_t end = std::max(need, p + after);
            for (size_t j = 1; positions.Peek(j) && positions.Peek(j)->lba + after <= first + 256; ++j)
                end = std::max(end, positions.Peek(j)->lba + after);
            if (driveSectors != 0)
                end = std::min(end, driveSectors);
            if (end <= first)
                continue;
            window.Load(first, end - first);
            loaded = true;
            loadedStart = first;
            loadedEnd = end;
        }
        const uint8_t* s = window.Sector(p);
        if (at.cylinderStart && Signed(window.Sector(p + kGridSectorsPerTrack)))
            continue;
        if (p >= unit && !search.NtfsBackup(window.Sector(p - unit), p - unit))
            break;
        FsTypeCode type = Signed(s) ? FsTypeFromShortMarks(s) : 0;
        if (type != 0) {
            full = !search.Add(p, BootSectorSectors(s, type), type);
            continue;
        }
        // A FAT32 boot sector 6 sectors on is the backup of a volume at p, unless it is itself
        // a primary, with its own backup 6 sectors further.
        const uint8_t* backup = window.Sector(p + backupOffset);
        const uint8_t* further = window.Sector(p + 2 * backupOffset);
        if (!Signed(s) && IsFat32Boot(backup) && !IsFat32Boot(further))
            full = !search.Add(p, BootSectorSectors(backup, kFsFat32), kFsFat32);
    }

    // The last volume of a disk may end at its last sector, or before a GPT's backup array.
    // A GPT's backup keeps 16 KiB of entries and its header in the disk's last sectors.
    const uint64_t gptTail = (kGptArrayBytes / kSectorBytes / unit + 2) * unit;
    if (!full && !stop.Requested() && driveSectors > gptTail) {
        for (const uint64_t last : {driveSectors - gptTail, driveSectors - unit}) {
            Window tail(session);
            tail.Load(last, 1);
            if (!search.NtfsBackup(tail.Sector(last), last))
                break;
        }
    }

    if (session.PartitionCount == 0)
        return {ErrorKind::BadInput, advanceScan ? kNoPartitionAdvanceMessage : kNoPartitionStandardMessage};
    return {};
}

} // namespace vesker
