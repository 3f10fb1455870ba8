#include "recovery/extract_ntfs.h"

#include <algorithm>
#include <cstring>

#include "disk/sector_reader.h"
#include "ntfs/lznt1.h"
#include "ntfs/ntfs_record.h"
#include "ntfs/ntfs_runs.h"
#include "recovery/data_copy.h"
#include "scan/found_ntfs_mount.h"
#include "tools/engine_session.h"
#include "volume/le_bytes.h"

namespace vesker {

namespace {

constexpr uint64_t kMaxUnitBytes = 1024 * 1024;

// The runs taken a compression unit at a time. A unit wholly on disk is stored as it is; one
// wholly sparse is zeros; one with clusters and a sparse rest holds LZNT1 data in its clusters.
// A unit that will not expand is written as zeros and counted. False once the copy is over.
bool CopyCompressedUnits(DataCopier& copier, const std::vector<ClusterRun>& runs, uint32_t unitClusters,
                         uint64_t clusterBytes, ExtractReport& report)
{
    struct Piece {
        uint32_t Cluster;
        uint32_t Count;
        bool Sparse;
    };
    size_t run = 0;
    uint64_t used = 0; // clusters of runs[run] already taken
    std::vector<Piece> pieces;
    std::vector<uint8_t> stored, piece, expanded;
    const size_t unitBytes = static_cast<size_t>(unitClusters * clusterBytes);
    for (;;) {
        pieces.clear();
        uint64_t real = 0, sparse = 0;
        while (real + sparse < unitClusters && run < runs.size()) {
            const ClusterRun& r = runs[run];
            const uint64_t take = std::min<uint64_t>(r.Count - used, unitClusters - real - sparse);
            if (take > 0) {
                pieces.push_back({static_cast<uint32_t>(r.Cluster + used), static_cast<uint32_t>(take), r.Sparse});
                (r.Sparse ? sparse : real) += take;
            }
            used += take;
            if (used >= r.Count) {
                ++run;
                used = 0;
            }
        }
        if (real + sparse == 0)
            return true; // the runs are over
        if (real == 0) {
            if (!copier.CopyZeros(sparse))
                return false;
        } else if (sparse == 0) {
            for (const Piece& p : pieces)
                if (!copier.CopyClusters(p.Cluster, p.Count))
                    return false;
        } else {
            stored.clear();
            for (const Piece& p : pieces) {
                if (p.Sparse)
                    continue;
                if (!copier.ReadClusters(p.Cluster, p.Count, piece))
                    return false;
                stored.insert(stored.end(), piece.begin(), piece.end());
            }
            if (!Lznt1DecompressUnit(stored.data(), stored.size(), unitBytes, expanded)) {
                ++report.DamagedUnits;
                report.Damaged = true;
            }
            if (!copier.CopyBytes(expanded.data(), expanded.size()))
                return false;
        }
    }
}

// An attribute list's bytes: resident in the record, or read from its clusters (at most a few
// hundred KiB; a longer list is cut there).
std::vector<uint8_t> AttributeListBytes(EngineSession& session, const uint8_t* record, uint32_t recordLength,
                                        uint32_t attr)
{
    std::vector<uint8_t> out;
    const uint8_t* a = record + attr;
    if (a[8] == 0) {
        const uint32_t len = Le32(a + 0x10);
        const uint32_t at = Le16(a + 0x14);
        if (uint64_t {attr} + at + len <= recordLength)
            out.assign(a + at, a + at + len);
        return out;
    }
    const uint64_t spc = session.Volume.SectorsPerCluster;
    const uint64_t real = std::min<uint64_t>(Le64(a + 0x30), 256 * 1024);
    std::vector<ClusterRun> runs;
    DecodeRunList(recordLength, record, attr, runs);
    std::vector<uint8_t> cluster(static_cast<size_t>(spc * 512));
    for (const ClusterRun& r : runs)
        for (uint32_t k = 0; k < r.Count && out.size() < real && spc > 0; ++k) {
            std::fill(cluster.begin(), cluster.end(), 0);
            if (!r.Sparse)
                ReadSectorsZeroFill(session, session.Volume.ClusterBase + (r.Cluster + k) * static_cast<uint32_t>(spc),
                                    static_cast<uint32_t>(spc), cluster.data());
            out.insert(out.end(), cluster.begin(), cluster.end());
        }
    out.resize(std::min<size_t>(out.size(), static_cast<size_t>(real)));
    return out;
}

// Reads the record at sector at the size its header declares (4,096 bytes on volumes of
// 4,096-byte sectors, else 1,024; record holds kMaxFileRecordBytes) with its fixups applied:
// its length goes to length. Sectors that cannot be read stay zero; true when all were read.
bool ReadRecordOfItsSize(EngineSession& session, uint64_t sector, uint8_t* record, uint32_t& length)
{
    std::memset(record, 0, kMaxFileRecordBytes);
    bool read = ReadSectorsZeroFill(session, sector, kFileRecordBytes / 512, record) == 0;
    length = RecordBytesFromHeader(record);
    if (length > kFileRecordBytes)
        read = ReadSectorsZeroFill(session, sector + kFileRecordBytes / 512, (length - kFileRecordBytes) / 512,
                                   record + kFileRecordBytes) == 0 &&
            read;
    else
        length = kFileRecordBytes;
    ApplyFixups(record, length);
    return read;
}

// Where record number lies: through the MFT's runs on a standard mount (or a snapshot of one);
// on an advanced one among the records of spread files the sweep found of the mounted file
// system (the base itself, or an extension record of baseNumber).
std::optional<uint64_t> LocateRecord(const EngineSession& session, uint32_t number, uint32_t baseNumber)
{
    if (session.ScanType == 2)
        return SweptRecordSector(session.Sweep, number, baseNumber);
    return MftRecordSector(session.MftRunList, number, session.MftRecordBytes / 512);
}

// A file whose unnamed data is split over several records (its base record's attribute list
// names them, each with the first cluster of the file it holds): the runs of all of them in
// file order. A record that is gone, or holds another extent, leaves zeros for its clusters and
// marks the file damaged. False when the record is no such file (its own runs are then used).
bool GatherListedRuns(EngineSession& session, const uint8_t* record, uint32_t recordLength,
                      std::vector<ClusterRun>& runs, ExtractReport& report)
{
    // Records are found by number: through the MFT's runs, which a standard mount (or a
    // snapshot of one) has, or among the records the sweep found.
    const bool located =
        session.ScanType == 2 ? !session.Sweep.SpreadByNumber.empty() : session.MftRunList.RunCount() != 0;
    if (!located || session.Volume.SectorsPerCluster == 0)
        return false;
    // The record with the data may be an extension: its base record holds the list.
    std::vector<uint8_t> base(record, record + recordLength);
    base.resize(kMaxFileRecordBytes, 0);
    uint32_t baseLength = recordLength;
    uint32_t baseNumber = Le32(record + 0x20);
    if (baseNumber != 0) {
        const auto sector = LocateRecord(session, baseNumber, baseNumber);
        if (!sector || !ReadRecordOfItsSize(session, *sector, base.data(), baseLength) ||
            std::memcmp(base.data(), "FILE", 4) != 0)
            return false;
    } else {
        // The record's own number (kept in the header since NTFS 3.1): the list names it too.
        baseNumber = Le16(record + 0x04) >= 0x30 ? Le32(record + 0x2C) : 0;
    }
    uint32_t off = Le16(base.data() + 0x14);
    uint32_t listAt = 0;
    while (off + 0x18 <= baseLength) {
        const uint32_t type = Le32(base.data() + off);
        const uint32_t len = Le32(base.data() + off + 4);
        if (type == 0 || type == 0xFFFFFFFFu || len == 0 || len > baseLength - off)
            break;
        if (type == 0x20) {
            listAt = off;
            break;
        }
        off += len;
    }
    if (listAt == 0)
        return false;
    const std::vector<uint8_t> list = AttributeListBytes(session, base.data(), baseLength, listAt);
    struct Extent {
        uint64_t Vcn;
        uint32_t Record;
    };
    std::vector<Extent> extents;
    for (size_t at = 0; at + 0x18 <= list.size();) {
        const uint16_t len = Le16(list.data() + at + 4);
        if (len < 0x18 || at + len > list.size())
            break;
        if (Le32(list.data() + at) == 0x80 && list[at + 6] == 0)
            extents.push_back({Le64(list.data() + at + 8), Le32(list.data() + at + 0x10)});
        at += len;
    }
    if (extents.size() < 2)
        return false;
    std::stable_sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.Vcn < b.Vcn; });

