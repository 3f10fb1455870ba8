#include "recovery/extract_ntfs.h"

#include <cstring>

#include "disk/sector_reader.h"
#include "ntfs/ntfs_record.h"
#include "recovery/data_copy.h"
#include "tools/engine_session.h"

namespace vesker {

void WriteClusterRuns(EngineSession& session, RecoveryQuestions& questions, SavingView* view,
                      const FileExtractRequest& request, const std::vector<ClusterRun>& runs, const std::string& name,
                      const std::string& path, uint64_t size, ExtractMode mode, ExtractReport& report)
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
    for (const ClusterRun& run : runs) {
        const bool more = run.Sparse ? copier.CopyZeros(run.Count) : copier.CopyClusters(run.Cluster, run.Count);
        if (!more)
            break;
    }
    const bool closed = out.Close();
    report.BytesWritten = copier.Written();
    report.UnreadableSectors = copier.Unreadable();
    report.CutShort = copier.CutShort();
    report.PastVolume = copier.PastVolume();
    report.Short = copier.Short();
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
    const int kind = FindUnnamedData(record, &offset);
    if (kind == kDataResident) {
        if (uint64_t {offset} + 24 + size > 1023)
            return 0;
        OutputFile out;
        if (!CreateRequestOutput(session, questions, request, name, path, out)) {
            rep.Outcome = ExtractOutcome::Failed;
            return 0;
        }
        const bool ok = out.Write(record + offset + 24, static_cast<size_t>(size));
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
        if (!runs.empty()) {
            WriteClusterRuns(session, questions, view, request, runs, name, path, size, request.Mode, rep);
            ++control.filesSaved;
        }
        return 1;
    }
    return 0;
}

} // namespace vesker
