// The input is a whole disk (fuzz_disk.h). Every partition the wizard lists is scanned, and its
// files (those up to 256 KiB, so that one input stays quick) are recovered into a fresh folder:
// the FAT chains and NTFS data attributes as the writers read them, names from the disk made
// into host names, folders recreated. Every file written must lie inside the folder with the
// size the run reports, none larger than its volume, and a file shorter than its entry must be
// flagged as cut short (Skip or Stop) or short (its data ran out or reached the volume's end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fuzz_disk.h"
#include "model/volume_window.h"
#include "recovery/recovery_questions.h"
#include "recovery/recovery_run.h"

namespace {

int RemoveOne(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

const std::string& ScratchRoot()
{
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vesker-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        static std::string removeAtExit = pattern;
        std::atexit([] { ::nftw(removeAtExit.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); });
        return pattern;
    }();
    return root;
}

} // namespace

// Every question of a run is answered "go on", so that the whole plan is attempted.
class GoOn : public vesker::RecoveryQuestions {
public:
    bool Continue(const std::string&) override { return true; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    vesker::EngineSession session;
    vesker::fuzz::OpenFuzzDisk(session, data, size);
    const int rows = vesker::fuzz::ListFuzzPartitions(session, true);
    const std::string destination = ScratchRoot() + "/out";
    GoOn goOn;
    for (int row = 0; row < rows && row < 4; ++row) {
        if (!vesker::fuzz::StandardScanRow(session, row))
            continue;
        vesker::RecoveryPlan plan = vesker::PlanRecoverAll(session);
        const vesker::SectorWindow window = vesker::MountedVolumeWindow(session);
        vesker::RecoveryPlan small = plan;
        small.Files.clear();
        for (const vesker::RecoveryFileItem& f : plan.Files) {
            const uint64_t bytes = f.Source == vesker::RecoverySource::FatFile
                ? session.Fat.FatFileList[f.Index].Size
                : session.Ntfs.NtfsFileList[f.Index].Size;
            // A size past the volume is cut at the volume (at most the input's size): such files
            // are taken too, to show that no output grows beyond it.
            if ((bytes <= 256 * 1024 || vesker::SizeBeyondVolume(window, bytes)) && small.Files.size() < 64)
                small.Files.push_back(f);
        }
        ::mkdir(destination.c_str(), 0700);
        const vesker::RecoverySummary summary = vesker::RunRecovery(session, goOn, nullptr, destination, small);
        for (const vesker::RecoveredFile& f : summary.Files) {
            if (f.Output.empty())
                continue;
            if (f.Output.compare(0, destination.size() + 1, destination + "/") != 0)
                __builtin_trap();
            struct stat st {};
            if (f.Outcome == vesker::ExtractOutcome::Written) {
                if (::lstat(f.Output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
                    static_cast<uint64_t>(st.st_size) != f.BytesWritten)
                    __builtin_trap();
                // Nothing beyond the volume's size; a file shorter than its entry says so.
                const bool fat = session.Volume.FsType != vesker::kFsNtfs;
                const bool flagged = f.CutShort || f.Short;
                if (f.BytesWritten > f.Size || f.BytesWritten > window.Bytes() ||
                    (f.BytesWritten < f.Size && !flagged) || (fat && !flagged && f.BytesWritten != f.Size))
                    __builtin_trap();
            }
        }
        ::nftw(destination.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
    }
    return 0;
}