    runs.clear();
    uint64_t next = 0;     // the first cluster of the file not yet covered
    uint64_t clusters = 0; // the file's clusters, from the first extent
    std::vector<uint8_t> rec(kMaxFileRecordBytes);
    uint32_t bytes = kFileRecordBytes;
    std::vector<ClusterRun> part;
    for (const Extent& e : extents) {
        const auto sector = LocateRecord(session, e.Record, baseNumber);
        uint32_t attr = 0;
        const bool read = sector && ReadRecordOfItsSize(session, *sector, rec.data(), bytes) &&
            std::memcmp(rec.data(), "FILE", 4) == 0 &&
            FindUnnamedData(rec.data(), &attr, bytes) == kDataNonResident && attr + 0x30 <= bytes &&
            Le64(rec.data() + attr + 0x10) == e.Vcn;
        if (!read) {
            report.Damaged = true;
            continue;
        }
        if (e.Vcn == 0)
            clusters = Le64(rec.data() + attr + 0x28) / (uint64_t {session.Volume.SectorsPerCluster} * 512);
        if (e.Vcn > next) {
            // The clusters of a missing extent: zeros, so the rest keeps its place.
            runs.push_back({0, static_cast<uint32_t>(std::min<uint64_t>(e.Vcn - next, UINT32_MAX)), true});
            report.Damaged = true;
        } else if (e.Vcn < next) {
            report.Damaged = true; // overlapping extents: the first one read stands
            continue;
        }
        DecodeRunList(bytes, rec.data(), attr, part);
        uint64_t covered = 0;
        for (const ClusterRun& r : part)
            covered += r.Count;
        next = e.Vcn + covered;
        runs.insert(runs.end(), part.begin(), part.end());
    }
    if (clusters > next) {
        runs.push_back({0, static_cast<uint32_t>(std::min<uint64_t>(clusters - next, UINT32_MAX)), true});
        report.Damaged = true;
    }
    return !runs.empty();
}

} // namespace

