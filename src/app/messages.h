#pragma once
#include <string>

namespace vesker {

struct ScanSession;
class DialogSurface;

// Sets MessageText and MessageKind and shows the program's message dialog; returns its result
// (1 Ok or Enter, 2 Escape or the close box).
int ShowMessage(ScanSession& session, DialogSurface& surface, int kind, const std::string& text);
// The same with the Yes/No dialog: 1 Yes or Enter, 2 No, Escape or the close box.
int AskYesNo(ScanSession& session, DialogSurface& surface, int kind, const std::string& text);

// A caller that sets only the text keeps the kind of the previous message (0, no icon, before
// the first one).
int ShowMessage(ScanSession& session, DialogSurface& surface, const std::string& text);
int AskYesNo(ScanSession& session, DialogSurface& surface, const std::string& text);

} // namespace vesker
