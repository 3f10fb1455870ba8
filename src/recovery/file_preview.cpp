#include "recovery/file_preview.h"

#include "recovery/recovery_questions.h"
#include "tools/engine_session.h"

namespace vesker {

namespace {

// A preview creates nothing, so the writers have nothing to ask; should they, the answer
// leaves the recovery's state alone.
class SilentQuestions final : public RecoveryQuestions {
public:
    bool Continue(const std::string&) override { return true; }
};

} // namespace

FilePreview ReadFilePreview(EngineSession& session, const OpenFileTarget& target, uint64_t limit)
{
    FilePreview preview;
    FileExtractRequest request;
    if (!VolumeFileRequest(session, target, request))
        return preview;
    preview.Found = true;
    preview.Size = session.Volume.FsType == kFsNtfs ? request.NtfsSize : request.FatSize;
    request.Mode = ExtractMode::Preview;
    request.PreviewSink = &preview.Bytes;
    request.PreviewLimit = limit;

    // The writers look at and count through the recovery's control: a Stop left from the last
    // run must not hide the preview, and the preview must not count as a file saved.
    RecoveryControl& control = session.Recovery;
    const int stop = control.stopRequested.exchange(0);
    const int skip = control.skipRequested.exchange(0);
    const uint32_t saved = control.filesSaved.load();
    SilentQuestions questions;
    const int ran = ExtractVolumeFile(session, questions, request, preview.Report);
    control.stopRequested = stop;
    control.skipRequested = skip;
    control.filesSaved = saved;

    preview.Read = ran == 1 || preview.Size == 0;
    if (preview.Bytes.size() > limit)
        preview.Bytes.resize(static_cast<size_t>(limit));
    return preview;
}

} // namespace vesker