void WriteClusterRuns(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                      const FileExtractRequest& request, const std::vector<ClusterRun>& runs, const std::string& name,
                      const std::string& path, uint64_t size, ExtractMode mode, ExtractReport& report,
                      uint32_t unitClusters)
{
    RecoveryControl& control = session.Recovery;
    control.skipRequested = 0;
    SavingView* shown = mode == ExtractMode::Recover ? view : nullptr;
    if (mode == ExtractMode::Recover) {
        if (control.stopRequested.load() != 0)
            return;
        if (shown)
            shown->SetSavingProgress(0);
    }
    OutputFile out;
    if (!CreateRequestOutput(session, questions, request, name, path, report, out))
        return;
    DataCopier copier(session, shown, size, out);
    if (unitClusters > 1) {
        CopyCompressedUnits(copier, runs, unitClusters, uint64_t {session.Volume.SectorsPerCluster} * 512, report);
    } else {
        for (const ClusterRun& run : runs) {
            const bool more = run.Sparse ? copier.CopyZeros(run.Count) : copier.CopyClusters(run.Cluster, run.Count);
            if (!more)
                break;
        }
    }
    report.UnreadableSectors = copier.Unreadable();
    report.PastVolume = copier.PastVolume();
    report.Short = copier.Short();
    FinishRequestOutput(session, questions, out, !copier.CutShort(), report);
}

