/*
 * Runs the snapshot engine's save and load for the wizard, turning an engine error into a message
 * box and a result of 0. The explorer is opened only after a load has succeeded, since it draws
 * from the lists the engine put in the session.
 */
#include "app/snapshot_commands.h"

#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/scan_session.h"
#include "app/snapshot_view.h"
#include "snapshot/snapshot_file.h"

namespace vesker {

int SaveSnapshot(ScanSession& session, DialogSurface& surface, const std::string& chosenPath)
{
    if (const EngineError error = SaveSnapshotFile(session, chosenPath)) {
        ShowMessage(session, surface, kMessageError, error.Message);
        return 0;
    }
    return 1;
}

int LoadSnapshot(ScanSession& session, DialogSurface& surface, const std::string& path, OtherDriveSnapshot otherDrive)
{
    const auto accept = [&](const std::string& why) {
        // Refuse and Load answer at once without a box; only Ask puts the engine's reason to the
        // user.
        if (otherDrive != OtherDriveSnapshot::Ask)
            return otherDrive == OtherDriveSnapshot::Load;
        return AskYesNo(session, surface, kMessageQuestion,
                        why + ".\nIts files would be read from this drive at the sectors it names. Load it anyway ?") ==
            1;
    };
    if (const EngineError error = LoadSnapshotFile(session, path, accept)) {
        ShowMessage(session, surface, kMessageError, error.Message);
        return 0;
    }
    ShowLoadedSnapshot(session, surface);
    return 1;
}

} // namespace vesker
