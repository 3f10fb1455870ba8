// Sector-range sweep.
//
// The range is read once, in chunks of SectorsPerRead sectors; a sector that stays unreadable
// reads as zeros and matches nothing. Every sector of a chunk is tested on its own, with its
// absolute number:
// - FAT: a boot sector (0x55 0xAA at 510 and "32" at 85 or "16" at 57), or the first sector of a
//   directory, whose "." and ".." entries open it; the directory's cluster must be above 2 and
//   below its own sector number (a cluster number cannot exceed the sector that holds it).
// - NTFS: a boot sector ("NTFS" at 3 with the signature), an MFT record ("FILE" with an
//   allocated size of 1,024) or an index block ("INDX"); records and blocks are decoded by the
//   record routines, which never read outside the bytes given to them.
// Results are appended in sector order; the identification relies on that order.
#include "scan/sweep.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/scan_session.h"
#include "disk/sector_reader.h"
#include "scan/sweep_internal.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kRefreshChunks = 88;
constexpr size_t kBufferAlign = 4096;

struct AlignedFree {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Shows a counter's value when it differs from what the control shows already.
struct Counter {
    int id;
    uint64_t shown = ~uint64_t{0};
    void Show(DialogSurface& ui, uint64_t value, bool always = false)
    {
        if (!always && value == shown)
            return;
        shown = value;
        ui.SetControlText(id, std::to_string(value));
    }
};

bool HasSignature(const uint8_t* s) { return s[510] == 0x55 && s[511] == 0xAA; }

// The FAT sweep's test of one sector. Returns false when the sweep must examine no further
// sector of this chunk.
bool ExamineFatSector(ScanSession& session, DialogSurface& ui, const uint8_t* s, uint32_t lba, Counter& boots,
                      Counter& folders)
{
    SweepResults& r = session.Sweep;
    if (HasSignature(s)) {
        if ((s[85] == '3' && s[86] == '2') || (s[57] == '1' && s[58] == '6')) {
            ++r.BootSectorCount;
            r.BootSectorList.push_back(lba);
        }
        boots.Show(ui, r.BootSectorCount, true);
        if (r.BootSectorCount > kMaxFatBootSectors) {
            ShowMessage(session, ui, kMessageError, kTooManyStructuresMessage);
            session.StopRequested = 1;
            return false;
        }
        return true;
    }
    if (s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.' && s[34] == ' ') {
        const uint32_t cluster = Le16(s + 26) | (static_cast<uint32_t>(Le16(s + 20)) << 16);
        const uint32_t parent = Le16(s + 58) | (static_cast<uint32_t>(Le16(s + 52)) << 16);
        if (cluster > 2 && cluster != 0xFFFFFFFFu && parent != 0xFFFFFFFFu && cluster < lba) {
            FatDirRecord rec;
            rec.RecordSector = lba;
            rec.Cluster = cluster;
            rec.ParentCluster = parent;
            rec.DotWriteDate = Le16(s + 24);
            rec.DotAccessDate = Le16(s + 18);
            rec.FsNumber = 0;
            r.FatDirRecords.push_back(rec);
            ++r.FolderFoundCount;
        }
        folders.Show(ui, r.FolderFoundCount, true);
    }
    return true;
}

} // namespace

void ClearAdvancedResults(ScanSession& session)
{
    // Swapping with empty lists gives their memory back; a sweep can leave millions of entries.
    session.Sweep = SweepResults{};
}

void SweepRange(ScanSession& session, DialogSurface& ui)
{
    const bool ntfs = session.SelectedFsType == kFsNtfs;
    for (int id : {kIdBack, kIdNext}) {
        ui.EnableControl(id, false);
        ui.ShowControl(id, false);
    }
    ui.ShowControl(kIdInfoCaption1, true);
    ui.ShowControl(kIdInfoValue1, true);
    ui.EnableControl(kIdStop, true);
    ui.ShowControl(kIdStop, true);
    ui.SetProgress(0);
    ui.ShowControl(kIdProgress, true);

    // The settings dialog keeps this between 1 and 100; a zero would never advance.
    const uint32_t perRead = std::max<uint32_t>(session.Settings.SectorsPerRead, 1);
    const size_t chunkBytes = static_cast<size_t>(perRead) * kSectorBytes;
    // Page-aligned: the kernel copies into a buffer that is not 64-byte aligned several times
    // slower, which alone would make the sweep slower than its source.
    std::unique_ptr<uint8_t[], AlignedFree> chunk(
        static_cast<uint8_t*>(std::aligned_alloc(kBufferAlign, (chunkBytes + kBufferAlign - 1) & ~(kBufferAlign - 1))));
    if (!chunk) {
        ShowMessage(session, ui, kMessageError, kOutOfMemoryMessage);
        std::exit(1);
    }

    SweepResults& r = session.Sweep;
    Counter boots{kIdInfoValue1};
    Counter second{kIdInfoValue2};  // FAT: folders found; NTFS: index entries found
    Counter third{kIdInfoValue3};   // FAT: sectors swept; NTFS: files found
    Counter fourth{kIdInfoValue4};  // NTFS: folders found

    session.StopRequested = 0;
    // 64 bits, so that a range ending near 2^32 sectors cannot wrap the count and loop.
    uint64_t done = 0;
    uint32_t chunks = 0;
    const uint64_t length = session.RangeLength;
    while (done < length) {
        if (session.StopRequested)
            break;
        const uint32_t first = session.RangeStart + static_cast<uint32_t>(done);
        if (ntfs)
            ui.SetControlText(kIdInfoValue5, std::to_string(first));
        if (++chunks == kRefreshChunks) {
            ui.SetProgress(static_cast<int>(std::min<uint64_t>(done * 100 / length, 99)));
            ui.SetControlText(kIdStatusLine,
                              "Reading Sector " + std::to_string(done) + " Of " + std::to_string(session.RangeLength));
            chunks = 0;
        }
        // The same reads as ReadSectors, but the chunk is cleared only where a sector stays
        // unreadable: clearing every chunk first costs as much as reading it.
        ReadSectorsZeroFill(session, first, perRead, chunk.get());
        for (uint32_t k = 0; k < perRead; ++k) {
            const uint8_t* s = chunk.get() + static_cast<size_t>(k) * kSectorBytes;
            const uint32_t lba = first + k;
            if (!ntfs) {
                if (!ExamineFatSector(session, ui, s, lba, boots, second))
                    break;
                continue;
            }
            const size_t available = static_cast<size_t>(perRead - k) * kSectorBytes;
            ExamineNtfsSector(session, s, available, lba);
            boots.Show(ui, r.BootSectorCount);
            second.Show(ui, r.IndexBlockCount);
            third.Show(ui, r.FileFoundCount);
            fourth.Show(ui, r.FolderFoundCount);
        }
        if (!ntfs)
            third.Show(ui, done);
        done += perRead;
    }
    chunk.reset();
    session.StopRequested = 0;
}

} // namespace vesker
