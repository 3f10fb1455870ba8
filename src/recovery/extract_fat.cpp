#include "recovery/extract_fat.h"

#include <algorithm>

#include "fat/fat_chain.h"
#include "recovery/data_copy.h"
#include "tools/engine_session.h"

namespace vesker {

namespace {

// Feeds a chain to the copier as runs of consecutive cluster numbers.
void CopyChain(DataCopier& copier, const std::vector<uint32_t>& chain)
{
    size_t i = 0;
    while (i < chain.size()) {
        size_t j = i + 1;
        while (j < chain.size() && chain[j] == static_cast<uint32_t>(chain[j - 1] + 1))
            ++j;
        if (!copier.CopyClusters(chain[i], j - i))
            return;
        i = j;
    }
}

} // namespace

DeletedClusters GatherFatClusters(EngineSession& session, uint32_t firstCluster, uint64_t size, bool deleted,
                                  StopToken stop, StopToken skip)
{
    std::vector<uint32_t>& chain = session.Fat.ClusterChain;
    chain.clear();
    const uint32_t spc = session.Volume.SectorsPerCluster;
    if (size == 0 || spc == 0)
        return {};
    const uint64_t clusterBytes = uint64_t {spc} * 512;
    const uint32_t n = static_cast<uint32_t>((size + clusterBytes - 1) / clusterBytes);
    FollowChain(session, firstCluster, n, 1, stop, skip);
    if (chain.size() != n)
        FollowChain(session, firstCluster, n, 2, stop, skip);
    if (chain.size() == n)
        return {};
    // The chain is gone (a deleted file's is zeroed): the clusters from the first on, for a
    // deleted file passing over those now in use unless the setting says otherwise.
    const bool pass = deleted && session.Settings.Fragments == DeletedFragments::Skip;
    return FollowDeletedClusters(session, firstCluster, n, pass, stop, skip);
}

bool FatFileIsReconstruction(EngineSession& session, uint32_t firstCluster, uint64_t size, bool deleted)
{
    if (!deleted)
        return false;
    // The chain buffer is the recovery's scratch: keep whatever it holds.
    std::vector<uint32_t> kept;
    kept.swap(session.Fat.ClusterChain);
    const bool passed = GatherFatClusters(session, firstCluster, size, true, StopToken(), StopToken()).PassedAllocated;
    session.Fat.ClusterChain.swap(kept);
    return passed;
}

int ExtractFatFile(EngineSession& session, RecoveryQuestions& questions, SavingView* view, FileExtractRequest request,
                   ExtractReport* report)
{
    ExtractReport local;
    ExtractReport& rep = report ? *report : local;
    rep = ExtractReport {};
    RecoveryControl& control = session.Recovery;
    if (control.stopRequested.load() != 0)
        return 0;
    control.skipRequested = 0;

    const bool recover = request.Mode == ExtractMode::Recover;
    std::string name, path;
    if (!ResolveRequestOutput(session, request, rep, name, path))
        return 0;
    // A cluster size of 0 (read from a damaged boot sector) gives no place to the data of any
    // file: nothing is made, rather than an empty file reported as written.
    if (request.FatSize > 0 && session.Volume.SectorsPerCluster == 0)
        return 0;

    OutputFile out;
    if (!CreateRequestOutput(session, questions, request, name, path, rep, out))
        return 0;
    SavingView* shown = recover ? view : nullptr;
    if (recover) {
        const uint32_t saved = ++control.filesSaved;
        if (shown) {
            shown->SetSavingText(SavingText::Path, request.DestinationFolder);
            shown->SetSavingText(SavingText::Name, name);
            shown->SetSavingText(SavingText::Total, std::to_string(static_cast<int64_t>(saved) - 1));
            shown->SetSavingProgress(0);
        }
    }

    const uint64_t size = request.FatSize;
    // A preview takes the first bytes only; the clusters are gathered for the whole file, as
    // the recovery gathers them, so that those bytes are the ones it would write.
    const uint64_t copied =
        request.Mode == ExtractMode::Preview ? std::min<uint64_t>(size, request.PreviewLimit) : size;
    DataCopier copier(session, shown, copied, out);
    const DeletedClusters got = GatherFatClusters(session, request.FirstCluster, size, request.Deleted != 0,
                                                  StopToken(&control.stopRequested), StopToken(&control.skipRequested));
    rep.Reconstructed = got.PassedAllocated;
    rep.PastVolume = got.PastVolume;
    CopyChain(copier, session.Fat.ClusterChain);
    session.Fat.ClusterChain.clear();

    rep.UnreadableSectors = copier.Unreadable();
    rep.PastVolume = rep.PastVolume || copier.PastVolume();
    rep.Short = copier.Short();
    FinishRequestOutput(session, questions, out, !copier.CutShort(), rep);
    return 1;
}

} // namespace vesker
