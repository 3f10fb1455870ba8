#include "app/screens.h"

#include "app/dialog_surface.h"
#include "app/scan_session.h"

namespace vesker {

// Filled in with the wizard screens.
void SwitchPane(ScanSession&, DialogSurface&, int, int) {}
void SetInfoLabels(ScanSession&, DialogSurface&, int) {}

} // namespace vesker
