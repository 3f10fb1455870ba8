/*
 * Records a message's text and kind in the session, shows it through the surface and hands back
 * the surface's answer.
 */
#include "app/messages.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

int ShowMessage(ScanSession& session, DialogSurface& surface, int kind, const std::string& text)
{
    session.MessageKind = kind;
    // The kind must already be stored here, since the overload without a kind takes it from the
    // session.
    return ShowMessage(session, surface, text);
}

int AskYesNo(ScanSession& session, DialogSurface& surface, int kind, const std::string& text)
{
    session.MessageKind = kind;
    return AskYesNo(session, surface, text);
}

int ShowMessage(ScanSession& session, DialogSurface& surface, const std::string& text)
{
    session.MessageText = text;
    return surface.ShowMessage(session.MessageText, session.MessageKind);
}

int AskYesNo(ScanSession& session, DialogSurface& surface, const std::string& text)
{
    session.MessageText = text;
    return surface.AskYesNo(session.MessageText, session.MessageKind);
}

} // namespace vesker