int ExtractNtfsFile(EngineSession& session, RecoveryQuestions& questions, SavingView* view, FileExtractRequest request,
                    ExtractReport* report)
{
    ExtractReport local;
    ExtractReport& rep = report ? *report : local;
    rep = ExtractReport {};
    const uint64_t size = request.NtfsSize;
    if (size == 0)
        return 0;
    const bool recover = request.Mode == ExtractMode::Recover;
    // A preview takes the first bytes only.
    const uint64_t copied = request.Mode == ExtractMode::Preview ? std::min(size, request.PreviewLimit) : size;
    RecoveryControl& control = session.Recovery;
    std::string name, path;
    if (!ResolveRequestOutput(session, request, rep, name, path))
        return 0;
    if (recover && view) {
        view->SetSavingText(SavingText::Path, path);
        view->SetSavingText(SavingText::Name, name);
        view->SetSavingText(SavingText::Total, std::to_string(static_cast<int64_t>(control.filesSaved.load()) - 1));
        view->SetSavingProgress(0);
    }

    // The record is as long as its header says: 4,096 bytes on volumes of 4,096-byte sectors.
    uint8_t record[kMaxFileRecordBytes];
    uint32_t recordLength = kFileRecordBytes;
    ReadRecordOfItsSize(session, request.RecordSector, record, recordLength);

    uint32_t offset = 0;
    const int kind = FindDataStream(record, request.NtfsStream, &offset, recordLength);
    rep.Stream = !request.NtfsStream.empty();
    if (kind == kDataResident) {
        // The unnamed data is taken 24 bytes into its attribute; a named stream's value lies
        // after its name, where the value offset says.
        uint32_t value = 24;
        if (rep.Stream) {
            if (uint64_t {offset} + 0x16 > recordLength)
                return 0;
            value = Le16(record + offset + 0x14);
        }
        if (uint64_t {offset} + value + size > recordLength - 1)
            return 0;
        OutputFile out;
        if (!CreateRequestOutput(session, questions, request, name, path, rep, out))
            return 0;
        out.Write(record + offset + value, static_cast<size_t>(std::min(size, copied)));
        ++control.filesSaved;
        FinishRequestOutput(session, questions, out, true, rep);
        return 1;
    }
    if (kind == kDataNonResident) {
        std::vector<ClusterRun> runs;
        if (!(request.NtfsStream.empty() && GatherListedRuns(session, record, recordLength, runs, rep)))
            DecodeRunList(recordLength, record, offset, runs);
        // Flags of the attribute: the low byte names a compression, 0x4000 marks EFS data, which
        // cannot be decrypted here and goes out as stored. A compressed attribute's unit is
        // 2^n clusters (n at 0x22, 4 on every volume that compresses).
        const bool header = offset + 0x24 <= recordLength;
        const uint16_t flags = header ? Le16(record + offset + 0x0C) : 0;
        const uint32_t unitShift = header ? record[offset + 0x22] : 0;
        uint32_t unitClusters = 0;
        rep.Encrypted = (flags & 0x4000) != 0;
        if (!rep.Encrypted && (flags & 0x00FF) != 0) {
            const uint64_t spc = session.Volume.SectorsPerCluster;
            if (unitShift >= 1 && unitShift <= 8 && spc > 0 && (spc * 512 << unitShift) <= kMaxUnitBytes) {
                unitClusters = 1u << unitShift;
                rep.Compressed = true;
            } else {
                rep.Damaged = true; // a unit no volume uses: written as stored, not as the file
            }
        }
        if (!runs.empty()) {
            WriteClusterRuns(session, questions, view, request, runs, name, path, copied, request.Mode, rep,
                             unitClusters);
            ++control.filesSaved;
        }
        return 1;
    }
    return 0;
}

} // namespace vesker
