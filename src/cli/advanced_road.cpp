/*
 * Runs the two jobs of the advanced road without a window: a sweep of a sector range for one
 * family of file systems, then the mount of one of its finds. Both functions set up the session,
 * start their job on a local JobRunner and wait for it, so the caller is blocked until the job has
 * ended. The mount picks from the list in session.Sweep, so the sweep has to run first on the same
 * session.
 */
#include "cli/advanced_road.h"
#include "cli/cli_common.h"

#include <algorithm>
#include <cctype>

#include "app/job_runner.h"
#include "app/jobs.h"
#include "app/jobs_sweep.h"
#include "disk/sector_reader.h"

namespace vesker::cli {

int RunAdvancedSweep(ScanSession& session, CliSurface& surface, const SweepRequest& request, std::string* error)
{
    std::string fs = request.fs;
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold.
    std::transform(fs.begin(), fs.end(), fs.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    FsTypeCode code = 0;
    if (fs == "FAT16")
        code = kFsFat16;
    else if (fs == "FAT32")
        code = kFsFat32;
    else if (fs == "NTFS")
        code = kFsNtfs;
    if (code == 0) {
        *error = "--fs must be FAT16, FAT32 or NTFS";
        return 2;
    }
    const uint64_t sectors = DriveSectors(session);
    uint64_t end = request.endGiven ? request.end : sectors;
    // The range ends where the drive does: past it nothing can be read, and trying sector by
    // sector through the retries would take hours for nothing.
    if (sectors != 0 && end > sectors) {
        Error("the end sector lies past the end of the drive; the sweep ends at its last sector, " +
              std::to_string(sectors));
        end = sectors;
    }
    // The end has been cut by now, so a start beyond the drive fails here too: on 1000 sectors,
    // 1200 to 2000 has become 1200 to 1000.
    if (end <= request.start) {
        *error = "the end sector should be bigger than the start sector";
        return 2;
    }
    // The wizard's state at Next from the partition step in Advance mode.
    session.WizardStep = 1;
    session.ScanType = 2;
    session.SelectedFsType = code;
    session.RangeStart = request.start;
    session.RangeEnd = end;
    session.RangeLength = end - request.start;
    JobRunner runner;
    StartAdvancedSweep(session, surface, runner);
    runner.Wait();
    return 0;
}

bool MountFoundFileSystem(ScanSession& session, CliSurface& surface, int position, std::string* error)
{
    const auto& found = session.Sweep.FoundFsList;
    if (position < 1 || static_cast<size_t>(position) > found.size()) {
        *error = "no found file system " + std::to_string(position) + " (the sweep found " +
            std::to_string(found.size()) + ")";
        return false;
    }
    // Positions count from 1 and the list from 0; the check above keeps the index in range.
    if (!SelectFoundFileSystem(session, surface, found[static_cast<size_t>(position) - 1].TreeItem)) {
        *error = "the found file system " + std::to_string(position) + " cannot be selected";
        return false;
    }
    JobRunner runner;
    StartFoundFsMount(session, surface, runner);
    runner.Wait();
    // Wait gives no result, so step 3 in the session is what tells a finished mount from a failed
    // one.
    if (session.WizardStep != 3) {
        *error = "the found file system " + std::to_string(position) + " was not mounted";
        return false;
    }
    return true;
}

} // namespace vesker::cli
