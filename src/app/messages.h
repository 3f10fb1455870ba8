#pragma once
#include <string>

namespace vesker {

struct ScanSession;
class DialogSurface;

// Sets MessageText and MessageKind and shows the program's message dialog; returns its result.
int ShowMessage(ScanSession& session, DialogSurface& surface, int kind, const std::string& text);
// The same with the Yes/No dialog: 1 Yes, 2 No or Escape.
int AskYesNo(ScanSession& session, DialogSurface& surface, int kind, const std::string& text);

} // namespace vesker
