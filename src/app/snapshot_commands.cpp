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

int LoadSnapshot(ScanSession& session, DialogSurface& surface, const std::string& path)
{
    if (const EngineError error = LoadSnapshotFile(session, path)) {
        ShowMessage(session, surface, kMessageError, error.Message);
        return 0;
    }
    ShowLoadedSnapshot(session, surface);
    return 1;
}

} // namespace vesker
