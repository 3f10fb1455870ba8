#include "recovery/extract_ntfs.h"

#include <algorithm>
#include <cstring>

#include "disk/sector_reader.h"
#include "ntfs/lznt1.h"
#include "ntfs/ntfs_record.h"
#include "recovery/data_copy.h"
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
    if (!CreateRequestOutput(session, questions, request, name, path, out)) {
        report.Outcome = ExtractOutcome::Failed;
        return;
    }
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
    const bool closed = out.Close();
    report.BytesWritten = copier.Written();
    report.UnreadableSectors = copier.Unreadable();
    report.CutShort = copier.CutShort();
    if (copier.WriteFailed() || !closed) {
        report.Outcome = ExtractOutcome::Failed;
        AskAfterWriteFailure(session, questions, path);
    } else {
        report.Outcome = ExtractOutcome::Written;
    }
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

    uint8_t record[kFileRecordBytes];
    std::memset(record, 0, sizeof record);
    ReadSectorsZeroFill(session, request.RecordSector, 2, record);
    ApplyFixups(record, kFileRecordBytes);

    uint32_t offset = 0;
    const int kind = FindDataStream(record, request.NtfsStream, &offset);
    rep.Stream = !request.NtfsStream.empty();
    if (kind == kDataResident) {
        // The unnamed data is taken 24 bytes into its attribute; a named stream's value lies
        // after its name, where the value offset says.
        uint32_t value = 24;
        if (rep.Stream) {
            if (uint64_t {offset} + 0x16 > kFileRecordBytes)
                return 0;
            value = Le16(record + offset + 0x14);
        }
        if (uint64_t {offset} + value + size > 1023)
            return 0;
        OutputFile out;
        if (!CreateRequestOutput(session, questions, request, name, path, out)) {
            rep.Outcome = ExtractOutcome::Failed;
            return 0;
        }
        const bool ok = out.Write(record + offset + value, static_cast<size_t>(size));
        ++control.filesSaved;
        const bool closed = out.Close();
        if (!ok || !closed) {
            rep.Outcome = ExtractOutcome::Failed;
            AskAfterWriteFailure(session, questions, path);
        } else {
            rep.Outcome = ExtractOutcome::Written;
            rep.BytesWritten = size;
        }
        return 1;
    }
    if (kind == kDataNonResident) {
        std::vector<ClusterRun> runs;
        DecodeRunList(kFileRecordBytes, record, offset, runs);
        // Flags of the attribute: the low byte names a compression, 0x4000 marks EFS data, which
        // cannot be decrypted here and goes out as stored. A compressed attribute's unit is
        // 2^n clusters (n at 0x22, 4 on every volume that compresses).
        const bool header = offset + 0x24 <= kFileRecordBytes;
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
            WriteClusterRuns(session, questions, view, request, runs, name, path, size, request.Mode, rep,
                             unitClusters);
            ++control.filesSaved;
        }
        return 1;
    }
    return 0;
}

} // namespace vesker
