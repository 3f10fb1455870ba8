/*
 * Common pieces that job bodies use to end their work: controls are switched in pairs, the bar is
 * reset, and the closing text is built from what the job left in the session, JobStopped and
 * Unreadable.
 */
#include "app/job_frame.h"

#include "app/control_ids.h"
#include "app/dialog_surface.h"
#include "app/messages.h"
#include "app/scan_session.h"

namespace vesker {

void ShowAndEnable(DialogSurface& surface, int id, bool on)
{
    surface.EnableControl(id, on);
    surface.ShowControl(id, on);
}

void ResetProgressBar(DialogSurface& surface)
{
    surface.SetProgress(0);
    surface.ShowControl(kIdProgress, false);
}

// Call TakeStop first: it turns a pending request into the JobStopped mark read here.
std::string ListingIncompleteText(const ScanSession& session)
{
    std::string text;
    if (session.JobStopped.load())
        text = "The scan was stopped before its end: the listing is incomplete.";
    const std::string unreadable = UnreadableMetadataText(session.Unreadable);
    if (!unreadable.empty()) {
        // The newline only separates sentences, so unreadable metadata without a stop gives one
        // line with no blank line above it.
        if (!text.empty())
            text += "\n";
        text += unreadable + ".";
    }
    // Not a loss, but the volume's own record of its MFT was damaged.
    const std::string fallback = MetadataFallbackText(session.Unreadable);
    if (!fallback.empty()) {
        if (!text.empty())
            text += "\n";
        text += fallback + ".";
    }
    return text;
}

void TellListingIncomplete(ScanSession& session, DialogSurface& surface)
{
    const std::string text = ListingIncompleteText(session);
    if (!text.empty())
        ShowMessage(session, surface, kMessageInfo, text);
}

} // namespace vesker
