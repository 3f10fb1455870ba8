#include "app/messages.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

int ShowMessage(ScanSession& session, DialogSurface& surface, int kind, const std::string& text)
{
    session.MessageText = text;
    session.MessageKind = kind;
    return surface.ShowMessage(session.MessageText, session.MessageKind);
}

int AskYesNo(ScanSession& session, DialogSurface& surface, int kind, const std::string& text)
{
    session.MessageText = text;
    session.MessageKind = kind;
    return surface.AskYesNo(session.MessageText, session.MessageKind);
}

} // namespace vesker
