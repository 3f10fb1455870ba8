// Sector-range sweep.
//
// The range is read once, in chunks of SectorsPerRead sectors gathered into large windows that a
// second thread reads ahead (scan/sweep_reader.h); a sector that stays unreadable reads as zeros
// and matches nothing. Every sector of a chunk is tested on its own, with its absolute number:
// - FAT: a boot sector (0x55 0xAA at 510 and "32" at 85 or "16" at 57), or the first sector of a
//   directory, whose "." and ".." entries open it; the directory's cluster must be at least 2
//   and below its own sector number (a cluster number cannot exceed the sector that holds it).
//   Cluster 2 is kept: it is an ordinary folder on FAT16, and only the rebuild knows whether it
//   is a FAT32 root.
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

#include "disk/sector_reader.h"
#include "ntfs/ntfs_record.h"
#include "scan/sweep_internal.h"
#include "scan/sweep_reader.h"
#include "scan/sweep_session.h"
#include "volume/le_bytes.h"

namespace vesker {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kRefreshChunks = 88;

// Reports a counter's value when it differs from what was reported last.
struct Counter {
    ProgressField field;
    uint64_t shown = ~uint64_t {0};
    void Show(ProgressSink& sink, uint64_t value, bool always = false)
    {
        if (!always && value == shown)
            return;
        shown = value;
        sink.Field(field, std::to_string(value));
    }
};

bool HasSignature(const uint8_t* s)
{
    return s[510] == 0x55 && s[511] == 0xAA;
}

// The FAT sweep's test of one sector. Returns false when the boot sectors passed their limit:
// the sweep then examines no further sector.
bool ExamineFatSector(SweepSession& session, ProgressSink& sink, const uint8_t* s, uint64_t lba, Counter& boots,
                      Counter& folders)
{
    SweepResults& r = session.Sweep;
    if (HasSignature(s)) {
        if ((s[85] == '3' && s[86] == '2') || (s[57] == '1' && s[58] == '6')) {
            ++r.BootSectorCount;
            r.BootSectorList.push_back(lba);
        }
        boots.Show(sink, r.BootSectorCount, true);
        if (r.BootSectorCount > kMaxFatBootSectors)
            return false;
        return true;
    }
    if (s[0] == '.' && s[1] == ' ' && s[32] == '.' && s[33] == '.' && s[34] == ' ') {
        const uint32_t cluster = Le16(s + 26) | (static_cast<uint32_t>(Le16(s + 20)) << 16);
        const uint32_t parent = Le16(s + 58) | (static_cast<uint32_t>(Le16(s + 52)) << 16);
        if (cluster >= 2 && cluster != 0xFFFFFFFFu && parent != 0xFFFFFFFFu && cluster < lba) {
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
        folders.Show(sink, r.FolderFoundCount, true);
    }
    return true;
}

// How many bytes from an NTFS sector its examination takes: a record's as its header declares
// them, an index block's whole sectors; the sector alone for anything else, a record or block
// refused for its size too.
size_t BytesExamined(const uint8_t* s)
{
    if (s[510] == 0x55 && s[511] == 0xAA)
        return kSectorBytes;
    if (std::memcmp(s, "FILE", 4) == 0)
        return UsableMftRecordBytes(Le32(s + 0x1C)) ? Le32(s + 0x1C) : kSectorBytes;
    if (std::memcmp(s, "INDX", 4) == 0) {
        const uint64_t size = uint64_t {Le32(s + 0x20)} + 24;
        if (size > SweepReader::kTailBytes)
            return kSectorBytes;
        return std::max<size_t>(size / kSectorBytes * kSectorBytes, kSectorBytes);
    }
    return kSectorBytes;
}

} // namespace

void ClearAdvancedResults(SweepSession& session)
{
    // Swapping with empty lists gives their memory back; a sweep can leave millions of entries.
    session.Sweep = SweepResults {};
}

EngineError SweepSectorRange(SweepSession& session, ProgressSink& sink, StopToken stop, size_t windowBytes)
{
    const bool ntfs = session.SelectedFsType == kFsNtfs;

    // The settings dialog keeps this between 1 and 100; a zero would never advance.
    const uint32_t perRead = std::max<uint32_t>(session.Settings.SectorsPerRead, 1);
    const size_t chunkBytes = static_cast<size_t>(perRead) * kSectorBytes;

    SweepResults& r = session.Sweep;
    Counter boots {ProgressField::Value1};
    Counter second {ProgressField::Value2}; // FAT: folders found; NTFS: index entries found
    Counter third {ProgressField::Value3};  // FAT: sectors swept; NTFS: files found
    Counter fourth {ProgressField::Value4}; // NTFS: folders found

    // The range ends where the drive does: sectors past it cannot be read, and reading them one
    // by one through the retries would take hours for nothing.
    const uint64_t driveSectors = session.DriveHandle ? session.DriveHandle->SizeBytes() / kSectorBytes : 0;
    if (driveSectors != 0 && uint64_t {session.RangeStart} + session.RangeLength > driveSectors) {
        session.RangeLength =
            session.RangeStart >= driveSectors ? 0 : driveSectors - session.RangeStart;
        session.RangeEnd = session.RangeStart + session.RangeLength;
    }

    const uint64_t length = session.RangeLength;
    // The last chunk is read whole even when it reaches past the range.
    const uint64_t chunks = (length + perRead - 1) / perRead;
    const uint64_t windowChunks = std::max<uint64_t>(windowBytes / chunkBytes, 1);
    auto reader = std::make_unique<SweepReader>(session, session.RangeStart, chunks, perRead, windowChunks);
    if (!reader->Start()) {
        // Short of memory: the smallest window there is, one chunk.
        reader = std::make_unique<SweepReader>(session, session.RangeStart, chunks, perRead, 1);
        if (!reader->Start())
            return EngineError {ErrorKind::OutOfMemory, kOutOfMemoryMessage};
    }

    EngineError result;
    uint64_t done = 0;
    uint32_t refresh = 0;
    bool ended = false;
    SweepReader::Window window;
    while (!ended && reader->Next(window)) {
        for (uint64_t c = 0; c < window.Chunks; ++c) {
            if (stop.Requested() || result) {
                ended = true;
                break;
            }
            const uint64_t first = session.RangeStart + done;
            if (ntfs)
                sink.Field(ProgressField::Value5, std::to_string(first));
            if (++refresh == kRefreshChunks) {
                sink.Percent(static_cast<int>(std::min<uint64_t>(done * 100 / length, 99)));
                sink.Status("Reading Sector " + std::to_string(done) + " Of " + std::to_string(session.RangeLength));
                refresh = 0;
            }
            const size_t offset = static_cast<size_t>(c) * chunkBytes;
            const uint8_t* chunk = window.Data + offset;
            for (uint32_t k = 0; k < perRead; ++k) {
                const uint8_t* s = chunk + static_cast<size_t>(k) * kSectorBytes;
                const uint64_t lba = first + k;
                if (!ntfs) {
                    if (!ExamineFatSector(session, sink, s, lba, boots, second)) {
                        result = EngineError {ErrorKind::Limit, kTooManyStructuresMessage};
                        break;
                    }
                    continue;
                }
                // What follows the sector in memory: the rest of the window, and for a record or
                // block near its end the start of the next window as well.
                size_t available = window.Bytes - offset - static_cast<size_t>(k) * kSectorBytes;
                if (available < SweepReader::kTailBytes) {
                    const size_t need = BytesExamined(s);
                    if (need > available)
                        available += reader->Extend(need - available);
                }
                ExamineNtfsSector(session, s, available, lba);
                boots.Show(sink, r.BootSectorCount);
                second.Show(sink, r.IndexBlockCount);
                third.Show(sink, r.FileFoundCount);
                fourth.Show(sink, r.FolderFoundCount);
            }
            if (!ntfs)
                third.Show(sink, done);
            done += perRead;
        }
    }
    return result;
}

} // namespace vesker
